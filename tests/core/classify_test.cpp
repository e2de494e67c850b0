/*
 * Checks the classful rules that start from a first octet. One table covers the caption, mask
 * prefix and class code for an octet, another which of the remaining octet fields are open for
 * input. A plain test between them covers how a mask prefix, a class and one octet join into a
 * full subnet mask. The octet is a double, so the tables also probe fractions and values outside 0
 * to 255.
 */
#include "maskcraft/classify.h"

#include <gtest/gtest.h>

#include <string>

namespace maskcraft {
namespace {

// A row without class A, B or C expects an empty prefix and no code, even where it has a caption,
// as loopback and classes D and E do.
struct ClassCase {
    double octet;
    const char* caption;
    const char* prefix;
    std::optional<ClassCode> code;
};

class ClassifyFirstOctetTest : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyFirstOctetTest, GivesRow) {
    const Classification c = ClassifyFirstOctet(GetParam().octet);
    EXPECT_EQ(GetParam().caption, c.Caption) << GetParam().octet;
    EXPECT_EQ(GetParam().prefix, c.MaskPrefix) << GetParam().octet;
    EXPECT_EQ(GetParam().code, c.Code) << GetParam().octet;
}

constexpr const char* kD = "Invalid host range! Class D Address";
constexpr const char* kE = "Invalid host range! Class E Address";
// An unset optional, which is not the same as the enumerator ClassCode::None used further down.
constexpr auto kNone = std::nullopt;

// Rows sit on both ends of each range. A fraction inside a range belongs to it, as 1.5 does to
// class A, but one between two ranges matches nothing: 126.5 is past 126 and short of 127, so
// everything is empty.
INSTANTIATE_TEST_SUITE_P(
    RowBoundaries, ClassifyFirstOctetTest,
    testing::Values(ClassCase{0, "", "", kNone}, ClassCase{0.99, "", "", kNone}, ClassCase{-5, "", "", kNone},
                    ClassCase{1, "Class A", "255.", ClassCode::A}, ClassCase{1.5, "Class A", "255.", ClassCode::A},
                    ClassCase{126, "Class A", "255.", ClassCode::A}, ClassCase{126.5, "", "", kNone},
                    ClassCase{127, "INVALID! Loopback Address", "", kNone},
                    ClassCase{128, "Class B", "255.255.", ClassCode::B},
                    ClassCase{191, "Class B", "255.255.", ClassCode::B},
                    ClassCase{192, "Class C", "255.255.255.", ClassCode::C},
                    ClassCase{223, "Class C", "255.255.255.", ClassCode::C}, ClassCase{224, kD, "", kNone},
                    ClassCase{239, kD, "", kNone}, ClassCase{239.5, "", "", kNone}, ClassCase{240, kE, "", kNone},
                    ClassCase{254, kE, "", kNone}, ClassCase{255, kE, "", kNone}, ClassCase{256, "", "", kNone}));

// The class decides how many zero octets follow the given one: two for A, one for B, none for C.
// So "255." with 240 in class A gives 255.240.0.0.
TEST(SubnetMaskText, JoinsPrefixAndOctetByClass) {
    EXPECT_EQ("255.240.0.0", SubnetMaskText("255.", ClassCode::A, 240));
    EXPECT_EQ("255.255.224.0", SubnetMaskText("255.255.", ClassCode::B, 224));
    EXPECT_EQ("255.255.255.0", SubnetMaskText("255.255.255.", ClassCode::C, 0));
    EXPECT_EQ("255.255.255.255", SubnetMaskText("255.255.255.", ClassCode::C, 255));
    EXPECT_EQ("", SubnetMaskText("", ClassCode::None, 192));
    // Longer than any class's prefix, as a caller may give.
    const std::string longPrefix(40, '9');
    // Prefix and octet are taken as given, with no range check: -7 is written out as it is.
    EXPECT_EQ(longPrefix + "-7.0", SubnetMaskText(longPrefix, ClassCode::B, -7));
}

struct FieldCase {
    double octet;
    bool secondOpen;
    bool thirdOpen;
};

class OctetFieldRulesTest : public testing::TestWithParam<FieldCase> {};

TEST_P(OctetFieldRulesTest, OpensOrLocksFields) {
    const FieldRule locked{"0", true, FieldColour::ButtonFace, false};
    const FieldRule open{"", false, FieldColour::WindowBackground, true};
    // The three rules are for the second, third and fourth octets, in that order. The last one is
    // expected locked for every row.
    const auto rules = OctetFieldRules(GetParam().octet);
    EXPECT_EQ(GetParam().secondOpen ? open : locked, rules[0]) << GetParam().octet;
    EXPECT_EQ(GetParam().thirdOpen ? open : locked, rules[1]) << GetParam().octet;
    EXPECT_EQ(locked, rules[2]) << GetParam().octet;
}

// 127 is class A for the fields although the classifier calls it loopback.
INSTANTIATE_TEST_SUITE_P(RowBoundaries, OctetFieldRulesTest,
                         testing::Values(FieldCase{0, false, false}, FieldCase{-5, false, false},
                                         FieldCase{1, false, false}, FieldCase{127, false, false},
                                         FieldCase{127.5, false, false}, FieldCase{128, true, false},
                                         FieldCase{191, true, false}, FieldCase{192, true, true},
                                         FieldCase{223, true, true}, FieldCase{224, false, false},
                                         FieldCase{255, false, false}));

}  // namespace
}  // namespace maskcraft
