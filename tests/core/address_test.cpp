/*
 * Checks how addresses and blocks are read from text and written back, for IPv4 and IPv6. Most
 * tests are tables: a row's input is parsed, the result is asserted to have succeeded or failed,
 * and only then is its value or its error read. Accepted blocks are compared by network, prefix
 * and whether host bits were set, refused ones by their message. The plain tests at the end cover
 * masks, last addresses, ordering and equality.
 */
#include "maskcraft/address.h"

#include <gtest/gtest.h>

#include <string>

namespace maskcraft {
namespace {

// Shared by the IPv6 and IPv4 format suites, which differ only in the parser they call.
struct TextCase {
    const char* input;
    const char* expected;  // the canonical text
};

class Ipv6FormatTest : public testing::TestWithParam<TextCase> {};

TEST_P(Ipv6FormatTest, ParsesAnyFormAndWritesTheCanonicalOne) {
    const auto address = Ipv6Address::Parse(GetParam().input);
    // Stops the test on a failed parse, since the next line dereferences the result; the parser's
    // message goes into the report.
    ASSERT_TRUE(address) << address.Error();
    EXPECT_EQ(GetParam().expected, address->ToString());
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4291FormsToRfc5952, Ipv6FormatTest,
    testing::Values(TextCase{"::", "::"}, TextCase{"::1", "::1"}, TextCase{"1::", "1::"},
                    TextCase{"2001:0DB8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
                    TextCase{"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},       // first of equal runs
                    TextCase{"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},             // the longest run
                    TextCase{"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},    // one zero group stays
                    TextCase{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
                    TextCase{"::ffff:192.0.2.1", "::ffff:192.0.2.1"},             // IPv4-mapped keeps its quad
                    TextCase{"0:0:0:0:0:ffff:c000:0201", "::ffff:192.0.2.1"},
                    TextCase{"::192.0.2.1", "::c000:201"},                       // not mapped: plain groups
                    TextCase{"1:2:3:4:5:6:7.8.9.10", "1:2:3:4:5:6:708:90a"},
                    TextCase{"1:0:0:0:0:0:0:0", "1::"}, TextCase{"0:0:0:0:0:0:0:1", "::1"}));

class Ipv4FormatTest : public testing::TestWithParam<TextCase> {};

TEST_P(Ipv4FormatTest, RoundTrips) {
    const auto address = Ipv4Address::Parse(GetParam().input);
    ASSERT_TRUE(address) << address.Error();
    EXPECT_EQ(GetParam().expected, address->ToString());
}

INSTANTIATE_TEST_SUITE_P(DottedQuads, Ipv4FormatTest,
                         testing::Values(TextCase{"0.0.0.0", "0.0.0.0"}, TextCase{"255.255.255.255", "255.255.255.255"},
                                         TextCase{"10.0.100.9", "10.0.100.9"}));

struct BlockCase {
    const char* input;
    const char* block;  // network/prefix
    bool moved;         // host bits were set
};

class BlockParseTest : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockParseTest, GivesTheNetworkAndPrefix) {
    const auto block = ParseBlock(GetParam().input);
    ASSERT_TRUE(block) << block.Error();
    // ParseBlock gives a variant of the IPv4 and IPv6 blocks. The generic lambda serves both, so
    // both need ToString and HadHostBits.
    std::visit(
        [&](const auto& b) {
            EXPECT_EQ(GetParam().block, b.ToString());
            EXPECT_EQ(GetParam().moved, b.HadHostBits());
        },
        *block);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BlockParseTest,
    testing::Values(BlockCase{"10.5.0.0/16", "10.5.0.0/16", false}, BlockCase{"10.5.3.7/16", "10.5.0.0/16", true},
                    BlockCase{"10.0.0.0/255.255.240.0", "10.0.0.0/20", false},
                    BlockCase{"10.0.0.0/0.0.0.0", "0.0.0.0/0", true}, BlockCase{"1.2.3.4/32", "1.2.3.4/32", false},
                    BlockCase{"0.0.0.0/0", "0.0.0.0/0", false},
                    // No prefix: the class's own.
                    BlockCase{"10.0.0.0", "10.0.0.0/8", false}, BlockCase{"126.1.0.0", "126.0.0.0/8", true},
                    BlockCase{"172.16.0.0", "172.16.0.0/16", false}, BlockCase{"191.255.0.0", "191.255.0.0/16", false},
                    BlockCase{"192.168.1.0", "192.168.1.0/24", false},
                    BlockCase{"223.1.2.3", "223.1.2.0/24", true},
                    BlockCase{"2001:db8::/32", "2001:db8::/32", false}, BlockCase{"::/0", "::/0", false},
                    BlockCase{"::1/128", "::1/128", false}, BlockCase{"2001:DB8::1/64", "2001:db8::/64", true}));

struct RefusedCase {
    const char* input;
    const char* reason;  // part of the message, after the quoted input
};

class BlockRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(BlockRefusedTest, QuotesTheInputAndSaysWhatWasExpected) {
    const auto block = ParseBlock(GetParam().input);
    // Must come before the calls to Error below, which need a failed result.
    ASSERT_FALSE(block);
    const std::string quoted = std::string("\"") + GetParam().input + "\": ";
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the quoted input. It holds for the empty input too, where the message starts
    // with a bare pair of quotes.
    EXPECT_EQ(0u, block.Error().rfind(quoted, 0)) << block.Error();
    EXPECT_NE(std::string::npos, block.Error().find(GetParam().reason)) << block.Error();
    // The message must stay on a single line.
    EXPECT_EQ(std::string::npos, block.Error().find('\n'));
}

// An IPv4 address without a prefix is refused when its first octet gives no class A, B or C, as
// with 127, 224, 240 or 0. IPv6 has no classes, so 2001:db8:: always needs a prefix.
// 1:2:3:4::5:6:7:8 already has eight groups, which leaves none for "::" to stand for. Rows are
// named by index because gtest names cannot hold the punctuation of the inputs.
INSTANTIATE_TEST_SUITE_P(
    Forms, BlockRefusedTest,
    testing::Values(RefusedCase{"", "expected a block"}, RefusedCase{"10.0.0.0/33", "prefix length from 0 to 32"},
                    RefusedCase{"10.0.0.0/", "prefix length"}, RefusedCase{"10.0.0.0/-1", "prefix length"},
                    RefusedCase{"10.0.0.0/8x", "prefix length"}, RefusedCase{"10.0.0.0/8/9", "prefix length"},
                    RefusedCase{"10.0.0.0/255.0.255.0", "255.0.255.0 is not contiguous"},
                    RefusedCase{"10.0.0.0/255.255.256.0", "above 255"},
                    RefusedCase{"10.0.0.0.0/8", "found a fifth"}, RefusedCase{"10.0.0/8", "found 3"},
                    RefusedCase{"10.0.0.256/8", "\"256\" is above 255"},
                    RefusedCase{"10.010.0.0/16", "leading zero"}, RefusedCase{"10..0.0/16", "empty"},
                    RefusedCase{" 10.0.0.0/8", "not a decimal number"}, RefusedCase{"10.0.0.0/8 ", "prefix length"},
                    RefusedCase{"10.0.0.x/8", "not a decimal number"}, RefusedCase{"1000.0.0.0/8", "above 255"},
                    RefusedCase{"127.0.0.1", "loopback"}, RefusedCase{"224.0.0.0", "class D"},
                    RefusedCase{"239.255.0.0", "class D"}, RefusedCase{"240.0.0.0", "class E"},
                    RefusedCase{"255.255.255.255", "class E"}, RefusedCase{"0.1.0.0", "no class"},
                    RefusedCase{"1::2::3/64", "\"::\" may stand only once"},
                    RefusedCase{"fe80::1%eth0/64", "zone index"}, RefusedCase{"2001:db8::", "prefix length"},
                    RefusedCase{"2001:db8::/129", "0 to 128"}, RefusedCase{"12345::/16", "more than four hex digits"},
                    RefusedCase{"1:2:3:4:5:6:7:8:9/64", "at most eight groups"},
                    RefusedCase{"1:2:3:4:5:6:7/64", "expected eight groups"},
                    RefusedCase{"1:2:3:4::5:6:7:8/64", "at least one zero group"},
                    RefusedCase{"g::/16", "not hexadecimal"}, RefusedCase{":1::/16", "between two colons"},
                    RefusedCase{"::1.2.3/96", "found 3"}, RefusedCase{"1.2.3.4::/96", "not hexadecimal"}),
    [](const auto& row) { return "case" + std::to_string(row.index); });

TEST(Ipv4Block, MaskAndLastAddress) {
    const auto block = ParseIpv4Block("172.16.32.0/19");
    ASSERT_TRUE(block);
    // 19 bits are two full octets and three bits of the third, 128 + 64 + 32 = 224. The other five
    // bits span 32 values, so the third octet runs from 32 to 63.
    EXPECT_EQ("255.255.224.0", block->Mask().ToString());
    EXPECT_EQ("172.16.63.255", block->Last().ToString());
    // Prefix 0 is the edge case for mask arithmetic: in C++, shifting a 32-bit value by 32 is
    // undefined, so a plain shift by 32 minus the prefix won't do.
    EXPECT_EQ("0.0.0.0", ParseIpv4Block("0.0.0.0/0")->Mask().ToString());
    EXPECT_EQ("255.255.255.255", ParseIpv4Block("0.0.0.0/0")->Last().ToString());
}

TEST(Addresses, CompareByValue) {
    EXPECT_LT(*Ipv4Address::Parse("9.255.255.255"), *Ipv4Address::Parse("10.0.0.0"));
    EXPECT_LT(*Ipv6Address::Parse("::ffff"), *Ipv6Address::Parse("1::"));
}

// A block is its network: the address typed is kept for messages only.
TEST(Blocks, AreEqualWhenTheyAreTheSameNetwork) {
    struct Case {
        const char *a, *b;
        bool equal;
    };
    for (const Case& c : {Case{"10.0.0.5/24", "10.0.0.0/24", true}, Case{"10.0.0.0/24", "10.0.0.0/25", false},
                          Case{"10.0.1.0/24", "10.0.0.0/24", false}, Case{"2001:db8::1/64", "2001:db8::/64", true},
                          Case{"2001:db8::/64", "10.0.0.0/24", false}}) {
        EXPECT_EQ(*ParseBlock(c.a) == *ParseBlock(c.b), c.equal) << c.a << " " << c.b;
    }
    const auto given = ParseIpv4Block("10.0.0.5/24");
    EXPECT_EQ("10.0.0.5", given->Given.ToString());
    EXPECT_TRUE(given->HadHostBits());
    EXPECT_FALSE(Ipv4Block::Of(given->Network, 24).HadHostBits());
}

}  // namespace
}  // namespace maskcraft
