#include "maskcraft/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "maskcraft/address_space.h"
#include "maskcraft/reverse_zone.h"
#include "maskcraft/text.h"
#include "put.h"

namespace maskcraft {
namespace {

using put::Put;
using put::PutCsvField;
using put::PutQuoted;

using Row = PlanListing::Row;
using RowKind = PlanListing::RowKind;

constexpr std::size_t kIpv4Cidr = Ipv4Address::kMaxTextLength + 3, kIpv6Cidr = Ipv6Address::kMaxTextLength + 4;
constexpr std::size_t kQuadColumn = Ipv4Address::kMaxTextLength + 2;
constexpr std::size_t kStatusWidth = [] {
    std::size_t widest = 0;
    for (const SubnetStatus status : kSubnetStatuses) widest = std::max(widest, StatusWord(status).size());
    return widest;
}();

// Bytes one row may take in any format: an IPv6 row of JSON with its
// reserved addresses and the text's
// padding to the widest name, and the row's own name at most doubled by
// escaping, with the text's isolating marks.
std::size_t RowRoom(const Row& row) noexcept { return 768 + 3 * (row.Name ? row.Name->size() : 0); }

template <class Plan>
constexpr bool kIsSplit = std::is_same_v<Plan, Ipv4Split> || std::is_same_v<Plan, Ipv6Split>;
template <class Plan>
constexpr bool kIsVlsm = std::is_same_v<Plan, VlsmPlan> || std::is_same_v<Plan, Ipv6VlsmPlan>;


// 2^bits in decimal for 0 to 128, each formatted once: an IPv6 row gives
// its size in addresses, and long division per row would cost more than
// the rest of the row.
std::string_view AddressesText(int hostBits) {
    static const auto table = [] {
        std::array<std::string, 129> texts;
        for (int bits = 0; bits <= 128; ++bits) texts[bits] = PowerOfTwoDecimal(bits);
        return texts;
    }();
    return table[static_cast<std::size_t>(hostBits)];
}

// --- Bytes of one row, written at a pointer with room for it.

char* PutNumber(char* p, const UInt128& value);

// An IPv6 subnet's usable addresses: 2^128 for ::/0 under the standard rules.
char* PutAddresses(char* p, const Ipv6Block& b, Provider rules) {
    if (rules == Provider::Standard) return put::Put(p, AddressesText(b.HostBits()));
    return PutNumber(p, UsableHosts(b, rules));
}

char* Spaces(char* p, char* until) {
    if (until > p) {
        std::memset(p, ' ', static_cast<std::size_t>(until - p));
        return until;
    }
    return p;
}

char* PutNumber(char* p, std::uint64_t value) { return std::to_chars(p, p + 20, value).ptr; }

char* PutNumber(char* p, const UInt128& value) {
    if (value.High() == 0) return PutNumber(p, value.Low());
    return Put(p, value.ToDecimal());
}

template <class Address>
char* PutCidr(char* p, const BasicBlock<Address>& b) {
    p = b.Network.FormatTo(p);
    *p++ = '/';
    return PutNumber(p, static_cast<std::uint64_t>(b.Prefix));
}

// `text` written at `p` and padded with blanks to `width` columns and two more.
template <class Write>
char* Column(char* p, std::size_t width, Write write) {
    char* start = p;
    return Spaces(write(p), start + width + 2);
}

char* PutJsonString(char* p, std::string_view text) {
    // Names hold no control characters, so quotes and backslashes are all
    // that need escaping.
    *p++ = '"';
    for (char c : text) {
        if (c == '"' || c == '\\') *p++ = '\\';
        *p++ = c;
    }
    *p++ = '"';
    return p;
}

std::string_view NameOf(const Row& row) { return row.Name ? std::string_view(*row.Name) : std::string_view(); }

struct TextRow {
    static char* Subnet(char* p, const Row& row, const PlanListing& listing, std::size_t numberWidth,
                        std::size_t nameWidth, bool named) {
        char number[40];
        char* numberEnd = row.Kind == RowKind::Subnet ? PutNumber(number, row.Number) : number;
        const std::size_t digits = static_cast<std::size_t>(numberEnd - number);
        p = Spaces(p, p + (numberWidth - std::min(numberWidth, digits)));
        p = Put(p, {number, digits});
        p = Put(p, "  ");
        if (listing.HasTaken()) p = Column(p, kStatusWidth, [&](char* q) { return Put(q, StatusWord(row.Status)); });
        if (named) {
            const std::string_view name = NameOf(row);
            char* start = p;
            p = Put(p, IsolatedName(name));
            // Multi-byte characters take one column each.
            p = Spaces(p, start + nameWidth + static_cast<std::size_t>(p - start) - DisplayWidth(name) + 2);
        }
        const Provider rules = listing.RulesFor(row);
        return std::visit([p, rules](const auto& b) { return Blocks(p, b, rules); }, row.Block);
    }
    static char* Blocks(char* p, const Ipv4Block& b, Provider rules) {
        p = Column(p, kIpv4Cidr, [&](char* q) { return PutCidr(q, b); });
        for (const Ipv4Address a : {b.Mask(), FirstHost(b, rules), LastHost(b, rules)})
            p = Column(p, Ipv4Address::kMaxTextLength, [&](char* q) { return a.FormatTo(q); });
        p = Column(p, Ipv4Address::kMaxTextLength,
                   [&](char* q) { return HasBroadcast(b) ? b.Last().FormatTo(q) : Put(q, "-"); });
        return PutNumber(p, UsableHosts(b, rules));
    }
    static char* Blocks(char* p, const Ipv6Block& b, Provider rules) {
        p = Column(p, kIpv6Cidr, [&](char* q) { return PutCidr(q, b); });
        p = Column(p, Ipv6Address::kMaxTextLength, [&](char* q) { return FirstHost(b, rules).FormatTo(q); });
        p = Column(p, Ipv6Address::kMaxTextLength, [&](char* q) { return LastHost(b, rules).FormatTo(q); });
        return PutAddresses(p, b, rules);
    }
    static char* Unused(char* p, const Row& row) {
        p = Put(p, "  ");
        return std::visit([p](const auto& b) { return PutCidr(p, b); }, row.Block);
    }
};

struct CsvRow {
    static char* Subnet(char* p, const Row& row, Provider rules, bool named, bool statusColumn = false) {
        if (row.Kind == RowKind::Subnet) p = PutNumber(p, row.Number);
        *p++ = ',';
        if (statusColumn || row.Status != SubnetStatus::None) p = Put(Put(p, StatusWord(row.Status)), ",");
        if (named) {
            p = PutCsvField(p, NameOf(row));
            *p++ = ',';
        }
        p = std::visit([p, rules](const auto& b) { return Blocks(p, b, rules); }, row.Block);
        return Put(p, "\r\n");
    }
    static char* Blocks(char* p, const Ipv4Block& b, Provider rules) {
        p = b.Network.FormatTo(p);
        *p++ = ',';
        p = PutNumber(p, static_cast<std::uint64_t>(b.Prefix));
        for (const Ipv4Address a : {b.Mask(), FirstHost(b, rules), LastHost(b, rules)}) {
            *p++ = ',';
            p = a.FormatTo(p);
        }
        *p++ = ',';
        if (HasBroadcast(b)) p = b.Last().FormatTo(p);
        *p++ = ',';
        return PutNumber(p, UsableHosts(b, rules));
    }
    static char* Blocks(char* p, const Ipv6Block& b, Provider rules) {
        p = b.Network.FormatTo(p);
        *p++ = ',';
        p = PutNumber(p, static_cast<std::uint64_t>(b.Prefix));
        *p++ = ',';
        p = FirstHost(b, rules).FormatTo(p);
        *p++ = ',';
        p = LastHost(b, rules).FormatTo(p);
        *p++ = ',';
        return PutAddresses(p, b, rules);
    }
};

struct JsonRow {
    static char* Subnet(char* p, const Row& row, bool first, Provider rules) {
        p = Put(p, first ? "\n{\"number\":" : ",\n{\"number\":");
        p = row.Kind == RowKind::Taken ? Put(p, "null") : PutNumber(p, row.Number);
        if (row.Status != SubnetStatus::None) p = Put(Put(Put(p, ",\"status\":\""), StatusWord(row.Status)), "\"");
        p = Put(p, ",\"name\":");
        p = NameOf(row).empty() ? Put(p, "null") : PutJsonString(p, NameOf(row));
        p = std::visit([p, rules](const auto& b) { return Blocks(p, b, rules); }, row.Block);
        // A provider's subnet lists what it keeps; the standard rules' are in the columns already.
        if (rules == Provider::Standard || row.Kind != RowKind::Subnet) return p;
        p = Put(p - 1, ",\"reserved\":[");
        bool firstReserved = true;
        std::visit(
            [&](const auto& b) {
                for (const auto& a : ReservedAddresses(b, rules)) {
                    if (!std::exchange(firstReserved, false)) *p++ = ',';
                    p = PutQuoted(p, a);
                }
            },
            row.Block);
        return Put(p, "]}");
    }
    static char* Blocks(char* p, const Ipv4Block& b, Provider rules) {
        p = PutQuoted(Put(p, ",\"network\":"), b.Network);
        p = PutNumber(Put(p, ",\"prefix_length\":"), static_cast<std::uint64_t>(b.Prefix));
        p = PutQuoted(Put(p, ",\"subnet_mask\":"), b.Mask());
        p = PutQuoted(Put(p, ",\"first_host\":"), FirstHost(b, rules));
        p = PutQuoted(Put(p, ",\"last_host\":"), LastHost(b, rules));
        p = Put(p, ",\"broadcast\":");
        p = HasBroadcast(b) ? PutQuoted(p, b.Last()) : Put(p, "null");
        p = PutNumber(Put(p, ",\"usable_hosts\":"), UsableHosts(b, rules));
        *p++ = '}';
        return p;
    }
    static char* Blocks(char* p, const Ipv6Block& b, Provider rules) {
        p = PutQuoted(Put(p, ",\"network\":"), b.Network);
        p = PutNumber(Put(p, ",\"prefix_length\":"), static_cast<std::uint64_t>(b.Prefix));
        p = Put(p, ",\"subnet_mask\":null");
        p = PutQuoted(Put(p, ",\"first_host\":"), FirstHost(b, rules));
        p = PutQuoted(Put(p, ",\"last_host\":"), LastHost(b, rules));
        p = Put(p, ",\"broadcast\":null,\"usable_hosts\":\"");
        return Put(PutAddresses(p, b, rules), "\"}");
    }
    static char* Unused(char* p, const Row& row, bool first) {
        p = Put(p, first ? "\"" : ",\"");
        p = std::visit([p](const auto& b) { return PutCidr(p, b); }, row.Block);
        *p++ = '"';
        return p;
    }
};

std::string JsonText(std::string_view text) {
    // Appended, not added: GCC 12 at -O3 warns falsely of an overlap in "\"" + string.
    std::string quoted;
    quoted.reserve(text.size() + 2);
    return quoted.append(1, '"').append(text).append(1, '"');
}

std::string Padded(std::string_view text, std::size_t width) {
    std::string padded(text);
    padded.resize(std::max(padded.size(), width) + 2, ' ');
    return padded;
}

// Used and unused addresses of a block of `wholeHostBits` host bits when
// `listed` blocks of `hostBits` are taken; ::/0 holds one address more than
// 128 bits count.
std::pair<std::string, std::string> UsedAndUnused(int wholeHostBits, const UInt128& listed, int hostBits) {
    const UInt128 used = listed << hostBits;
    if (wholeHostBits >= 128) {
        if (used == UInt128{}) return {PowerOfTwoDecimal(128), "0"};
        return {used.ToDecimal(), (UInt128::Max() - used + UInt128{1}).ToDecimal()};
    }
    return {used.ToDecimal(), (UInt128::PowerOfTwo(wholeHostBits) - used).ToDecimal()};
}

template <class Plan>
std::string SplitFiguresJson(const Plan& plan, const UInt128& listed, const std::string& hosts) {
    constexpr bool ipv6 = std::is_same_v<Plan, Ipv6Split>;
    const auto count = [](const std::string& n) { return ipv6 ? JsonText(n) : n; };
    std::string figures = "\"block\":" + JsonText(plan.Whole().ToString()) +
                          ",\"new_prefix\":" + std::to_string(plan.NewPrefix()) + ",\"subnet_mask\":";
    if constexpr (ipv6) figures += "null";
    else figures += JsonText(plan.SubnetAt(0).Block.Mask().ToString());
    figures += ",\"rfc950\":" + std::string(plan.Rfc950() ? "true" : "false") +
               ",\"subnets_available\":" + count(Decimal(plan.Available())) +
               ",\"subnets_listed\":" + count(Decimal(listed)) + ",\"usable_hosts_per_subnet\":" + count(hosts);
    return figures;
}

// A VLSM plan's counts in decimal. In ::/0 the plan keeps them modulo 2^128
// and they add up to it, so when all three read 0 one is the whole space:
// the subnets' if there are any, else the taken space's, else the rest's.
struct VlsmCounts {
    std::string Addresses, Used, Unused, Taken;
};

template <class Plan>
VlsmCounts CountsOf(const Plan& plan) {
    VlsmCounts counts{PowerOfTwoDecimal(plan.Whole().HostBits()), Decimal(plan.AddressesUsed()),
                      Decimal(plan.AddressesUnused()), Decimal(plan.AddressesTaken())};
    if (plan.Whole().HostBits() == 128 && counts.Used == "0" && counts.Unused == "0" && counts.Taken == "0")
        (plan.Size() > 0 ? counts.Used : plan.HasTaken() ? counts.Taken : counts.Unused) = counts.Addresses;
    return counts;
}

template <class Plan>
std::string VlsmFiguresJson(const Plan& plan) {
    // IPv6 counts pass what a JSON number holds exactly: strings, as the split gives them.
    const auto count = [](const std::string& n) { return std::is_same_v<Plan, Ipv6VlsmPlan> ? JsonText(n) : n; };
    const VlsmCounts counts = CountsOf(plan);
    return "\"block\":" + JsonText(plan.Whole().ToString()) + ",\"addresses\":" + count(counts.Addresses) +
           ",\"addresses_used\":" + count(counts.Used) + ",\"addresses_unused\":" + count(counts.Unused) +
           (plan.HasTaken() ? ",\"addresses_taken\":" + count(counts.Taken) : std::string());
}

}  // namespace

// --- The listing.

PlanListing::PlanListing(Ipv4Split plan) : plan_(std::move(plan)) {
    layout_.NumberWidth = Decimal(std::get<Ipv4Split>(plan_).Size()).size();
    MeasureHosts();
}

PlanListing::PlanListing(Ipv6Split plan) : plan_(std::move(plan)) {
    layout_.NumberWidth = Decimal(std::get<Ipv6Split>(plan_).Size()).size();
    MeasureHosts();
}

void PlanListing::SetProvider(Provider provider) {
    provider_ = provider;
    MeasureHosts();
}

void PlanListing::MeasureHosts() {
    const auto usable = [this](const auto& block) {
        if constexpr (std::is_same_v<std::decay_t<decltype(block)>, Ipv4Block>)
            return Decimal(maskcraft::UsableHosts(block, provider_));
        else {
            char text[48];
            return std::string(text, PutAddresses(text, block, provider_));
        }
    };
    std::visit(
        [&](const auto& plan) {
            using Plan = std::decay_t<decltype(plan)>;
            if constexpr (kIsSplit<Plan>) {
                layout_.BlockAddresses = usable(plan.SubnetAt(0).Block);
                layout_.WidestHosts = layout_.BlockAddresses.size();
            } else if constexpr (kIsVlsm<Plan>) {
                layout_.WidestHosts = usable(typename Plan::Block{{}, plan.Requests().WidestPrefix(), {}}).size();
            }
        },
        plan_);
}

PlanListing::PlanListing(VlsmPlan plan) : plan_(std::move(plan)) { ListVlsm(std::get<VlsmPlan>(plan_)); }

PlanListing::PlanListing(Ipv6VlsmPlan plan) : plan_(std::move(plan)) { ListVlsm(std::get<Ipv6VlsmPlan>(plan_)); }

template <class Plan>
void PlanListing::ListVlsm(const Plan& vlsm) {
    using Block = typename Plan::Block;
    layout_.NumberWidth = Decimal(vlsm.Size()).size();
    layout_.NameWidth = std::max(layout_.NameWidth, vlsm.Requests().NameWidth());
    MeasureHosts();
    for (const Block& b : vlsm.Unused()) unused_.push_back(b);
    if (!vlsm.HasTaken()) return;
    hasTaken_ = true;
    std::vector<Block> taken;
    for (const Block& b : vlsm.Taken().Cover()) taken.push_back(b);
    tableOrder_.reserve(vlsm.Size() + taken.size());
    std::size_t k = 0;
    for (std::uint64_t i = 0; i < vlsm.Size(); ++i) {
        const auto at = vlsm.SubnetAt(i).Block.Network;
        for (; k < taken.size() && taken[k].Network < at; ++k) tableOrder_.push_back(TableEntry::Taken(k));
        tableOrder_.push_back(TableEntry::Subnet(i));
    }
    for (; k < taken.size(); ++k) tableOrder_.push_back(TableEntry::Taken(k));
    taken_.assign(taken.begin(), taken.end());
}

PlanListing::PlanListing(Ipv4Split plan, Ipv4Set taken) : PlanListing(std::move(plan)) {
    hasTaken_ = true;
    splitTaken4_ = std::move(taken);
}

PlanListing::PlanListing(Ipv6Split plan, Ipv6Set taken) : PlanListing(std::move(plan)) {
    hasTaken_ = true;
    splitTaken6_ = std::move(taken);
}

PlanListing PlanListing::FreeOnly(Ipv4Split plan, Ipv4Set taken) {
    PlanListing listing(std::move(plan), std::move(taken));
    listing.KeepFree(std::get<Ipv4Split>(listing.plan_), listing.splitTaken4_);
    return listing;
}

PlanListing PlanListing::FreeOnly(Ipv6Split plan, Ipv6Set taken) {
    PlanListing listing(std::move(plan), std::move(taken));
    listing.KeepFree(std::get<Ipv6Split>(listing.plan_), listing.splitTaken6_);
    return listing;
}

template <class Split, class Set>
void PlanListing::KeepFree(const Split& split, const Set& taken) {
    using Value = typename Set::Value;
    freeOnly_ = true;
    const int hostBits = split.SubnetAt(0).Block.HostBits();
    const Value mask = LowOnes(Value{}, hostBits);
    // The free part of the span the split lists, and the whole subnets in each of its ranges.
    const Set span({{split.SubnetAt(0).Block.Network.ToValue(), split.SubnetAt(split.Size() - 1).Block.Last().ToValue()}});
    const Set free = Difference(span, taken);
    for (const auto& r : free.Ranges()) {
        const bool aligned = (r.First & mask) == Value{};
        const Value first = aligned ? r.First : (r.First | mask) + Value{1};
        if ((!aligned && first == Value{}) || first > r.Last) continue;  // no subnet starts inside
        const Value room = r.Last - first;
        const UInt128 count = UInt128{room >> hostBits} + UInt128{(room & mask) == mask ? 1u : 0u};
        if (count == UInt128{}) continue;
        freeRuns_.push_back({UInt128{first}, freeCount_});
        freeCount_ += count;
    }
}

template <class Subnet>
PlanListing::Row PlanListing::SplitRow(const Subnet& s) const noexcept {
    const auto status = [&] {
        if (!hasTaken_) return SubnetStatus::None;
        const auto& taken = [this]() -> const auto& {
            if constexpr (std::is_same_v<decltype(s.Block), Ipv4Block>) return splitTaken4_;
            else return splitTaken6_;
        }();
        return taken.Contains(s.Block)     ? SubnetStatus::Taken
               : taken.Intersects(s.Block) ? SubnetStatus::PartlyTaken
                                           : SubnetStatus::Free;
    };
    // Returned as it is built: a named row is cleared whole first (rep stos
    // on 88 bytes), which cost a split as much as formatting an address.
    return {RowKind::Subnet, UInt128{s.Number}, nullptr, s.Block, status()};
}

UInt128 PlanListing::SubnetCount() const noexcept {
    if (freeOnly_) return freeCount_;
    return std::visit(
        [](const auto& plan) -> UInt128 {
            if constexpr (std::is_same_v<std::decay_t<decltype(plan)>, std::monostate>) return {};
            else return UInt128{plan.Size()};
        },
        plan_);
}

AnyBlock PlanListing::Whole() const {
    return std::visit(
        [](const auto& plan) -> AnyBlock {
            if constexpr (std::is_same_v<std::decay_t<decltype(plan)>, std::monostate>) return Ipv4Block{};
            else return plan.Whole();
        },
        plan_);
}

UInt128 PlanListing::RowCount() const noexcept { return TableRowCount() + UInt128{unused_.size()}; }

PlanListing::Row PlanListing::RowAt(const UInt128& i) const {
    if (freeOnly_) {
        const auto run = std::prev(std::upper_bound(freeRuns_.begin(), freeRuns_.end(), i,
                                                    [](const UInt128& n, const FreeRun& r) { return n < r.Before; }));
        const auto rowOf = [&](const auto& split) -> Row {
            using Address = decltype(split.Whole().Network);
            const int prefix = split.NewPrefix();
            const UInt128 offset = (i - run->Before) << (Address::kBits - prefix);
            const UInt128 value = run->Start + offset;
            Address network;
            if constexpr (std::is_same_v<Address, Ipv4Address>) network = Address(static_cast<std::uint32_t>(value.Low()));
            else network = Address(value);
            return {RowKind::Subnet, i + UInt128{1}, nullptr, BasicBlock<Address>::Of(network, prefix), SubnetStatus::Free};
        };
        if (const auto* v4 = std::get_if<Ipv4Split>(&plan_)) return rowOf(*v4);
        return rowOf(std::get<Ipv6Split>(plan_));
    }
    if (const auto* v4 = std::get_if<Ipv4Split>(&plan_)) return SplitRow(v4->SubnetAt(i.Low()));
    if (const auto* v6 = std::get_if<Ipv6Split>(&plan_)) return SplitRow(v6->SubnetAt(i));
    if (const auto* v4 = std::get_if<VlsmPlan>(&plan_)) return VlsmRowAt(*v4, i);
    return VlsmRowAt(std::get<Ipv6VlsmPlan>(plan_), i);
}

template <class Plan>
PlanListing::Row PlanListing::VlsmRowAt(const Plan& vlsm, const UInt128& i) const {
    const UInt128 table = TableRowCount();
    if (i >= table)
        return {RowKind::Unused, {}, nullptr, unused_[(i - table).Low()], hasTaken_ ? SubnetStatus::Free : SubnetStatus::None};
    std::uint64_t index = i.Low();
    if (!tableOrder_.empty()) {
        const TableEntry entry = tableOrder_[index];
        if (entry.IsTaken()) return {RowKind::Taken, {}, nullptr, taken_[entry.Index()], SubnetStatus::Taken};
        index = entry.Index();
    }
    const typename Plan::Subnet s = vlsm.SubnetAt(index);
    return {RowKind::Subnet, UInt128{s.Number}, s.Name, s.Block, hasTaken_ ? SubnetStatus::Allocated : SubnetStatus::None,
            s.Request};
}

std::string_view PlanListing::ColumnTitle(Column column) noexcept {
    static constexpr std::string_view kTitles[ColumnCount] = {
        "#", "Name", "Network", "Mask", "First host", "Last host", "Broadcast", "Usable hosts", "Status"};
    return column >= 0 && column < ColumnCount ? kTitles[column] : std::string_view();
}

std::string PlanListing::Cell(const UInt128& i, Column column) const {
    if (Empty() || i >= RowCount()) return {};
    const Row row = RowAt(i);
    if (column == NumberColumn)
        return row.Kind == RowKind::Unused ? "unused" : row.Kind == RowKind::Taken ? "taken" : Decimal(row.Number);
    if (column == NameColumn) return std::string(NameOf(row));
    if (column == StatusColumn) return std::string(StatusWord(row.Status));
    const Provider rules = RulesFor(row);
    return std::visit(
        [column, rules](const auto& block) -> std::string {
            constexpr bool v4 = std::is_same_v<std::decay_t<decltype(block)>, Ipv4Block>;
            switch (column) {
            case NetworkColumn: return block.ToString();
            case MaskColumn:
                if constexpr (v4) return block.Mask().ToString();
                return {};
            case FirstHostColumn: return maskcraft::FirstHost(block, rules).ToString();
            case LastHostColumn: return maskcraft::LastHost(block, rules).ToString();
            case BroadcastColumn:
                if constexpr (v4) return HasBroadcast(block) ? block.Last().ToString() : "-";
                return {};
            case UsableHostsColumn:
                if constexpr (v4) return Decimal(maskcraft::UsableHosts(block, rules));
                else {
                    char text[48];
                    return {text, PutAddresses(text, block, rules)};
                }
            default: return {};
            }
        },
        row.Block);
}

template <class Address>
std::optional<UInt128> PlanListing::RowHolding(Address address) const {
    const UInt128 value{address.ToValue()};
    const auto* split = std::get_if<EqualSplit<Address>>(&plan_);
    if (!split) {
        // A VLSM plan lists its rows in address order but the unused blocks
        // after the rest: all are looked at.
        for (UInt128 i; i < RowCount(); i += UInt128{1}) {
            const auto block = std::get<BasicBlock<Address>>(RowAt(i).Block);
            if (block.Network <= address && address <= block.Last()) return i;
        }
        return std::nullopt;
    }
    const int hostBits = Address::kBits - split->NewPrefix();
    const UInt128 network = value & ~LowOnes(UInt128{}, hostBits);
    if (freeOnly_) {
        const auto run = std::upper_bound(freeRuns_.begin(), freeRuns_.end(), network,
                                          [](const UInt128& n, const FreeRun& r) { return n < r.Start; });
        if (run == freeRuns_.begin()) return std::nullopt;
        const FreeRun& in = *std::prev(run);
        const UInt128 end = run == freeRuns_.end() ? freeCount_ : run->Before;
        const UInt128 k = (network - in.Start) >> hostBits;
        if (k >= end - in.Before) return std::nullopt;
        return in.Before + k;
    }
    const UInt128 position = (value - UInt128{split->Whole().Network.ToValue()}) >> hostBits;
    if (split->Rfc950() && position == UInt128{}) return std::nullopt;
    const UInt128 index = split->Rfc950() ? position - UInt128{1} : position;
    if (index >= UInt128{split->Size()}) return std::nullopt;
    return index;
}

Parsed<UInt128> PlanListing::FindRow(std::string_view text) const {
    text = Trimmed(text);
    const std::string block = std::visit([](const auto& b) { return b.ToString(); }, Whole());
    const UInt128 subnets = SubnetCount();
    const std::string numbers = subnets == UInt128{} ? "the plan lists no subnets"
                                : subnets == UInt128{1} ? "the plan has subnet 1 only"
                                                        : "the plan's subnets are numbered 1 to " + Decimal(subnets);
    if (Empty()) return Parsed<UInt128>::Refused("There is no plan to look in.");
    if (text.empty())
        return Parsed<UInt128>::Refused("Type a subnet number or an address in " + block + "; " + numbers + ".");
    if (const auto number = ReadWholeNumber(text)) {
        if (number->TooLarge || number->Value == UInt128{} || number->Value > subnets)
            return Parsed<UInt128>::Refused(QuoteArgument(text) + ": " + numbers);
        const UInt128 index = number->Value - UInt128{1};
        if (tableOrder_.empty()) return index;
        // Taken blocks come between the subnets; the subnets keep their order.
        const auto at = std::find(tableOrder_.begin(), tableOrder_.end(), TableEntry::Subnet(index.Low()));
        return UInt128{static_cast<std::uint64_t>(at - tableOrder_.begin())};
    }
    if (text.find_first_of(".:") == std::string_view::npos)
        return Parsed<UInt128>::Refused(QuoteArgument(text) + ": expected a subnet number such as 5 or an address in " +
                                        block);
    // A block as the table shows it names the address it starts at.
    const std::string_view address = text.substr(0, text.find('/'));
    if (text.find('/') != std::string_view::npos) {
        if (auto given = ParseBlock(text); !given) return Parsed<UInt128>::Refused(given.Error());
    }
    const bool ipv6 = address.find(':') != std::string_view::npos;
    if (ipv6 != Ipv6())
        return Parsed<UInt128>::Refused(QuoteArgument(text) + ": an " + (ipv6 ? "IPv6" : "IPv4") +
                                        " address, and the plan is of " + block);
    const auto outside = [&] { return Parsed<UInt128>::Refused(QuoteArgument(text) + " is not in " + block); };
    const auto row = [&](const auto& parsed) -> Parsed<UInt128> {
        if (!parsed) return Parsed<UInt128>::Refused(parsed.Error());
        const auto whole = std::get<BasicBlock<std::decay_t<decltype(*parsed)>>>(Whole());
        if (*parsed < whole.Network || whole.Last() < *parsed) return outside();
        if (const auto found = RowHolding(*parsed)) return *found;
        return Parsed<UInt128>::Refused(QuoteArgument(text) + " is in " + block + " but in none of the subnets listed");
    };
    return ipv6 ? row(Ipv6Address::Parse(address)) : row(Ipv4Address::Parse(address));
}

PlanListing::Figures PlanListing::Summary() const {
    Figures f;
    std::visit(
        [&](const auto& plan) {
            using Plan = std::decay_t<decltype(plan)>;
            if constexpr (kIsVlsm<Plan>) {
                const int widest = plan.Requests().WidestPrefix(), narrowest = plan.Requests().NarrowestPrefix();
                f.NewPrefix = "/" + std::to_string(widest);
                if (widest != narrowest) f.NewPrefix += " to /" + std::to_string(narrowest);
                // An IPv6 plan has no mask, as its split has none.
                if constexpr (std::is_same_v<Plan, VlsmPlan>) f.Mask = "varies";
                f.Available = Decimal(plan.Size());
                f.UsableHosts = "varies";
                VlsmCounts counts = CountsOf(plan);
                f.AddressesUsed = std::move(counts.Used);
                f.AddressesUnused = std::move(counts.Unused);
            } else if constexpr (kIsSplit<Plan>) {
                const auto first = plan.SubnetAt(0).Block;
                f.NewPrefix = "/" + std::to_string(plan.NewPrefix());
                f.Available = Decimal(plan.Available());
                if constexpr (std::is_same_v<Plan, Ipv4Split>) f.Mask = first.Mask().ToString();
                f.UsableHosts = layout_.BlockAddresses;
                std::tie(f.AddressesUsed, f.AddressesUnused) =
                    UsedAndUnused(plan.Whole().HostBits(), UInt128{plan.Size()}, first.HostBits());
            }
        },
        plan_);
    return f;
}

std::string PlanListing::Heading() const {
    // The registry entry names documentation or shared space before it is deployed.
    const std::string block = "Block " + BlockText(Whole()) + " (" + std::string(AddressSpaceOf(Whole()).Name) + ")";
    std::string heading;
    std::visit(
        [&](const auto& plan) {
            using Plan = std::decay_t<decltype(plan)>;
            if constexpr (kIsVlsm<Plan>) {
                const VlsmCounts counts = CountsOf(plan);
                heading = block + ", " + Counted(Decimal(plan.Size()), "subnet", "subnets") +
                          ", " + counts.Used + " of " + counts.Addresses + " addresses used, " + counts.Unused +
                          " unused" + (plan.HasTaken() ? ", " + counts.Taken + " taken" : std::string());
                if (provider_ != Provider::Standard) heading += ", " + std::string(RulesOf(provider_).Title) + "'s rules";
            } else if constexpr (kIsSplit<Plan>) {
                constexpr bool ipv6 = std::is_same_v<Plan, Ipv6Split>;
                heading = block + ", new prefix /" + std::to_string(plan.NewPrefix());
                if constexpr (!ipv6) heading += ", mask " + plan.SubnetAt(0).Block.Mask().ToString();
                // With --free-only the count is of the free subnets listed.
                heading += ", " + Decimal(SubnetCount()) + (freeOnly_ ? " free" : "") + " of " +
                           Counted(Decimal(plan.Available()), "subnet", "subnets");
                if (plan.Rfc950()) heading += " (subnet zero and the all-ones subnet not used)";
                heading += ", " + (ipv6 ? Counted(layout_.BlockAddresses, "address", "addresses")
                                        : Counted(layout_.BlockAddresses, "usable host", "usable hosts")) +
                           " per subnet";
                if (provider_ != Provider::Standard) heading += " under " + std::string(RulesOf(provider_).Title) + "'s rules";
            }
        },
        plan_);
    return heading;
}

UInt128 PlanListing::TextLineCount() const noexcept {
    if (Empty()) return {};
    return RowCount() + UInt128{HasUnusedHeading() ? 3u : 2u};
}

std::string PlanListing::TextLine(const UInt128& i) const {
    if (i == UInt128{}) return Heading();
    if (i == UInt128{1}) return Titles(Vlsm(), layout_.NameWidth);
    UInt128 row = i - UInt128{2};
    const UInt128 subnets = TableRowCount();
    if (HasUnusedHeading() && row == subnets) return "Unused blocks:";
    if (HasUnusedHeading() && row > subnets) row = row - UInt128{1};
    const Row r = RowAt(row);
    std::string line(RowRoom(r), '\0');
    char* end = r.Kind == RowKind::Unused
                    ? TextRow::Unused(line.data(), r)
                    : TextRow::Subnet(line.data(), r, *this, layout_.NumberWidth, layout_.NameWidth, Vlsm());
    line.resize(static_cast<std::size_t>(end - line.data()));
    return line;
}

std::string PlanListing::Titles(bool named, std::size_t nameWidth) const {
    {
        std::string titles(layout_.NumberWidth > 1 ? layout_.NumberWidth - 1 : 0, ' ');
        titles += "#  ";
        if (hasTaken_) titles += Padded("Status", kStatusWidth);
        if (named) titles += Padded("Name", nameWidth);
        if (Ipv6()) {
            titles += Padded("Network", kIpv6Cidr) + Padded("First address", Ipv6Address::kMaxTextLength) +
                      Padded("Last address", Ipv6Address::kMaxTextLength) + "Addresses";
        } else {
            titles += Padded("Network", kIpv4Cidr) + Padded("Mask", Ipv4Address::kMaxTextLength) +
                      Padded("First host", Ipv4Address::kMaxTextLength) +
                      Padded("Last host", Ipv4Address::kMaxTextLength) +
                      Padded("Broadcast", Ipv4Address::kMaxTextLength) + "Hosts";
        }
        return titles;
    }
}

std::size_t PlanListing::HostsEnd(bool named, std::size_t nameWidth) const {
    std::size_t row = layout_.NumberWidth + 2 + (named ? nameWidth + 2 : 0) + (hasTaken_ ? kStatusWidth + 2 : 0);
    row += Ipv6() ? kIpv6Cidr + 2 + 2 * (Ipv6Address::kMaxTextLength + 2) : kIpv4Cidr + 2 + 4 * (kQuadColumn);
    return std::max(row + layout_.WidestHosts, DisplayWidth(Titles(named, nameWidth)));
}

std::optional<UInt128> PlanListing::SubnetRow(const AnyBlock& block) const {
    if (Empty() || block.index() != Whole().index()) return std::nullopt;
    const auto isRow = [&](const UInt128& i) { return RowAt(i).Kind == RowKind::Subnet && RowAt(i).Block == block; };
    return std::visit(
        [&](const auto& b) -> std::optional<UInt128> {
            using Address = std::decay_t<decltype(b.Network)>;
            if (std::get_if<EqualSplit<Address>>(&plan_)) {
                const auto row = RowHolding(b.Network);
                if (row && isRow(*row)) return row;
                return std::nullopt;
            }
            // A VLSM plan's subnets and taken blocks are in address order.
            UInt128 low, high = TableRowCount();
            while (low < high) {
                const UInt128 mid = low + ((high - low) >> 1);
                if (std::get<BasicBlock<Address>>(RowAt(mid).Block).Network < b.Network) low = mid + UInt128{1};
                else high = mid;
            }
            if (low < TableRowCount() && isRow(low)) return low;
            return std::nullopt;
        },
        block);
}

std::size_t PlanListing::WidestTextLine() const noexcept {
    if (Empty()) return 0;
    // A row is its fixed columns and the digits of its size; the largest
    // subnet has the most.
    std::size_t row = layout_.NumberWidth + 2 + (Vlsm() ? layout_.NameWidth + 2 : 0) + layout_.WidestHosts +
                      (hasTaken_ ? kStatusWidth + 2 : 0);
    row += Ipv6() ? kIpv6Cidr + 2 + 2 * (Ipv6Address::kMaxTextLength + 2)
                  : kIpv4Cidr + 2 + 4 * (kQuadColumn);
    return std::max(row, DisplayWidth(TextLine(UInt128{1})));
}

double PlanListing::EstimatedBytes(ListingFormat format) const {
    if (Empty()) return 0;
    ListingWriter writer(*this, format);
    std::string line;
    const auto bytesOf = [&](const UInt128& i) {
        const Row row = RowAt(i);
        line.resize(std::max(line.size(), RowRoom(row)));
        return static_cast<double>(writer.Format(line.data(), row, i) - line.data());
    };
    // The subnets at the average of rows spread over them (their addresses
    // take more digits further on); everything else exactly. A double, as
    // the listing of ::/0 into /127 takes more bytes than 128 bits count.
    const UInt128 subnets = TableRowCount();
    constexpr std::uint64_t kSamples = 256;
    const std::uint64_t samples = subnets < UInt128{kSamples} ? subnets.Low() : kSamples;
    // An odd stride, so that the samples do not all fall on the same low
    // address bits of a power-of-two plan.
    const UInt128 step = samples > 1 ? (subnets - UInt128{1}).DividedBy(samples - 1) | UInt128{1} : UInt128{};
    double sampled = 0;
    for (std::uint64_t k = 0; k < samples; ++k) {
        const UInt128 row = step * k;
        sampled += bytesOf(row < subnets ? row : subnets - UInt128{1});
    }
    double bytes = sampled / static_cast<double>(samples) * subnets.ToDouble();
    StringOutput rest;
    writer.Begin(rest);
    for (UInt128 i = subnets; i < RowCount(); i += UInt128{1}) bytes += bytesOf(i);
    writer.next_ = RowCount();
    writer.End(rest);
    return bytes + static_cast<double>(rest.Text().size());
}

// --- Writing.

std::string TreeCsvHeader(bool ipv6, bool reverseZones) {
    return std::string(ipv6 ? "depth,parent,number,status,name,network,prefix_length,first_host,last_host,usable_hosts,note,vlan"
                            : "depth,parent,number,status,name,network,prefix_length,subnet_mask,first_host,last_host,broadcast,"
                              "usable_hosts,note,vlan") +
           (reverseZones ? ",reverse_zone\r\n" : "\r\n");
}

void ListingWriter::Begin(OutputBuffer& out) const {
    switch (format_) {
    case ListingFormat::Text:
        out.Write(Indent() + listing_.Heading() + "\n" + TextTitles() + "\n");
        return;
    case ListingFormat::Csv: {
        if (tree_) return;  // the tree's one header
        std::string header = "number,";
        if (listing_.HasTaken()) header += "status,";
        if (listing_.Vlsm()) header += "name,";
        header += listing_.Ipv6() ? "network,prefix_length,first_host,last_host,usable_hosts"
                                  : "network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts";
        out.Write(header + (reverse_ ? ",reverse_zone\r\n" : "\r\n"));
        return;
    }
    case ListingFormat::Json: {
        std::string figures;
        std::visit(
            [&](const auto& plan) {
                using Plan = std::decay_t<decltype(plan)>;
                if constexpr (kIsSplit<Plan>) figures = SplitFiguresJson(plan, listing_.SubnetCount(), listing_.layout_.BlockAddresses);
                else if constexpr (kIsVlsm<Plan>) figures = VlsmFiguresJson(plan);
            },
            listing_.plan_);
        if (listing_.Rules() != Provider::Standard)
            figures += ",\"provider\":" + JsonText(RulesOf(listing_.Rules()).Key);
        // Registry names and warnings hold nothing JSON must escape.
        const AddressSpace space = AddressSpaceOf(listing_.Whole());
        figures += ",\"address_space\":" + JsonText(space.Name);
        if (!space.Warning.empty()) figures += ",\"address_space_warning\":" + JsonText(space.Warning);
        out.Write("{" + figures + ",\"subnets\":[");
        return;
    }
    }
}

std::string ListingWriter::TextTitles() const {
    if (!tree_ && reverse_) {
        std::string titles = listing_.TextLine(UInt128{1});
        titles.resize(zoneColumn_, ' ');
        return titles + "Reverse zone";
    }
    if (!tree_) return listing_.TextLine(UInt128{1});
    const std::size_t nameWidth = std::max(listing_.layout_.NameWidth, tree_->NameWidth);
    std::string titles = listing_.Titles(true, nameWidth);
    titles.resize(titles.size() + listing_.HostsEnd(true, nameWidth) + 2 - DisplayWidth(titles), ' ');
    titles += "VLAN  Note";
    if (reverse_) titles.resize(titles.size() + zoneColumn_ - DisplayWidth(titles), ' ');
    return Indent() + titles + (reverse_ ? "Reverse zone" : "");
}

std::string ListingWriter::TextLine(const UInt128& i) const {
    if (i == UInt128{}) return Indent() + listing_.Heading();
    if (i == UInt128{1}) return TextTitles();
    UInt128 row = i - UInt128{2};
    const UInt128 subnets = listing_.TableRowCount();
    if (listing_.HasUnusedHeading() && row == subnets) return Indent() + "Unused blocks:";
    if (listing_.HasUnusedHeading() && row > subnets) row = row - UInt128{1};
    const Row r = listing_.RowAt(row);
    const TreeRows::Added added = AddedFor(r);
    ListingWriter line(listing_, ListingFormat::Text, tree_);
    line.inUnused_ = true;  // the heading is a line of its own here
    line.reverse_ = reverse_;
    line.zoneColumn_ = zoneColumn_;
    std::string text(Room(r, added), '\0');
    text.resize(static_cast<std::size_t>(line.Format(text.data(), r, row, added) - text.data()) - 1);
    return text;
}

std::size_t ListingWriter::WidestTextLine() const {
    if (!tree_) return listing_.WidestTextLine();
    const std::size_t nameWidth = std::max(listing_.layout_.NameWidth, tree_->NameWidth);
    const std::size_t row = listing_.HostsEnd(true, nameWidth) + 2 + 6 + tree_->NoteWidth;
    return 2 * tree_->Depth + std::max({row, DisplayWidth(TextTitles()) - 2 * tree_->Depth,
                                        DisplayWidth(listing_.Heading())});
}

std::size_t ListingWriter::Room(const Row& row, const TreeRows::Added& added) const {
    const std::size_t zones = reverse_ ? kReverseZoneCellRoom : 0;
    if (!tree_) return RowRoom(row) + zones;
    return RowRoom(row) + zones + 2 * tree_->Depth + tree_->Parent.size() + (added.Name ? 3 * added.Name->size() : 0) +
           (added.Note ? 3 * added.Note->size() : 0) + tree_->NameWidth + (reverse_ ? tree_->NoteWidth : 0) + 64;
}

TreeRows::Added ListingWriter::AddedFor(const Row& row) const {
    return !tree_ || row.Kind == RowKind::Unused ? TreeRows::Added{} : tree_->For(row);
}

void ListingWriter::End(OutputBuffer& out) const {
    if (format_ != ListingFormat::Json) return;
    if (listing_.Vlsm() && !inUnused_) out.Write(next_ == UInt128{} ? "],\"unused\":[" : "\n],\"unused\":[");
    const bool nested = tree_ && tree_->Nested;
    out.Write(listing_.Vlsm() || next_ == UInt128{} ? "]}" : "\n]}");
    if (!nested) out.Write("\n");
}

char* ListingWriter::Format(char* p, const Row& row, const UInt128& i, const TreeRows::Added& added) {
    if (!row.Name && added.Name) {
        // Copied only when the tree names the row: a copy per row shows in a split's time.
        Row named = row;
        named.Name = added.Name;
        return Format(p, named, i, added);
    }
    const PlanListing::Layout& layout = listing_.layout_;
    const std::size_t indent = tree_ ? 2 * tree_->Depth : 0;
    if (row.Kind == RowKind::Unused && !inUnused_) {
        // The unused blocks follow the subnets under a heading of their own.
        inUnused_ = true;
        if (format_ == ListingFormat::Text) p = Put(Spaces(p, p + indent), "Unused blocks:\n");
        if (format_ == ListingFormat::Json) p = Put(p, i == UInt128{} ? "],\"unused\":[" : "\n],\"unused\":[");
    }
    switch (format_) {
    case ListingFormat::Text: {
        // Blanks to the zones' column, counted in columns from the row's start, then the zones.
        const auto putZones = [&](const char* start, char* at) {
            const std::size_t columns = DisplayWidth({start, static_cast<std::size_t>(at - start)});
            return Put(Spaces(at, at + (zoneColumn_ - std::min(zoneColumn_, columns))), ReverseZoneCell(row.Block, format_));
        };
        p = Spaces(p, p + indent);
        if (row.Kind == RowKind::Unused) {
            p = TextRow::Unused(p, row);
        } else if (!tree_) {
            char* start = p;
            p = TextRow::Subnet(p, row, listing_, layout.NumberWidth, layout.NameWidth, listing_.Vlsm());
            if (reverse_) p = putZones(start, p);
        } else {
            const std::size_t nameWidth = std::max(layout.NameWidth, tree_->NameWidth);
            char* start = p;
            p = TextRow::Subnet(p, row, listing_, layout.NumberWidth, nameWidth, true);
            if (added.Vlan != 0 || added.Note || reverse_) {
                // Blanks to the VLAN column, counted in columns: a name may take fewer than its bytes.
                const std::size_t columns = DisplayWidth({start, static_cast<std::size_t>(p - start)});
                p = Spaces(p, p + (listing_.HostsEnd(true, nameWidth) + 2 - columns));
                char* vlan = p;
                if (added.Vlan != 0) p = PutNumber(p, static_cast<std::uint64_t>(added.Vlan));
                if (added.Note || reverse_) p = Spaces(p, vlan + 6);
                if (added.Note) p = Put(p, IsolatedName(*added.Note));
                if (reverse_) p = putZones(start, p);
            }
        }
        *p++ = '\n';
        return p;
    }
    case ListingFormat::Csv:
        if (!tree_ && !reverse_) return CsvRow::Subnet(p, row, listing_.RulesFor(row), listing_.Vlsm());
        if (!tree_) {
            p = CsvRow::Subnet(p, row, listing_.RulesFor(row), listing_.Vlsm()) - 2;  // before its line end
            *p++ = ',';
            if (row.Kind != RowKind::Unused) p = Put(p, ReverseZoneCell(row.Block, format_));
            return Put(p, "\r\n");
        }
        p = PutNumber(p, static_cast<std::uint64_t>(tree_->Depth));
        p = Put(Put(Put(p, ","), tree_->Parent), ",");
        p = CsvRow::Subnet(p, row, listing_.RulesFor(row), true, true) - 2;  // before its line end
        *p++ = ',';
        if (added.Note) p = PutCsvField(p, *added.Note);
        *p++ = ',';
        if (added.Vlan != 0) p = PutNumber(p, static_cast<std::uint64_t>(added.Vlan));
        if (reverse_) {
            *p++ = ',';
            if (row.Kind != RowKind::Unused) p = Put(p, ReverseZoneCell(row.Block, format_));
        }
        return Put(p, "\r\n");
    case ListingFormat::Json:
        if (row.Kind == RowKind::Unused) return JsonRow::Unused(p, row, i == listing_.TableRowCount());
        p = JsonRow::Subnet(p, row, i == UInt128{}, listing_.RulesFor(row));
        if (reverse_) p = Put(Put(Put(p - 1, ",\"reverse_zone\":"), ReverseZoneCell(row.Block, format_)), "}");
        if (!tree_) return p;
        --p;  // the row's closing brace, after what the tree adds
        p = Put(p, ",\"note\":");
        p = added.Note ? PutJsonString(p, *added.Note) : Put(p, "null");
        p = Put(p, ",\"vlan\":");
        p = added.Vlan != 0 ? PutNumber(p, static_cast<std::uint64_t>(added.Vlan)) : Put(p, "null");
        // A row that holds a plan closes after it.
        return added.Child ? Put(p, ",\"plan\":") : Put(p, "}");
    }
    return p;
}

template <class Plan>
void ListingWriter::Rows(const Plan& plan, OutputBuffer& out, const UInt128& until) {
    for (; next_ < until; next_ += UInt128{1}) {
        // A split's rows straight from the split, without RowAt's dispatch.
        // Built in place: a row made and then assigned is cleared twice and
        // copied, a good part of a split row's time.
        const Row row = [&] {
            if constexpr (std::is_same_v<Plan, Ipv6Split>)
                return listing_.freeOnly_ ? listing_.RowAt(next_) : listing_.SplitRow(plan.SubnetAt(next_));
            else if constexpr (std::is_same_v<Plan, Ipv4Split>)
                return listing_.freeOnly_ ? listing_.RowAt(next_) : listing_.SplitRow(plan.SubnetAt(next_.Low()));
            else
                return listing_.RowAt(next_);
        }();
        if (!tree_) {
            out.Commit(Format(out.Room(reverse_ ? Room(row, {}) : RowRoom(row)), row, next_));
            continue;
        }
        const TreeRows::Added added = AddedFor(row);
        out.Commit(Format(out.Room(Room(row, added)), row, next_, added));
        if (added.Child && format_ != ListingFormat::Text) {
            // The caller writes the plan; the row closes when writing goes on.
            child_ = row;
            next_ += UInt128{1};
            return;
        }
    }
}

bool ListingWriter::WriteSome(OutputBuffer& out, std::uint64_t rows) {
    if (done_ || listing_.Empty()) return false;
    if (!begun_) {
        Begin(out);
        begun_ = true;
    }
    if (child_) {
        if (format_ == ListingFormat::Json) out.Write("}");
        child_.reset();
    }
    const UInt128 total = listing_.RowCount();
    const UInt128 until = total - next_ > UInt128{rows} ? next_ + UInt128{rows} : total;
    std::visit(
        [&](const auto& plan) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(plan)>, std::monostate>) Rows(plan, out, until);
        },
        listing_.plan_);
    if (next_ < total || child_) return true;
    End(out);
    done_ = true;
    return false;
}

void ListingWriter::ShowReverseZones() {
    reverse_ = true;
    if (!tree_) {
        zoneColumn_ = listing_.HostsEnd(listing_.Vlsm(), listing_.layout_.NameWidth) + 2;
        return;
    }
    // After the tree's notes: "VLAN  " and the node's widest note.
    const std::size_t nameWidth = std::max(listing_.layout_.NameWidth, tree_->NameWidth);
    zoneColumn_ = listing_.HostsEnd(true, nameWidth) + 2 + 6 + std::max<std::size_t>(tree_->NoteWidth, 4) + 2;
}

void ListingWriter::WriteAll(OutputBuffer& out) {
    while (WriteSome(out, std::uint64_t{1} << 20)) {
    }
}

}  // namespace maskcraft
