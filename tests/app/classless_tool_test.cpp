#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tool_run.h"

namespace maskcraft {
namespace {

class ClasslessRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ClasslessRefusedTest, ExitsTwoWithOneLineNamingTheOperand) {
    const ToolRun run = RunTool(GetParam().args);
    EXPECT_EQ(2, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    EXPECT_EQ(0u, run.err.rfind("maskcraft-report: ", 0)) << run.err;
    if (GetParam().whole)
        EXPECT_EQ(std::string("maskcraft-report: ") + GetParam().message + "\n", run.err);
    else
        EXPECT_NE(std::string::npos, run.err.find(GetParam().message)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Operands, ClasslessRefusedTest,
    testing::Values(
        RefusedCase{"empty_block", {"split", "", "2"}, "BLOCK \"\": expected a block such as 10.5.0.0/16"},
        RefusedCase{"prefix_over_32", {"split", "10.0.0.0/33", "2"},
                    "BLOCK \"10.0.0.0/33\": expected a prefix length from 0 to 32 or a mask such as 255.255.240.0 "
                    "after \"/\""},
        RefusedCase{"loopback_without_prefix", {"split", "127.0.0.1", "2"},
                    "BLOCK \"127.0.0.1\": a loopback address has no class to take a prefix from; give one, such as "
                    "127.0.0.0/8"},
        RefusedCase{"count_zero", {"split", "10.0.0.0/8", "0"},
                    "COUNT \"0\": a count of 0 gives no subnets; expected at least 1"},
        RefusedCase{"count_junk", {"split", "10.0.0.0/8", "6x"},
                    "COUNT \"6x\": expected a number of subnets such as 6, or a prefix such as /30"},
        RefusedCase{"count_empty", {"split", "10.0.0.0/8", ""},
                    "COUNT \"\": expected a number of subnets such as 6, or a prefix such as /30"},
        RefusedCase{"count_too_many", {"split", "10.0.0.0/30", "5"}, "COUNT \"5\": 10.0.0.0/30 holds at most 4 subnets"},
        RefusedCase{"count_past_128_bits", {"split", "10.0.0.0/8", "999999999999999999999999999999999999999999"},
                    "COUNT \"999999999999999999999999999999999999999999\": 10.0.0.0/8 holds at most 16777216 subnets"},
        RefusedCase{"rfc950_no_room", {"split", "10.0.0.0/31", "1", "--rfc950"},
                    "COUNT \"1\": 10.0.0.0/31 holds no subnets when subnet zero and the all-ones subnet are not used"},
        RefusedCase{"prefix_shorter", {"split", "10.0.0.0/16", "/8"},
                    "PREFIX \"/8\": the new prefix must be from /16 to /32 for 10.0.0.0/16"},
        RefusedCase{"prefix_junk", {"split", "10.0.0.0/16", "/2x"}, "PREFIX \"/2x\": expected a prefix length such as /30"},
        RefusedCase{"prefix_bare_slash", {"split", "10.0.0.0/16", "/"}, "PREFIX \"/\": expected a prefix length such as /30"},
        RefusedCase{"ipv6_prefix_over_128", {"split", "2001:db8::/32", "/129"},
                    "PREFIX \"/129\": the new prefix must be from /32 to /128 for 2001:db8::/32"},
        RefusedCase{"request_zero", {"vlsm", "10.0.0.0/24", "5", "lab=0"}, "REQUEST \"lab=0\": expected at least 1 host"},
        RefusedCase{"request_junk", {"vlsm", "10.0.0.0/24", "5 "},
                    "REQUEST \"5 \": expected a number of hosts such as 500, a prefix such as /26, or name=HOSTS "
                    "such as sales=500"},
        RefusedCase{"request_empty_name", {"vlsm", "10.0.0.0/24", "=5"},
                    "REQUEST \"=5\": the name before \"=\" is empty; expected name=HOSTS such as sales=500"},
        RefusedCase{"request_too_large", {"vlsm", "0.0.0.0/0", "4294967295"},
                    "REQUEST \"4294967295\": an IPv4 subnet holds at most 4294967294 hosts"},
        RefusedCase{"request_control_character", {"vlsm", "10.0.0.0/24", "a\tb=5"},
                    "REQUEST \"a\\tb=5\": the name holds a control character (U+0009)"},
        RefusedCase{"request_bad_utf8", {"vlsm", "10.0.0.0/24", "\xff=5"},
                    "REQUEST \"\\xff=5\": the name is not valid UTF-8 text"},
        RefusedCase{"vlsm_one_address_short", {"vlsm", "10.0.0.0/24", "126", "62", "30", "14", "6", "2", "2", "1"},
                    "BLOCK \"10.0.0.0/24\": the plan needs 260 addresses; 10.0.0.0/24 has 256; the smallest block "
                    "that holds it is a /23"},
        RefusedCase{"vlsm_ipv6_by_hosts", {"vlsm", "2001:db8::/48", "/64", "5"},
                    "BLOCK \"2001:db8::/48\": request 2 asks for 5 hosts; give IPv6 subnets a prefix length such as /64"},
        RefusedCase{"vlsm_ipv6_prefix_shorter_than_the_block", {"vlsm", "2001:db8::/32", "wan=/16"},
                    "BLOCK \"2001:db8::/32\": request 1 (\"wan\") asks for a /16, larger than 2001:db8::/32; expected "
                    "a prefix from /32 to /128"},
        RefusedCase{"vlsm_ipv6_one_address_short", {"vlsm", "2001:db8::/127", "/128", "/128", "/128"},
                    "BLOCK \"2001:db8::/127\": the plan needs 3 addresses; 2001:db8::/127 has 2; the smallest block "
                    "that holds it is a /126"},
        RefusedCase{"json_and_csv", {"split", "10.0.0.0/8", "2", "--json", "--csv"}, "--json excludes --csv", false},
        RefusedCase{"missing_size", {"split", "10.0.0.0/8"}, "SIZE is required", false},
        RefusedCase{"missing_requests", {"vlsm", "10.0.0.0/8"}, "vlsm needs a REQUEST or --requests FILE"},
        RefusedCase{"extra_operand", {"split", "10.0.0.0/8", "2", "3"}, "not expected: 3", false},
        RefusedCase{"unknown_option", {"split", "--fast", "10.0.0.0/8", "2"}, "not expected: --fast", false},
        RefusedCase{"crlf_is_classful_only", {"split", "10.0.0.0/8", "2", "--crlf"}, "not expected: --crlf", false}),
    [](const auto& row) { return std::string(row.param.name); });

// The listing's formats are the core's, tested there; here, that each
// subcommand reaches them with its options.
TEST(ClasslessTool, OptionsChooseTheFormat) {
    EXPECT_EQ(0u, RunTool({"split", "10.0.0.0/30", "/31"}).out.rfind("Block 10.0.0.0/30, new prefix /31", 0));
    EXPECT_EQ(0u, RunTool({"split", "--csv", "10.0.0.0/30", "/31"}).out.rfind("number,network,", 0));
    EXPECT_EQ(0u, RunTool({"vlsm", "10.0.0.0/30", "2", "--json"}).out.rfind("{\"block\":\"10.0.0.0/30\"", 0));
    EXPECT_NE(std::string::npos,
              RunTool({"split", "10.0.0.0/24", "3", "--all", "--csv"}).out.find("\r\n4,10.0.0.192,26,"));
    EXPECT_NE(std::string::npos,
              RunTool({"split", "172.16.0.0", "2", "--rfc950"}).out.find("\n1  172.16.64.0/18 "));
}

TEST(ClasslessTool, JsonShapeScriptsCanRelyOn) {
    const auto v4 = nlohmann::json::parse(RunTool({"split", "10.0.0.0/30", "/32", "--json"}).out);
    EXPECT_EQ("10.0.0.0/30", v4["block"]);
    EXPECT_EQ(32, v4["new_prefix"]);
    EXPECT_EQ("255.255.255.255", v4["subnet_mask"]);
    EXPECT_EQ(4, v4["subnets_available"]);
    ASSERT_EQ(4u, v4["subnets"].size());
    const nlohmann::json last = {{"number", 4},           {"name", nullptr},        {"network", "10.0.0.3"},
                                 {"prefix_length", 32},   {"subnet_mask", "255.255.255.255"},
                                 {"first_host", "10.0.0.3"}, {"last_host", "10.0.0.3"}, {"broadcast", nullptr},
                                 {"usable_hosts", 1}};
    EXPECT_EQ(last, v4["subnets"][3]);

    const auto v6 = nlohmann::json::parse(RunTool({"split", "2001:db8::/32", "3", "--json"}).out);
    EXPECT_TRUE(v6["subnet_mask"].is_null());
    EXPECT_EQ("4", v6["subnets_available"]);
    EXPECT_EQ("3", v6["subnets_listed"]);
    EXPECT_EQ("19807040628566084398385987584", v6["usable_hosts_per_subnet"]);
    ASSERT_EQ(3u, v6["subnets"].size());
    EXPECT_EQ("2001:db8:8000::", v6["subnets"][2]["network"]);
    EXPECT_EQ("2001:db8:bfff:ffff:ffff:ffff:ffff:ffff", v6["subnets"][2]["last_host"]);
    EXPECT_TRUE(v6["subnets"][2]["broadcast"].is_null());
    EXPECT_EQ("19807040628566084398385987584", v6["subnets"][2]["usable_hosts"]);

    const auto vlsm = nlohmann::json::parse(RunTool({"vlsm", "10.0.0.0/24", "sales=100", "7", "--json"}).out);
    EXPECT_EQ("sales", vlsm["subnets"][0]["name"]);
    EXPECT_TRUE(vlsm["subnets"][1]["name"].is_null());
    EXPECT_EQ(28, vlsm["subnets"][1]["prefix_length"]);
    EXPECT_EQ((nlohmann::json{"10.0.0.144/28", "10.0.0.160/27", "10.0.0.192/26"}), vlsm["unused"]);

    // IPv6 counts as strings of digits, as the split gives them.
    const auto vlsm6 = nlohmann::json::parse(RunTool({"vlsm", "2001:db8::/62", "lan=/64", "--json"}).out);
    EXPECT_EQ("73786976294838206464", vlsm6["addresses"]);
    EXPECT_EQ("18446744073709551616", vlsm6["addresses_used"]);
    EXPECT_EQ("55340232221128654848", vlsm6["addresses_unused"]);
    EXPECT_EQ("lan", vlsm6["subnets"][0]["name"]);
    EXPECT_TRUE(vlsm6["subnets"][0]["subnet_mask"].is_null());
    EXPECT_EQ("2001:db8::", vlsm6["subnets"][0]["network"]);
    EXPECT_EQ("18446744073709551616", vlsm6["subnets"][0]["usable_hosts"]);
    EXPECT_EQ((nlohmann::json{"2001:db8:0:1::/64", "2001:db8:0:2::/63"}), vlsm6["unused"]);
}

TEST(ClasslessTool, HostBitsAreClearedWithANoteOnStderr) {
    const ToolRun run = RunTool({"split", "10.5.3.7/16", "2", "--csv"});
    EXPECT_EQ(0, run.code);
    EXPECT_EQ("maskcraft-report: BLOCK \"10.5.3.7/16\" has host bits set; planning its network 10.5.0.0/16\n", run.err);
    EXPECT_NE(std::string::npos, run.out.find("\r\n1,10.5.0.0,17,"));
    // A refusal later on keeps stderr to its one line.
    const ToolRun refused = RunTool({"split", "10.5.3.7/16", "0"});
    EXPECT_EQ(1, std::count(refused.err.begin(), refused.err.end(), '\n')) << refused.err;
}

TEST(ClasslessTool, HelpShowsExamples) {
    for (const char* command : {"split", "vlsm"}) {
        const ToolRun run = RunTool({command, "--help"});
        EXPECT_EQ(0, run.code);
        EXPECT_NE(std::string::npos, run.out.find("Examples:\n  maskcraft-report " + std::string(command))) << run.out;
    }
}

class WriteFailureTest : public testing::TestWithParam<std::size_t> {};

TEST_P(WriteFailureTest, StopsAtTheFirstFailedWriteWithOneLine) {
    FullSink sink(GetParam());
    const ToolRun run = RunTool({"split", "10.0.0.0/8", "/30"}, &sink);
    EXPECT_EQ(1, run.code);
    EXPECT_EQ("maskcraft-report: could not write the output\n", run.err);
    EXPECT_LE(sink.calls, GetParam() / 65536 + 1) << "kept writing after a failure";
}

INSTANTIATE_TEST_SUITE_P(AfterBytes, WriteFailureTest, testing::Values(0u, 100u, 65536u * 3 + 7));

}  // namespace
}  // namespace maskcraft
