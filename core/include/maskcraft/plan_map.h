// What an address map of a plan draws: the block in address order along a
// line of equal cells, each row of the listing a span of the addresses it
// holds, or, when there are too many rows to draw one by one, each cell's
// share of subnet, taken and free space. Splits are worked out from their
// structure, so a plan of 2^32 subnets costs what one of four does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "maskcraft/listing.h"

namespace maskcraft {

// Subnet: an allocation, or a split's subnet that is free. Partly: a
// split's subnet partly taken. Taken: taken space. Free: space nothing
// uses (a VLSM plan's unused blocks, what a split does not list).
enum class MapKind : std::uint8_t { Subnet, Partly, Taken, Free };
inline constexpr std::size_t kMapKinds = 4;
// "subnet", "partly taken", "taken", "free": the legend's words.
std::string_view MapKindWord(MapKind kind) noexcept;

struct MapSpan {
    // Offsets from the block's network, both included: ::/0 holds 2^128
    // addresses, one more than a UInt128 counts.
    UInt128 First, Last;
    MapKind Kind = MapKind::Free;
    std::optional<UInt128> Row;          // none for space a split does not list
    const std::string* Name = nullptr;   // the listing's; null without a name
    SubnetStatus Status = SubnetStatus::None;  // the listing's status column
    friend bool operator==(const MapSpan&, const MapSpan&) = default;
};

// One cell's addresses by kind, as shares that sum to 1.
struct MapCell {
    std::array<float, kMapKinds> Share{};
    float operator[](MapKind kind) const noexcept { return Share[static_cast<std::size_t>(kind)]; }
};

struct MapLayout {
    // Spans when every span can be drawn (few enough, about two cells each
    // or more), otherwise one entry a cell. Exactly one of them is filled.
    std::vector<MapSpan> Spans;
    std::vector<MapCell> Cells;
    bool Dense() const noexcept { return !Cells.empty(); }
};

class PlanMap {
public:
    // At most this many spans are drawn one by one.
    static constexpr std::uint64_t kMaxSpans = 4096;

    // `listing` must outlive the map. Costs the taken ranges of a split.
    explicit PlanMap(const PlanListing& listing);

    const PlanListing& Listing() const noexcept { return listing_; }
    // Host bits of the block: it holds 2^HostBits() addresses.
    int HostBits() const noexcept { return hostBits_; }
    // Spans the whole block would be drawn as: the rows and, for a split,
    // the space before, between and after its listed subnets.
    UInt128 SpanCount() const noexcept;

    // The block's last offset: 2^HostBits() - 1.
    UInt128 LastOffset() const noexcept { return LowOnes(UInt128{}, hostBits_); }

    // What to draw on `cells` equal cells along the block: O(cells + taken
    // ranges) for a split, O(cells + rows) for a VLSM plan.
    MapLayout Layout(std::uint64_t cells) const { return Layout(cells, {}, LastOffset()); }
    // The same along offsets `first` to `last` (both included) alone, for a
    // zoomed map: the spans that reach into them, whole, or the cells'
    // shares of what lies in them. Costs O(cells + runs + what lies there).
    MapLayout Layout(std::uint64_t cells, const UInt128& first, const UInt128& last) const;

    // The span that holds `offset` (below 2^HostBits()), and its row if any.
    MapSpan SpanAt(const UInt128& offset) const;
    std::optional<UInt128> RowAt(const UInt128& offset) const { return SpanAt(offset).Row; }
    // Where a row lies, for its highlight; nothing past the last row.
    std::optional<MapSpan> SpanOfRow(const UInt128& row) const;

    // An offset as a fraction of the block, 0 to 1, and back (rounded down,
    // at most the last offset).
    double Position(const UInt128& offset) const noexcept { return Position(offset, {}, LastOffset()); }
    UInt128 OffsetAt(double position) const noexcept { return OffsetAt(position, {}, LastOffset()); }
    // The same along offsets `first` to `last` alone.
    static double Position(const UInt128& offset, const UInt128& first, const UInt128& last) noexcept;
    static UInt128 OffsetAt(double position, const UInt128& first, const UInt128& last) noexcept;

private:
    // Listed subnets of a split in address order, `Count` from `FirstRow`.
    struct Run {
        UInt128 First, FirstRow, Count;
    };
    // Which of a run's subnets, first to last by index, reach into `first` to `last`.
    std::optional<std::pair<UInt128, UInt128>> RunIn(const Run& run, const UInt128& first, const UInt128& last) const;
    struct Range {
        UInt128 First, Last;
    };
    class Shares;
    MapSpan RowSpan(const UInt128& row) const;
    MapSpan GapSpan(const UInt128& first, const UInt128& last) const;
    // Wraps to the right value when the run ends the whole IPv6 space.
    UInt128 RunLast(const Run& run) const noexcept { return run.First + (run.Count << subnetBits_) - UInt128{1}; }
    // The space a split does not list, first to last, in address order.
    template <class Visit>
    void ForEachGap(Visit visit) const;
    void SplitCells(Shares& shares, const UInt128& first, const UInt128& last) const;
    void RowCells(Shares& shares, const UInt128& first, const UInt128& last) const;
    // Rows `from` to before `to` lie in address order; the first of them
    // whose span `after` holds of, `to` if none.
    template <class After>
    UInt128 SortedFirst(const UInt128& from, const UInt128& to, After after) const;
    std::optional<UInt128> SortedRowAt(const UInt128& offset, const UInt128& from, const UInt128& to) const;
    // A VLSM plan's rows that reach into `first` to `last`: a range before
    // its unused blocks and one among them, each [begin, end).
    std::array<std::pair<UInt128, UInt128>, 2> RowsIn(const UInt128& first, const UInt128& last) const;

    const PlanListing& listing_;
    UInt128 network_;
    int hostBits_ = 0;
    bool split_ = false;
    int subnetBits_ = 0;  // host bits of a split's subnets
    std::vector<Run> runs_;
    std::vector<Range> taken_;  // a split's taken space, as offsets
};

}  // namespace maskcraft
