#include "maskcraft/refresh.h"

#include <gtest/gtest.h>

namespace maskcraft {
namespace {

struct RefreshCase {
    const char* name;
    const char* firstOctet;
    const char* count;
    Captions captions;
    int bits;
    ClassCode code;
    std::int16_t maxSubnets;
    double subnetCount;
};

class RefreshPlanTest : public testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshPlanTest, SetsCaptionsAndPlan) {
    const RefreshCase& c = GetParam();
    NetworkPlan plan;
    const RefreshResult result = RefreshPlan(c.firstOctet, c.count, plan);
    EXPECT_EQ(c.captions, result);
    EXPECT_EQ(c.bits, result.SubnetBits);
    EXPECT_EQ(c.code, plan.AddressClass);
    EXPECT_EQ(c.maxSubnets, plan.MaxSubnets);
    EXPECT_EQ(c.subnetCount, plan.SubnetCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, RefreshPlanTest,
    testing::Values(
        RefreshCase{"class_b_six", "172", "6", {"Class B", "255.255.224.0", "32"}, 3, ClassCode::B, 6, 6},
        RefreshCase{"empty_count_default_mask", "172", "", {"Class B", "255.255.0.0", ""}, 0, ClassCode::B, 1, 0},
        RefreshCase{"class_a_fourteen", "10", "14", {"Class A", "255.240.0.0", "16"}, 4, ClassCode::A, 14, 14},
        RefreshCase{"class_c_max", "192", "254", {"Class C", "255.255.255.255", "1"}, 8, ClassCode::C, 254, 254},
        RefreshCase{"half_rounds_to_even", "10", "2.5", {"Class A", "255.192.0.0", "64"}, 2, ClassCode::A, 2, 2.5},
        RefreshCase{"three_and_half", "10", "3.5", {"Class A", "255.224.0.0", "32"}, 3, ClassCode::A, 6, 3.5},
        RefreshCase{"huge_negative_count", "10", "-1E999", {"Class A", "255.0.0.0", ""}, 0, ClassCode::A, 1,
                    -std::numeric_limits<double>::infinity()},
        RefreshCase{"loopback", "127", "6", {"INVALID! Loopback Address", "", "32"}, 3, ClassCode::None, 6, 6},
        RefreshCase{"all_empty", "", "", {"", "", ""}, 0, ClassCode::None, 1, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RefreshPlan, InvalidFirstOctetClearsAnEarlierClass) {
    NetworkPlan plan;
    RefreshPlan("10", "6", plan);
    ASSERT_EQ(ClassCode::A, plan.AddressClass);
    const Captions captions = RefreshPlan("224", "6", plan);
    EXPECT_EQ(ClassCode::None, plan.AddressClass);
    EXPECT_EQ("Invalid host range! Class D Address", captions.AddressClass);
    EXPECT_EQ("", captions.SubnetMask);
}

TEST(FieldChecks, RefuseValuesAboveTheLimit) {
    EXPECT_FALSE(OctetOutOfRange("255"));
    EXPECT_TRUE(OctetOutOfRange("256"));
    EXPECT_TRUE(OctetOutOfRange("255.5"));
    EXPECT_TRUE(OctetOutOfRange("&H100"));
    EXPECT_FALSE(OctetOutOfRange("-500"));
    EXPECT_FALSE(OctetOutOfRange(""));
    EXPECT_FALSE(SubnetCountOutOfRange("254"));
    EXPECT_TRUE(SubnetCountOutOfRange("254.4"));
    EXPECT_TRUE(SubnetCountOutOfRange("255"));
    EXPECT_TRUE(SubnetCountOutOfRange("1E999"));
    EXPECT_FALSE(SubnetCountOutOfRange("-1E999"));
}

}  // namespace
}  // namespace maskcraft
