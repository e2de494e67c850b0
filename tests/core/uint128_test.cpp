#include "maskcraft/uint128.h"

#include <gtest/gtest.h>

#include <string>

namespace maskcraft {
namespace {

struct DecimalCase {
    UInt128 value;
    const char* text;
};

class DecimalTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTest, WritesAndReadsExactly) {
    EXPECT_EQ(GetParam().text, GetParam().value.ToDecimal());
    UInt128 read;
    for (const char* c = GetParam().text; *c; ++c) ASSERT_TRUE(read.AppendDecimalDigit(static_cast<unsigned>(*c - '0')));
    EXPECT_EQ(GetParam().value, read);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DecimalTest,
    testing::Values(DecimalCase{0, "0"}, DecimalCase{~std::uint64_t{0}, "18446744073709551615"},
                    DecimalCase{UInt128::PowerOfTwo(64), "18446744073709551616"},
                    DecimalCase{UInt128(1, 10'000'000'000'000'000'000u - 1), "28446744073709551615"},
                    DecimalCase{UInt128::PowerOfTwo(96), "79228162514264337593543950336"},
                    DecimalCase{UInt128::PowerOfTwo(127), "170141183460469231731687303715884105728"},
                    DecimalCase{UInt128::Max(), "340282366920938463463374607431768211455"}));

TEST(UInt128, ReadingPastTheTopIsRefusedAndLeavesTheValue) {
    UInt128 value = UInt128::Max();
    EXPECT_FALSE(value.AppendDecimalDigit(0));
    EXPECT_EQ(UInt128::Max(), value);
    value = UInt128::Max() >> 3;  // times ten no longer fits
    EXPECT_FALSE(value.AppendDecimalDigit(0));
    // 34028236692093846346337460743176821145 * 10 + 6 is one past the top.
    UInt128 tenth;
    for (char c : std::string("34028236692093846346337460743176821145")) tenth.AppendDecimalDigit(static_cast<unsigned>(c - '0'));
    EXPECT_TRUE(UInt128(tenth).AppendDecimalDigit(5));
    EXPECT_FALSE(UInt128(tenth).AppendDecimalDigit(6));
}

TEST(UInt128, ShiftsAndCarries) {
    EXPECT_EQ(UInt128(1, 0), UInt128(~std::uint64_t{0}) + 1);
    EXPECT_EQ(UInt128(~std::uint64_t{0}), UInt128(1, 0) - 1);
    EXPECT_EQ(UInt128{}, UInt128::Max() + 1);
    EXPECT_EQ(UInt128{}, UInt128{1} << 128);
    EXPECT_EQ(UInt128(1), UInt128::PowerOfTwo(127) >> 127);
    EXPECT_EQ("340282366920938463463374607431768211456", PowerOfTwoDecimal(128));
}

}  // namespace
}  // namespace maskcraft
