// MisreadOption on its own: which words the command-line parser would take
// for an option that does not exist, or for a flag given a value.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_text.h"

namespace maskcraft {
namespace {

constexpr std::string_view kFlags[] = {"--json", "--csv", "-h"};
constexpr std::string_view kValued[] = {"-o", "--output"};

std::string Taken(const std::string& quoted) {
    return quoted + " was taken for an option, and there is no such option; put -- before an operand that begins "
                    "with \"-\"";
}

struct MisreadCase {
    const char* name;
    std::vector<const char*> words;
    std::optional<std::string> refusal;
};

class MisreadOptionTest : public testing::TestWithParam<MisreadCase> {};

TEST_P(MisreadOptionTest, RefusesWhatTheParserWouldMisread) {
    EXPECT_EQ(GetParam().refusal, MisreadOption(GetParam().words, kFlags, kValued));
}

INSTANTIATE_TEST_SUITE_P(
    Words, MisreadOptionTest,
    testing::Values(
        MisreadCase{"nothing", {}, std::nullopt},
        MisreadCase{"operands_and_flags", {"10", "--json", "6", "-h"}, std::nullopt},
        MisreadCase{"negative_number", {"10", "-5"}, std::nullopt},
        MisreadCase{"lone_dash", {"-"}, std::nullopt},
        MisreadCase{"after_double_dash", {"--", "-x", "--json=1"}, std::nullopt},
        MisreadCase{"value_after_short_option", {"-o", "-x"}, std::nullopt},
        MisreadCase{"value_after_long_option", {"--output", "--json=1"}, std::nullopt},
        MisreadCase{"long_option_with_its_value", {"--output=-x"}, std::nullopt},
        MisreadCase{"short_option_with_its_value", {"-o-x"}, std::nullopt},
        MisreadCase{"letter", {"10", "-x"}, Taken("\"-x\"")},
        MisreadCase{"point", {"-.5"}, Taken("\"-.5\"")},
        MisreadCase{"infinity", {"-inf"}, Taken("\"-inf\"")},
        MisreadCase{"triple_dash", {"---json"}, Taken("\"---json\"")},
        MisreadCase{"short_cluster", {"-hx"}, Taken("\"-hx\"")},
        MisreadCase{"first_of_two", {"-x", "-y"}, Taken("\"-x\"")},
        MisreadCase{"escaped", {"-\x1b[2J"}, Taken("\"-\\x1b[2J\"")},
        MisreadCase{"flag_with_value", {"--json=no"}, "--json takes no value, but was given one in \"--json=no\""},
        MisreadCase{"flag_with_empty_value", {"--csv="}, "--csv takes no value, but was given one in \"--csv=\""},
        MisreadCase{"unknown_with_value", {"--fast=1"}, Taken("\"--fast=1\"")}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace maskcraft
