// The listing of a plan: its rows with every derived column, the heading and
// the figures, and the plan written as text, CSV or JSON. The companion's
// output, the planner's table, its saved files and its pages all come from
// here, row by row, so a plan of billions of subnets is listed without
// being held.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "maskcraft/output_buffer.h"
#include "maskcraft/provider.h"
#include "maskcraft/split.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {

enum class ListingFormat { Text, Csv, Json };

// A row's standing against taken space, in listings that have taken space:
// a VLSM plan's allocations and its taken and unused blocks, a split's
// subnets free, taken or partly taken. None where there is no taken space.
enum class SubnetStatus : std::uint8_t { None, Allocated, Free, Taken, PartlyTaken };
inline constexpr SubnetStatus kSubnetStatuses[] = {SubnetStatus::Allocated, SubnetStatus::Free, SubnetStatus::Taken,
                                                   SubnetStatus::PartlyTaken};

// The status column's word: "allocated", "free", "taken", "partly taken";
// empty for None.
constexpr std::string_view StatusWord(SubnetStatus status) noexcept {
    switch (status) {
    case SubnetStatus::None: return {};
    case SubnetStatus::Allocated: return "allocated";
    case SubnetStatus::Free: return "free";
    case SubnetStatus::Taken: return "taken";
    case SubnetStatus::PartlyTaken: return "partly taken";
    }
    return {};
}

class PlanListing {
public:
    enum Column {
        NumberColumn,
        NameColumn,
        NetworkColumn,
        MaskColumn,
        FirstHostColumn,
        LastHostColumn,
        BroadcastColumn,
        UsableHostsColumn,
        StatusColumn,  // with taken space only
        ColumnCount
    };
    enum class RowKind { Subnet, Unused, Taken };

    struct Row {
        RowKind Kind = RowKind::Subnet;
        UInt128 Number;                     // from 1; 0 for a row without one
        const std::string* Name = nullptr;  // null when the plan has no names
        AnyBlock Block;
        SubnetStatus Status = SubnetStatus::None;
        std::uint32_t Request = 0;  // a VLSM subnet's request, by its place in the list
    };

    PlanListing() = default;
    explicit PlanListing(Ipv4Split plan);
    explicit PlanListing(Ipv6Split plan);
    explicit PlanListing(VlsmPlan plan);
    explicit PlanListing(Ipv6VlsmPlan plan);
    // Each subnet marked free, taken (wholly inside `taken`) or partly taken,
    // in a status column the listing has only when taken space is given.
    PlanListing(Ipv4Split plan, Ipv4Set taken);
    PlanListing(Ipv6Split plan, Ipv6Set taken);
    // Only the subnets wholly free, numbered among themselves.
    static PlanListing FreeOnly(Ipv4Split plan, Ipv4Set taken);
    static PlanListing FreeOnly(Ipv6Split plan, Ipv6Set taken);

    bool Empty() const noexcept { return std::holds_alternative<std::monostate>(plan_); }
    bool Ipv6() const noexcept {
        return std::holds_alternative<Ipv6Split>(plan_) || std::holds_alternative<Ipv6VlsmPlan>(plan_);
    }
    bool Vlsm() const noexcept {
        return std::holds_alternative<VlsmPlan>(plan_) || std::holds_alternative<Ipv6VlsmPlan>(plan_);
    }
    // A VLSM plan around taken space lists the taken blocks among its subnets.
    bool HasTaken() const noexcept { return hasTaken_; }

    // Whose rules the subnets' hosts follow; taken and unused blocks are no
    // provider's subnets and keep the standard ones.
    void SetProvider(Provider provider);
    Provider Rules() const noexcept { return provider_; }
    Provider RulesFor(const Row& row) const noexcept {
        return row.Kind == RowKind::Subnet ? provider_ : Provider::Standard;
    }

    // What a drawing of the plan needs without listing every row: the block,
    // the split (null for other plans) with the taken space its statuses
    // come from, and where a VLSM plan's unused blocks begin.
    AnyBlock Whole() const;
    const Ipv4Split* Ipv4SplitPlan() const noexcept { return std::get_if<Ipv4Split>(&plan_); }
    const Ipv6Split* Ipv6SplitPlan() const noexcept { return std::get_if<Ipv6Split>(&plan_); }
    const Ipv4Set& SplitTaken4() const noexcept { return splitTaken4_; }
    const Ipv6Set& SplitTaken6() const noexcept { return splitTaken6_; }
    UInt128 FirstUnusedRow() const noexcept { return TableRowCount(); }
    // Free-only: each run of free subnets as its first network and the
    // number of free subnets before it; empty for other listings.
    struct FreeRun {
        UInt128 Start, Before;
    };
    const std::vector<FreeRun>& FreeRuns() const noexcept { return freeRuns_; }
    bool FreeOnlyListing() const noexcept { return freeOnly_; }

    // The subnets, then (VLSM) the unused blocks after them.
    UInt128 RowCount() const noexcept;
    UInt128 SubnetCount() const noexcept;
    Row RowAt(const UInt128& i) const;
    // A cell as the planner's table shows it: "unused" in the number column
    // of an unused block, "-" for a broadcast a /31 or /32 does not have.
    std::string Cell(const UInt128& row, Column column) const;
    static std::string_view ColumnTitle(Column column) noexcept;
    // The row that a subnet number (from 1, as the number column shows it)
    // or an address inside the block names, such as "5", "10.20.130.7" or
    // "2001:db8:7:100::/56"; refused, saying why, when it names none.
    Parsed<UInt128> FindRow(std::string_view text) const;
    // The row of the subnet that is exactly `block`; nothing when no subnet
    // row is (a taken or unused block, another size, outside the plan).
    std::optional<UInt128> SubnetRow(const AnyBlock& block) const;

    // The figures beside the table.
    struct Figures {
        std::string NewPrefix, Mask, Available, UsableHosts, AddressesUsed, AddressesUnused;
    };
    Figures Summary() const;
    // The first line of the text listing: "Block 10.0.0.0/24 (Private-Use), new prefix
    // /26, ...", the block's registry entry named.
    std::string Heading() const;

    // The text listing line by line, without line ends: the heading, the
    // column titles, a line a subnet and, under "Unused blocks:", the rest.
    UInt128 TextLineCount() const noexcept;
    std::string TextLine(const UInt128& i) const;
    // Characters in the longest line after the heading.
    std::size_t WidestTextLine() const noexcept;

    // About how many bytes the listing takes in `format`: exact for the
    // figures, the rows measured at a sample spread over them.
    double EstimatedBytes(ListingFormat format) const;

private:
    friend class ListingWriter;
    struct Layout {
        std::size_t NumberWidth = 1, NameWidth = 4;
        std::size_t WidestHosts = 1;  // digits of the largest subnet's size
        std::string BlockAddresses;  // an equal split's subnet size, formatted once
    };
    bool HasUnusedHeading() const noexcept { return !unused_.empty(); }
    // The layout's counts of hosts, under the provider's rules.
    void MeasureHosts();
    // The column titles of the text, with or without the name column.
    std::string Titles(bool named, std::size_t nameWidth) const;
    // Columns of a text row up to the end of its hosts: a tree's text adds
    // columns after them.
    std::size_t HostsEnd(bool named, std::size_t nameWidth) const;
    // The rows before the unused blocks: the subnets and the taken blocks.
    UInt128 TableRowCount() const noexcept { return SubnetCount() + UInt128{taken_.size()}; }
    // A split's subnet as its row, with its status when there is taken space.
    template <class Subnet>
    Row SplitRow(const Subnet& subnet) const noexcept;
    template <class Address>
    std::optional<UInt128> RowHolding(Address address) const;

    template <class Plan>
    void ListVlsm(const Plan& vlsm);
    template <class Plan>
    Row VlsmRowAt(const Plan& vlsm, const UInt128& i) const;

    std::variant<std::monostate, Ipv4Split, Ipv6Split, VlsmPlan, Ipv6VlsmPlan> plan_;
    std::vector<AnyBlock> unused_;  // at most one block per address bit without taken space
    Layout layout_;
    Provider provider_ = Provider::Standard;
    bool hasTaken_ = false;
    // A VLSM plan's row before the unused blocks: a subnet by its index in
    // the plan or a taken block by its index in taken_, in 64 bits, as a
    // plan may have millions.
    class TableEntry {
    public:
        static TableEntry Subnet(std::uint64_t i) noexcept { return TableEntry(i); }
        static TableEntry Taken(std::uint64_t k) noexcept { return TableEntry(k | kTakenBit); }
        bool IsTaken() const noexcept { return (bits_ & kTakenBit) != 0; }
        std::uint64_t Index() const noexcept { return bits_ & ~kTakenBit; }
        friend bool operator==(TableEntry, TableEntry) = default;

    private:
        static constexpr std::uint64_t kTakenBit = std::uint64_t{1} << 63;
        explicit TableEntry(std::uint64_t bits) noexcept : bits_(bits) {}
        std::uint64_t bits_;
    };
    // A VLSM plan's taken blocks, and its table rows in address order.
    std::vector<AnyBlock> taken_;
    std::vector<TableEntry> tableOrder_;
    Ipv4Set splitTaken4_;
    Ipv6Set splitTaken6_;
    template <class Split, class Set>
    void KeepFree(const Split& split, const Set& taken);
    bool freeOnly_ = false;
    std::vector<FreeRun> freeRuns_;
    UInt128 freeCount_;
};

// What a plan tree adds to the listing of one of its nodes: each row's name,
// note and VLAN, the plans inside rows, and where the node stands. Its CSV
// leads with the depth and the node's block and has every column for every
// node (the tree writes the header once); its text is indented two blanks a
// depth and has name, VLAN and note columns; its JSON rows gain "note" and
// "vlan", and "plan" where a row holds one.
class TreeRows {
public:
    struct Added {
        const std::string* Name = nullptr;  // for a row the listing names none
        const std::string* Note = nullptr;
        int Vlan = 0;                       // 0: none
        bool Child = false;
    };
    virtual ~TreeRows() = default;
    virtual Added For(const PlanListing::Row& row) const = 0;

    std::size_t Depth = 0;
    bool Nested = false;        // JSON: the value of a row's "plan"
    std::string Parent;         // the node's block
    std::size_t NameWidth = 0;  // columns of the node's widest name
    std::size_t NoteWidth = 0;  // and of its widest note
};

// The CSV header of a tree's listing, for blocks of that family.
std::string TreeCsvHeader(bool ipv6, bool reverseZones = false);

// Writes a listing in one format a part at a time, so that a caller can stop
// between parts, say how far it got, or hand the parts to another thread.
class ListingWriter {
public:
    ListingWriter(const PlanListing& listing, ListingFormat format, TreeRows* tree = nullptr) noexcept
        : listing_(listing), format_(format), tree_(tree) {}

    // Writes up to `rows` more rows, the heading before the first and the
    // closing after the last. True while there is more to write.
    bool WriteSome(OutputBuffer& out, std::uint64_t rows);
    // Without a tree, or with one whose rows hold no plans.
    void WriteAll(OutputBuffer& out);
    // Adds a last column, reverse_zone, of the reverse DNS zones of each
    // subnet and taken block; a tree's text has it after the notes. Before
    // the first write.
    void ShowReverseZones();
    // The rows written so far.
    const UInt128& Written() const noexcept { return next_; }
    // With a tree, in CSV and JSON: the row written last holds a plan, which
    // the caller writes (after the row in CSV, as its "plan" in JSON) before
    // writing on. The text lists a node's plans after its table.
    const std::optional<PlanListing::Row>& ChildDue() const noexcept { return child_; }

    // Line `i` of the text, without its line end, as WriteSome writes it;
    // the lines are the listing's TextLine's. Characters in the widest.
    std::string TextLine(const UInt128& i) const;
    std::size_t WidestTextLine() const;

private:
    friend class PlanListing;
    void Begin(OutputBuffer& out) const;
    std::string TextTitles() const;
    TreeRows::Added AddedFor(const PlanListing::Row& row) const;
    // Bytes row `row` may take.
    std::size_t Room(const PlanListing::Row& row, const TreeRows::Added& added) const;
    // Writes row `i` at `p`, after the unused blocks' heading when it is the first of them.
    char* Format(char* p, const PlanListing::Row& row, const UInt128& i, const TreeRows::Added& added = {});
    std::string Indent() const { return tree_ ? std::string(2 * tree_->Depth, ' ') : std::string(); }
    void End(OutputBuffer& out) const;
    template <class Plan>
    void Rows(const Plan& plan, OutputBuffer& out, const UInt128& until);

    const PlanListing& listing_;
    ListingFormat format_;
    TreeRows* tree_;
    bool begun_ = false, done_ = false, inUnused_ = false, reverse_ = false;
    std::size_t zoneColumn_ = 0;  // where the text's reverse zones begin
    UInt128 next_;
    std::optional<PlanListing::Row> child_;
};

}  // namespace maskcraft
