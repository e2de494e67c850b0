#include "plan_listing.h"

#include <algorithm>
#include <type_traits>

namespace maskcraft {
namespace {

std::string Decimal(std::uint64_t n) { return std::to_string(n); }
std::string Decimal(const UInt128& n) { return n.ToDecimal(); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Bytes that start a character: what a name takes on a fixed-pitch line.
std::size_t DisplayWidth(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) >> 6) != 2; }));
}

void PadTo(std::string& line, std::size_t column) {
    if (line.size() < column) line.resize(column, ' ');
}
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width) + 2, ' ');
    return text;
}

template <class Plan>
constexpr bool kIsSplit = std::is_same_v<Plan, Ipv4Split> || std::is_same_v<Plan, Ipv6Split>;

constexpr std::size_t kIpv4Cidr = Ipv4Address::kMaxTextLength + 3, kIpv6Cidr = Ipv6Address::kMaxTextLength + 4;

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Used and unused addresses of `whole` when `listed` blocks of `prefix` are
// taken; ::/0 holds one address more than 128 bits count.
std::pair<std::string, std::string> UsedAndUnused(int wholeHostBits, const UInt128& listed, int hostBits) {
    const UInt128 used = listed << hostBits;
    if (wholeHostBits >= 128) {
        if (used == UInt128{}) return {PowerOfTwoDecimal(128), "0"};
        return {used.ToDecimal(), (UInt128::Max() - used + UInt128{1}).ToDecimal()};
    }
    return {used.ToDecimal(), (UInt128::PowerOfTwo(wholeHostBits) - used).ToDecimal()};
}

}  // namespace

PlanListing::PlanListing(Ipv4Split plan) : plan_(std::move(plan)) {
    numberWidth_ = Decimal(std::get<Ipv4Split>(plan_).Size()).size();
}

PlanListing::PlanListing(Ipv6Split plan) : plan_(std::move(plan)) {
    numberWidth_ = Decimal(std::get<Ipv6Split>(plan_).Size()).size();
}

PlanListing::PlanListing(VlsmPlan plan) : plan_(std::move(plan)) {
    const VlsmPlan& vlsm = std::get<VlsmPlan>(plan_);
    numberWidth_ = Decimal(vlsm.Size()).size();
    for (const VlsmSubnet& subnet : vlsm) nameWidth_ = std::max(nameWidth_, DisplayWidth(*subnet.Name));
    for (RangeCover rest = vlsm.Unused(); !rest.Done();) unused_.push_back(rest.Next());
}

UInt128 PlanListing::rowCount() const noexcept {
    return std::visit(
        [this](const auto& plan) -> UInt128 {
            if constexpr (std::is_same_v<std::decay_t<decltype(plan)>, std::monostate>) return {};
            else return UInt128{plan.Size()} + UInt128{unused_.size()};
        },
        plan_);
}

bool PlanListing::isUnused(const UInt128& row) const noexcept {
    const auto* vlsm = std::get_if<VlsmPlan>(&plan_);
    return vlsm && row >= UInt128{vlsm->Size()};
}

AnyBlock PlanListing::blockOf(const UInt128& row) const noexcept {
    if (const auto* v4 = std::get_if<Ipv4Split>(&plan_)) return v4->SubnetAt(row.Low()).Block;
    if (const auto* v6 = std::get_if<Ipv6Split>(&plan_)) return v6->SubnetAt(row).Block;
    const VlsmPlan& vlsm = std::get<VlsmPlan>(plan_);
    if (isUnused(row)) return unused_[row.Low() - vlsm.Size()];
    return vlsm.SubnetAt(row.Low()).Block;
}

std::string PlanListing::numberText(const UInt128& row) const {
    if (isUnused(row)) return {};
    return Decimal(row + UInt128{1});
}

const std::string* PlanListing::nameOf(const UInt128& row) const noexcept {
    const auto* vlsm = std::get_if<VlsmPlan>(&plan_);
    if (!vlsm || isUnused(row)) return nullptr;
    return vlsm->SubnetAt(row.Low()).Name;
}

QString PlanListing::columnTitle(int column) {
    static const char* const titles[ColumnCount] = {"#",         "Name",      "Network",   "Mask",
                                                    "First host", "Last host", "Broadcast", "Usable hosts"};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(titles[column]) : QString();
}

QString PlanListing::cell(const UInt128& row, int column) const {
    if (empty() || row >= rowCount()) return {};
    if (column == Number) return isUnused(row) ? QStringLiteral("unused") : Q(numberText(row));
    if (column == Name) {
        const std::string* name = nameOf(row);
        return name ? Q(*name) : QString();
    }
    return std::visit(
        [column](const auto& block) -> QString {
            constexpr bool v4 = std::is_same_v<std::decay_t<decltype(block)>, Ipv4Block>;
            switch (column) {
            case Network: return Q(block.ToString());
            case Mask:
                if constexpr (v4) return Q(block.Mask().ToString());
                return {};
            case FirstHost:
                if constexpr (v4) return Q(maskcraft::FirstHost(block).ToString());
                else return Q(block.Network.ToString());
            case LastHost:
                if constexpr (v4) return Q(maskcraft::LastHost(block).ToString());
                else return Q(block.Last().ToString());
            case Broadcast:
                if constexpr (v4) return HasBroadcast(block) ? Q(block.Last().ToString()) : QStringLiteral("-");
                return {};
            case UsableHosts:
                if constexpr (v4) return QString::number(maskcraft::UsableHosts(block));
                else return Q(AddressCountText(block));
            default: return {};
            }
        },
        blockOf(row));
}

PlanListing::Figures PlanListing::summary() const {
    Figures f;
    if (const auto* vlsm = std::get_if<VlsmPlan>(&plan_)) {
        int widest = 32, narrowest = 0;
        for (const VlsmSubnet& subnet : *vlsm) {
            widest = std::min(widest, subnet.Block.Prefix);
            narrowest = std::max(narrowest, subnet.Block.Prefix);
        }
        f.NewPrefix = widest == narrowest ? QStringLiteral("/%1").arg(widest)
                                          : QStringLiteral("/%1 to /%2").arg(widest).arg(narrowest);
        f.Mask = QStringLiteral("varies");
        f.Available = QString::number(vlsm->Size());
        f.UsableHosts = QStringLiteral("varies");
        f.AddressesUsed = QString::number(vlsm->AddressesUsed());
        f.AddressesUnused = QString::number(vlsm->AddressesUnused());
        return f;
    }
    std::visit(
        [&f](const auto& plan) {
            if constexpr (kIsSplit<std::decay_t<decltype(plan)>>) {
                const auto first = plan.SubnetAt(0).Block;
                f.NewPrefix = QStringLiteral("/%1").arg(plan.NewPrefix());
                f.Available = Q(Decimal(plan.Available()));
                if constexpr (std::is_same_v<std::decay_t<decltype(plan)>, Ipv4Split>) {
                    f.Mask = Q(first.Mask().ToString());
                    f.UsableHosts = QString::number(maskcraft::UsableHosts(first));
                } else {
                    f.UsableHosts = Q(AddressCountText(first));
                }
                const auto [used, unused] =
                    UsedAndUnused(plan.Whole().HostBits(), UInt128{plan.Size()}, first.HostBits());
                f.AddressesUsed = Q(used);
                f.AddressesUnused = Q(unused);
            }
        },
        plan_);
    return f;
}

UInt128 PlanListing::lineCount() const noexcept {
    if (empty()) return {};
    return rowCount() + UInt128{vlsm() ? 3u : 2u};
}

std::string PlanListing::line(const UInt128& i) const {
    if (i == UInt128{}) {
        if (const auto* vlsm = std::get_if<VlsmPlan>(&plan_)) {
            return "Block " + vlsm->Whole().ToString() + ", " + Decimal(vlsm->Size()) + " subnets, " +
                   Decimal(vlsm->AddressesUsed()) + " of " + Decimal(std::uint64_t{1} << vlsm->Whole().HostBits()) +
                   " addresses used, " + Decimal(vlsm->AddressesUnused()) + " unused";
        }
        const Figures f = summary();
        std::string heading;
        std::visit(
            [&](const auto& plan) {
                if constexpr (kIsSplit<std::decay_t<decltype(plan)>>) {
                    heading = "Block " + plan.Whole().ToString() + ", new prefix /" + std::to_string(plan.NewPrefix());
                    if (!ipv6()) heading += ", mask " + f.Mask.toStdString();
                    heading += ", " + Decimal(plan.Size()) + " of " + Decimal(plan.Available()) + " subnets";
                    if (plan.Rfc950()) heading += " (subnet zero and the all-ones subnet not used)";
                    heading += ", " + f.UsableHosts.toStdString() +
                               (ipv6() ? " addresses per subnet" : " usable hosts per subnet");
                }
            },
            plan_);
        return heading;
    }
    if (i == UInt128{1}) {
        std::string titles(numberWidth_ > 1 ? numberWidth_ - 1 : 0, ' ');
        titles += "#  ";
        if (vlsm()) titles += Padded("Name", nameWidth_);
        if (ipv6()) {
            titles += Padded("Network", kIpv6Cidr) + Padded("First address", Ipv6Address::kMaxTextLength) +
                      Padded("Last address", Ipv6Address::kMaxTextLength) + "Addresses";
        } else {
            titles += Padded("Network", kIpv4Cidr) + Padded("Mask", 15) + Padded("First host", 15) +
                      Padded("Last host", 15) + Padded("Broadcast", 15) + "Hosts";
        }
        return titles;
    }
    UInt128 row = i - UInt128{2};
    if (const auto* vlsm = std::get_if<VlsmPlan>(&plan_)) {
        if (row == UInt128{vlsm->Size()}) return "Unused blocks:";
        if (row > UInt128{vlsm->Size()}) return "  " + std::get<Ipv4Block>(blockOf(row - UInt128{1})).ToString();
    }
    return textRow(row);
}

std::string PlanListing::textRow(const UInt128& row) const {
    const std::string number = numberText(row);
    std::string line(numberWidth_ - std::min(numberWidth_, number.size()), ' ');
    line += number + "  ";
    if (vlsm()) {
        const std::string* name = nameOf(row);
        const std::string_view text = name ? std::string_view(*name) : "";
        const std::size_t start = line.size();
        line += text;
        PadTo(line, start + nameWidth_ + (text.size() - DisplayWidth(text)) + 2);
    }
    const auto column = [&line](const QString& text, std::size_t width) {
        line += Padded(text.toStdString(), width);
    };
    if (ipv6()) {
        column(cell(row, Network), kIpv6Cidr);
        column(cell(row, FirstHost), Ipv6Address::kMaxTextLength);
        column(cell(row, LastHost), Ipv6Address::kMaxTextLength);
    } else {
        column(cell(row, Network), kIpv4Cidr);
        for (int c : {Mask, FirstHost, LastHost, Broadcast}) column(cell(row, c), 15);
    }
    return line + cell(row, UsableHosts).toStdString();
}

std::string PlanListing::csvRow(const UInt128& i) const {
    if (i == UInt128{}) {
        std::string header = "number,";
        if (vlsm()) header += "name,";
        header += ipv6() ? "network,prefix_length,first_host,last_host,usable_hosts\r\n"
                         : "network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n";
        return header;
    }
    const UInt128 row = i - UInt128{1};
    std::string line = numberText(row) + ",";
    if (vlsm()) {
        if (const std::string* name = nameOf(row)) line += CsvField(*name);
        line += ',';
    }
    const QString network = cell(row, Network);
    const qsizetype slash = network.indexOf(QLatin1Char('/'));
    line += network.left(slash).toStdString() + "," + network.mid(slash + 1).toStdString() + ",";
    if (!ipv6()) line += cell(row, Mask).toStdString() + ",";
    line += cell(row, FirstHost).toStdString() + "," + cell(row, LastHost).toStdString() + ",";
    if (!ipv6()) {
        const QString broadcast = cell(row, Broadcast);
        if (broadcast != QLatin1String("-")) line += broadcast.toStdString();
        line += ",";
    }
    return line + cell(row, UsableHosts).toStdString() + "\r\n";
}

}  // namespace maskcraft
