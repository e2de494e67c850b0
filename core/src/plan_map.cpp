#include "maskcraft/plan_map.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace maskcraft {
namespace {

MapKind KindOf(const PlanListing::Row& row) {
    if (row.Kind == PlanListing::RowKind::Taken || row.Status == SubnetStatus::Taken) return MapKind::Taken;
    if (row.Kind == PlanListing::RowKind::Unused) return MapKind::Free;
    if (row.Status == SubnetStatus::PartlyTaken) return MapKind::Partly;
    return MapKind::Subnet;
}

UInt128 Value(const Ipv4Address& a) { return UInt128{a.ToValue()}; }
UInt128 Value(const Ipv6Address& a) { return a.ToValue(); }

}  // namespace

std::string_view MapKindWord(MapKind kind) noexcept {
    switch (kind) {
    case MapKind::Subnet: return "subnet";
    case MapKind::Partly: return "partly taken";
    case MapKind::Taken: return "taken";
    case MapKind::Free: return "free";
    }
    return {};
}

// Shares of each kind in `n` equal cells over offsets `from` to `to`, added
// range by range: the cells a range covers whole go into a difference
// array, so each range costs O(1) and a split of billions of subnets costs
// one range. Ranges are cut to the window here, in whole offsets, so that a
// zoomed map keeps the precision of what it shows.
class PlanMap::Shares {
public:
    Shares(std::uint64_t n, const UInt128& from, const UInt128& to)
        : n_(n), from_(from), to_(to), scale_(static_cast<double>(n) / ((to - from).ToDouble() + 1)), edge_(n), whole_(n + 1) {}

    void Add(MapKind kind, const UInt128& first, const UInt128& last, double sign) {
        if (last < from_ || first > to_) return;
        const auto k = static_cast<std::size_t>(kind);
        const double cells = static_cast<double>(n_);
        const double a = std::clamp((std::max(first, from_) - from_).ToDouble() * scale_, 0.0, cells);
        const double b = std::clamp(((std::min(last, to_) - from_).ToDouble() + 1) * scale_, a, cells);
        const auto c0 = std::min(static_cast<std::uint64_t>(a), n_ - 1);
        const auto c1 = std::min(static_cast<std::uint64_t>(b), n_ - 1);
        if (c0 == c1) {
            edge_[c0][k] += sign * (b - a);
            return;
        }
        edge_[c0][k] += sign * (static_cast<double>(c0 + 1) - a);
        edge_[c1][k] += sign * (b - static_cast<double>(c1));
        whole_[c0 + 1][k] += sign;
        whole_[c1][k] -= sign;
    }

    // Free is what the other kinds leave; rounding never makes a share
    // negative or the sum other than 1.
    std::vector<MapCell> Cells() const {
        std::vector<MapCell> cells(n_);
        std::array<double, kMapKinds> running{};
        for (std::uint64_t c = 0; c < n_; ++c) {
            std::array<double, kMapKinds> share{};
            double used = 0;
            for (std::size_t k = 0; k < kMapKinds; ++k) {
                running[k] += whole_[c][k];
                share[k] = std::max(0.0, running[k] + edge_[c][k]);
                if (k != static_cast<std::size_t>(MapKind::Free)) used += share[k];
            }
            const double fit = used > 1 ? 1 / used : 1;
            for (std::size_t k = 0; k < kMapKinds; ++k) cells[c].Share[k] = static_cast<float>(share[k] * fit);
            cells[c].Share[static_cast<std::size_t>(MapKind::Free)] = static_cast<float>(std::max(0.0, 1 - used * fit));
        }
        return cells;
    }

private:
    std::uint64_t n_;
    UInt128 from_, to_;
    double scale_;  // cells per address
    std::vector<std::array<double, kMapKinds>> edge_, whole_;
};

PlanMap::PlanMap(const PlanListing& listing) : listing_(listing) {
    if (listing.Empty()) return;
    std::visit(
        [this](const auto& b) {
            network_ = Value(b.Network);
            hostBits_ = b.HostBits();
        },
        listing.Whole());
    const auto fromSplit = [this](const auto& split, const auto& taken) {
        split_ = true;
        subnetBits_ = split.Whole().Network.kBits - split.NewPrefix();
        if (listing_.FreeOnlyListing()) {
            const auto& free = listing_.FreeRuns();
            for (std::size_t i = 0; i < free.size(); ++i) {
                const UInt128 next = i + 1 < free.size() ? free[i + 1].Before : listing_.SubnetCount();
                runs_.push_back({free[i].Start - network_, free[i].Before, next - free[i].Before});
            }
        } else if (UInt128{split.Size()} != UInt128{}) {
            runs_.push_back({UInt128{split.Rfc950() ? 1u : 0u} << subnetBits_, {}, UInt128{split.Size()}});
        }
        // Taken space outside the block is the listing's to refuse; here it is left out.
        const UInt128 last = LowOnes(UInt128{}, hostBits_);
        for (const auto& r : taken.Ranges()) {
            const UInt128 first = UInt128{r.First}, end = UInt128{r.Last};
            if (end < network_ || first - network_ > last) continue;
            taken_.push_back({first < network_ ? UInt128{} : first - network_, std::min(end - network_, last)});
        }
    };
    if (const auto* v4 = listing.Ipv4SplitPlan()) fromSplit(*v4, listing.SplitTaken4());
    else if (const auto* v6 = listing.Ipv6SplitPlan()) fromSplit(*v6, listing.SplitTaken6());
}

template <class Visit>
void PlanMap::ForEachGap(Visit visit) const {
    const UInt128 blockLast = LastOffset();
    UInt128 next;
    bool atEnd = false;
    for (const Run& run : runs_) {
        if (!atEnd && run.First > next) visit(next, run.First - UInt128{1});
        const UInt128 last = RunLast(run);
        atEnd = last == blockLast;
        next = last + UInt128{1};
    }
    if (!atEnd) visit(next, blockLast);
}

UInt128 PlanMap::SpanCount() const noexcept {
    if (!split_) return listing_.RowCount();
    UInt128 gaps;
    ForEachGap([&gaps](const UInt128&, const UInt128&) { gaps += UInt128{1}; });
    return listing_.RowCount() + gaps;
}

MapSpan PlanMap::RowSpan(const UInt128& row) const {
    const PlanListing::Row r = listing_.RowAt(row);
    MapSpan span;
    std::visit(
        [&](const auto& b) {
            span.First = Value(b.Network) - network_;
            span.Last = span.First + LowOnes(UInt128{}, b.HostBits());
        },
        r.Block);
    span.Kind = KindOf(r);
    span.Row = row;
    span.Name = r.Name;
    span.Status = r.Status;
    return span;
}

MapSpan PlanMap::GapSpan(const UInt128& first, const UInt128& last) const {
    MapSpan span{first, last, MapKind::Free, std::nullopt, nullptr, SubnetStatus::None};
    // Taken ranges never touch, so the gap is wholly taken only inside one.
    const auto t = std::lower_bound(taken_.begin(), taken_.end(), first,
                                    [](const Range& r, const UInt128& at) { return r.Last < at; });
    if (t != taken_.end() && t->First <= last) span.Kind = t->First <= first && t->Last >= last ? MapKind::Taken : MapKind::Partly;
    return span;
}

std::optional<std::pair<UInt128, UInt128>> PlanMap::RunIn(const Run& run, const UInt128& first, const UInt128& last) const {
    if (RunLast(run) < first || run.First > last) return std::nullopt;
    const UInt128 from = first > run.First ? (first - run.First) >> subnetBits_ : UInt128{};
    return std::pair{from, std::min((last - run.First) >> subnetBits_, run.Count - UInt128{1})};
}

template <class After>
UInt128 PlanMap::SortedFirst(const UInt128& from, const UInt128& to, After after) const {
    UInt128 lo = from, hi = to;
    while (lo < hi) {
        const UInt128 mid = lo + ((hi - lo) >> 1);
        if (after(RowSpan(mid))) hi = mid;
        else lo = mid + UInt128{1};
    }
    return lo;
}

std::array<std::pair<UInt128, UInt128>, 2> PlanMap::RowsIn(const UInt128& first, const UInt128& last) const {
    const UInt128 unused = listing_.FirstUnusedRow();
    const auto in = [&](const UInt128& from, const UInt128& to) {
        return std::pair{SortedFirst(from, to, [&](const MapSpan& s) { return s.Last >= first; }),
                         SortedFirst(from, to, [&](const MapSpan& s) { return s.First > last; })};
    };
    return {in({}, unused), in(unused, listing_.RowCount())};
}

MapLayout PlanMap::Layout(std::uint64_t cells, const UInt128& first, const UInt128& last) const {
    MapLayout layout;
    if (cells == 0 || listing_.Empty() || first > last || first > LastOffset()) return layout;
    const UInt128 to = std::min(last, LastOffset());
    const auto inWindow = [&](const UInt128& a, const UInt128& b) { return b >= first && a <= to; };
    UInt128 count;
    std::array<std::pair<UInt128, UInt128>, 2> rows{};
    if (split_) {
        ForEachGap([&](const UInt128& a, const UInt128& b) { count += UInt128{inWindow(a, b) ? 1u : 0u}; });
        for (const Run& run : runs_)
            if (const auto in = RunIn(run, first, to)) count += in->second - in->first + UInt128{1};
    } else {
        rows = RowsIn(first, to);
        for (const auto& [begin, end] : rows) count += end - begin;
    }
    if (count <= UInt128{kMaxSpans} && count * 2 <= UInt128{cells}) {
        layout.Spans.reserve(count.Low());
        if (!split_) {
            for (const auto& [begin, end] : rows)
                for (UInt128 row = begin; row < end; row += UInt128{1}) layout.Spans.push_back(RowSpan(row));
            return layout;
        }
        ForEachGap([&](const UInt128& a, const UInt128& b) {
            if (inWindow(a, b)) layout.Spans.push_back(GapSpan(a, b));
        });
        for (const Run& run : runs_)
            if (const auto in = RunIn(run, first, to))
                for (UInt128 i = in->first; i <= in->second; i += UInt128{1}) layout.Spans.push_back(RowSpan(run.FirstRow + i));
        return layout;
    }
    Shares shares(cells, first, to);
    if (split_) SplitCells(shares, first, to);
    else RowCells(shares, first, to);
    layout.Cells = shares.Cells();
    return layout;
}

// Listed subnets count as subnets, less those a taken range covers (taken)
// or touches (partly taken); taken space outside them counts as taken.
void PlanMap::SplitCells(Shares& shares, const UInt128& from, const UInt128& to) const {
    for (const Run& run : runs_) shares.Add(MapKind::Subnet, run.First, RunLast(run), 1);
    const UInt128 mask = LowOnes(UInt128{}, subnetBits_);
    std::optional<UInt128> lastPartly;
    const auto partly = [&](const Run& run, const UInt128& i) {
        if (lastPartly == run.FirstRow + i) return;  // touched by the range before too
        lastPartly = run.FirstRow + i;
        const UInt128 first = run.First + (i << subnetBits_);
        shares.Add(MapKind::Partly, first, first + mask, 1);
        shares.Add(MapKind::Subnet, first, first + mask, -1);
    };
    const auto inRun = [&](const Run& run, const UInt128& lo, const UInt128& hi) {
        const UInt128 s0 = (lo - run.First) >> subnetBits_, s1 = (hi - run.First) >> subnetBits_;
        const bool startWhole = ((lo - run.First) & mask) == UInt128{};
        const bool endWhole = ((hi - run.First) & mask) == mask;
        if (!startWhole) partly(run, s0);
        if (!endWhole && (s1 != s0 || startWhole)) partly(run, s1);
        const UInt128 w0 = startWhole ? s0 : s0 + UInt128{1};
        if (!endWhole && s1 == UInt128{}) return;
        const UInt128 w1 = endWhole ? s1 : s1 - UInt128{1};
        if (w0 > w1) return;
        const UInt128 first = run.First + (w0 << subnetBits_), last = run.First + (w1 << subnetBits_) + mask;
        shares.Add(MapKind::Taken, first, last, 1);
        shares.Add(MapKind::Subnet, first, last, -1);
    };
    auto run = runs_.begin();
    // Only the taken ranges that reach into the window; each counts whole, so
    // that a subnet is partly taken by what lies outside the window too.
    for (auto t = std::lower_bound(taken_.begin(), taken_.end(), from, [](const Range& r, const UInt128& at) { return r.Last < at; });
         t != taken_.end() && t->First <= to; ++t) {
        while (run != runs_.end() && RunLast(*run) < t->First) ++run;
        UInt128 at = t->First;
        for (auto r = run;; ++r) {
            if (r == runs_.end() || r->First > t->Last) {
                shares.Add(MapKind::Taken, at, t->Last, 1);
                break;
            }
            if (r->First > at) {
                shares.Add(MapKind::Taken, at, r->First - UInt128{1}, 1);
                at = r->First;
            }
            const UInt128 hi = std::min(t->Last, RunLast(*r));
            inRun(*r, at, hi);
            if (hi == t->Last) break;
            at = hi + UInt128{1};
        }
    }
}

// Rows before the unused blocks are subnets and taken blocks; the unused
// blocks are what those leave, so they need not be visited.
void PlanMap::RowCells(Shares& shares, const UInt128& from, const UInt128& to) const {
    const auto [begin, end] = RowsIn(from, to)[0];
    for (UInt128 row = begin; row < end; row += UInt128{1}) {
        const MapSpan span = RowSpan(row);
        shares.Add(span.Kind, span.First, span.Last, 1);
    }
}

std::optional<UInt128> PlanMap::SortedRowAt(const UInt128& offset, const UInt128& from, const UInt128& to) const {
    const UInt128 lo = SortedFirst(from, to, [&](const MapSpan& s) { return s.First > offset; });
    if (lo == from) return std::nullopt;
    const UInt128 row = lo - UInt128{1};
    if (RowSpan(row).Last < offset) return std::nullopt;
    return row;
}

MapSpan PlanMap::SpanAt(const UInt128& offset) const {
    const UInt128 blockLast = LastOffset();
    if (!split_) {
        const UInt128 unused = listing_.FirstUnusedRow();
        auto row = SortedRowAt(offset, {}, unused);
        if (!row) row = SortedRowAt(offset, unused, listing_.RowCount());
        if (row) return RowSpan(*row);
        return {{}, blockLast, MapKind::Free, std::nullopt, nullptr, SubnetStatus::None};
    }
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                        [](const UInt128& at, const Run& r) { return at < r.First; });
    UInt128 gapFirst;
    if (after != runs_.begin()) {
        const Run& run = *std::prev(after);
        const UInt128 last = RunLast(run);
        if (offset <= last) return RowSpan(run.FirstRow + ((offset - run.First) >> subnetBits_));
        gapFirst = last + UInt128{1};
    }
    return GapSpan(gapFirst, after == runs_.end() ? blockLast : after->First - UInt128{1});
}

std::optional<MapSpan> PlanMap::SpanOfRow(const UInt128& row) const {
    if (listing_.Empty() || row >= listing_.RowCount()) return std::nullopt;
    return RowSpan(row);
}

double PlanMap::Position(const UInt128& offset, const UInt128& first, const UInt128& last) noexcept {
    if (offset <= first) return 0;
    return (offset - first).ToDouble() / ((last - first).ToDouble() + 1);
}

UInt128 PlanMap::OffsetAt(double position, const UInt128& first, const UInt128& last) noexcept {
    if (!(position > 0)) return first;
    if (position >= 1) return last;
    const double at = position * ((last - first).ToDouble() + 1);
    const double high = std::floor(std::ldexp(at, -64));
    const double low = at - std::ldexp(high, 64);
    const UInt128 offset{static_cast<std::uint64_t>(high), low >= 18446744073709551616.0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(low)};
    return offset > last - first ? last : first + offset;
}

}  // namespace maskcraft
