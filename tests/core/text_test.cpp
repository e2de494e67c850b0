#include "maskcraft/text.h"

#include <gtest/gtest.h>

#include <string>

namespace maskcraft {
namespace {

struct QuoteCase {
    const char* name;
    std::string text;
    std::string quoted;
};

class QuoteArgumentTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteArgumentTest, EscapesWhatATerminalWouldActOn) {
    EXPECT_EQ(GetParam().quoted, QuoteArgument(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteArgumentTest,
    testing::Values(QuoteCase{"plain", "10.5", "\"10.5\""}, QuoteCase{"empty", "", "\"\""},
                    QuoteCase{"quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                    QuoteCase{"line_breaks_and_tab", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
                    QuoteCase{"escape_sequence", "\x1b[2J", "\"\\x1b[2J\""},
                    QuoteCase{"delete", "a\x7f", "\"a\\x7f\""},
                    QuoteCase{"utf8_letters_kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                              "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
                    // U+009B is a one-character escape sequence on some terminals.
                    QuoteCase{"c1_control", "\xc2\x9b" "2J", "\"\\xc2\\x9b2J\""},
                    QuoteCase{"lone_byte", "\xff", "\"\\xff\""},
                    QuoteCase{"cut_sequence", "\xe2\x82", "\"\\xe2\\x82\""},
                    QuoteCase{"overlong_slash", "\xc0\xaf", "\"\\xc0\\xaf\""},
                    QuoteCase{"surrogate", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
                    QuoteCase{"beyond_unicode", "\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(EscapeControls, LeavesQuotesAlone) { EXPECT_EQ("say \"x\\ny\"", EscapeControls("say \"x\ny\"")); }

// A message names a long operand by its start and its size, never whole.
TEST(QuoteArgument, ShortensLongText) {
    const std::string sixty(60, 'a');
    EXPECT_EQ("\"" + sixty + "\"", QuoteArgument(sixty));
    EXPECT_EQ("\"" + sixty + "...\" (262144 bytes)", QuoteArgument(std::string(262144, 'a')));
    // Characters, not bytes: a cut never splits one.
    std::string letters;
    for (int i = 0; i < 61; ++i) letters += "\xc3\xa9";
    EXPECT_EQ(0u, QuoteArgument(letters).find("\"" + letters.substr(0, 120) + "...\" (122 bytes)"));
}

// A path is quoted as an operand is, but whole: its end says which file.
TEST(QuotePath, KeepsTheWholePath) {
    const std::string deep = "/srv/plans/" + std::string(80, 'd') + "/say \"hi\"\n.mcplan";
    EXPECT_EQ("\"/srv/plans/" + std::string(80, 'd') + "/say \\\"hi\\\"\\n.mcplan\"", QuotePath(deep));
}

struct NameCase {
    const char* name;
    std::string text;
    bool taken;
};

class NameRuleTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameRuleTest, TakesPrintableTextOnly) { EXPECT_EQ(GetParam().taken, !NameProblem(GetParam().text)); }

INSTANTIATE_TEST_SUITE_P(
    Names, NameRuleTest,
    testing::Values(NameCase{"plain", "sales floor 2", true}, NameCase{"accents", "caf\xc3\xa9", true},
                    NameCase{"hebrew", "\xd7\xa9\xd7\xa8\xd7\xaa", true},
                    NameCase{"persian_joiner", "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae", true},
                    NameCase{"emoji_sequence", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", true},
                    NameCase{"longest", std::string(256, 'x'), true}, NameCase{"too_long", std::string(257, 'x'), false},
                    NameCase{"nul", std::string("a\0b", 3), false}, NameCase{"bell", "a\ab", false},
                    NameCase{"escape_sequence", "\x1b[2J", false}, NameCase{"c1_control", "\xc2\x9b", false},
                    NameCase{"right_to_left_override", "a\xe2\x80\xae" "b", false},
                    NameCase{"isolate", "\xe2\x81\xa8x\xe2\x81\xa9", false},
                    NameCase{"zero_width_space", "a\xe2\x80\x8b" "b", false},
                    NameCase{"line_separator", "a\xe2\x80\xa8" "b", false},
                    NameCase{"byte_order_mark", "\xef\xbb\xbf" "a", false},
                    NameCase{"tag_character", "a\xf3\xa0\x80\x81", false}, NameCase{"bad_utf8", "\xc3", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IsolatedName, OnlyRightToLeftNamesAreWrapped) {
    EXPECT_EQ("sales", IsolatedName("sales"));
    EXPECT_EQ("\xe2\x81\xa8\xd7\xa9 2\xe2\x81\xa9", IsolatedName("\xd7\xa9 2"));
    EXPECT_EQ("\xe2\x81\xa8\xd8\xb9\xe2\x81\xa9", IsolatedName("\xd8\xb9"));
    EXPECT_EQ(3u, DisplayWidth(IsolatedName("\xd7\xa9 2")));
}

TEST(Counted, SingularForOne) {
    EXPECT_EQ("1 subnet", Counted("1", "subnet", "subnets"));
    EXPECT_EQ("0 subnets", Counted("0", "subnet", "subnets"));
    EXPECT_EQ("11 subnets", Counted("11", "subnet", "subnets"));
}

}  // namespace
}  // namespace maskcraft
