// Address sets and planning around taken space, checked against a
// brute-force oracle that marks every address of a small block.
#include "maskcraft/address_set.h"
#include "maskcraft/span_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "maskcraft/listing.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {
namespace {

// Builds address sets, plans and split listings from random blocks inside one /16 and compares
// them with answers worked out from a vector holding one bool per address. Mark and MarkSet turn
// blocks and sets into such vectors, and OracleCover turns a vector back into the fewest blocks as
// text, so both sides meet as marks or as strings. The random engines have constant seeds, so a
// failing round comes back when the same build runs again, and an added draw changes the rounds
// after it. The remaining tests use handwritten input for refusal messages, merged taken space,
// the ends of the address space and the line and table readers.
constexpr std::uint32_t kBase = 0x0A000000;  // 10.0.0.0/16, small enough to mark address by address
constexpr int kBaseBits = 16;
// 65536 marks, where index i stands for address kBase + i. Blocks handed to Mark must lie inside
// the /16, or the index leaves the vector.
constexpr std::size_t kSpace = std::size_t{1} << kBaseBits;
const Ipv4Block kWhole{Ipv4Address(kBase), 32 - kBaseBits, Ipv4Address(kBase)};

using Marks = std::vector<bool>;

// The blocks may overlap, touch or repeat, which is what gives merging something to do. A count of
// 0 gives an empty list, so empty sets are tested too.
std::vector<Ipv4Block> RandomBlocks(std::mt19937& random, std::size_t count) {
    std::vector<Ipv4Block> blocks;
    for (std::size_t i = 0; i < count; ++i) {
        // Sizes run from 4096 addresses for a /20 down to 16 for a /28. As no block is larger than
        // the /16 and Containing aligns it, a block around an address of the /16 stays inside it.
        const int prefix = std::uniform_int_distribution<int>(20, 28)(random);
        const auto address = Ipv4Address(kBase + static_cast<std::uint32_t>(random() % kSpace));
        blocks.push_back(Ipv4Block::Containing(address, prefix));
    }
    return blocks;
}

Marks Mark(const std::vector<Ipv4Block>& blocks) {
    Marks marks(kSpace);
    for (const Ipv4Block& b : blocks)
        for (std::uint32_t a = b.Network.ToValue(); a <= b.Last().ToValue(); ++a) marks[a - kBase] = true;
    return marks;
}

Marks MarkSet(const Ipv4Set& set) {
    Marks marks(kSpace);
    // Reads the ranges as they are stored, with both ends included, and so checks the set without
    // going through Cover.
    for (const auto& r : set.Ranges())
        for (std::uint32_t a = r.First; a <= r.Last; ++a) marks[a - kBase] = true;
    return marks;
}

// The minimal cover by descending the tree of halves: a node wholly marked is one block.
void OracleCover(const Marks& marks, std::uint32_t node, int bits, std::vector<std::string>& out) {
    const std::size_t from = node - kBase, size = std::size_t{1} << bits;
    const auto begin = marks.begin() + static_cast<std::ptrdiff_t>(from), end = begin + static_cast<std::ptrdiff_t>(size);
    if (std::none_of(begin, end, [](bool m) { return m; })) return;
    if (std::all_of(begin, end, [](bool m) { return m; })) {
        out.push_back(Ipv4Block{Ipv4Address(node), 32 - bits, {}}.ToString());
        return;
    }
    // The lower half goes first so that the blocks come out in address order, the order the tests
    // expect of Cover.
    OracleCover(marks, node, bits - 1, out);
    OracleCover(marks, node + static_cast<std::uint32_t>(size / 2), bits - 1, out);
}

// A template, as both IPv4 and IPv6 sets are compared as text.
template <class Address>
std::vector<std::string> CoverOf(const AddressSet<Address>& set) {
    std::vector<std::string> blocks;
    for (const auto& b : set.Cover()) blocks.push_back(b.ToString());
    return blocks;
}

std::vector<std::string> OracleCoverOf(const Marks& marks) {
    std::vector<std::string> blocks;
    // Starts from the whole /16, so marks that fill it give a single block.
    OracleCover(marks, kBase, kBaseBits, blocks);
    return blocks;
}

TEST(AddressSetProperty, OperationsAndCoverAgreeWithTheOracle) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 200; ++round) {
        // Up to 11 blocks a side. The two lists are drawn one after the other, so b depends on the
        // draws a has used.
        const auto a = RandomBlocks(random, random() % 12), b = RandomBlocks(random, random() % 12);
        const Ipv4Set setA = Ipv4Set::Of(a), setB = Ipv4Set::Of(b);
        const Marks marksA = Mark(a), marksB = Mark(b);
        Marks both(kSpace), either(kSpace), onlyA(kSpace);
        // The expected results are worked out address by address with plain logic, which shares
        // nothing with the range arithmetic being tested.
        for (std::size_t i = 0; i < kSpace; ++i) {
            both[i] = marksA[i] && marksB[i];
            either[i] = marksA[i] || marksB[i];
            onlyA[i] = marksA[i] && !marksB[i];
        }
        EXPECT_EQ(marksA, MarkSet(setA));
        EXPECT_EQ(either, MarkSet(Union(setA, setB)));
        EXPECT_EQ(both, MarkSet(Intersection(setA, setB)));
        EXPECT_EQ(onlyA, MarkSet(Difference(setA, setB)));
        // Merged: sorted ranges with a gap between each two.
        const Ipv4Set merged = Union(setA, setB);
        const auto& ranges = merged.Ranges();
        for (std::size_t i = 1; i < ranges.size(); ++i) EXPECT_GT(ranges[i].First, ranges[i - 1].Last + 1);
        // Comparing the lists of texts checks the choice of blocks as well as their order, which
        // equal marks alone would not.
        EXPECT_EQ(OracleCoverOf(either), CoverOf(Union(setA, setB)));
        EXPECT_EQ(OracleCoverOf(onlyA), CoverOf(Difference(setA, setB)));
        for (const Ipv4Block& probe : RandomBlocks(random, 4)) {
            const Marks p = Mark({probe});
            // Contains has to hold for all addresses of the probe and Intersects for at least one,
            // so the two start from opposite values. A probe has at least 16 addresses, so neither
            // result is left at its start value for want of addresses.
            bool all = true, any = false;
            for (std::size_t i = 0; i < kSpace; ++i)
                if (p[i]) all = all && marksA[i], any = any || marksA[i];
            EXPECT_EQ(all, setA.Contains(probe)) << probe.ToString();
            EXPECT_EQ(any, setA.Intersects(probe)) << probe.ToString();
        }
    }
}

// The smallest k of at least 2 for which 2^k - 2 covers the hosts, two addresses being kept back.
// So 126 hosts need 7 bits and 127 need 8, and a single host still gets 2 bits, a /30.
int HostBitsFor(std::uint64_t hosts) {
    int k = 2;
    while ((std::uint64_t{1} << k) - 2 < hosts) ++k;
    return k;
}

TEST(VlsmTakenProperty, FirstFitAroundTakenSpaceAgreesWithTheOracle) {
    std::mt19937 random(4242);
    for (int round = 0; round < 150; ++round) {
        const auto taken = RandomBlocks(random, random() % 10);
        std::vector<HostRequest> requests(1 + random() % 14);
        // About a third of the requests go up to 9000 hosts, which needs 14 bits and so a /18.
        // With up to 14 requests, some plans can run out of room, so the refusing path can be
        // reached as well. The name carries the request's index, which is read back from the plan
        // below.
        for (std::size_t i = 0; i < requests.size(); ++i)
            requests[i] = {"r" + std::to_string(i), 1 + random() % (random() % 3 == 0 ? 9000 : 600)};
        SCOPED_TRACE("round " + std::to_string(round));

        // Largest first, ties in the order given, each at the lowest free aligned slot.
        Marks used = Mark(taken);
        // Copied before the placements below are added to used, so that taken space and
        // allocations can be told apart later.
        const Marks takenMarks = used;
        std::vector<std::size_t> order(requests.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Compares block sizes, not host counts: 100 and 120 hosts both need 7 bits, so they tie,
        // and the stable sort keeps them in the order given.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return HostBitsFor(requests[x].Hosts) > HostBitsFor(requests[y].Hosts);
        });
        std::vector<std::string> expected(requests.size());
        bool fits = true;
        for (const std::size_t i : order) {
            const std::size_t size = std::size_t{1} << HostBitsFor(requests[i].Hosts);
            std::size_t slot = 0;
            while (slot < kSpace && std::any_of(used.begin() + static_cast<std::ptrdiff_t>(slot),
                                                used.begin() + static_cast<std::ptrdiff_t>(slot + size),
                                                [](bool m) { return m; }))
                slot += size;
            if (slot >= kSpace) {
                // One request without room fails the whole plan, so the later ones need not be
                // placed.
                fits = false;
                break;
            }
            std::fill_n(used.begin() + static_cast<std::ptrdiff_t>(slot), size, true);
            const Ipv4Address at(kBase + static_cast<std::uint32_t>(slot));
            // Stored under the request's own index, not its place in the sorted order, so the
            // comparison does not depend on how either side orders its work.
            expected[i] = Ipv4Block::Of(at, 32 - HostBitsFor(requests[i].Hosts)).ToString();
        }

        const auto arranged = VlsmRequests::Arrange(std::make_shared<const std::vector<HostRequest>>(requests));
        ASSERT_TRUE(arranged);
        const auto plan = VlsmPlan::Place(kWhole, *arranged, Ipv4Set::Of(taken));
        // Both sides must agree on failure as well. The error is read only when there is no plan.
        ASSERT_EQ(fits, static_cast<bool>(plan)) << (plan ? "" : plan.Error());
        if (!plan) continue;
        std::vector<std::string> placed(requests.size());
        // The plan places the largest first but must list its subnets by address, so each network
        // is compared with the one before.
        std::uint32_t previous = 0;
        std::vector<Ipv4Block> allocations;
        for (const VlsmSubnet& s : *plan) {
            EXPECT_GE(s.Block.Network.ToValue(), previous) << "not in address order";
            previous = s.Block.Network.ToValue();
            // Drops the "r" from the name to get the request's index back: "r7" fills placed[7].
            placed[std::stoul(s.Name->substr(1))] = s.Block.ToString();
            allocations.push_back(s.Block);
        }
        EXPECT_EQ(expected, placed);
        // Allocations, taken and free are disjoint and cover the block exactly.
        std::vector<Ipv4Block> free;
        for (const Ipv4Block& b : plan->Unused()) free.push_back(b);
        Marks covered(kSpace);
        std::size_t count = 0;
        for (const auto* list : {&allocations, &free}) {
            // Marking merges overlaps within one list, so this loop finds clashes between
            // allocations, free and taken space. Overlaps inside a list are ruled out by comparing
            // the allocations with expected above and the free blocks with the oracle's cover
            // below.
            const Marks m = Mark(*list);
            for (std::size_t i = 0; i < kSpace; ++i) {
                EXPECT_FALSE(m[i] && (covered[i] || takenMarks[i])) << "address " << i << " twice";
                covered[i] = covered[i] || m[i];
            }
        }
        // With no address claimed twice, a count equal to the whole space means that none is left
        // out.
        for (std::size_t i = 0; i < kSpace; ++i) count += covered[i] || takenMarks[i];
        EXPECT_EQ(kSpace, count);
        Marks freeMarks(kSpace);
        // At this point used holds the taken space and the oracle's own placements, so what is
        // unmarked is what the plan should call unused.
        for (std::size_t i = 0; i < kSpace; ++i) freeMarks[i] = !used[i];
        std::vector<std::string> freeText;
        for (const Ipv4Block& b : free) freeText.push_back(b.ToString());
        EXPECT_EQ(OracleCoverOf(freeMarks), freeText);
        // Taken addresses do not count as unused.
        EXPECT_EQ(static_cast<std::uint64_t>(std::count(freeMarks.begin(), freeMarks.end(), true)),
                  plan->AddressesUnused());
    }
}

TEST(SplitFreeOnlyProperty, ListsExactlyTheSubnetsWithNoTakenAddress) {
    std::mt19937 random(77);
    for (int round = 0; round < 100; ++round) {
        const auto taken = RandomBlocks(random, random() % 10);
        const Marks marks = Mark(taken);
        // Gives between 2 subnets for a /17 and 512 for a /26. Taken blocks run from /20 to /28,
        // so one may cover several subnets or only part of one. The prefix is longer than the
        // block's /16, so the split is dereferenced without a check.
        const int prefix = std::uniform_int_distribution<int>(17, 26)(random);
        const auto listing = PlanListing::FreeOnly(*Ipv4Split::ByPrefix(kWhole, prefix, {}), Ipv4Set::Of(taken));
        std::vector<std::string> expected, listed;
        const std::size_t size = std::size_t{1} << (32 - prefix);
        // One taken address is enough to leave a subnet out, so only subnets without a mark are
        // expected.
        for (std::size_t at = 0; at < kSpace; at += size)
            if (std::none_of(marks.begin() + static_cast<std::ptrdiff_t>(at),
                             marks.begin() + static_cast<std::ptrdiff_t>(at + size), [](bool m) { return m; }))
                expected.push_back(Ipv4Block{Ipv4Address(kBase + static_cast<std::uint32_t>(at)), prefix, {}}.ToString());
        // Starts from the default value of UInt128, which has to be zero. Rows are numbered among
        // those listed: if the first subnet is taken, the second one still gets number 1.
        for (UInt128 i; i < listing.RowCount(); i += UInt128{1}) {
            const auto row = listing.RowAt(i);
            EXPECT_EQ(i + UInt128{1}, row.Number);
            // std::get throws if the row holds a block of the other family.
            listed.push_back(std::get<Ipv4Block>(row.Block).ToString());
        }
        EXPECT_EQ(expected, listed) << "round " << round;
    }
}

TEST(VlsmTaken, SaysWhatTheFailedRequestNeededAndTheLargestFreeSlot) {
    const Ipv4Block block = *ParseIpv4Block("10.0.0.0/24");
    const auto taken = Ipv4Set::Of({*ParseIpv4Block("10.0.0.64/26"), *ParseIpv4Block("10.0.0.192/26")});
    const auto arranged = VlsmRequests::Arrange(
        std::make_shared<const std::vector<HostRequest>>(std::vector<HostRequest>{{"a", 60}, {"b", 100}}));
    const auto plan = VlsmPlan::Place(block, *arranged, taken);
    ASSERT_FALSE(plan);
    EXPECT_EQ("a request for 100 hosts needs 128 addresses; the largest free slot of 10.0.0.0/24 is 10.0.0.0/26 "
              "(64 addresses)",
              plan.Error());
    // With the whole block taken there is no largest slot to name, so the wording differs.
    const auto full = VlsmPlan::Place(block, *arranged, Ipv4Set::Of({block}));
    ASSERT_FALSE(full);
    EXPECT_EQ("a request for 100 hosts needs 128 addresses; no addresses of 10.0.0.0/24 are free", full.Error());

    // IPv6 counts pass 64 bits.
    const Ipv6Block block6 = *ParseIpv6Block("2001:db8::/48");
    // The third value asks for a prefix length in place of hosts. The /49 goes first; the taken
    // /50 and /49 leave only 2001:db8:0:4000::/50. A /49 holds 2^79 addresses, which no 64-bit
    // count could carry.
    const auto arranged6 = Ipv6VlsmRequests::Arrange(
        std::make_shared<const std::vector<HostRequest>>(std::vector<HostRequest>{{"a", 0, 50}, {"b", 0, 49}}));
    const auto plan6 = Ipv6VlsmPlan::Place(
        block6, *arranged6, Ipv6Set::Of({*ParseIpv6Block("2001:db8::/50"), *ParseIpv6Block("2001:db8:0:8000::/49")}));
    ASSERT_FALSE(plan6);
    EXPECT_EQ("a request for a /49 needs 604462909807314587353088 addresses; the largest free slot of 2001:db8::/48 is "
              "2001:db8:0:4000::/50 (302231454903657293676544 addresses)",
              plan6.Error());
}

TEST(VlsmTaken, PrefixRequestsTakeTheirOwnSize) {
    // A /31 and a /32 must be granted as asked, without room for network and broadcast addresses,
    // while 100 hosts still round up to a /25.
    const auto arranged = VlsmRequests::Arrange(std::make_shared<const std::vector<HostRequest>>(
        std::vector<HostRequest>{{"p2p", 0, 31}, {"lan", 100}, {"lo", 0, 32}, {"big", 0, 25}}));
    ASSERT_TRUE(arranged);
    const auto plan = VlsmPlan::Place(*ParseIpv4Block("10.0.0.0/23"), *arranged, Ipv4Set::Of({*ParseIpv4Block("10.0.0.0/31")}));
    ASSERT_TRUE(plan) << plan.Error();
    std::vector<std::string> placed;
    for (const VlsmSubnet& s : *plan) placed.push_back(*s.Name + " " + s.Block.ToString());
    EXPECT_EQ((std::vector<std::string>{"p2p 10.0.0.2/31", "lo 10.0.0.4/32", "lan 10.0.0.128/25", "big 10.0.1.0/25"}),
              placed);
}

TEST(TakenOutside, NamesABlockOutside) {
    const AnyBlock block = *ParseBlock("10.0.0.0/16");
    EXPECT_EQ(std::nullopt, TakenOutside(block, *ParseBlock("10.0.1.0/24")));
    EXPECT_EQ("the taken block 10.1.0.0/24 is not inside 10.0.0.0/16", TakenOutside(block, *ParseBlock("10.1.0.0/24")));
    EXPECT_EQ("the taken block 10.0.0.0/8 is not inside 10.0.0.0/16", TakenOutside(block, *ParseBlock("10.0.0.0/8")));
    EXPECT_EQ("the taken block 2001:db8::/64 is not inside 10.0.0.0/16", TakenOutside(block, *ParseBlock("2001:db8::/64")));
    // A range by its ends, whichever end is outside.
    const auto range = [](const char* text) { return **ParseSpanLine(text); };
    EXPECT_EQ(std::nullopt, TakenOutside(block, range("10.0.0.0-10.0.255.255")));
    EXPECT_EQ("the taken range 10.0.255.250-10.1.0.5 is not inside 10.0.0.0/16",
              TakenOutside(block, range("10.0.255.250-10.1.0.5")));
    EXPECT_EQ("the taken range 9.255.255.255-10.0.0.5 is not inside 10.0.0.0/16",
              TakenOutside(block, range("9.255.255.255-10.0.0.5")));
}

// The merged space's ends decide, each end and each family.
TEST(TakenSpace, SaysWhetherItLiesInTheBlock) {
    // Dereferences each parse without a check, so the rows may only hold valid blocks.
    const auto taken = [](std::initializer_list<const char*> blocks) {
        std::vector<AnyBlock> parsed;
        for (const char* b : blocks) parsed.push_back(*ParseBlock(b));
        return TakenSpace::Of(parsed);
    };
    struct Case {
        const char* whole;
        std::initializer_list<const char*> taken;
        bool inside;
    };
    // Nothing taken counts as inside. A single block of the other family makes the answer false
    // even when the rest fits, as in the last row.
    for (const Case& c : {Case{"10.0.0.0/16", {}, true}, Case{"10.0.0.0/16", {"10.0.0.0/24", "10.0.255.0/24"}, true},
                          Case{"10.0.0.0/16", {"9.255.255.0/24", "10.0.1.0/24"}, false},
                          Case{"10.0.0.0/16", {"10.0.1.0/24", "10.1.0.0/24"}, false},
                          Case{"10.0.0.0/16", {"10.0.0.0/8"}, false}, Case{"10.0.0.0/16", {"2001:db8::/64"}, false},
                          Case{"2001:db8::/32", {"2001:db8::/64"}, true},
                          Case{"2001:db8::/32", {"10.0.0.0/24", "2001:db8::/64"}, false}})
        EXPECT_EQ(c.inside, taken(c.taken).Inside(*ParseBlock(c.whole))) << c.whole;
    // Gathered in any order, merged once, each family apart.
    const TakenSpace merged = taken({"10.0.1.0/24", "2001:db8::/64", "10.0.0.0/24", "2001:db8:0:1::/64"});
    EXPECT_EQ(std::vector<std::string>{"10.0.0.0/23"}, CoverOf(merged.For<Ipv4Address>()));
    EXPECT_EQ(std::vector<std::string>{"2001:db8::/63"}, CoverOf(merged.For<Ipv6Address>()));
}

// The ends of the space, where a last address + 1 wraps.
TEST(AddressSet, WholeSpacesAndTheirEnds) {
    const Ipv6Set all = Ipv6Set::Of({*ParseIpv6Block("::/0")});
    std::vector<std::string> cover;
    for (const Ipv6Block& b : all.Cover()) cover.push_back(b.ToString());
    EXPECT_EQ(std::vector<std::string>{"::/0"}, cover);
    cover.clear();
    // Removing the lower half and the topmost /16 leaves a range that starts in the middle of the
    // space and stops just short of its end.
    const Ipv6Set rest = Difference(all, Ipv6Set::Of({*ParseIpv6Block("::/1"), *ParseIpv6Block("ffff::/16")}));
    for (const Ipv6Block& b : rest.Cover()) cover.push_back(b.ToString());
    // 8000::/2, c000::/3, ... fffe::/16: each half that stays below ffff::.
    EXPECT_EQ("8000::/2", cover.front());
    EXPECT_EQ("fffe::/16", cover.back());
    // One block for each length from /2 to /16 makes 15.
    EXPECT_EQ(15u, cover.size());
    const Ipv4Set touching = Ipv4Set::Of({*ParseIpv4Block("255.255.255.255/32"), *ParseIpv4Block("0.0.0.0/1"),
                                          *ParseIpv4Block("128.0.0.0/1")});
    EXPECT_EQ(std::vector<std::string>{"0.0.0.0/0"}, CoverOf(touching));
    EXPECT_TRUE(Intersection(touching, Ipv4Set()).Empty());
}

struct LineCase {
    const char* line;
    const char* expected;  // the block or range, "" for nothing, or the refusal
};

class BlockListLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(BlockListLineTest, ReadsOneBlockOrSaysWhy) {
    // Three outcomes are told apart: a refusal, success with nothing on the line, and success with
    // a block or range. Nothing on the line leaves got empty, which is what the rows with ""
    // expect.
    const auto parsed = ParseSpanLine(GetParam().line);
    std::string got;
    if (!parsed) got = parsed.Error();
    else if (*parsed) got = (*parsed)->ToString();
    EXPECT_EQ(GetParam().expected, got);
}

// There is no name function, so GoogleTest numbers these rows, and inserting one renumbers those
// after it. A lone address becomes a /32 or /128, but a range of one address stays a range. In the
// last row the text is cut at "-" first, so each side must be a plain address and "0/24" is
// refused as an octet.
INSTANTIATE_TEST_SUITE_P(
    Lines, BlockListLineTest,
    testing::Values(LineCase{"10.0.0.0/8", "10.0.0.0/8"}, LineCase{"  10.1.2.0/24\r", "10.1.2.0/24"},
                    LineCase{"10.1.2.3", "10.1.2.3/32"}, LineCase{"2001:db8::1", "2001:db8::1/128"},
                    LineCase{"2001:db8::/32\t", "2001:db8::/32"}, LineCase{"10.1.2.3/24", "10.1.2.0/24"},
                    LineCase{"", ""}, LineCase{"   ", ""}, LineCase{"# office", ""},
                    LineCase{"10.0.0.0/33", "\"10.0.0.0/33\": expected a prefix length from 0 to 32 or a mask such as 255.255.240.0 after \"/\""},
                    LineCase{"10.0.0", "\"10.0.0\": expected four octets a.b.c.d, found 3"},
                    LineCase{"10.0.0.0/8 # core", "\"10.0.0.0/8 # core\": expected a prefix length from 0 to 32 or a mask such as 255.255.240.0 after \"/\""},
                    LineCase{"10.0.0.0/255.255.255.0", "10.0.0.0/24"},
                    // Ranges: kept exact, blanks around the "-", both families.
                    LineCase{"10.0.0.5-10.0.0.20", "10.0.0.5-10.0.0.20"}, LineCase{" 10.0.0.5 - 10.0.0.20 ", "10.0.0.5-10.0.0.20"},
                    LineCase{"10.0.0.7-10.0.0.7", "10.0.0.7-10.0.0.7"}, LineCase{"0.0.0.0-255.255.255.255", "0.0.0.0-255.255.255.255"},
                    LineCase{"2001:db8::1-2001:db8::ff", "2001:db8::1-2001:db8::ff"},
                    LineCase{"10.0.0.9-10.0.0.5", "\"10.0.0.9-10.0.0.5\": the range ends before it starts"},
                    LineCase{"2001:db8::9 - 2001:db8::5", "\"2001:db8::9 - 2001:db8::5\": the range ends before it starts"},
                    LineCase{"10.0.0.1-2001:db8::1", "\"10.0.0.1-2001:db8::1\": its two addresses are of different families"},
                    LineCase{"10.0.0.1-", "\"10.0.0.1-\": a range needs an address on each side of \"-\""},
                    LineCase{"10.0.0.1-10.0.0.256", "\"10.0.0.1-10.0.0.256\": its last address \"10.0.0.256\": octet \"256\" is above 255"},
                    LineCase{"10.0.0.0/24-10.0.1.0/24", "\"10.0.0.0/24-10.0.1.0/24\": its first address \"10.0.0.0/24\": octet \"0/24\" is not a decimal number"}));

// Tables as IPAM exports and spreadsheets write them, read a line at a time.
TEST(SpanListReader, ReadsListsAndTables) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;  // the spans read, "; " between, or the first refusal as "line N: why"
    };
    const Case cases[] = {
        {"plain list", "# in use\n10.0.0.0/24\n\n10.0.1.5-10.0.1.9\n10.0.2.1\n", "10.0.0.0/24; 10.0.1.5-10.0.1.9; 10.0.2.1/32"},
        {"NetBox prefixes", "\xEF\xBB\xBFPrefix,Status,VRF,Description\r\n10.0.0.0/24,Active,,\"core, east\"\r\n"
                            "2001:db8::/48,Reserved,,\r\n",
         "10.0.0.0/24; 2001:db8::/48"},
        {"column not first, quoted", "id,\"CIDR\"\n1,\"10.1.0.0/16\"\n2, 10.2.0.0/16 \n", "10.1.0.0/16; 10.2.0.0/16"},
        {"network and netmask", "name,network,netmask\nlab,10.3.0.0,255.255.255.0\n", "10.3.0.0/24"},
        {"network alone", "Network;x\n", "line 1: \"Network;x\": octet \"Network;x\" is not a decimal number"},
        {"subnet, one column", "subnet\n10.4.0.0/22\n10.5.0.1 - 10.5.0.3\n", "10.4.0.0/22; 10.5.0.1-10.5.0.3"},
        {"a quoted cell over two lines", "prefix,description\n10.6.0.0/24,\"first\nsecond\"\n10.7.0.0/24,\n",
         "10.6.0.0/24; 10.7.0.0/24"},
        {"rows of empty cells", "prefix,site\n10.8.0.0/24,a\n,\n,,\n", "10.8.0.0/24"},
        {"copied from a spreadsheet", "Site\tSubnet\nlab\t10.9.0.0/24\n", "10.9.0.0/24"},
        {"no column named", "site,vlan\nlab,10\n",
         "line 1: \"site,vlan\": neither a block nor a header row naming a column prefix, network, cidr or subnet"},
        {"bad cell", "prefix,status\n10.0.0.0/24,active\n10.0.1.0/24,active\n10.0.0.9-10.0.0.5,active\n",
         "line 4: \"10.0.0.9-10.0.0.5\": the range ends before it starts"},
        {"empty cell", "status,prefix\nactive,\n", "line 2: \"active,\": its \"prefix\" cell is empty"},
        {"short row", "status,prefix\nactive\n", "line 2: \"active\": the row has no \"prefix\" cell"},
        {"quote left open", "prefix\n\"10.0.0.0/24\n", "end: \"\\\"10.0.0.0/24\": its quoted cell never closes"},
        // A quote opens a quoted cell only as the cell's first character.
        {"quotes inside cells", "prefix,description\n10.0.0.0/24,5\" rack\n10.0.1.0/24,core\n10.0.2.0/24,7\" rack\n",
         "10.0.0.0/24; 10.0.1.0/24; 10.0.2.0/24"},
        {"a quoted header name over two lines", "prefix,\"desc\nription\"\n10.0.0.0/24,y\n", "10.0.0.0/24"},
        {"mask as a prefix length", "Subnet,Mask,Description\n10.0.0.0,24,office\n10.0.4.0,/22,lab\n",
         "10.0.0.0/24; 10.0.4.0/22"},
        {"Infoblox", "header-network,address*,netmask*,comment\nnetwork,10.0.1.0,255.255.255.0,x\n", "10.0.1.0/24"},
        {"an address column alone is no network's", "address,dns_name\n10.0.0.5,host\n",
         "line 1: \"address,dns_name\": neither a block nor a header row naming a column prefix, network, cidr or subnet"},
        {"our own CSV", "number,network,prefix_length,subnet_mask\n1,10.1.0.0,25,255.255.255.128\n",
         "10.1.0.0/25"},
        {"a length in the cell wins", "prefix,mask\n10.2.0.0/16,\n", "10.2.0.0/16"},
        {"mask cell empty", "network,mask\n10.3.0.0,\n", "line 2: \"10.3.0.0,\": its \"mask\" cell is empty"},
        {"longer than a list's line", "prefix,notes\n10.0.0.0/24,@LONG\n", "10.0.0.0/24"},
        {"no list line so long", "10.0.0.0/24 @LONG\n", "line 1: the line is longer than 4096 characters"},
        {"bad list line", "10.0.0.0/24\nprefix\n", "line 2: \"prefix\": octet \"prefix\" is not a decimal number"},
    };
    for (const Case& c : cases) {
        // New for each case, since the reader remembers the header and an open quote from line to
        // line.
        SpanListReader reader;
        std::string got, whole = c.text;
        if (const auto at = whole.find("@LONG"); at != std::string::npos) whole.replace(at, 5, std::string(5000, 'x'));
        std::string_view text = whole;
        // Stops at the end of the text or at the first refusal. Spans start with an address, so
        // only a refusal can put "line" at the front of got.
        for (int line = 1; !text.empty() && got.find("line") != 0; ++line) {
            // find gives npos when the last line has no line feed, and min turns that into the
            // length of the text. A CR before the line feed stays on the line for the reader to
            // deal with.
            const std::size_t end = std::min(text.find('\n'), text.size());
            const auto read = reader.Read(text.substr(0, end));
            // Skips the line feed too, but never more than is left, as remove_prefix past the end
            // is undefined.
            text.remove_prefix(std::min(end + 1, text.size()));
            // A refusal replaces the spans read so far, so a row with a bad line expects the
            // message alone.
            if (!read) got = "line " + std::to_string(line) + ": " + read.Error();
            else if (*read) got += (got.empty() ? "" : "; ") + (*read)->ToString();
        }
        // A quoted cell may run over several lines, so an open one can only be refused once the
        // text ends. End is also called after a refused line, and those rows expect it to report
        // nothing more.
        if (const auto end = reader.End(); !end) got = "end: " + end.Error();
        EXPECT_EQ(c.expected, got) << c.name;
    }
}

// What a paste or an import puts in the Taken list: the entries' texts, a
// table's address column alone, not yet read, so a bad row stays to be mended.
TEST(SplitSpanList, GivesTheEntriesAsTyped) {
    // The second row is no address, yet its cell is kept with the blanks trimmed. Reading the
    // entries is left to a later step.
    const auto table = SplitSpanList("Prefix,Description\r\n10.0.0.0/24,\"a, b\"\r\n not a block ,x\r\n");
    ASSERT_TRUE(table) << table.Error();
    EXPECT_TRUE(table->Table);
    EXPECT_EQ(table->Entries, (std::vector<std::string>{"10.0.0.0/24", "not a block"}));
    // In a plain list the comment line is an entry like the others, and the range keeps the blanks
    // around its "-".
    const auto list = SplitSpanList("10.0.0.0/24\n# a comment\n10.0.1.5 - 10.0.1.9\n");
    ASSERT_TRUE(list) << list.Error();
    EXPECT_FALSE(list->Table);
    EXPECT_EQ(list->Entries, (std::vector<std::string>{"10.0.0.0/24", "# a comment", "10.0.1.5 - 10.0.1.9"}));
    const auto open = SplitSpanList("prefix\n10.0.0.0/24\n\"10.0.1.0/24\n");
    ASSERT_FALSE(open);
    EXPECT_EQ(open.Error(), "line 3: \"\\\"10.0.1.0/24\": its quoted cell never closes");
}

}  // namespace
}  // namespace maskcraft
