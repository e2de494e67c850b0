#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "report_cli.h"

namespace maskcraft {
namespace {

struct ToolRun {
    int code;
    std::string out, err;
};

ToolRun Classless(std::vector<std::string> args, std::streambuf* sink = nullptr) {
    args.insert(args.begin(), "maskcraft-report");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream text, err;
    std::ostream out(sink ? sink : text.rdbuf());
    const int code = RunReportTool(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, text.str(), err.str()};
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // the whole line after the program name; empty: any one line
};

class ClasslessRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ClasslessRefusedTest, ExitsTwoWithOneLineNamingTheOperand) {
    const ToolRun run = Classless(GetParam().args);
    EXPECT_EQ(2, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    if (*GetParam().message) {
        EXPECT_EQ(std::string("maskcraft-report: ") + GetParam().message + "\n", run.err);
    } else {
        EXPECT_EQ(0u, run.err.rfind("maskcraft-report: ", 0)) << run.err;
    }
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
                    "REQUEST \"5 \": expected a number of hosts such as 500, or name=HOSTS such as sales=500"},
        RefusedCase{"request_empty_name", {"vlsm", "10.0.0.0/24", "=5"},
                    "REQUEST \"=5\": the name before \"=\" is empty; expected name=HOSTS such as sales=500"},
        RefusedCase{"request_too_large", {"vlsm", "0.0.0.0/0", "4294967295"},
                    "REQUEST \"4294967295\": an IPv4 subnet holds at most 4294967294 hosts"},
        RefusedCase{"request_control_character", {"vlsm", "10.0.0.0/24", "a\tb=5"}, ""},
        RefusedCase{"request_bad_utf8", {"vlsm", "10.0.0.0/24", "\xff=5"}, ""},
        RefusedCase{"vlsm_one_address_short", {"vlsm", "10.0.0.0/24", "126", "62", "30", "14", "6", "2", "2", "1"},
                    "BLOCK \"10.0.0.0/24\": the plan needs 260 addresses; 10.0.0.0/24 has 256; the smallest block "
                    "that holds it is a /23"},
        RefusedCase{"vlsm_ipv6", {"vlsm", "2001:db8::/64", "5"},
                    "BLOCK \"2001:db8::/64\": vlsm plans IPv4 blocks; expected a block such as 10.0.0.0/16"},
        RefusedCase{"json_and_csv", {"split", "10.0.0.0/8", "2", "--json", "--csv"}, ""},
        RefusedCase{"missing_size", {"split", "10.0.0.0/8"}, ""},
        RefusedCase{"missing_requests", {"vlsm", "10.0.0.0/8"}, ""},
        RefusedCase{"extra_operand", {"split", "10.0.0.0/8", "2", "3"}, ""},
        RefusedCase{"unknown_option", {"split", "--fast", "10.0.0.0/8", "2"}, ""},
        RefusedCase{"crlf_is_classful_only", {"split", "10.0.0.0/8", "2", "--crlf"}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    const char* out;
};

class ClasslessOutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(ClasslessOutputTest, ListsThePlan) {
    const ToolRun run = Classless(GetParam().args);
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ(GetParam().out, run.out);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ClasslessOutputTest,
    testing::Values(
        OutputCase{"classful_plan_of_172_16",
                   {"split", "172.16.0.0", "2", "--rfc950"},
                   "Block 172.16.0.0/16, new prefix /18, mask 255.255.192.0, 2 of 2 subnets (subnet zero and the "
                   "all-ones subnet not used), 16382 usable hosts per subnet\n"
                   "#  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  172.16.64.0/18      255.255.192.0    172.16.64.1      172.16.127.254   172.16.127.255   16382\n"
                   "2  172.16.128.0/18     255.255.192.0    172.16.128.1     172.16.191.254   172.16.191.255   16382\n"},
        OutputCase{"rfc3021_text",
                   {"split", "10.0.0.0/30", "/31"},
                   "Block 10.0.0.0/30, new prefix /31, mask 255.255.255.254, 2 of 2 subnets, 2 usable hosts per subnet\n"
                   "#  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  10.0.0.0/31         255.255.255.254  10.0.0.0         10.0.0.1         -                2\n"
                   "2  10.0.0.2/31         255.255.255.254  10.0.0.2         10.0.0.3         -                2\n"},
        OutputCase{"csv_with_empty_broadcast",
                   {"split", "--csv", "10.0.0.0/31", "/32"},
                   "number,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,10.0.0.0,32,255.255.255.255,10.0.0.0,10.0.0.0,,1\r\n"
                   "2,10.0.0.1,32,255.255.255.255,10.0.0.1,10.0.0.1,,1\r\n"},
        OutputCase{"all_of_the_new_prefix",
                   {"split", "10.0.0.0/24", "3", "--all", "--csv"},
                   "number,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,10.0.0.0,26,255.255.255.192,10.0.0.1,10.0.0.62,10.0.0.63,62\r\n"
                   "2,10.0.0.64,26,255.255.255.192,10.0.0.65,10.0.0.126,10.0.0.127,62\r\n"
                   "3,10.0.0.128,26,255.255.255.192,10.0.0.129,10.0.0.190,10.0.0.191,62\r\n"
                   "4,10.0.0.192,26,255.255.255.192,10.0.0.193,10.0.0.254,10.0.0.255,62\r\n"},
        OutputCase{"ipv6_text",
                   {"split", "::/0", "/1"},
                   "Block ::/0, new prefix /1, 2 of 2 subnets, 170141183460469231731687303715884105728 addresses per "
                   "subnet\n"
                   "#  Network                                      First address                            Last "
                   "address                             Addresses\n"
                   "1  ::/1                                         ::                                       "
                   "7fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff  170141183460469231731687303715884105728\n"
                   "2  8000::/1                                     8000::                                   "
                   "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff  170141183460469231731687303715884105728\n"},
        OutputCase{"vlsm_text_with_names_and_rest",
                   {"vlsm", "10.0.0.0/26", "lab=5", "sales=20", "6"},
                   "Block 10.0.0.0/26, 3 subnets, 48 of 64 addresses used, 16 unused\n"
                   "#  Name   Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  sales  10.0.0.0/27         255.255.255.224  10.0.0.1         10.0.0.30        10.0.0.31        30\n"
                   "2  lab    10.0.0.32/29        255.255.255.248  10.0.0.33        10.0.0.38        10.0.0.39        6\n"
                   "3         10.0.0.40/29        255.255.255.248  10.0.0.41        10.0.0.46        10.0.0.47        6\n"
                   "Unused blocks:\n"
                   "  10.0.0.48/28\n"},
        OutputCase{"vlsm_csv_quotes_names",
                   {"vlsm", "10.0.0.0/29", "a \"b\", c=2", "--csv"},
                   "number,name,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,\"a \"\"b\"\", c\",10.0.0.0,30,255.255.255.252,10.0.0.1,10.0.0.2,10.0.0.3,2\r\n"
                   ",,10.0.0.4,30,255.255.255.252,10.0.0.5,10.0.0.6,10.0.0.7,2\r\n"},
        OutputCase{"vlsm_json_exactly_full",
                   {"vlsm", "--json", "10.0.0.0/30", "x\\\"y=2"},
                   "{\"block\":\"10.0.0.0/30\",\"addresses\":4,\"addresses_used\":4,\"addresses_unused\":0,"
                   "\"subnets\":[\n{\"number\":1,\"name\":\"x\\\\\\\"y\",\"network\":\"10.0.0.0\",\"prefix_length\":30,"
                   "\"subnet_mask\":\"255.255.255.252\",\"first_host\":\"10.0.0.1\",\"last_host\":\"10.0.0.2\","
                   "\"broadcast\":\"10.0.0.3\",\"usable_hosts\":2}\n],\"unused\":[]}\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ClasslessTool, JsonShapeScriptsCanRelyOn) {
    const auto v4 = nlohmann::json::parse(Classless({"split", "10.0.0.0/30", "/32", "--json"}).out);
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

    const auto v6 = nlohmann::json::parse(Classless({"split", "2001:db8::/32", "3", "--json"}).out);
    EXPECT_TRUE(v6["subnet_mask"].is_null());
    EXPECT_EQ("4", v6["subnets_available"]);
    EXPECT_EQ("3", v6["subnets_listed"]);
    EXPECT_EQ("19807040628566084398385987584", v6["usable_hosts_per_subnet"]);
    ASSERT_EQ(3u, v6["subnets"].size());
    EXPECT_EQ("2001:db8:8000::", v6["subnets"][2]["network"]);
    EXPECT_EQ("2001:db8:bfff:ffff:ffff:ffff:ffff:ffff", v6["subnets"][2]["last_host"]);
    EXPECT_TRUE(v6["subnets"][2]["broadcast"].is_null());
    EXPECT_EQ("19807040628566084398385987584", v6["subnets"][2]["usable_hosts"]);

    const auto vlsm = nlohmann::json::parse(Classless({"vlsm", "10.0.0.0/24", "sales=100", "7", "--json"}).out);
    EXPECT_EQ("sales", vlsm["subnets"][0]["name"]);
    EXPECT_TRUE(vlsm["subnets"][1]["name"].is_null());
    EXPECT_EQ(28, vlsm["subnets"][1]["prefix_length"]);
    EXPECT_EQ((nlohmann::json{"10.0.0.144/28", "10.0.0.160/27", "10.0.0.192/26"}), vlsm["unused"]);
}

TEST(ClasslessTool, HostBitsAreClearedWithANoteOnStderr) {
    const ToolRun run = Classless({"split", "10.5.3.7/16", "2", "--csv"});
    EXPECT_EQ(0, run.code);
    EXPECT_EQ("maskcraft-report: BLOCK \"10.5.3.7/16\" has host bits set; planning its network 10.5.0.0/16\n", run.err);
    EXPECT_NE(std::string::npos, run.out.find("\r\n1,10.5.0.0,17,"));
    // A refusal later on keeps stderr to its one line.
    const ToolRun refused = Classless({"split", "10.5.3.7/16", "0"});
    EXPECT_EQ(1, std::count(refused.err.begin(), refused.err.end(), '\n')) << refused.err;
}

TEST(ClasslessTool, HelpShowsExamples) {
    for (const char* command : {"split", "vlsm"}) {
        const ToolRun run = Classless({command, "--help"});
        EXPECT_EQ(0, run.code);
        EXPECT_NE(std::string::npos, run.out.find("Examples:\n  maskcraft-report " + std::string(command))) << run.out;
    }
}

// Takes `room` bytes, then refuses everything, as a full disk does.
class FullSink : public std::streambuf {
public:
    explicit FullSink(std::size_t room) : room_(room) {}
    std::size_t calls = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        ++calls;
        const auto taken = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(taken);
        return taken;
    }
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    std::size_t room_;
};

class WriteFailureTest : public testing::TestWithParam<std::size_t> {};

TEST_P(WriteFailureTest, StopsAtTheFirstFailedWriteWithOneLine) {
    FullSink sink(GetParam());
    const ToolRun run = Classless({"split", "10.0.0.0/8", "/30"}, &sink);
    EXPECT_EQ(1, run.code);
    EXPECT_EQ("maskcraft-report: could not write the output\n", run.err);
    EXPECT_LE(sink.calls, GetParam() / 65536 + 1) << "kept writing after a failure";
}

INSTANTIATE_TEST_SUITE_P(AfterBytes, WriteFailureTest, testing::Values(0u, 100u, 65536u * 3 + 7));

}  // namespace
}  // namespace maskcraft
