#include "maskcraft/plan.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace maskcraft {
namespace {

struct SizingCase {
    std::int32_t count;
    int bits;
    std::int16_t maxSubnets;
};

class SubnetBitsForTest : public testing::TestWithParam<SizingCase> {};

TEST_P(SubnetBitsForTest, GivesBitsAndMaximum) {
    NetworkPlan plan;
    EXPECT_EQ(GetParam().bits, SubnetBitsFor(GetParam().count, plan)) << "count " << GetParam().count;
    EXPECT_EQ(GetParam().maxSubnets, plan.MaxSubnets) << "count " << GetParam().count;
}

// Each row of the sizing table at both ends, and the values outside it.
INSTANTIATE_TEST_SUITE_P(
    TableBoundaries, SubnetBitsForTest,
    testing::Values(SizingCase{0, 0, 1}, SizingCase{1, 0, 1}, SizingCase{2, 2, 2}, SizingCase{3, 3, 6},
                    SizingCase{6, 3, 6}, SizingCase{7, 4, 14}, SizingCase{14, 4, 14}, SizingCase{15, 5, 30},
                    SizingCase{30, 5, 30}, SizingCase{31, 6, 62}, SizingCase{62, 6, 62}, SizingCase{63, 7, 126},
                    SizingCase{126, 7, 126}, SizingCase{127, 8, 254}, SizingCase{254, 8, 254},
                    SizingCase{255, 0, 1}, SizingCase{-3, 0, 1}, SizingCase{INT32_MIN, 0, 1},
                    SizingCase{INT32_MAX, 0, 1}));

struct MaskCase {
    std::int32_t bits;
    std::int32_t octet;
    const char* increment;
};

class MaskAndIncrementTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskAndIncrementTest, FollowTheBits) {
    EXPECT_EQ(GetParam().octet, MaskOctetFor(GetParam().bits));
    EXPECT_EQ(GetParam().increment, IncrementText(GetParam().bits));
}

INSTANTIATE_TEST_SUITE_P(EveryBitCount, MaskAndIncrementTest,
                         testing::Values(MaskCase{0, 0, ""}, MaskCase{2, 192, "64"}, MaskCase{3, 224, "32"},
                                         MaskCase{4, 240, "16"}, MaskCase{5, 248, "8"}, MaskCase{6, 252, "4"},
                                         MaskCase{7, 254, "2"}, MaskCase{8, 255, "1"}));

TEST(IncrementText, OtherBitCountsLeaveTheCaption) {
    EXPECT_EQ(std::nullopt, IncrementText(1));
    EXPECT_EQ(std::nullopt, IncrementText(9));
    EXPECT_EQ(std::nullopt, IncrementText(-1));
}

TEST(MaskOctetFor, ClampsBitsOutsideOneOctet) {
    EXPECT_EQ(0, MaskOctetFor(-4));
    EXPECT_EQ(255, MaskOctetFor(12));
}

TEST(BinaryDigitsValue, ReadsDecimalDigitsAsBinary) {
    EXPECT_EQ(0, BinaryDigitsValue(0));
    EXPECT_EQ(1, BinaryDigitsValue(1));
    EXPECT_EQ(192, BinaryDigitsValue(11000000));
    EXPECT_EQ(255, BinaryDigitsValue(11111111));
    EXPECT_EQ(4, BinaryDigitsValue(12));
    EXPECT_EQ(3, BinaryDigitsValue(-11));
}

}  // namespace
}  // namespace maskcraft
