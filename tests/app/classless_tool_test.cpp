/*
 * Drives the split, vlsm and plan subcommands through RunTool and compares the exit code, stdout
 * and stderr that come back in a ToolRun. Three outcomes are pinned: 0 for a finished listing, 2
 * for arguments the tool refuses and 1 for output that could not be written. Refusals are rows of
 * one parameterized table, since they share one contract. Successful runs are checked by the start
 * of the output, by a row within it, by parsed JSON or, for plan trees, by the entire text. The
 * tests do not lean on each other: those that need a plan file write it first, and the
 * write-failure test builds its own sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "maskcraft/text.h"
#include "tool_run.h"

namespace maskcraft {
namespace {

// One refused command line per instance. The fixture holds nothing: the row supplies the
// arguments, the expected message without the program's prefix, and whether that message is the
// whole line. The row's name becomes part of the test's name, so a new row needs a unique one made
// of letters, digits and underscores.
class ClasslessRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ClasslessRefusedTest, ExitsTwoWithOneLineNamingTheOperand) {
    const ToolRun run = RunTool(GetParam().args);
    EXPECT_EQ(2, run.code);
    // A refusal must come before the first byte of the listing, so a script reading stdout never
    // sees a partial plan.
    EXPECT_EQ("", run.out);
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test: the prefix must open the line, not just appear in it.
    EXPECT_EQ(0u, run.err.rfind("maskcraft-report: ", 0)) << run.err;
    // Rows that pass false as their last field pin only a fragment, and the words around it may
    // change. The others must match up to and including the final newline.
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
    // Matching at position 0 means that anything printed ahead of the listing fails the check,
    // while the rest of the output stays free to change here.
    EXPECT_EQ(0u, RunTool({"split", "10.0.0.0/30", "/31"}).out.rfind("Block 10.0.0.0/30 (Private-Use), new prefix /31", 0));
    // The option stands before the operands here and after them in the next checks, so both orders
    // have to parse.
    EXPECT_EQ(0u, RunTool({"split", "--csv", "10.0.0.0/30", "/31"}).out.rfind("number,network,", 0));
    EXPECT_EQ(0u, RunTool({"vlsm", "10.0.0.0/30", "2", "--json"}).out.rfind("{\"block\":\"10.0.0.0/30\"", 0));
    EXPECT_NE(std::string::npos,
              RunTool({"split", "10.0.0.0/24", "3", "--all", "--csv"}).out.find("\r\n4,10.0.0.192,26,"));
    // A block without a prefix takes the one of its class, here /16. With subnet zero and the
    // all-ones subnet left out, 1 bit would give 2 - 2 = 0 subnets and 2 bits give 4 - 2 = 2, so
    // the new prefix is /18 and number 1 is the second block, 172.16.64.0.
    EXPECT_NE(std::string::npos,
              RunTool({"split", "172.16.0.0", "2", "--rfc950"}).out.find("\n1  172.16.64.0/18 "));
}

// Pins key names, value types and nulls, which a consumer depends on as much as on the numbers. A
// value that changes from number to string fails here, because the JSON library does not treat 4
// and "4" as equal.
TEST(ClasslessTool, JsonShapeScriptsCanRelyOn) {
    const auto v4 = nlohmann::json::parse(RunTool({"split", "10.0.0.0/30", "/32", "--json"}).out);
    EXPECT_EQ("10.0.0.0/30", v4["block"]);
    EXPECT_EQ(32, v4["new_prefix"]);
    EXPECT_EQ("255.255.255.255", v4["subnet_mask"]);
    EXPECT_EQ(4, v4["subnets_available"]);
    // Stops the test when the length is wrong, because the index 3 used below must exist.
    ASSERT_EQ(4u, v4["subnets"].size());
    // Comparing the whole object also catches a missing or an extra key; the order of keys does
    // not matter. A /32 is a single address, so it is both first and last host, there is no
    // broadcast address, and the usable count is 1 rather than 1 - 2.
    const nlohmann::json last = {{"number", 4},           {"name", nullptr},        {"network", "10.0.0.3"},
                                 {"prefix_length", 32},   {"subnet_mask", "255.255.255.255"},
                                 {"first_host", "10.0.0.3"}, {"last_host", "10.0.0.3"}, {"broadcast", nullptr},
                                 {"usable_hosts", 1}};
    EXPECT_EQ(last, v4["subnets"][3]);

    // Three subnets round up to four /34s, so "available" is 4 while "listed" is 3. Each /34 holds
    // 2^(128-34) = 2^94 addresses, and all of them count as usable.
    const auto v6 = nlohmann::json::parse(RunTool({"split", "2001:db8::/32", "3", "--json"}).out);
    EXPECT_TRUE(v6["subnet_mask"].is_null());
    // IPv6 counts are strings even when small, so a reader meets one type whatever the size; 2^94
    // is far beyond what a double can hold digit for digit.
    EXPECT_EQ("4", v6["subnets_available"]);
    EXPECT_EQ("3", v6["subnets_listed"]);
    EXPECT_EQ("19807040628566084398385987584", v6["usable_hosts_per_subnet"]);
    ASSERT_EQ(3u, v6["subnets"].size());
    // Two new bits at the top of the third group step it by 0x4000, so index 2 starts at 8000 and
    // ends at bfff. The last host is the last address itself, since IPv6 has no broadcast to set
    // aside.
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
    // A /62 has 2^66 addresses and the one /64 uses 2^64, which leaves 3 * 2^64.
    EXPECT_EQ("73786976294838206464", vlsm6["addresses"]);
    EXPECT_EQ("18446744073709551616", vlsm6["addresses_used"]);
    EXPECT_EQ("55340232221128654848", vlsm6["addresses_unused"]);
    EXPECT_EQ("lan", vlsm6["subnets"][0]["name"]);
    EXPECT_TRUE(vlsm6["subnets"][0]["subnet_mask"].is_null());
    EXPECT_EQ("2001:db8::", vlsm6["subnets"][0]["network"]);
    EXPECT_EQ("18446744073709551616", vlsm6["subnets"][0]["usable_hosts"]);
    // The three /64s left over cannot form one block: the first stands alone because a /63 must
    // start on an even number, and the other two join into 2001:db8:0:2::/63.
    EXPECT_EQ((nlohmann::json{"2001:db8:0:1::/64", "2001:db8:0:2::/63"}), vlsm6["unused"]);
}

// Host bits are corrected rather than refused: the exit code stays 0, and the note goes to stderr
// so that the CSV on stdout remains clean for a program to read.
TEST(ClasslessTool, HostBitsAreClearedWithANoteOnStderr) {
    const ToolRun run = RunTool({"split", "10.5.3.7/16", "2", "--csv"});
    EXPECT_EQ(0, run.code);
    EXPECT_EQ("maskcraft-report: BLOCK \"10.5.3.7/16\" has host bits set; planning its network 10.5.0.0/16\n", run.err);
    EXPECT_NE(std::string::npos, run.out.find("\r\n1,10.5.0.0,17,"));
    // A refusal later on keeps stderr to its one line.
    const ToolRun refused = RunTool({"split", "10.5.3.7/16", "0"});
    // The block again has host bits set, but the count of 0 is refused, so the note must not be
    // printed in addition to the refusal.
    EXPECT_EQ(1, std::count(refused.err.begin(), refused.err.end(), '\n')) << refused.err;
}

// The example line must begin with the subcommand being asked about, directly under the heading,
// so help for split cannot pass by showing only vlsm examples.
TEST(ClasslessTool, HelpShowsExamples) {
    for (const char* command : {"split", "vlsm"}) {
        const ToolRun run = RunTool({command, "--help"});
        EXPECT_EQ(0, run.code);
        EXPECT_NE(std::string::npos, run.out.find("Examples:\n  maskcraft-report " + std::string(command))) << run.out;
    }
}

// The parameter sets up the sink that takes the tool's output, and the test also derives from it
// how many calls the sink may see.
class WriteFailureTest : public testing::TestWithParam<std::size_t> {};

TEST_P(WriteFailureTest, StopsAtTheFirstFailedWriteWithOneLine) {
    FullSink sink(GetParam());
    // Splitting a /8 into /30s lists 2^22 = 4194304 subnets, far more output than the largest
    // parameter, so the failure comes in the middle of the listing and not at its end.
    const ToolRun run = RunTool({"split", "10.0.0.0/8", "/30"}, &sink);
    EXPECT_EQ(1, run.code);
    EXPECT_EQ("maskcraft-report: could not write the output\n", run.err);
    // Integer division allows one call per full 65536 bytes of the parameter, plus one more for
    // the write that fails. For 0 and 100 that is 1 call, and for 65536 * 3 + 7 = 196615 it is 3 +
    // 1 = 4. A tool that ignored the failure would go well past this.
    EXPECT_LE(sink.calls, GetParam() / 65536 + 1) << "kept writing after a failure";
}

// Covers a failure at the very start, one within the first 65536 bytes, and one 7 bytes after a
// multiple of that size, when earlier writes have already succeeded.
INSTANTIATE_TEST_SUITE_P(AfterBytes, WriteFailureTest, testing::Values(0u, 100u, 65536u * 3 + 7));

// A small tree: a split whose first half is planned by hand, with a name, a
// VLAN and a note, printed whole in each format.
const char* const kSmallTree =
    R"({"maskcraft_plan": 2, "block": "10.0.0.0/24", "plan_by": "count", "count": 2,
 "subnets": {"10.0.0.0/25": {"name": "Office", "vlan": 10,
   "plan": {"plan_by": "hand", "blocks": ["10.0.0.0/26", "10.0.0.64/26"], "subnets": {"10.0.0.64/26": {"note": "lab, 2nd floor"}}}}}})";

// Whole outputs are compared, so spacing, column widths and line ends all count. The formats order
// the tree differently: text finishes a table before it prints the child's, indented, under a path
// line, while CSV puts the child's rows straight after their parent's and JSON nests them in the
// parent's "plan". Depth 0 keeps only the root's own subnets, and --node starts at the chosen
// block but keeps its indent and path.
TEST(PlanTreeTool, PrintsTheWholeTreeInEachFormat) {
    const std::string file = OwnFile("small.mcplan");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the tool opens it.
    std::ofstream(file) << kSmallTree;
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* out;
    } cases[] = {
        {"text", {},
         "10.0.0.0/24\n"
         "Block 10.0.0.0/24 (Private-Use), new prefix /25, mask 255.255.255.128, 2 of 2 subnets, 126 usable hosts per subnet\n"
         "#  Name    Network             Mask             First host       Last host        Broadcast        Hosts  VLAN  Note\n"
         "1  Office  10.0.0.0/25         255.255.255.128  10.0.0.1         10.0.0.126       10.0.0.127       126    10\n"
         "2          10.0.0.128/25       255.255.255.128  10.0.0.129       10.0.0.254       10.0.0.255       126\n"
         "\n"
         "  10.0.0.0/24 > Office 10.0.0.0/25\n"
         "  Block 10.0.0.0/25 (Private-Use), 2 subnets, 128 of 128 addresses used, 0 unused\n"
         "  #  Name  Network             Mask             First host       Last host        Broadcast        Hosts  VLAN  Note\n"
         "  1        10.0.0.0/26         255.255.255.192  10.0.0.1         10.0.0.62        10.0.0.63        62\n"
         "  2        10.0.0.64/26        255.255.255.192  10.0.0.65        10.0.0.126       10.0.0.127       62           lab, 2nd floor\n"},
        {"csv", {"--csv"},
         "depth,parent,number,status,name,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts,note,vlan\r\n"
         "0,10.0.0.0/24,1,,Office,10.0.0.0,25,255.255.255.128,10.0.0.1,10.0.0.126,10.0.0.127,126,,10\r\n"
         "1,10.0.0.0/25,1,,,10.0.0.0,26,255.255.255.192,10.0.0.1,10.0.0.62,10.0.0.63,62,,\r\n"
         "1,10.0.0.0/25,2,,,10.0.0.64,26,255.255.255.192,10.0.0.65,10.0.0.126,10.0.0.127,62,\"lab, 2nd floor\",\r\n"
         "0,10.0.0.0/24,2,,,10.0.0.128,25,255.255.255.128,10.0.0.129,10.0.0.254,10.0.0.255,126,,\r\n"},
        {"json", {"--json"},
         "{\"block\":\"10.0.0.0/24\",\"new_prefix\":25,\"subnet_mask\":\"255.255.255.128\",\"rfc950\":false,\"subnets_available\":2,\"subnets_listed\":2,\"usable_hosts_per_subnet\":126,\"address_space\":\"Private-Use\",\"subnets\":[\n"
         "{\"number\":1,\"name\":\"Office\",\"network\":\"10.0.0.0\",\"prefix_length\":25,\"subnet_mask\":\"255.255.255.128\",\"first_host\":\"10.0.0.1\",\"last_host\":\"10.0.0.126\",\"broadcast\":\"10.0.0.127\",\"usable_hosts\":126,\"note\":null,\"vlan\":10,\"plan\":{\"block\":\"10.0.0.0/25\",\"addresses\":128,\"addresses_used\":128,\"addresses_unused\":0,\"address_space\":\"Private-Use\",\"subnets\":[\n"
         "{\"number\":1,\"name\":null,\"network\":\"10.0.0.0\",\"prefix_length\":26,\"subnet_mask\":\"255.255.255.192\",\"first_host\":\"10.0.0.1\",\"last_host\":\"10.0.0.62\",\"broadcast\":\"10.0.0.63\",\"usable_hosts\":62,\"note\":null,\"vlan\":null},\n"
         "{\"number\":2,\"name\":null,\"network\":\"10.0.0.64\",\"prefix_length\":26,\"subnet_mask\":\"255.255.255.192\",\"first_host\":\"10.0.0.65\",\"last_host\":\"10.0.0.126\",\"broadcast\":\"10.0.0.127\",\"usable_hosts\":62,\"note\":\"lab, 2nd floor\",\"vlan\":null}\n"
         "],\"unused\":[]}},\n"
         "{\"number\":2,\"name\":null,\"network\":\"10.0.0.128\",\"prefix_length\":25,\"subnet_mask\":\"255.255.255.128\",\"first_host\":\"10.0.0.129\",\"last_host\":\"10.0.0.254\",\"broadcast\":\"10.0.0.255\",\"usable_hosts\":126,\"note\":null,\"vlan\":null}\n"
         "]}\n"},
        {"depth_0_csv", {"--depth", "0", "--csv"},
         "depth,parent,number,status,name,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts,note,vlan\r\n"
         "0,10.0.0.0/24,1,,Office,10.0.0.0,25,255.255.255.128,10.0.0.1,10.0.0.126,10.0.0.127,126,,10\r\n"
         "0,10.0.0.0/24,2,,,10.0.0.128,25,255.255.255.128,10.0.0.129,10.0.0.254,10.0.0.255,126,,\r\n"},
        // The reverse zones follow each node's notes.
        {"text_reverse", {"--reverse"},
         "10.0.0.0/24\n"
         "Block 10.0.0.0/24 (Private-Use), new prefix /25, mask 255.255.255.128, 2 of 2 subnets, 126 usable hosts per subnet\n"
         "#  Name    Network             Mask             First host       Last host        Broadcast        Hosts  VLAN  Note  Reverse zone\n"
         "1  Office  10.0.0.0/25         255.255.255.128  10.0.0.1         10.0.0.126       10.0.0.127       126    10          0/25.0.0.10.in-addr.arpa\n"
         "2          10.0.0.128/25       255.255.255.128  10.0.0.129       10.0.0.254       10.0.0.255       126                128/25.0.0.10.in-addr.arpa\n"
         "\n"
         "  10.0.0.0/24 > Office 10.0.0.0/25\n"
         "  Block 10.0.0.0/25 (Private-Use), 2 subnets, 128 of 128 addresses used, 0 unused\n"
         "  #  Name  Network             Mask             First host       Last host        Broadcast        Hosts  VLAN  Note            Reverse zone\n"
         "  1        10.0.0.0/26         255.255.255.192  10.0.0.1         10.0.0.62        10.0.0.63        62                           0/26.0.0.10.in-addr.arpa\n"
         "  2        10.0.0.64/26        255.255.255.192  10.0.0.65        10.0.0.126       10.0.0.127       62           lab, 2nd floor  64/26.0.0.10.in-addr.arpa\n"},
        {"csv_reverse", {"--reverse", "--csv"},
         "depth,parent,number,status,name,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts,note,vlan,reverse_zone\r\n"
         "0,10.0.0.0/24,1,,Office,10.0.0.0,25,255.255.255.128,10.0.0.1,10.0.0.126,10.0.0.127,126,,10,0/25.0.0.10.in-addr.arpa\r\n"
         "1,10.0.0.0/25,1,,,10.0.0.0,26,255.255.255.192,10.0.0.1,10.0.0.62,10.0.0.63,62,,,0/26.0.0.10.in-addr.arpa\r\n"
         "1,10.0.0.0/25,2,,,10.0.0.64,26,255.255.255.192,10.0.0.65,10.0.0.126,10.0.0.127,62,\"lab, 2nd floor\",,64/26.0.0.10.in-addr.arpa\r\n"
         "0,10.0.0.0/24,2,,,10.0.0.128,25,255.255.255.128,10.0.0.129,10.0.0.254,10.0.0.255,126,,,128/25.0.0.10.in-addr.arpa\r\n"},
        {"node_text", {"--node", "10.0.0.0/25"},
         "  10.0.0.0/24 > Office 10.0.0.0/25\n"
         "  Block 10.0.0.0/25 (Private-Use), 2 subnets, 128 of 128 addresses used, 0 unused\n"
         "  #  Name  Network             Mask             First host       Last host        Broadcast        Hosts  VLAN  Note\n"
         "  1        10.0.0.0/26         255.255.255.192  10.0.0.1         10.0.0.62        10.0.0.63        62\n"
         "  2        10.0.0.64/26        255.255.255.192  10.0.0.65        10.0.0.126       10.0.0.127       62           lab, 2nd floor\n"},
    };
    for (const auto& c : cases) {
        // Options follow the file name, and a row without options gives the text form.
        std::vector<std::string> args{"plan", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunTool(args);
        // The row's name labels a failure, since the loop goes on to the remaining formats after
        // one mismatch.
        EXPECT_EQ(0, run.code) << c.name << ": " << run.err;
        EXPECT_EQ(c.out, run.out) << c.name;
    }
    // The JSON is one document.
    const ToolRun json = RunTool({"plan", file, "--json"});
    // The parser rejects anything after the first complete value, so child plans printed as
    // separate documents would throw here.
    EXPECT_EQ(10, nlohmann::json::parse(json.out)["subnets"][0]["vlan"]);
}

TEST(PlanTreeTool, RefusesWhatItCannotPrint) {
    // The file is written afresh here, so this test does not depend on the other one having run.
    const std::string file = OwnFile("small.mcplan");
    std::ofstream(file) << kSmallTree;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"plan", file, "--node", "10.0.0.128/25"},
         "--node \"10.0.0.128/25\": " + QuotePath(file) + " holds no plan of 10.0.0.128/25"},
        {{"plan", file, "--node", "10.0.0"}, "--node \"10.0.0\": expected four octets a.b.c.d, found 3"},
        {{"plan", file, "--depth", "-1"}, "--depth \"-1\": expected a number of levels such as 2"},
    };
    // The expected text leaves out the prefix and the newline, which are added here; comparing the
    // whole of stderr also proves that nothing else was printed.
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(2, run.code);
        EXPECT_EQ("", run.out);
        EXPECT_EQ("maskcraft-report: " + c.err + "\n", run.err);
    }
}

}  // namespace
}  // namespace maskcraft
