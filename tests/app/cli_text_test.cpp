// MisreadOption on its own: which words the command-line parser would take
// for an option that does not exist, or for a flag given a value.
#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_text.h"
#include "command_line.h"

namespace maskcraft {
namespace {

const OptionNames kOptions{{"--json", "--csv", "-h"}, {"-o", "--output"}};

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
    EXPECT_EQ(GetParam().refusal, MisreadOption(GetParam().words, kOptions, UnknownOptions::Refused));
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

// The words come from the parser: an option added to a command is known to
// the check at once, a flag as a flag and an option with a value as one.
TEST(OptionNamesOf, FollowTheParser) {
    CLI::App app;
    ClassfulArguments args;
    DescribeClassful(app, args);
    bool added = false;
    std::string value;
    app.add_flag("--added", added);
    app.add_option("-n,--name", value);
    const OptionNames names = OptionNamesOf(app);
    struct Case {
        std::vector<const char*> words;
        std::optional<std::string> refusal;
    };
    for (const Case& c : {Case{{"10", "6", "--added", "--crlf", "-h", "--version"}, std::nullopt},
                          Case{{"-n", "-x", "--output=-y", "-nz"}, std::nullopt},
                          Case{{"--added=no"}, "--added takes no value, but was given one in \"--added=no\""},
                          Case{{"--addd"}, Taken("\"--addd\"")}}) {
        EXPECT_EQ(c.refusal, MisreadOption(c.words, names, UnknownOptions::Refused)) << c.words.front();
    }
    // A subcommand's parser names what it does not know; only flags given values are its to refuse.
    EXPECT_EQ(std::nullopt, MisreadOption(std::vector<const char*>{"-x"}, names, UnknownOptions::LeftToParser));
    EXPECT_EQ("--json takes no value, but was given one in \"--json=1\"",
              MisreadOption(std::vector<const char*>{"--json=1"}, names, UnknownOptions::LeftToParser));
}

}  // namespace
}  // namespace maskcraft
