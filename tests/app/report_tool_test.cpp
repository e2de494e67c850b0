/*
 * Runs the tool without a subcommand, in its classful form of ADDRESS and COUNT, and checks the
 * exit code, stdout and stderr that RunTool returns. Refused arguments are table rows held to one
 * contract, and the helpers ahead of the table build the messages that several rows share. The
 * remaining tests cover accepted input: the text report, the warnings about ignored octets, the
 * JSON plan, and help and version. A separate parameterized test hands RunTool a stream that
 * cannot be written to and expects exit code 1 in place of 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace maskcraft {
namespace {

// Counts line ends, so a last line without a newline is not counted. The cast turns the signed
// result of std::count into the unsigned type that the expectations compare with.
std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Holds no state of its own; each instance takes its arguments and expected message from one row
// of the table below.
class RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, ExitsTwoWithOneLineOnStderrOnly) {
    const ToolRun run = RunTool(GetParam().args);
    EXPECT_EQ(2, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(1u, LineCount(run.err)) << run.err;
    EXPECT_EQ(0u, run.err.rfind("maskcraft-report: ", 0)) << run.err;
    // Arguments are quoted escaped: nothing reaches the terminal as a command.
    const auto control = std::find_if(run.err.begin(), run.err.end() - 1,
                                      [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    // The search stops one short of the end because the final newline is itself a control
    // character and is allowed. The lambda takes unsigned char so that bytes from 0x80 up are not
    // negative, which would make them look smaller than 0x20.
    EXPECT_EQ(run.err.end() - 1, control) << run.err;
    // A row with false as its last field checks only for a fragment; the others fix the entire
    // line.
    if (GetParam().whole)
        EXPECT_EQ(std::string("maskcraft-report: ") + GetParam().message + "\n", run.err);
    else
        EXPECT_NE(std::string::npos, run.err.find(GetParam().message)) << run.err;
}

// Shared by the rows for a closed range: "300" is refused as the first octet and as an open second
// one with the same words.
constexpr const char* kOctet =
    "Each octet may not be larger than 8 bits wide. Each octet must be in the range 0 - 255 decimal.";
// Expected for 255, the first count past the limit, and for 1E999, which is too large for a
// double, so overflow gives the ordinary refusal.
constexpr const char* kCount = "This software does not support more than 254 subnets at present.";

// Takes the word already quoted and escaped. The ending "(see --help)" is part of the tool's line,
// though not of what MisreadOption returns.
std::string TakenForOption(const std::string& quoted) {
    return quoted + " was taken for an option, and there is no such option; put -- before an operand that begins "
                    "with \"-\" (see --help)";
}

// The argument carries both the octet's number and its quoted text, as in 2 is "", because the
// message runs straight on from one to the other.
std::string JsonOctet(const std::string& which) {
    return "--json needs whole-number octets from 0 to 255; octet " + which;
}

// Length is judged before value: "300" has three characters and reaches the range check, while
// "&H1FF" and "1720" are refused as too long. With --json, "172" fails because class B leaves
// octet 2 open and it is empty, whereas "10" needs no more octets and gets as far as the count.
// There, -2147483648.6 rounds to -2147483649, one below the 32-bit range.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTest,
    testing::Values(RefusedCase{"first_octet_above_255", {"300", "6"}, kOctet},
                    RefusedCase{"open_octet_above_255", {"172.300", "6"}, kOctet},
                    RefusedCase{"hex_octet_above_255", {"&H1FF", "6"}, "octet \"&H1FF\" is longer than three characters"},
                    RefusedCase{"count_above_254", {"10", "255"}, kCount},
                    RefusedCase{"count_beyond_double", {"10", "1E999"}, kCount},
                    RefusedCase{"missing_count", {"10"}, "COUNT is required", false}, RefusedCase{"no_operands", {}, "ADDRESS is required", false},
                    RefusedCase{"five_octets", {"10.0.0.0.0", "2"}, "ADDRESS has more than four octets: \"10.0.0.0.0\""},
                    RefusedCase{"octet_too_long", {"1720", "2"}, "octet \"1720\" is longer than three characters"},
                    RefusedCase{"unknown_option", {"--fast", "10", "2"}, TakenForOption("\"--fast\"")},
                    RefusedCase{"extra_operand", {"10", "2", "3"}, "not expected: 3", false},
                    RefusedCase{"json_empty_open_octet", {"--json", "172", "6"}, JsonOctet("2 is \"\"")},
                    RefusedCase{"json_negative_octet", {"--json", "--", "-5", "6"}, JsonOctet("1 is \"-5\"")},
                    RefusedCase{"json_exponent_octet", {"--json", "1e1", "6"}, JsonOctet("1 is \"1e1\"")},
                    // Operands that begin with "-" but are no negative number need "--".
                    RefusedCase{"count_minus_letter", {"10", "-x"}, TakenForOption("\"-x\"")},
                    RefusedCase{"count_minus_point", {"10", "-.5"}, TakenForOption("\"-.5\"")},
                    RefusedCase{"count_minus_inf", {"10", "-inf"}, TakenForOption("\"-inf\"")},
                    RefusedCase{"triple_dash_blamed", {"---json", "10", "6"}, TakenForOption("\"---json\"")},
                    RefusedCase{"help_cluster", {"-hx"}, TakenForOption("\"-hx\"")},
                    RefusedCase{"crlf_with_value", {"--crlf=2", "10", "6"},
                                "--crlf takes no value, but was given one in \"--crlf=2\" (see --help)"},
                    RefusedCase{"json_with_value", {"--json=no", "10", "6"},
                                "--json takes no value, but was given one in \"--json=no\" (see --help)"},
                    RefusedCase{"crlf_with_json", {"--crlf", "--json", "10", "6"},
                                "--crlf applies to the text report only and cannot be used with --json (see --help)"},
                    // The rounding saturates below the 32-bit range; JSON would state that end as the request.
                    RefusedCase{"json_count_infinite", {"--json", "--", "10", "-1e309"},
                                "--json needs a COUNT that rounds to a 32-bit integer; \"-1e309\" does not"},
                    RefusedCase{"json_count_below_32_bits", {"--json", "10", "-2147483648.6"},
                                "--json needs a COUNT that rounds to a 32-bit integer; \"-2147483648.6\" does not"},
                    // Control characters in quoted arguments are escaped, on one line.
                    RefusedCase{"five_octets_line_break", {"1.2.3.4.\n", "2"},
                                "ADDRESS has more than four octets: \"1.2.3.4.\\n\""},
                    RefusedCase{"octet_escape_sequence", {"\x1b[2J", "6"},
                                "octet \"\\x1b[2J\" is longer than three characters"},
                    RefusedCase{"octet_c1_and_bad_byte", {"\xc2\x9b\xff\"\\", "6"},
                                "octet \"\\xc2\\x9b\\xff\\\"\\\\\" is longer than three characters"},
                    RefusedCase{"extra_operand_line_break", {"10", "2", "a\nb"}, "not expected: a\\nb", false}),
    [](const auto& row) { return std::string(row.param.name); });

// Two subnets need 2 bits, as the first and last of the four blocks of 64 are not used. SubNet 2
// is therefore the block at 128, with hosts 129 to 190. The line count is the same in both runs
// because --crlf only adds a carriage return before each newline.
TEST(ReportTool, PrintsTheReportWithLfOrCrLf) {
    const ToolRun lf = RunTool({"192.168.1", "2"});
    EXPECT_EQ(0, lf.code);
    EXPECT_EQ("", lf.err);
    EXPECT_EQ(std::string::npos, lf.out.find('\r'));
    EXPECT_EQ(18u, LineCount(lf.out));
    EXPECT_NE(std::string::npos, lf.out.find("Network Address: 192.168.1.0\n"));
    EXPECT_NE(std::string::npos, lf.out.find("SubNet 2: \t192.168.1.129\tto\t192.168.1.190\n"));

    const ToolRun crlf = RunTool({"--crlf", "192.168.1", "2"});
    EXPECT_EQ(18u, LineCount(crlf.out));
    EXPECT_NE(std::string::npos, crlf.out.find("SubNet 2: \t192.168.1.129\tto\t192.168.1.190\r\n"));
}

// The text report accepts a negative first octet and prints it as typed, with the class left
// blank; with --json the same octet is refused in the table above.
TEST(ReportTool, OperandsMayBeginWithAMinusAfterDoubleDash) {
    const ToolRun run = RunTool({"--", "-5", "3"});
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Network Address: -5.0.0.0\n"));
    EXPECT_NE(std::string::npos, run.out.find("Address Class: \n"));
}

// A minus followed by a digit is read as a number, unlike "-x" or "-.5", and the report repeats
// the count as given.
TEST(ReportTool, NegativeNumbersAreOperandsWithoutDoubleDash) {
    const ToolRun run = RunTool({"10", "-5"});
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Number of Subnets: -5\n"));

    // The lowest count that still rounds to a 32-bit integer (ties to even).
    const ToolRun lowest = RunTool({"--json", "10", "-2147483648.5"});
    // Stops here on failure, since parsing an empty output would throw and hide the message.
    ASSERT_EQ(0, lowest.code) << lowest.err;
    EXPECT_EQ(-2147483648LL, nlohmann::json::parse(lowest.out)["requested_subnets"].get<long long>());
}

// Class A fixes octets 2 to 4 at 0. The 5 and the 7 are dropped with one warning each, while the 0
// in octet 3 already agrees and stays silent, hence two lines.
TEST(ReportTool, LockedOctetsKeepZeroAndSayWhatWasIgnored) {
    const ToolRun run = RunTool({"10.5.0.7", "2"});
    EXPECT_EQ(0, run.code);
    EXPECT_NE(std::string::npos, run.out.find("Network Address: 10.0.0.0\n"));
    EXPECT_EQ(2u, LineCount(run.err)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("\"5\""));
    EXPECT_NE(std::string::npos, run.err.find("\"7\""));

    // In class B the 16 is in an open octet and the zeros match the fixed ones, so there is
    // nothing to warn about.
    EXPECT_EQ("", RunTool({"172.16.0.0", "6"}).err);

    // The ignored text is quoted escaped, so the warning stays one harmless line.
    EXPECT_EQ("maskcraft-report: octet 2 \"1\\x1b\" ignored: that octet is fixed at 0 for this address class\n",
              RunTool({"10.1\x1b", "2"}).err);
    // No first octet, no class: the fourth field is closed, not fixed at 0.
    EXPECT_EQ("maskcraft-report: octet 4 \"9\" ignored: that octet stays closed until the first octet is given\n",
              RunTool({".16.1.9", "2"}).err);
}

// Class C leaves octets 2 and 3 open. When they are missing they print as nothing between the
// dots, not as 0, and the subnets are still worked out in the last octet.
TEST(ReportTool, MissingOpenOctetsAreEmptyTexts) {
    const ToolRun run = RunTool({"192", "2"});
    EXPECT_EQ(0, run.code);
    EXPECT_NE(std::string::npos, run.out.find("Network Address: 192...0\n"));
    EXPECT_NE(std::string::npos, run.out.find("SubNet 1: \t192...65\tto\t192...126\n"));
}

// Six subnets need 3 bits: 2 bits give 4 - 2 = 2 and 3 give 8 - 2 = 6. That makes the prefix 16 +
// 3 = 19, the mask octet 224 and the step 256 - 224 = 32. The 13 host bits left give 8192 - 2 =
// 8190 hosts.
TEST(ReportTool, JsonPlan) {
    const ToolRun run = RunTool({"--json", "172.16", "6"});
    ASSERT_EQ(0, run.code) << run.err;
    const auto plan = nlohmann::json::parse(run.out);
    EXPECT_EQ("172.16.0.0", plan["network_address"]);
    EXPECT_EQ("Class B", plan["address_class"]);
    EXPECT_EQ("B", plan["class"]);
    EXPECT_EQ("255.255.224.0", plan["subnet_mask"]);
    EXPECT_EQ(19, plan["prefix_length"]);
    EXPECT_EQ(3, plan["subnet_bits"]);
    EXPECT_EQ(32, plan["increment"]);
    EXPECT_EQ(6, plan["maximum_subnets"]);
    EXPECT_EQ(6, plan["requested_subnets"]);
    EXPECT_EQ(8190, plan["usable_hosts_per_subnet"]);
    ASSERT_EQ(6u, plan["subnets"].size());
    // Number 6 starts at 6 * 32 = 192 and ends just before 224, so its broadcast address is
    // 172.16.223.255.
    const nlohmann::json last = {{"number", 6},
                                 {"network", "172.16.192.0"},
                                 {"first_host", "172.16.192.1"},
                                 {"last_host", "172.16.223.254"},
                                 {"broadcast", "172.16.223.255"}};
    EXPECT_EQ(last, plan["subnets"][5]);
}

// Both requests succeed with an empty list. 127 has no class, so class and mask are null. 200
// subnets of a class C network need 8 bits, as 7 give only 126, and that leaves no host bits.
TEST(ReportTool, JsonWithoutClassOrHosts) {
    const auto loopback = nlohmann::json::parse(RunTool({"--json", "127", "6"}).out);
    EXPECT_TRUE(loopback["class"].is_null());
    EXPECT_TRUE(loopback["subnet_mask"].is_null());
    EXPECT_TRUE(loopback["subnets"].empty());

    const auto tiny = nlohmann::json::parse(RunTool({"--json", "192.168.1", "200"}).out);
    EXPECT_EQ(0, tiny["usable_hosts_per_subnet"]);
    EXPECT_TRUE(tiny["subnets"].empty());
}

// Every kind of output, written to a stream that takes nothing (a full disk,
// a closed stdout): exit 1 with the one message, whatever was asked for.
class UnwritableOutputTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UnwritableOutputTest, ExitsOneSayingSo) {
    // A stream without a buffer is in a failed state from the start, so the tool has to notice it
    // by checking the stream.
    std::ostream out(nullptr);  // every write fails
    const ToolRun run = RunTool(GetParam(), out);
    EXPECT_EQ(1, run.code);
    EXPECT_EQ("maskcraft-report: could not write the output\n", run.err);
}

// The vector type is spelled out because testing::Values deduces its argument types and cannot do
// so from a bare braced list.
INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutputTest,
                         testing::Values(std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"},
                                         std::vector<std::string>{"10", "6"},
                                         std::vector<std::string>{"--json", "10", "6"}));

// Asking for help or the version is a success, so the text belongs on stdout with exit code 0,
// unlike the usage errors above.
TEST(ReportTool, HelpAndVersionGoToStdout) {
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(0, help.code);
    EXPECT_NE(std::string::npos, help.out.find("ADDRESS"));
    const ToolRun version = RunTool({"--version"});
    EXPECT_EQ(0, version.code);
    EXPECT_NE(std::string::npos, version.out.find("1.0"));
}

}  // namespace
}  // namespace maskcraft
