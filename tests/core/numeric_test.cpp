/*
 * Checks three number helpers against exact results: ReadNumber turns loose text into a double,
 * RoundToInt32 brings a double into the 32-bit range, and PlainDecimalText writes a number without
 * padding. Tables of cases feed two parameterised tests, while plain tests cover overflow, very
 * long texts and rounding in the last bit. Doubles are compared with EXPECT_EQ and no tolerance,
 * so a result one bit off fails.
 */
#include "maskcraft/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace maskcraft {
namespace {

struct ReadCase {
    const char* text;
    double expected;
};

class ReadNumberTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTest, Reads) {
    // The quotes keep blanks, tabs and an empty text visible when a case fails.
    EXPECT_EQ(GetParam().expected, ReadNumber(GetParam().text)) << '"' << GetParam().text << '"';
}

// Blanks, tabs and newlines inside a number are skipped, and reading stops at the first character
// that does not fit: "&O19" takes the octal 1, drops the 9 and gives 1. An exponent without digits
// is ignored, so "1e+" is 1. Text that does not start with a number gives 0.
INSTANTIATE_TEST_SUITE_P(Forms, ReadNumberTest,
                         testing::Values(ReadCase{"", 0}, ReadCase{"abc", 0}, ReadCase{"172", 172},
                                         ReadCase{"010", 10}, ReadCase{"  12", 12}, ReadCase{"1 7 2", 172},
                                         ReadCase{"1\t2\n3", 123}, ReadCase{"12abc", 12}, ReadCase{"-5", -5},
                                         ReadCase{"+7", 7}, ReadCase{"- 5", -5}, ReadCase{"--5", 0},
                                         ReadCase{"2.5", 2.5}, ReadCase{".5", 0.5}, ReadCase{"1.2.3", 1.2},
                                         ReadCase{"1e2", 100}, ReadCase{"1E+2", 100}, ReadCase{"25e-1", 2.5},
                                         ReadCase{"1D3", 1000}, ReadCase{"1e", 1}, ReadCase{"1e+", 1},
                                         ReadCase{"e5", 0}, ReadCase{"0.005", 0.005}, ReadCase{"&HFF", 255},
                                         ReadCase{"&hff", 255}, ReadCase{"&H", 0}, ReadCase{"&O17", 15},
                                         ReadCase{"&O19", 1}, ReadCase{"&HFFFF", 65535}, ReadCase{"&X1", 0},
                                         ReadCase{"1,5", 1}, ReadCase{"1e-999", 0}));

TEST(ReadNumber, ExponentBeyondDoubleGivesInfinity) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(inf, ReadNumber("1E999"));
    EXPECT_EQ(-inf, ReadNumber("-1E999"));
    // This exponent is past the range of a 64-bit integer, so reading it must not wrap round to a
    // small or negative one.
    EXPECT_EQ(inf, ReadNumber("1e99999999999999999999"));
    EXPECT_EQ(inf, ReadNumber(std::string(400, '9')));
}

TEST(ReadNumber, LongTextsStayExact) {
    EXPECT_EQ(12.0, ReadNumber(std::string(5000, '0') + "12"));
    EXPECT_EQ(1.0, ReadNumber("1." + std::string(5000, '0')));
}

// Short texts take a shortcut of one multiplication or division; at its
// edges and just past them it must round as a full conversion does.
TEST(ReadNumber, ShortcutRoundsAsTheFullConversion) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and must go to the even one,
    // 9007199254740992. 10^22 is the largest power of ten that a double holds exactly, hence 1e22
    // beside 1e23.
    for (const char* text : {"0.1", "0.3", "3.14159265358979", "123456789012345", "1234567890123456",
                             "9007199254740993", "1e22", "1e23", "123456789012345e22", "123456789012345e-22",
                             "1e-22", "7e-23", "0.000000000000000000001", "99999999999999.9"}) {
        EXPECT_EQ(std::strtod(text, nullptr), ReadNumber(text)) << text;
    }
}

struct RoundCase {
    double value;
    std::int32_t expected;
};

class RoundToInt32Test : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt32Test, Rounds) { EXPECT_EQ(GetParam().expected, RoundToInt32(GetParam().value)); }

constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax = std::numeric_limits<std::int32_t>::max();

// A tie goes to the even neighbour and the result is held to the range: 2147483646.5 gives
// 2147483646, while 2147483647.5 would round to 2147483648 and so gives kMax. NaN gives 0.
INSTANTIATE_TEST_SUITE_P(
    TiesToEvenAndSaturation, RoundToInt32Test,
    testing::Values(RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{0.5, 0}, RoundCase{-0.5, 0},
                    RoundCase{-1.5, -2}, RoundCase{-2.5, -2}, RoundCase{2.4999, 2}, RoundCase{2.5001, 3},
                    RoundCase{254.4, 254}, RoundCase{2147483646.5, 2147483646}, RoundCase{2147483647.5, kMax},
                    RoundCase{-2147483648.6, kMin}, RoundCase{1e300, kMax}, RoundCase{-1e300, kMin},
                    RoundCase{std::numeric_limits<double>::infinity(), kMax},
                    RoundCase{-std::numeric_limits<double>::infinity(), kMin},
                    RoundCase{std::numeric_limits<double>::quiet_NaN(), 0}));

TEST(PlainDecimalText, WholeNumbersHaveNoPointOrBlank) {
    EXPECT_EQ("0", PlainDecimalText(0));
    // The sign of a negative zero is dropped.
    EXPECT_EQ("0", PlainDecimalText(-0.0));
    EXPECT_EQ("254", PlainDecimalText(254));
    EXPECT_EQ("-1", PlainDecimalText(-1));
    EXPECT_EQ("2.5", PlainDecimalText(2.5));
    EXPECT_EQ("inf", PlainDecimalText(std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace maskcraft
