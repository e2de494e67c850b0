// Random blocks and plans checked against a brute-force oracle that marks
// every address of the block. The seed is printed with any failure;
// MASKCRAFT_PROPERTY_SEED replays one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "maskcraft/address_set.h"
#include "maskcraft/listing.h"
#include "maskcraft/split.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {
namespace {

// Rounds in each test. The last test also reads the round number: every tenth round, 30 of the
// 300, asks for exactly the whole space.
constexpr int kRounds = 300;

// Each test calls this and builds its own generator from the result, so a test run alone draws the
// same cases as in a full run.
std::uint64_t Seed() {
    const char* given = std::getenv("MASKCRAFT_PROPERTY_SEED");
    return given ? std::strtoull(given, nullptr, 10) : 20240611u;
}

// Oracle rules, written from the definitions rather than from the code.
int OracleSubnetBits(std::uint64_t wanted, bool rfc950) {
    // Tries 0, 1, 2 and more borrowed bits and returns the first that suffice: 6 subnets under RFC
    // 950 reject 2 bits (4 - 2 = 2) and take 3 (8 - 2 = 6). The loop has no upper limit, so it is
    // called only for a count the block can hold.
    for (int s = 0;; ++s) {
        // Signed, because with rfc950 and s = 0 the count is -1; an unsigned type would wrap it to
        // a huge number and return 0 bits.
        const std::int64_t listable = (std::int64_t{1} << s) - (rfc950 ? 2 : 0);
        if (listable >= static_cast<std::int64_t>(wanted)) return s;
    }
}

// The smallest number of host bits, never below 2, that leaves room for the hosts beside the
// network and broadcast addresses: 1 or 2 hosts need 2 bits, 3 to 6 need 3, and 7 need 4.
int OracleHostBits(std::uint64_t hosts) {
    int k = 0;
    while (k < 2 || (std::uint64_t{1} << k) - 2 < hosts) ++k;
    return k;
}

// The minimal aligned cover of [first, end) inside `block`, by descending
// the tree of halves: a node wholly inside is one block.
void OracleCover(std::uint64_t node, int bits, std::uint64_t first, std::uint64_t end, std::vector<std::string>& out) {
    const std::uint64_t nodeEnd = node + (std::uint64_t{1} << bits);
    if (nodeEnd <= first || node >= end) return;
    // A node of one address is either outside or wholly inside, so the recursion ends at bits = 0
    // at the latest and bits - 1 never goes negative.
    if (node >= first && nodeEnd <= end) {
        out.push_back(Ipv4Block{Ipv4Address(static_cast<std::uint32_t>(node)), 32 - bits, {}}.ToString());
        return;
    }
    OracleCover(node, bits - 1, first, end, out);
    OracleCover(node + (std::uint64_t{1} << (bits - 1)), bits - 1, first, end, out);
}

// Marks each listed block's addresses; a block must be aligned, inside, after
// the previous one and overlap nothing.
class Coverage {
public:
    explicit Coverage(const Ipv4Block& whole) : whole_(whole), owners_(std::size_t{1} << whole.HostBits(), 0) {}

    void Add(const Ipv4Block& b) {
        const std::uint64_t start = b.Network.ToValue(), size = std::uint64_t{1} << b.HostBits();
        EXPECT_EQ(0u, start % size) << b.ToString() << " is not aligned";
        EXPECT_GE(start, whole_.Network.ToValue()) << b.ToString();
        EXPECT_LE(start + size, whole_.Network.ToValue() + owners_.size()) << b.ToString() << " leaves the block";
        EXPECT_GE(start, next_) << b.ToString() << " is out of order";
        next_ = start + size;
        // For an address below the block the unsigned difference wraps to a huge value and ends
        // the loop, so a block that failed the checks above still cannot index outside owners_.
        for (std::uint64_t a = start; a < start + size && a - whole_.Network.ToValue() < owners_.size(); ++a)
            ++owners_[a - whole_.Network.ToValue()];
    }
    std::size_t Uncovered() const { return static_cast<std::size_t>(std::count(owners_.begin(), owners_.end(), 0)); }
    std::size_t Doubled() const {
        return static_cast<std::size_t>(std::count_if(owners_.begin(), owners_.end(), [](int n) { return n > 1; }));
    }

private:
    Ipv4Block whole_;
    // Indexed by address minus the block's network. The value is the number of added blocks that
    // hold the address, so 0 is a hole and 2 an overlap.
    std::vector<int> owners_;
    // The lowest address at which the next block may start. Beginning at 0 lets the first block
    // pass the order check.
    std::uint64_t next_ = 0;
};

Ipv4Block RandomBlock(std::mt19937_64& random, int shortest, int longest) {
    const int prefix = std::uniform_int_distribution<int>(shortest, longest)(random);
    return Ipv4Block::Containing(Ipv4Address(static_cast<std::uint32_t>(random())), prefix);
}

// Splits random blocks of /16 to /30 by count and compares prefix, count, numbering, placing and
// leftover with the oracle. The count drawn may be one too many, so the same rounds test refusals.
TEST(ClasslessProperty, EqualSplitsAgreeWithTheOracle) {
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        const Ipv4Block block = RandomBlock(random, 16, 30);
        SplitOptions options{random() % 2 == 0, random() % 2 == 0};
        const std::uint64_t space = std::uint64_t{1} << block.HostBits();
        // The finest split has one address per subnet, so a block offers as many subnets as it has
        // addresses; RFC 950 takes off the first and the last. A /30 allows 4, or 2 under RFC 950.
        const std::uint64_t largest = options.Rfc950 ? (space >= 4 ? space - 2 : 0) : space;
        const std::uint64_t wanted = std::uniform_int_distribution<std::uint64_t>(1, largest + 1)(random);
        SCOPED_TRACE(block.ToString() + " into " + std::to_string(wanted) + (options.Rfc950 ? " rfc950" : "") +
                     (options.All ? " all" : ""));
        const auto plan = Ipv4Split::ByCount(block, wanted, options);
        ASSERT_EQ(wanted <= largest, static_cast<bool>(plan));
        if (!plan) continue;
        const int bits = OracleSubnetBits(wanted, options.Rfc950);
        EXPECT_EQ(block.Prefix + bits, plan->NewPrefix());
        // With All the plan lists what the new prefix offers, otherwise the number asked for.
        // Asking a /24 for 3 borrows 2 bits and lists 4 or 3; under RFC 950 it borrows 3 bits and
        // lists 6 or 3.
        const std::uint64_t listed = options.All ? (std::uint64_t{1} << bits) - (options.Rfc950 ? 2 : 0) : wanted;
        ASSERT_EQ(listed, plan->Size());
        Coverage coverage(block);
        std::uint64_t number = 0;
        for (const Ipv4Subnet& subnet : *plan) {
            EXPECT_EQ(++number, subnet.Number);
            EXPECT_EQ(plan->NewPrefix(), subnet.Block.Prefix);
            coverage.Add(subnet.Block);
        }
        EXPECT_EQ(0u, coverage.Doubled());
        const std::uint64_t subnetSize = space >> bits;
        EXPECT_EQ(space - listed * subnetSize, coverage.Uncovered());
        if (options.Rfc950) {
            EXPECT_NE(block.Network, plan->SubnetAt(0).Block.Network) << "subnet zero listed";
            EXPECT_NE(block.Last(), plan->SubnetAt(listed - 1).Block.Last()) << "the all-ones subnet listed";
        }
    }
}

// Power-of-two blocks packed largest first need no padding, since each one ends at a multiple of
// the smaller sizes that follow. So the requests fit exactly when their rounded sizes add up to no
// more than the block, and that sum alone predicts a refusal.
TEST(ClasslessProperty, VlsmPlansAgreeWithTheOracle) {
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        const Ipv4Block block = RandomBlock(random, 16, 29);
        const std::uint64_t space = std::uint64_t{1} << block.HostBits();
        std::vector<HostRequest> requests(std::uniform_int_distribution<std::size_t>(1, 12)(random));
        std::uint64_t needed = 0;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            // Mostly small, now and then most of the block.
            const std::uint64_t most = random() % 4 == 0 ? space : std::max<std::uint64_t>(space / 16, 2);
            // The name carries the request's index, which the loop over the plan reads back to
            // pair each subnet with its request.
            requests[i] = {"r" + std::to_string(i), std::uniform_int_distribution<std::uint64_t>(1, most)(random)};
            needed += std::uint64_t{1} << OracleHostBits(requests[i].Hosts);
        }
        SCOPED_TRACE(block.ToString() + " with " + std::to_string(requests.size()) + " requests");
        const auto plan = VlsmPlan::Place(block, requests);
        ASSERT_EQ(needed <= space, static_cast<bool>(plan)) << (plan ? "" : plan.Error());
        if (!plan) continue;

        Coverage coverage(block);
        std::uint64_t next = block.Network.ToValue();
        // The blocks drawn are /16 or smaller, so 0 lets the first subnet pass the order check and
        // keeps it out of the tie check.
        int previousPrefix = 0;
        std::size_t previousAsked = 0;
        std::vector<int> seen(requests.size(), 0);
        for (const VlsmSubnet& subnet : *plan) {
            const std::size_t asked = std::stoul(subnet.Name->substr(1));
            ++seen[asked];
            EXPECT_EQ(requests[asked].Hosts, subnet.Hosts);
            EXPECT_EQ(32 - OracleHostBits(subnet.Hosts), subnet.Block.Prefix);
            EXPECT_EQ(next, subnet.Block.Network.ToValue()) << "a hole before " << subnet.Block.ToString();
            EXPECT_GE(subnet.Block.Prefix, previousPrefix) << "not largest first";
            // Equal prefixes are a tie even when the host counts differ: 3 and 6 hosts both need a
            // /29 and must stay in the order asked.
            if (subnet.Block.Prefix == previousPrefix) {
                EXPECT_GT(asked, previousAsked) << "a tie out of order";
            }
            previousPrefix = subnet.Block.Prefix;
            previousAsked = asked;
            next += std::uint64_t{1} << subnet.Block.HostBits();
            coverage.Add(subnet.Block);
        }
        EXPECT_EQ(std::vector<int>(requests.size(), 1), seen);
        std::vector<std::string> unused, oracle;
        for (auto rest = plan->Unused(); !rest.Done();) {
            const Ipv4Block b = rest.Next();
            unused.push_back(b.ToString());
            coverage.Add(b);
        }
        // Packing leaves one free run, from the end of the last subnet to the end of the block.
        // When the plan fills the block the run is empty, and so must both lists be.
        OracleCover(block.Network.ToValue(), block.HostBits(), next, block.Network.ToValue() + space, oracle);
        EXPECT_EQ(oracle, unused);
        EXPECT_EQ(0u, coverage.Uncovered());
        EXPECT_EQ(0u, coverage.Doubled());
        EXPECT_EQ(needed, plan->AddressesUsed());
    }
}

// IPv6 blocks of 2^8 to 2^12 addresses anywhere in the space (at its top
// too, where a 64-bit count would not reach), by prefix length, with and
// without taken space: each request, largest first and ties in the order
// given, at the lowest aligned slot with no address in use. The oracle marks
// every address.
TEST(ClasslessProperty, Ipv6VlsmPlansAgreeWithTheOracle) {
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        const int prefix = std::uniform_int_distribution<int>(116, 120)(random);
        const UInt128 anywhere = random() % 4 == 0 ? UInt128::Max() : UInt128{random(), random()};
        const Ipv6Block block = Ipv6Block::Containing(Ipv6Address(anywhere), prefix);
        const std::size_t space = std::size_t{1} << block.HostBits();
        const UInt128 base = block.Network.ToValue();
        // The difference is taken in 128 bits and only then cut to 64. Inside a block of at most
        // 4,096 addresses the low half holds all of it.
        const auto offsetOf = [&](const Ipv6Block& b) { return static_cast<std::size_t>((b.Network.ToValue() - base).Low()); };
        const auto sizeOf = [](const Ipv6Block& b) { return std::size_t{1} << b.HostBits(); };

        std::vector<Ipv6Block> takenBlocks;
        for (std::uint64_t k = random() % 2 == 0 ? 0 : random() % 6; k > 0; --k) {
            const int bits = std::uniform_int_distribution<int>(0, block.HostBits() - 2)(random);
            const UInt128 at = base + UInt128{random() % space};
            takenBlocks.push_back(Ipv6Block::Containing(Ipv6Address(at), 128 - bits));
        }
        std::vector<HostRequest> requests(std::uniform_int_distribution<std::size_t>(1, 12)(random));
        for (std::size_t i = 0; i < requests.size(); ++i) {
            // Mostly small, now and then most of the block.
            const int shortest = random() % 4 == 0 ? prefix : std::min(128, prefix + 4);
            requests[i] = {"r" + std::to_string(i), 0, std::uniform_int_distribution<int>(shortest, 128)(random)};
        }
        SCOPED_TRACE(block.ToString() + " with " + std::to_string(requests.size()) + " requests and " +
                     std::to_string(takenBlocks.size()) + " taken");

        std::vector<char> used(space, 0);
        for (const Ipv6Block& b : takenBlocks) std::fill_n(used.begin() + static_cast<std::ptrdiff_t>(offsetOf(b)), sizeOf(b), 1);
        // Copied before any request is placed: used goes on to collect the allocations, and the
        // taken count below needs the taken addresses alone.
        const std::vector<char> taken = used;
        std::vector<std::size_t> order(requests.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // A shorter prefix is a larger block, so ascending prefix means largest first. Sorting
        // indices leaves the requests in place, and expected can be filled by request.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return requests[x].Prefix < requests[y].Prefix; });
        std::vector<std::string> expected(requests.size());
        bool fits = true;
        for (const std::size_t i : order) {
            const std::size_t size = std::size_t{1} << (128 - requests[i].Prefix);
            // First fit in steps of the request's own size, which keeps each candidate aligned.
            // With offsets 0 and 1 taken, a /127 fails at slot 0 and settles at slot 2. The size
            // divides the space, so slot + size never passes the end of used.
            std::size_t slot = 0;
            while (slot < space && std::find(used.begin() + static_cast<std::ptrdiff_t>(slot),
                                             used.begin() + static_cast<std::ptrdiff_t>(slot + size), 1) !=
                                       used.begin() + static_cast<std::ptrdiff_t>(slot + size))
                slot += size;
            // One request without a slot refuses the whole plan. What expected holds by then is
            // not compared, as the round ends once the refusal is confirmed.
            if (slot >= space) {
                fits = false;
                break;
            }
            std::fill_n(used.begin() + static_cast<std::ptrdiff_t>(slot), size, 1);
            const Ipv6Address at(base + UInt128{slot});
            expected[i] = Ipv6Block::Of(at, requests[i].Prefix).ToString();
        }

        const auto arranged = Ipv6VlsmRequests::Arrange(std::make_shared<const std::vector<HostRequest>>(requests));
        ASSERT_TRUE(arranged) << arranged.Error();
        const auto plan = Ipv6VlsmPlan::Place(block, *arranged, Ipv6Set::Of(takenBlocks));
        ASSERT_EQ(fits, static_cast<bool>(plan)) << (plan ? "" : plan.Error());
        if (!plan) continue;

        // Allocations in address order and where the oracle put them; with
        // taken space and free blocks, every address exactly once.
        std::vector<std::string> placed(requests.size());
        std::vector<int> owners(space, 0);
        const auto own = [&](const Ipv6Block& b) {
            EXPECT_EQ(UInt128{}, b.Network.ToValue() & LowOnes(UInt128{}, b.HostBits())) << b.ToString() << " is not aligned";
            // An ASSERT in a lambda leaves only the lambda. That skips the counting, which would
            // index outside owners, while the test itself goes on.
            ASSERT_TRUE(b.Network >= block.Network && b.Last() <= block.Last()) << b.ToString() << " leaves the block";
            for (std::size_t a = offsetOf(b); a < offsetOf(b) + sizeOf(b); ++a) ++owners[a];
        };
        UInt128 previous = base;
        std::uint64_t number = 0;
        for (const Ipv6VlsmSubnet& s : *plan) {
            EXPECT_EQ(++number, s.Number);
            EXPECT_GE(s.Block.Network.ToValue(), previous) << "not in address order";
            previous = s.Block.Network.ToValue();
            placed[std::stoul(s.Name->substr(1))] = s.Block.ToString();
            own(s.Block);
        }
        EXPECT_EQ(expected, placed);
        // The taken blocks drawn may overlap, yet each address must end up owned once, so this
        // cover has to be free of overlaps.
        for (const Ipv6Block& b : plan->Taken().Cover()) own(b);
        std::vector<std::string> unused, oracle;
        for (const Ipv6Block& b : plan->Unused()) {
            unused.push_back(b.ToString());
            own(b);
        }
        EXPECT_EQ(std::vector<int>(space, 1), owners);
        // The free rest as the fewest aligned blocks: the oracle's cover of every free run.
        for (std::size_t a = 0; a < space;) {
            if (used[a]) {
                ++a;
                continue;
            }
            std::size_t end = a;
            while (end < space && !used[end]) ++end;
            std::vector<std::string> run;
            OracleCover(0, block.HostBits(), a, end, run);  // offsets in the block, as IPv4 text
            for (const std::string& offset : run) {
                const Ipv4Block b = *ParseIpv4Block(offset);
                const Ipv6Address at(base + UInt128{b.Network.ToValue()});
                oracle.push_back(Ipv6Block::Of(at, 128 - b.HostBits()).ToString());
            }
            a = end;
        }
        EXPECT_EQ(oracle, unused);
        std::uint64_t takenCount = 0;
        for (const char t : taken) takenCount += t != 0;
        EXPECT_EQ(UInt128{takenCount}, plan->AddressesTaken());
        EXPECT_EQ(UInt128{static_cast<std::uint64_t>(std::count(used.begin(), used.end(), 0))}, plan->AddressesUnused());
    }
}

// ::/0 is past any oracle that marks addresses, so its plans are checked by
// arithmetic: packed largest first, the subnets, taken blocks and free
// blocks tile the space from :: to the last address, and the listing counts
// 2^128 where a 128-bit count reads 0.
TEST(ClasslessProperty, Ipv6VlsmOfTheWholeSpaceTilesIt) {
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    const Ipv6Block whole = *ParseIpv6Block("::/0");
    for (int round = 0; round < kRounds; ++round) {
        std::vector<HostRequest> requests(std::uniform_int_distribution<std::size_t>(1, 8)(random));
        // Starting at /1 keeps each size at 2^127 or less, so PowerOfTwo(128 - prefix) below fits
        // in 128 bits.
        for (auto& r : requests) r.Prefix = std::uniform_int_distribution<int>(1, 128)(random);
        // Now and then, every size once and one more address: exactly the space.
        const bool exact = round % 10 == 0;
        if (exact) {
            requests.clear();
            // The sizes of /1 to /128 add up to 2^128 - 1, and the extra /128 brings 2^128.
            for (int p = 1; p <= 128; ++p) requests.push_back({"", 0, p});
            requests.push_back({"", 0, 128});
        }
        std::vector<Ipv6Block> takenBlocks;
        if (!exact && random() % 2 == 0) {
            const int prefix = std::uniform_int_distribution<int>(2, 128)(random);
            takenBlocks.push_back(Ipv6Block::Containing(Ipv6Address(UInt128{random(), random()}), prefix));
        }
        SCOPED_TRACE(std::to_string(requests.size()) + " requests, " + std::to_string(takenBlocks.size()) + " taken");
        const auto listing = PlanVlsm(whole, std::make_shared<const std::vector<HostRequest>>(requests),
                                      TakenSpace::Of(std::vector<AnyBlock>(takenBlocks.begin(), takenBlocks.end())));
        // Without taken space, refused exactly when the sizes add up past 2^128.
        UInt128 sum;
        int wraps = 0;
        for (const auto& r : requests) {
            const UInt128 before = sum;
            sum += UInt128::PowerOfTwo(128 - r.Prefix);
            // Each size lies between 1 and 2^127, so a sum that is not above the one before has
            // wrapped. Two /1 give 2^127 and then 0, one wrap.
            wraps += sum <= before ? 1 : 0;
        }
        // One wrap that lands on 0 is exactly 2^128 and still fits. Three /1 wrap once and end at
        // 2^127, which is past it.
        const bool past = wraps > 1 || (wraps == 1 && sum != UInt128{});
        if (takenBlocks.empty()) ASSERT_EQ(past, !listing) << (listing ? "" : listing.Error());
        // With taken space the sum does not decide the outcome, so a refusal there just ends the
        // round.
        if (!listing) continue;
        ASSERT_TRUE(listing->Ipv6() && listing->Vlsm());

        std::vector<Ipv6Block> all;
        int previousPrefix = 0;
        UInt128 packedEnd;
        for (UInt128 i; i < listing->RowCount(); i += UInt128{1}) {
            const PlanListing::Row row = listing->RowAt(i);
            const Ipv6Block b = std::get<Ipv6Block>(row.Block);
            EXPECT_EQ(UInt128{}, b.Network.ToValue() & LowOnes(UInt128{}, b.HostBits())) << b.ToString();
            all.push_back(b);
            // Packing is checked only without taken space, since taken blocks can push subnets
            // apart. The row is in all by now, so the tiling check below still sees it.
            if (row.Kind != PlanListing::RowKind::Subnet || !takenBlocks.empty()) continue;
            // Packed: each subnet where the one before ended, the largest first.
            EXPECT_EQ(packedEnd, b.Network.ToValue()) << b.ToString();
            EXPECT_GE(b.Prefix, previousPrefix) << b.ToString();
            previousPrefix = b.Prefix;
            packedEnd = b.Last().ToValue() + UInt128{1};
        }
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Network < b.Network; });
        UInt128 next;
        for (std::size_t k = 0; k < all.size(); ++k) {
            EXPECT_EQ(next, all[k].Network.ToValue()) << "a hole or an overlap at " << all[k].ToString();
            next = all[k].Last().ToValue() + UInt128{1};
            if (k + 1 == all.size()) EXPECT_EQ(UInt128::Max(), all[k].Last().ToValue());
        }
        const PlanListing::Figures figures = listing->Summary();
        if (exact) {
            EXPECT_EQ(PowerOfTwoDecimal(128), figures.AddressesUsed);
            EXPECT_EQ("0", figures.AddressesUnused);
        } else if (takenBlocks.empty()) {
            UInt128 used;
            for (const auto& r : requests) used += UInt128::PowerOfTwo(128 - r.Prefix);
            EXPECT_EQ(used.ToDecimal(), figures.AddressesUsed);
            // Subtracting from zero wraps modulo 2^128 and so gives the rest of the space: a lone
            // /1 uses 2^127 and leaves 2^127.
            EXPECT_EQ((UInt128{} - used).ToDecimal(), figures.AddressesUnused);
        }
    }
}

}  // namespace
}  // namespace maskcraft
