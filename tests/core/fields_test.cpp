/*
 * Checks the rules of a row of typed fields: which stay open, which lock, and what text each then
 * holds. Texts go in together through TypeIntoFields or one at a time through ChangeField. The
 * first octet decides which later octets are open, and a value over its limit is held at the limit
 * and reported by a notice. Locks turns the resulting fields into one letter each, so a table row
 * can state the whole pattern as a short string.
 */
#include "maskcraft/fields.h"

#include <gtest/gtest.h>

namespace maskcraft {
namespace {

// 'o' open, 'l' locked (read-only, button face, no tab stop), 'r' read-only
// with the window colour: the fourth octet before the first is typed.
std::string Locks(const DetailsFields& fields) {
    std::string locks;
    for (const FieldRule& f : fields) {
        if (!f.ReadOnly && f.TabStop && f.Background == FieldColour::WindowBackground) locks += 'o';
        else if (f.ReadOnly && !f.TabStop && f.Background == FieldColour::ButtonFace) locks += 'l';
        else if (f.ReadOnly && !f.TabStop) locks += 'r';
        else locks += '?';
    }
    return locks;
}

struct TypingCase {
    const char* name;
    std::array<std::string_view, kFieldCount> typed;
    std::array<const char*, kFieldCount> held;
    const char* locks;
    bool octetNotice;
    bool countNotice;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypingCase; a failure then prints the case's name.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class TypeIntoFieldsTest : public testing::TestWithParam<TypingCase> {};

TEST_P(TypeIntoFieldsTest, HoldsWhatTheWindowHolds) {
    const TypingCase& c = GetParam();
    const TypedFields typed = TypeIntoFields(c.typed);
    for (std::size_t i = 0; i < kFieldCount; ++i) EXPECT_EQ(c.held[i], typed.Fields[i].Text) << "field " << i + 1;
    EXPECT_EQ(c.locks, Locks(typed.Fields));
    EXPECT_EQ(c.octetNotice, typed.OctetNotice);
    EXPECT_EQ(c.countNotice, typed.SubnetCountNotice);
}

// In octet_cut_to_three, 1720 is cut to 172 before the limit is applied, so no notice comes and
// the second octet opens as for any class B address.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeIntoFieldsTest,
    testing::Values(
        TypingCase{"nothing_typed", {}, {"", "", "", "", ""}, "oooro", false, false},
        TypingCase{"open_fields_before_the_first_octet", {"", "16", "1", "9", ""}, {"", "16", "1", "", ""},
                   "oooro", false, false},
        TypingCase{"class_a_locks_three", {"10", "5", "6", "7", "14"}, {"10", "0", "0", "0", "14"}, "olllo", false,
                   false},
        TypingCase{"class_b_opens_second", {"172", "16", "5", "7", "6"}, {"172", "16", "0", "0", "6"}, "oollo",
                   false, false},
        TypingCase{"class_c_opens_two", {"192", "168", "1", "9", "2"}, {"192", "168", "1", "0", "2"}, "ooolo", false,
                   false},
        TypingCase{"negative_first_octet", {"-5", "1", "", "", ""}, {"-5", "0", "0", "0", ""}, "olllo", false, false},
        TypingCase{"first_octet_over_limit", {"300", "1", "", "", ""}, {"255", "0", "0", "0", ""}, "olllo", true,
                   false},
        TypingCase{"open_octet_over_limit", {"192", "999", "", "", ""}, {"192", "255", "", "0", ""}, "ooolo", true,
                   false},
        TypingCase{"octet_cut_to_three", {"1720", "16", "", "", ""}, {"172", "16", "0", "0", ""}, "oollo", false,
                   false},
        TypingCase{"count_over_limit", {"10", "", "", "", "255"}, {"10", "0", "0", "0", "254"}, "olllo", false, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ChangeField, OnlyANewFirstOctetResetsTheOtherFields) {
    DetailsFields fields = TypeIntoFields({"192", "168", "1", "", ""}).Fields;
    EXPECT_EQ(FieldNotice::None, ChangeField(fields, 0, "192"));
    EXPECT_EQ("168", fields[1].Text);
    EXPECT_EQ(FieldNotice::None, ChangeField(fields, 0, "193"));
    EXPECT_EQ("", fields[1].Text);
    EXPECT_EQ("", fields[2].Text);
    // A count far too large is not refused: the field holds the limit, 254, and the notice reports
    // the change.
    EXPECT_EQ(FieldNotice::SubnetCount, ChangeField(fields, kSubnetCountField, "1E999"));
    EXPECT_EQ("254", fields[kSubnetCountField].Text);
}

}  // namespace
}  // namespace maskcraft
