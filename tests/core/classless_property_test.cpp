// Random blocks and plans checked against a brute-force oracle that marks
// every address of the block. The seed is printed with any failure;
// MASKCRAFT_PROPERTY_SEED replays one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "maskcraft/split.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {
namespace {

constexpr int kRounds = 300;

std::uint64_t Seed() {
    const char* given = std::getenv("MASKCRAFT_PROPERTY_SEED");
    return given ? std::strtoull(given, nullptr, 10) : 20240611u;
}

// Oracle rules, written from the definitions rather than from the code.
int OracleSubnetBits(std::uint64_t wanted, bool rfc950) {
    for (int s = 0;; ++s) {
        const std::int64_t listable = (std::int64_t{1} << s) - (rfc950 ? 2 : 0);
        if (listable >= static_cast<std::int64_t>(wanted)) return s;
    }
}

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
        for (std::uint64_t a = start; a < start + size && a - whole_.Network.ToValue() < owners_.size(); ++a)
            ++owners_[a - whole_.Network.ToValue()];
    }
    std::size_t Uncovered() const { return static_cast<std::size_t>(std::count(owners_.begin(), owners_.end(), 0)); }
    std::size_t Doubled() const {
        return static_cast<std::size_t>(std::count_if(owners_.begin(), owners_.end(), [](int n) { return n > 1; }));
    }

private:
    Ipv4Block whole_;
    std::vector<int> owners_;
    std::uint64_t next_ = 0;
};

Ipv4Block RandomBlock(std::mt19937_64& random, int shortest, int longest) {
    const int prefix = std::uniform_int_distribution<int>(shortest, longest)(random);
    return Ipv4Block::Containing(Ipv4Address(static_cast<std::uint32_t>(random())), prefix);
}

TEST(ClasslessProperty, EqualSplitsAgreeWithTheOracle) {
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        const Ipv4Block block = RandomBlock(random, 16, 30);
        SplitOptions options{random() % 2 == 0, random() % 2 == 0};
        const std::uint64_t space = std::uint64_t{1} << block.HostBits();
        const std::uint64_t largest = options.Rfc950 ? (space >= 4 ? space - 2 : 0) : space;
        const std::uint64_t wanted = std::uniform_int_distribution<std::uint64_t>(1, largest + 1)(random);
        SCOPED_TRACE(block.ToString() + " into " + std::to_string(wanted) + (options.Rfc950 ? " rfc950" : "") +
                     (options.All ? " all" : ""));
        const auto plan = Ipv4Split::ByCount(block, wanted, options);
        ASSERT_EQ(wanted <= largest, static_cast<bool>(plan));
        if (!plan) continue;
        const int bits = OracleSubnetBits(wanted, options.Rfc950);
        EXPECT_EQ(block.Prefix + bits, plan->NewPrefix());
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
            requests[i] = {"r" + std::to_string(i), std::uniform_int_distribution<std::uint64_t>(1, most)(random)};
            needed += std::uint64_t{1} << OracleHostBits(requests[i].Hosts);
        }
        SCOPED_TRACE(block.ToString() + " with " + std::to_string(requests.size()) + " requests");
        const auto plan = VlsmPlan::Place(block, requests);
        ASSERT_EQ(needed <= space, static_cast<bool>(plan)) << (plan ? "" : plan.Error());
        if (!plan) continue;

        Coverage coverage(block);
        std::uint64_t next = block.Network.ToValue();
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
        OracleCover(block.Network.ToValue(), block.HostBits(), next, block.Network.ToValue() + space, oracle);
        EXPECT_EQ(oracle, unused);
        EXPECT_EQ(0u, coverage.Uncovered());
        EXPECT_EQ(0u, coverage.Doubled());
        EXPECT_EQ(needed, plan->AddressesUsed());
    }
}

}  // namespace
}  // namespace maskcraft
