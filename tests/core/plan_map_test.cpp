#include "maskcraft/plan_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "plan_words.h"

namespace maskcraft {
namespace {

constexpr auto S = MapKind::Subnet, P = MapKind::Partly, T = MapKind::Taken, F = MapKind::Free;
constexpr std::optional<UInt128> kNoRow;

// A span as the tests write it: offsets, kind, row and name.
struct SpanText {
    std::uint64_t first, last;
    MapKind kind;
    std::optional<UInt128> row;
    std::string name;
    friend bool operator==(const SpanText&, const SpanText&) = default;
    friend std::ostream& operator<<(std::ostream& out, const SpanText& s) {
        return out << s.first << "-" << s.last << " kind " << int(s.kind) << " row "
                   << (s.row ? s.row->ToDecimal() : "none") << " \"" << s.name << "\"";
    }
};

SpanText Text(const MapSpan& s) {
    return {s.First.Low(), s.Last.Low(), s.Kind, s.Row, s.Name ? *s.Name : std::string()};
}

struct SpansCase {
    const char* name;
    std::vector<std::string> plan;
    std::uint64_t cells;
    std::vector<SpanText> spans;  // in address order
};

class PlanMapSpansTest : public testing::TestWithParam<SpansCase> {};

TEST_P(PlanMapSpansTest, DrawsEachRowWhereItLies) {
    const PlanListing listing = Listing(GetParam().plan);
    const PlanMap map(listing);
    const MapLayout layout = map.Layout(GetParam().cells);
    ASSERT_FALSE(layout.Dense());
    std::vector<SpanText> spans;
    for (const MapSpan& s : layout.Spans) spans.push_back(Text(s));
    std::sort(spans.begin(), spans.end(), [](const SpanText& a, const SpanText& b) { return a.first < b.first; });
    EXPECT_EQ(GetParam().spans, spans);
    EXPECT_EQ(UInt128{spans.size()}, map.SpanCount());
}

// 10.0.0.0/24 around 10.0.0.64/28: a /25 cannot start at 0, so it goes to
// 128; the /26 takes 0 and the /28 the first free /28 after the taken one.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanMapSpansTest,
    testing::Values(
        SpansCase{"VlsmAroundTaken",
                  {"vlsm", "10.0.0.0/24", "a=100", "b=50", "c=10", "--taken=10.0.0.64/28"},
                  256,
                  {{0, 63, S, UInt128{0}, "b"},
                   {64, 79, T, UInt128{1}, ""},
                   {80, 95, S, UInt128{2}, "c"},
                   {96, 127, F, UInt128{4}, ""},
                   {128, 255, S, UInt128{3}, "a"}}},
        SpansCase{"Ipv6VlsmAroundTaken",
                  {"vlsm", "2001:db8::/120", "a=/121", "b=/122", "--taken=2001:db8::c0/124"},
                  256,
                  {{0, 127, S, UInt128{0}, "a"},
                   {128, 191, S, UInt128{1}, "b"},
                   {192, 207, T, UInt128{2}, ""},
                   {208, 223, F, UInt128{3}, ""},
                   {224, 255, F, UInt128{4}, ""}}},
        // Subnet zero and the all-ones subnet are drawn, but have no row.
        SpansCase{"Rfc950",
                  {"split", "172.16.0.0/16", "6", "--rfc950"},
                  64,
                  {{0, 8191, F, kNoRow, ""},
                   {8192, 16383, S, UInt128{0}, ""},
                   {16384, 24575, S, UInt128{1}, ""},
                   {24576, 32767, S, UInt128{2}, ""},
                   {32768, 40959, S, UInt128{3}, ""},
                   {40960, 49151, S, UInt128{4}, ""},
                   {49152, 57343, S, UInt128{5}, ""},
                   {57344, 65535, F, kNoRow, ""}}},
        SpansCase{"SplitStatuses",
                  {"split", "10.0.0.0/24", "/26", "--taken=10.0.0.64/26", "--taken=10.0.0.130/32"},
                  16,
                  {{0, 63, S, UInt128{0}, ""},
                   {64, 127, T, UInt128{1}, ""},
                   {128, 191, P, UInt128{2}, ""},
                   {192, 255, S, UInt128{3}, ""}}},
        // Only free subnets are rows: the rest is space between them.
        SpansCase{"FreeOnly",
                  {"split", "10.0.0.0/24", "/26", "--taken=10.0.0.70/32", "--taken=10.0.0.192/26", "--free-only"},
                  16,
                  {{0, 63, S, UInt128{0}, ""},
                   {64, 127, P, kNoRow, ""},
                   {128, 191, S, UInt128{1}, ""},
                   {192, 255, T, kNoRow, ""}}},
        SpansCase{"CountLeavesTheEnd",
                  {"split", "10.0.0.0/29", "3"},
                  16,
                  {{0, 1, S, UInt128{0}, ""}, {2, 3, S, UInt128{1}, ""}, {4, 5, S, UInt128{2}, ""}, {6, 7, F, kNoRow, ""}}}),
    [](const auto& test) { return std::string(test.param.name); });

struct DensityCase {
    const char* name;
    std::vector<std::string> plan;
    // Each cell's shares of subnet, partly, taken and free.
    std::vector<std::array<double, kMapKinds>> cells;
};

class PlanMapDensityTest : public testing::TestWithParam<DensityCase> {};

TEST_P(PlanMapDensityTest, SharesEachCellByKind) {
    const PlanListing listing = Listing(GetParam().plan);
    const MapLayout layout = PlanMap(listing).Layout(GetParam().cells.size());
    ASSERT_TRUE(layout.Dense());
    ASSERT_EQ(GetParam().cells.size(), layout.Cells.size());
    for (std::size_t c = 0; c < layout.Cells.size(); ++c) {
        for (std::size_t k = 0; k < kMapKinds; ++k)
            EXPECT_NEAR(GetParam().cells[c][k], layout.Cells[c].Share[k], 1e-6) << "cell " << c << " kind " << k;
    }
}

constexpr double kOne30 = 4.0 / (1 << 22);  // a /30 in a /10
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanMapDensityTest,
    testing::Values(
        // 4 million rows: the first half taken, one address of the third
        // quarter taken, which makes its /30 partly taken.
        DensityCase{"HugeSplitWithTaken",
                    {"split", "10.0.0.0/8", "/30", "--taken=10.0.0.0/9", "--taken=10.128.0.1/32"},
                    {{0, 0, 1, 0}, {0, 0, 1, 0}, {1 - kOne30, kOne30, 0, 0}, {1, 0, 0, 0}}},
        DensityCase{"CountOfSixLeavesTwo",
                    {"split", "10.0.0.0/8", "6"},
                    {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
        DensityCase{"Rfc950",
                    {"split", "172.16.0.0/16", "6", "--rfc950", "--taken=172.16.0.0/18"},
                    {{0, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
        // Cells of 32 addresses: the third holds the taken /28 and the /28 after it.
        DensityCase{"VlsmAroundTaken",
                    {"vlsm", "10.0.0.0/24", "a=100", "b=50", "c=10", "--taken=10.0.0.64/28"},
                    {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5, 0, 0.5, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}},
        // Cells that do not fall on subnet bounds: 3 cells over 4 subnets.
        DensityCase{"CellsAcrossSubnets",
                    {"split", "10.0.0.0/24", "/26", "--taken=10.0.0.0/26", "--taken=10.0.0.200/32"},
                    {{0.25, 0, 0.75, 0}, {1, 0, 0, 0}, {0.25, 0.75, 0, 0}}},
        DensityCase{"WholeIpv6SpaceByCount", {"split", "::/0", "3"}, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Whatever the resolution, the shares add up to the plan's own figures.
TEST(PlanMap, DensityAddsUpToTheWholeBlock) {
    struct Case {
        std::vector<std::string> plan;
        double subnet, partly, taken;  // of the whole block
    };
    constexpr double k8 = 16777216;
    for (const Case& c : std::vector<Case>{
             // Two /30s partly taken, 256 wholly.
             {{"split", "10.0.0.0/8", "/30", "--taken=10.1.0.0/16", "--taken=10.200.0.2/31", "--taken=10.200.0.5/32"},
              (k8 - 65536 - 8) / k8, 8 / k8, 65536 / k8},
             {{"split", "2001:db8::/32", "/64", "--taken=2001:db8:8000::/33"}, 0.5, 0, 0.5},
             {{"split", "::/0", "/127"}, 1, 0, 0}}) {
        const PlanListing listing = Listing(c.plan);
        const PlanMap map(listing);
        for (std::uint64_t cells : {1u, 7u, 1000u, 123457u}) {
            const MapLayout layout = map.Layout(cells);
            ASSERT_TRUE(layout.Dense()) << c.plan[1];
            std::array<double, kMapKinds> sum{};
            for (const MapCell& cell : layout.Cells) {
                EXPECT_NEAR(1, std::accumulate(cell.Share.begin(), cell.Share.end(), 0.0), 1e-5);
                for (std::size_t k = 0; k < kMapKinds; ++k) sum[k] += cell.Share[k];
            }
            const auto where = c.plan[1] + " on " + std::to_string(cells) + " cells";
            EXPECT_NEAR(c.subnet, sum[0] / double(cells), 1e-6) << where;
            EXPECT_NEAR(c.partly, sum[1] / double(cells), 1e-6) << where;
            EXPECT_NEAR(c.taken, sum[2] / double(cells), 1e-6) << where;
        }
    }
}

struct EdgeCase {
    const char* name;
    std::vector<std::string> plan;
    UInt128 row;
    UInt128 first, last;  // where the row lies
};

class PlanMapEdgeTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(PlanMapEdgeTest, OffsetAndRowGoBothWays) {
    const PlanListing listing = Listing(GetParam().plan);
    const PlanMap map(listing);
    const auto span = map.SpanOfRow(GetParam().row);
    ASSERT_TRUE(span);
    EXPECT_EQ(GetParam().first, span->First);
    EXPECT_EQ(GetParam().last, span->Last);
    EXPECT_EQ(GetParam().row, map.RowAt(span->First));
    EXPECT_EQ(GetParam().row, map.RowAt(span->Last));
    if (span->First != UInt128{}) {
        EXPECT_NE(GetParam().row, map.RowAt(span->First - UInt128{1}));
    }
    if (span->Last != LowOnes(UInt128{}, map.HostBits())) {
        EXPECT_NE(GetParam().row, map.RowAt(span->Last + UInt128{1}));
    }
    EXPECT_FALSE(map.SpanOfRow(listing.RowCount()));
}

const UInt128 k127 = UInt128::PowerOfTwo(127);
INSTANTIATE_TEST_SUITE_P(
    Rows, PlanMapEdgeTest,
    testing::Values(
        EdgeCase{"SplitFirst", {"split", "10.0.0.0/8", "/30"}, UInt128{0}, UInt128{0}, UInt128{3}},
        EdgeCase{"SplitLast", {"split", "10.0.0.0/8", "/30"}, UInt128{4194303}, UInt128{16777212}, UInt128{16777215}},
        EdgeCase{"Rfc950First", {"split", "172.16.0.0/16", "6", "--rfc950"}, UInt128{0}, UInt128{8192}, UInt128{16383}},
        EdgeCase{"Rfc950Last", {"split", "172.16.0.0/16", "6", "--rfc950"}, UInt128{5}, UInt128{49152}, UInt128{57343}},
        EdgeCase{"WholeIpv4Space", {"split", "0.0.0.0/0", "/32"}, UInt128{0xffffffffu}, UInt128{0xffffffffu},
                 UInt128{0xffffffffu}},
        EdgeCase{"WholeIpv6SpaceLast", {"split", "::/0", "/127"}, k127 - UInt128{1}, UInt128::Max() - UInt128{1},
                 UInt128::Max()},
        EdgeCase{"WholeIpv6SpaceOneSubnet", {"split", "::/0", "1"}, UInt128{0}, UInt128{0}, UInt128::Max()},
        EdgeCase{"SingleAddressesLast", {"split", "8000::/1", "/128"}, k127 - UInt128{1}, k127 - UInt128{1},
                 k127 - UInt128{1}},
        EdgeCase{"FreeOnlyAfterTaken",
                 {"split", "10.0.0.0/24", "/26", "--taken=10.0.0.70/32", "--free-only"}, UInt128{1}, UInt128{128},
                 UInt128{191}},
        EdgeCase{"VlsmTaken", {"vlsm", "10.0.0.0/24", "a=100", "b=50", "c=10", "--taken=10.0.0.64/28"}, UInt128{1},
                 UInt128{64}, UInt128{79}},
        EdgeCase{"VlsmLastUnused", {"vlsm", "10.0.0.0/24", "a=100", "b=50", "c=10", "--taken=10.0.0.64/28"},
                 UInt128{4}, UInt128{96}, UInt128{127}},
        EdgeCase{"VlsmWithoutTaken", {"vlsm", "10.0.0.0/24", "a=100", "b=50"}, UInt128{2}, UInt128{192}, UInt128{255}},
        EdgeCase{"Ipv6VlsmTaken", {"vlsm", "2001:db8::/120", "a=/121", "b=/122", "--taken=2001:db8::c0/124"},
                 UInt128{2}, UInt128{192}, UInt128{207}},
        EdgeCase{"Ipv6VlsmWholeSpaceUnusedHalf", {"vlsm", "::/0", "a=/1"}, UInt128{1}, k127, UInt128::Max()}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PlanMap, SpaceNotListedHasNoRow) {
    const PlanListing listing = Listing({"split", "::/0", "3"});
    const PlanMap map(listing);
    const MapSpan rest = map.SpanAt(UInt128::Max());
    EXPECT_EQ(std::nullopt, rest.Row);
    EXPECT_EQ(MapKind::Free, rest.Kind);
    EXPECT_EQ(UInt128::PowerOfTwo(126) * 3, rest.First);
    EXPECT_EQ(UInt128::Max(), rest.Last);
    EXPECT_EQ(UInt128{2}, map.RowAt(rest.First - UInt128{1}));
}

TEST(PlanMap, PositionsAndOffsetsAtTheEnds) {
    for (const char* block : {"0.0.0.0/0", "10.0.0.0/8", "::/0", "2001:db8::/32"}) {
        const PlanListing listing = Listing({"split", block, "1"});
        const PlanMap map(listing);
        const UInt128 last = LowOnes(UInt128{}, map.HostBits());
        EXPECT_EQ(UInt128{}, map.OffsetAt(0)) << block;
        EXPECT_EQ(UInt128{}, map.OffsetAt(-1)) << block;
        EXPECT_EQ(last, map.OffsetAt(1)) << block;
        EXPECT_EQ(last, map.OffsetAt(2)) << block;
        const UInt128 half = UInt128::PowerOfTwo(map.HostBits() - 1);
        EXPECT_EQ(half, map.OffsetAt(0.5)) << block;
        EXPECT_DOUBLE_EQ(0.5, map.Position(half)) << block;
        if (map.HostBits() <= 32) {
            for (const UInt128& at : {UInt128{1}, half + UInt128{1}, last}) EXPECT_EQ(at, map.OffsetAt(map.Position(at))) << block;
        }
    }
}

// A zoomed map: what reaches into offsets `first` to `last`, spans whole,
// or each cell's shares when there are too many to draw one by one.
struct WindowCase {
    const char* name;
    std::vector<std::string> plan;
    UInt128 first, last;
    std::uint64_t cells;
    struct Span {
        UInt128 first, last;
        MapKind kind;
        std::optional<UInt128> row;
        friend bool operator==(const Span&, const Span&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Span& s) {
            return out << s.first.ToDecimal() << "-" << s.last.ToDecimal() << " kind " << int(s.kind) << " row "
                       << (s.row ? s.row->ToDecimal() : "none");
        }
    };
    std::vector<Span> spans;                           // in address order; none when drawn by shares
    std::vector<std::array<double, kMapKinds>> cells_;  // subnet, partly, taken, free
};

class PlanMapWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(PlanMapWindowTest, DrawsWhatLiesInTheWindow) {
    const WindowCase& c = GetParam();
    const PlanListing listing = Listing(c.plan);
    const MapLayout layout = PlanMap(listing).Layout(c.cells, c.first, c.last);
    ASSERT_EQ(!c.cells_.empty(), layout.Dense());
    std::vector<WindowCase::Span> spans;
    for (const MapSpan& s : layout.Spans) spans.push_back({s.First, s.Last, s.Kind, s.Row});
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(c.spans, spans);
    ASSERT_EQ(c.cells_.size(), layout.Cells.size());
    for (std::size_t i = 0; i < layout.Cells.size(); ++i)
        for (std::size_t k = 0; k < kMapKinds; ++k)
            EXPECT_NEAR(c.cells_[i][k], layout.Cells[i].Share[k], 1e-6) << "cell " << i << " kind " << k;
}

const UInt128 k24 = UInt128{1u << 24};
INSTANTIATE_TEST_SUITE_P(
    Windows, PlanMapWindowTest,
    testing::Values(
        // Spans that reach in from either side are drawn whole.
        WindowCase{"SplitMiddle", {"split", "10.0.0.0/24", "/26"}, UInt128{70}, UInt128{130}, 16,
                   {{UInt128{64}, UInt128{127}, S, UInt128{1}}, {UInt128{128}, UInt128{191}, S, UInt128{2}}}, {}},
        WindowCase{"VlsmAroundTaken",
                   {"vlsm", "10.0.0.0/24", "a=100", "b=50", "c=10", "--taken=10.0.0.64/28"},
                   UInt128{70}, UInt128{100}, 64,
                   {{UInt128{64}, UInt128{79}, T, UInt128{1}},
                    {UInt128{80}, UInt128{95}, S, UInt128{2}},
                    {UInt128{96}, UInt128{127}, F, UInt128{4}}},
                   {}},
        // Four million rows, of which the window holds the last four.
        WindowCase{"SplitEnd", {"split", "10.0.0.0/8", "/30"}, k24 - UInt128{16}, k24 - UInt128{1}, 8,
                   {{k24 - UInt128{16}, k24 - UInt128{13}, S, UInt128{4194300}},
                    {k24 - UInt128{12}, k24 - UInt128{9}, S, UInt128{4194301}},
                    {k24 - UInt128{8}, k24 - UInt128{5}, S, UInt128{4194302}},
                    {k24 - UInt128{4}, k24 - UInt128{1}, S, UInt128{4194303}}},
                   {}},
        // A taken address partly takes the last subnet; a taken range far
        // before the window adds nothing.
        WindowCase{"SplitEndByShares",
                   {"split", "10.0.0.0/8", "/30", "--taken=10.0.0.0/9", "--taken=10.255.255.253/32"},
                   k24 - UInt128{8}, k24 - UInt128{1}, 2, {}, {{{1, 0, 0, 0}, {0, 1, 0, 0}}}},
        // The window runs past a block of 6 subnets of 16: what lies past is free.
        WindowCase{"VlsmByShares", {"vlsm", "10.0.0.0/24", "a=100", "b=50", "c=10", "--taken=10.0.0.64/28"},
                   UInt128{64}, UInt128{127}, 4, {}, {{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}}},
        WindowCase{"WholeIpv6SpaceStart", {"split", "::/0", "/127"}, UInt128{0}, UInt128{5}, 16,
                   {{UInt128{0}, UInt128{1}, S, UInt128{0}},
                    {UInt128{2}, UInt128{3}, S, UInt128{1}},
                    {UInt128{4}, UInt128{5}, S, UInt128{2}}},
                   {}},
        WindowCase{"WholeIpv6SpaceEnd", {"split", "::/0", "/127"}, UInt128::Max() - UInt128{3}, UInt128::Max(), 16,
                   {{UInt128::Max() - UInt128{3}, UInt128::Max() - UInt128{2}, S, k127 - UInt128{2}},
                    {UInt128::Max() - UInt128{1}, UInt128::Max(), S, k127 - UInt128{1}}},
                   {}},
        // Three subnets of a quarter: the window's second half is free.
        WindowCase{"WholeIpv6SpaceByShares", {"split", "::/0", "3"}, UInt128::PowerOfTwo(127), UInt128::Max(), 2, {},
                   {{{1, 0, 0, 0}, {0, 0, 0, 1}}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PlanMap, PositionsInAWindow) {
    const UInt128 first = UInt128::Max() - UInt128{7};
    EXPECT_DOUBLE_EQ(0.5, PlanMap::Position(first + UInt128{4}, first, UInt128::Max()));
    EXPECT_EQ(first + UInt128{4}, PlanMap::OffsetAt(0.5, first, UInt128::Max()));
    EXPECT_EQ(UInt128::Max(), PlanMap::OffsetAt(0.9999999, first, UInt128::Max()));
    EXPECT_EQ(first, PlanMap::OffsetAt(0, first, UInt128::Max()));
}

TEST(PlanMap, AnEmptyListingDrawsNothing) {
    const PlanListing listing;
    const PlanMap map(listing);
    EXPECT_TRUE(map.Layout(100).Spans.empty());
    EXPECT_FALSE(map.Layout(100).Dense());
    EXPECT_FALSE(map.SpanOfRow(UInt128{}));
    EXPECT_EQ(std::nullopt, map.RowAt(UInt128{}));
}

}  // namespace
}  // namespace maskcraft
