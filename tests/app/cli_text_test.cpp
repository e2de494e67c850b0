#include "cli_text.h"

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

}  // namespace
}  // namespace maskcraft
