#include "maskcraft/split.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace maskcraft {
namespace {

// A plan is described by its block and what was asked: a count ("6") or a
// prefix ("/30").
struct SplitCase {
    const char* block;
    const char* ask;
    SplitOptions options;
    int newPrefix;
    const char* size;  // subnets listed
    const char* first;
    const char* last;
};

Parsed<AnyBlock> Block(const char* text) { return ParseBlock(text); }

template <class Address>
Parsed<EqualSplit<Address>> Plan(const BasicBlock<Address>& block, const std::string& ask, SplitOptions options) {
    if (ask[0] == '/') return EqualSplit<Address>::ByPrefix(block, std::stoi(ask.substr(1)), options);
    UInt128 count;
    for (char c : ask) count.AppendDecimalDigit(static_cast<unsigned>(c - '0'));
    return EqualSplit<Address>::ByCount(block, count, options);
}

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SizesAndListsTheSubnets) {
    const SplitCase& c = GetParam();
    const auto block = Block(c.block);
    ASSERT_TRUE(block) << block.Error();
    std::visit(
        [&](const auto& b) {
            const auto plan = Plan(b, c.ask, c.options);
            ASSERT_TRUE(plan) << plan.Error();
            EXPECT_EQ(c.newPrefix, plan->NewPrefix());
            EXPECT_EQ(c.size, Decimal(plan->Size()));
            EXPECT_EQ(c.first, plan->SubnetAt(0).Block.ToString());
            EXPECT_EQ(c.last, plan->SubnetAt(plan->Size() - 1).Block.ToString());
            EXPECT_EQ("1", Decimal((*plan->begin()).Number));
        },
        *block);
}

constexpr SplitOptions kZero{}, kRfc950{true, false}, kAll{false, true}, kRfc950All{true, true};

INSTANTIATE_TEST_SUITE_P(
    Rules, SplitTest,
    testing::Values(
        // Subnet zero used: the smallest s with 2^s >= N.
        SplitCase{"10.0.0.0/8", "6", kZero, 11, "6", "10.0.0.0/11", "10.160.0.0/11"},
        SplitCase{"10.0.0.0/8", "8", kZero, 11, "8", "10.0.0.0/11", "10.224.0.0/11"},
        SplitCase{"10.0.0.0/8", "9", kZero, 12, "9", "10.0.0.0/12", "10.128.0.0/12"},
        SplitCase{"10.0.0.0/8", "1", kZero, 8, "1", "10.0.0.0/8", "10.0.0.0/8"},
        SplitCase{"10.0.0.0/8", "6", kAll, 11, "8", "10.0.0.0/11", "10.224.0.0/11"},
        // RFC 950: the smallest s with 2^s - 2 >= N, neither end subnet used;
        // the classful report's six subnets of 172.16.
        SplitCase{"172.16.0.0", "6", kRfc950, 19, "6", "172.16.32.0/19", "172.16.192.0/19"},
        SplitCase{"172.16.0.0", "7", kRfc950, 20, "7", "172.16.16.0/20", "172.16.112.0/20"},
        SplitCase{"172.16.0.0", "2", kRfc950All, 18, "2", "172.16.64.0/18", "172.16.128.0/18"},
        SplitCase{"192.168.1.0", "1", kRfc950, 26, "1", "192.168.1.64/26", "192.168.1.64/26"},
        // A new prefix: every subnet of it.
        SplitCase{"10.0.0.0/8", "/30", kZero, 30, "4194304", "10.0.0.0/30", "10.255.255.252/30"},
        SplitCase{"10.0.0.0/24", "/24", kZero, 24, "1", "10.0.0.0/24", "10.0.0.0/24"},
        SplitCase{"10.0.0.0/24", "/26", kRfc950, 26, "2", "10.0.0.64/26", "10.0.0.128/26"},
        SplitCase{"0.0.0.0/0", "/32", kZero, 32, "4294967296", "0.0.0.0/32", "255.255.255.255/32"},
        SplitCase{"0.0.0.0/0", "4294967296", kZero, 32, "4294967296", "0.0.0.0/32", "255.255.255.255/32"},
        SplitCase{"10.0.0.0/30", "4", kZero, 32, "4", "10.0.0.0/32", "10.0.0.3/32"},
        // IPv6, whose counts outgrow 64 bits.
        SplitCase{"2001:db8::/32", "/33", kZero, 33, "2", "2001:db8::/33", "2001:db8:8000::/33"},
        SplitCase{"2001:db8::/32", "/64", kZero, 64, "4294967296", "2001:db8::/64", "2001:db8:ffff:ffff::/64"},
        SplitCase{"::/0", "/127", kZero, 127, "170141183460469231731687303715884105728", "::/127",
                  "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127"},
        SplitCase{"::/0", "170141183460469231731687303715884105728", kZero, 127,
                  "170141183460469231731687303715884105728", "::/127", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127"},
        SplitCase{"2001:db8::/64", "18446744073709551615", kZero, 128, "18446744073709551615", "2001:db8::/128",
                  "2001:db8::ffff:ffff:ffff:fffe/128"},
        SplitCase{"::1/128", "1", kZero, 128, "1", "::1/128", "::1/128"}),
    [](const auto& row) { return "case" + std::to_string(row.index); });

struct RefusedSplit {
    const char* block;
    const char* ask;
    SplitOptions options;
    const char* message;
};

class SplitRefusedTest : public testing::TestWithParam<RefusedSplit> {};

TEST_P(SplitRefusedTest, NamesWhatTheBlockAllows) {
    const RefusedSplit& c = GetParam();
    std::visit(
        [&](const auto& b) {
            const auto plan = Plan(b, c.ask, c.options);
            ASSERT_FALSE(plan);
            EXPECT_EQ(c.message, plan.Error());
        },
        *Block(c.block));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SplitRefusedTest,
    testing::Values(
        RefusedSplit{"10.0.0.0/30", "5", kZero, "10.0.0.0/30 holds at most 4 subnets"},
        RefusedSplit{"10.0.0.0/30", "3", kRfc950,
                     "10.0.0.0/30 holds at most 2 subnets when subnet zero and the all-ones subnet are not used"},
        RefusedSplit{"10.0.0.0/31", "1", kRfc950,
                     "10.0.0.0/31 holds no subnets when subnet zero and the all-ones subnet are not used"},
        RefusedSplit{"10.0.0.0/8", "0", kZero, "a count of 0 gives no subnets; expected at least 1"},
        RefusedSplit{"0.0.0.0/0", "4294967297", kZero, "0.0.0.0/0 holds at most 4294967296 subnets"},
        RefusedSplit{"10.0.0.0/16", "/15", kZero, "the new prefix must be from /16 to /32 for 10.0.0.0/16"},
        RefusedSplit{"10.0.0.0/16", "/33", kZero, "the new prefix must be from /16 to /32 for 10.0.0.0/16"},
        RefusedSplit{"10.0.0.0/16", "/17", kRfc950,
                     "a /17 split of 10.0.0.0/16 has no subnets when subnet zero and the all-ones subnet are not used"},
        RefusedSplit{"::/0", "/128", kZero, "2^128 subnets are too many to list; choose a prefix up to /127"},
        RefusedSplit{"::/0", "170141183460469231731687303715884105729", kZero,
                     "::/0 holds at most 170141183460469231731687303715884105728 subnets"}),
    [](const auto& row) { return "case" + std::to_string(row.index); });

struct HostCase {
    const char* block;
    const char* first;
    const char* last;
    std::uint64_t usable;
    bool broadcast;
};

class HostsTest : public testing::TestWithParam<HostCase> {};

TEST_P(HostsTest, FollowRfc3021ForTheSmallest) {
    const auto block = ParseIpv4Block(GetParam().block);
    ASSERT_TRUE(block);
    EXPECT_EQ(GetParam().first, FirstHost(*block).ToString());
    EXPECT_EQ(GetParam().last, LastHost(*block).ToString());
    EXPECT_EQ(GetParam().usable, UsableHosts(*block));
    EXPECT_EQ(GetParam().broadcast, HasBroadcast(*block));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, HostsTest,
                         testing::Values(HostCase{"10.0.0.0/24", "10.0.0.1", "10.0.0.254", 254, true},
                                         HostCase{"10.0.0.4/30", "10.0.0.5", "10.0.0.6", 2, true},
                                         HostCase{"10.0.0.4/31", "10.0.0.4", "10.0.0.5", 2, false},
                                         HostCase{"10.0.0.4/32", "10.0.0.4", "10.0.0.4", 1, false},
                                         HostCase{"0.0.0.0/0", "0.0.0.1", "255.255.255.254", 4294967294u, true}));

TEST(Split, IteratesInAddressOrderWithoutGaps) {
    const auto plan = Ipv4Split::ByPrefix(*ParseIpv4Block("192.168.0.0/22"), 24, {});
    std::string listed;
    for (const Ipv4Subnet& s : *plan) listed += std::to_string(s.Number) + " " + s.Block.ToString() + ";";
    EXPECT_EQ("1 192.168.0.0/24;2 192.168.1.0/24;3 192.168.2.0/24;4 192.168.3.0/24;", listed);
}

}  // namespace
}  // namespace maskcraft
