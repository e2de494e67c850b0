// The companion's free, aggregate and reverse, and split and vlsm around taken
// space.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tool_run.h"

namespace maskcraft {
namespace {

// Runs the command-line tool inside the test process, one table row at a time, and compares its
// exit code, standard output and standard error with the row. Before a run the test writes four
// small input files, puts their paths in place of marks such as @FILE in the arguments, and puts
// the quoted paths into the expected error text. Whole texts are compared, so the rows pin line
// endings, the order of results and the stream a message goes to. Notes about accepted input come
// with code 0 and leave the results in place; refusals come with code 2 and nothing on standard
// output.
struct Case {
    // Becomes the end of the test's name and, through OwnFile, part of its file names, so it must
    // be unique in the table and hold only letters, digits and underscores.
    const char* name;
    // The command line after the program's name, which RunTool puts in front. A mark is replaced
    // only where it is a whole argument.
    std::vector<std::string> args;
    int code;
    const char* out;
    // Marks stand here without quotes, which the test adds: @FILE:5 is compared as the quoted path
    // followed by :5.
    const char* err;
};

// A list file beside the test: "@FILE" in args names it.
std::string ListFile() {
    const std::string path = OwnFile("blocks.txt");
    std::ofstream(path) << "# in use\n10.0.0.0/24\n\n  10.0.4.0/22 \r\n10.0.1.9/24\n";
    return path;
}

std::string BadFile() {
    const std::string path = OwnFile("bad.txt");
    std::ofstream(path) << "10.0.0.0/24\n10.0.0.0/24 10.0.1.0/24\n";
    return path;
}

// A prefix export as NetBox writes it: quoted cells, CR LF, a byte-order mark.
std::string ExportFile() {
    const std::string path = OwnFile("prefixes.csv");
    std::ofstream(path) << "\xEF\xBB\xBFPrefix,Status,Children,VRF,Utilization,Tenant,Site,VLAN,Role,Description\r\n"
                           "10.0.0.0/24,Active,0,,0%,,,,,\"core, east\"\r\n"
                           "10.0.2.0/23,Reserved,0,,0%,,,,,\r\n"
                           "10.0.1.0 - 10.0.1.127,Active,0,,0%,,,,,\r\n";
    return path;
}

std::string BadExportFile() {
    const std::string path = OwnFile("bad.csv");
    std::ofstream(path) << "site,cidr\nlab,10.0.0.0/24\nlab,10.0.1.0/33\n";
    return path;
}

// Empty, as it only gives the parameterized test its row type.
class SpaceToolTest : public testing::TestWithParam<Case> {};

// The files are written here, in the body, because OwnFile asks GoogleTest for the running test's
// name, and there is none while the table of rows is being built. All four are written for each
// row, whether or not it uses them.
TEST_P(SpaceToolTest, PrintsOrRefuses) {
    // @BADCSV must come before @BAD. The expected error text is searched for marks as substrings,
    // so with @BAD first, "@BADCSV:3" would become the path of bad.txt followed by "CSV:3".
    // Arguments are compared whole and do not depend on the order.
    const std::pair<std::string, std::string> files[] = {
        {"@FILE", ListFile()}, {"@BADCSV", BadExportFile()}, {"@BAD", BadFile()}, {"@CSV", ExportFile()}};
    std::vector<std::string> args;
    std::string expectedErr = GetParam().err;
    // Taken by value, since the row is const and a mark is overwritten with its path.
    for (std::string arg : GetParam().args) {
        for (const auto& [mark, path] : files)
            if (arg == mark) arg = path;
        args.push_back(arg);
    }
    // Each mark is replaced wherever it occurs, and the search starts again from the front after a
    // replacement. The loop therefore ends only if a path does not itself contain the mark. The
    // quotes are added here because the tool's messages quote file names.
    for (const auto& [mark, path] : files)
        for (std::size_t at; (at = expectedErr.find(mark)) != std::string::npos;)
            expectedErr.replace(at, mark.size(), "\"" + path + "\"");
    // No sink is given, so standard output is collected in run.out.
    const ToolRun run = RunTool(args);
    // These are EXPECT and not ASSERT, so a wrong exit code still shows both texts, which usually
    // explain it. A row's const char* is compared by content, since the other side is a
    // std::string.
    EXPECT_EQ(GetParam().code, run.code);
    EXPECT_EQ(GetParam().out, run.out);
    EXPECT_EQ(expectedErr, run.err);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SpaceToolTest,
    testing::Values(
        Case{"reverse_between_octets", {"reverse", "192.0.2.0/23"}, 0, "2.0.192.in-addr.arpa\n3.0.192.in-addr.arpa\n", ""},
        Case{"reverse_classless_csv_with_a_note", {"reverse", "192.0.2.65/26", "--csv"}, 0,
             "zone\r\n64/26.2.0.192.in-addr.arpa\r\n",
             "maskcraft-report: BLOCK \"192.0.2.65/26\" has host bits set; naming the zones of its network 192.0.2.64/26\n"},
        Case{"reverse_nibbles_json", {"reverse", "2001:db8::/31", "--json"}, 0,
             "[\n\"8.b.d.0.1.0.0.2.ip6.arpa\",\n\"9.b.d.0.1.0.0.2.ip6.arpa\"\n]\n", ""},
        Case{"reverse_refused", {"reverse", "10.0.0.0/33"}, 2, "",
             "maskcraft-report: BLOCK \"10.0.0.0/33\": expected a prefix length from 0 to 32 or a mask such as "
             "255.255.240.0 after \"/\"\n"},
        Case{"split_notes_multicast", {"split", "224.0.0.0/31", "/32", "--csv"}, 0,
             "number,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
             "1,224.0.0.0,32,255.255.255.255,224.0.0.0,224.0.0.0,,1\r\n"
             "2,224.0.0.1,32,255.255.255.255,224.0.0.1,224.0.0.1,,1\r\n",
             "maskcraft-report: 224.0.0.0/31 lies in Multicast, which holds no hosts\n"},
        // The reverse_zone column: CSV joins a subnet's zones, JSON lists them, the text cuts a long list short.
        Case{"split_reverse_csv", {"split", "192.0.2.0/23", "/24", "--reverse", "--csv"}, 0,
             "number,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts,reverse_zone\r\n"
             "1,192.0.2.0,24,255.255.255.0,192.0.2.1,192.0.2.254,192.0.2.255,254,2.0.192.in-addr.arpa\r\n"
             "2,192.0.3.0,24,255.255.255.0,192.0.3.1,192.0.3.254,192.0.3.255,254,3.0.192.in-addr.arpa\r\n",
             "maskcraft-report: 192.0.2.0/23 straddles Documentation and Global Unicast\n"},
        Case{"vlsm_reverse_json", {"vlsm", "10.0.0.0/22", "a=/23", "--reverse", "--json"}, 0,
             "{\"block\":\"10.0.0.0/22\",\"addresses\":1024,\"addresses_used\":512,\"addresses_unused\":512,"
             "\"address_space\":\"Private-Use\",\"subnets\":[\n{\"number\":1,\"name\":\"a\",\"network\":\"10.0.0.0\","
             "\"prefix_length\":23,\"subnet_mask\":\"255.255.254.0\",\"first_host\":\"10.0.0.1\",\"last_host\":"
             "\"10.0.1.254\",\"broadcast\":\"10.0.1.255\",\"usable_hosts\":510,\"reverse_zone\":[\"0.0.10.in-addr.arpa\","
             "\"1.0.10.in-addr.arpa\"]}\n],\"unused\":[\"10.0.2.0/23\"]}\n",
             ""},
        Case{"split_reverse_text", {"split", "10.0.0.0/8", "/9", "--reverse"}, 0,
             "Block 10.0.0.0/8 (Private-Use), new prefix /9, mask 255.128.0.0, 2 of 2 subnets, 8388606 usable hosts per subnet\n"
             "#  Network             Mask             First host       Last host        Broadcast        Hosts    Reverse zone\n"
             "1  10.0.0.0/9          255.128.0.0      10.0.0.1         10.127.255.254   10.127.255.255   8388606  "
             "0.10.in-addr.arpa \u2026 127.10.in-addr.arpa (128 zones)\n"
             "2  10.128.0.0/9        255.128.0.0      10.128.0.1       10.255.255.254   10.255.255.255   8388606  "
             "128.10.in-addr.arpa \u2026 255.10.in-addr.arpa (128 zones)\n",
             ""},
        Case{"free_fewest_blocks", {"free", "10.0.0.0/20", "10.0.0.0/24", "10.0.4.0/22"}, 0,
             "10.0.1.0/24\n10.0.2.0/23\n10.0.8.0/21\n", ""},
        Case{"free_from_a_file_with_a_note", {"free", "10.0.0.0/20", "--taken-file", "@FILE"}, 0,
             "10.0.2.0/23\n10.0.8.0/21\n",
             "maskcraft-report: @FILE:5 has host bits set; taking its network 10.0.1.0/24\n"},
        Case{"free_block_and_taken_with_byte_order_marks_and_blanks",
             {"free", "\xEF\xBB\xBF" " 10.0.0.0/24 ", "\xEF\xBB\xBF" "10.0.0.0/25"}, 0, "10.0.0.128/25\n", ""},
        Case{"free_nothing_left", {"free", "10.0.0.0/24", "10.0.0.0/25", "10.0.0.128/25", "--json"}, 0, "[]\n", ""},
        Case{"free_csv_ipv6", {"free", "2001:db8::/47", "2001:db8::/48", "--csv"}, 0,
             "network,prefix_length,first,last,addresses\r\n"
             "2001:db8:1::,48,2001:db8:1::,2001:db8:1:ffff:ffff:ffff:ffff:ffff,1208925819614629174706176\r\n",
             ""},
        Case{"free_json", {"free", "10.0.0.0/30", "10.0.0.0/31", "--json"}, 0,
             "[\n{\"network\":\"10.0.0.2\",\"prefix_length\":31,\"first\":\"10.0.0.2\",\"last\":\"10.0.0.3\","
             "\"addresses\":2}\n]\n",
             ""},
        Case{"free_taken_outside", {"free", "10.0.0.0/16", "10.1.0.0/24"}, 2, "",
             "maskcraft-report: TAKEN \"10.1.0.0/24\": the taken block 10.1.0.0/24 is not inside 10.0.0.0/16\n"},
        Case{"free_taken_other_family", {"free", "10.0.0.0/16", "2001:db8::/32"}, 2, "",
             "maskcraft-report: TAKEN \"2001:db8::/32\": the taken block 2001:db8::/32 is not inside 10.0.0.0/16\n"},
        Case{"free_bad_line", {"free", "10.0.0.0/16", "--taken-file", "@BAD"}, 2, "",
             "maskcraft-report: @BAD:2: \"10.0.0.0/24 10.0.1.0/24\": the mask: octet \"24 10\" is not a decimal "
             "number\n"},
        Case{"free_missing_file", {"free", "10.0.0.0/16", "--taken-file", "/nonexistent/list"}, 2, "",
             "maskcraft-report: \"/nonexistent/list\": No such file or directory\n"},
        Case{"aggregate_both_families_ipv4_first",
             {"aggregate", "2001:db8:8000::/33", "10.0.0.128/25", "2001:db8::/33", "10.0.0.0/25", "10.0.1.0/24",
              "10.0.0.7"},
             0, "10.0.0.0/23\n2001:db8::/32\n", ""},
        Case{"aggregate_file", {"aggregate", "--file", "@FILE"}, 0, "10.0.0.0/23\n10.0.4.0/22\n",
             "maskcraft-report: @FILE:5 has host bits set; taking its network 10.0.1.0/24\n"},
        Case{"aggregate_host_bits_noted", {"aggregate", "10.0.0.1/24", "2001:db8::1/64"}, 0,
             "10.0.0.0/24\n2001:db8::/64\n",
             "maskcraft-report: CIDR \"10.0.0.1/24\" has host bits set; taking its network 10.0.0.0/24\n"
             "maskcraft-report: CIDR \"2001:db8::1/64\" has host bits set; taking its network 2001:db8::/64\n"},
        Case{"aggregate_refused_operand", {"aggregate", "10.0.0.0/8", "10.0.0/24"}, 2, "",
             "maskcraft-report: CIDR \"10.0.0/24\": expected four octets a.b.c.d, found 3\n"},
        Case{"aggregate_ranges_and_single_addresses", {"aggregate", "10.0.0.5-10.0.0.20", "10.0.0.21", "2001:db8::2 - 2001:db8::3"},
             0, "10.0.0.5/32\n10.0.0.6/31\n10.0.0.8/29\n10.0.0.16/30\n10.0.0.20/31\n2001:db8::2/127\n", ""},
        Case{"aggregate_as_ranges", {"aggregate", "--ranges", "10.0.0.0/25", "10.0.0.128-10.0.1.9", "10.0.3.3", "2001:db8::/127"},
             0, "10.0.0.0-10.0.1.9\n10.0.3.3-10.0.3.3\n2001:db8::-2001:db8::1\n", ""},
        Case{"aggregate_as_ranges_csv", {"aggregate", "--ranges", "--csv", "10.0.0.4-10.0.0.6", "::/0"}, 0,
             "first,last,addresses\r\n10.0.0.4,10.0.0.6,3\r\n"
             "::,ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff,340282366920938463463374607431768211456\r\n",
             ""},
        Case{"aggregate_as_ranges_json", {"aggregate", "--ranges", "--json", "2001:db8::1-2001:db8::5"}, 0,
             "[\n{\"first\":\"2001:db8::1\",\"last\":\"2001:db8::5\",\"addresses\":\"5\"}\n]\n", ""},
        Case{"aggregate_reversed_range", {"aggregate", "10.0.0.9-10.0.0.5"}, 2, "",
             "maskcraft-report: CIDR \"10.0.0.9-10.0.0.5\": the range ends before it starts\n"},
        Case{"aggregate_export", {"aggregate", "--ranges", "--file", "@CSV"}, 0, "10.0.0.0-10.0.1.127\n10.0.2.0-10.0.3.255\n", ""},
        Case{"aggregate_export_bad_row", {"aggregate", "--file", "@BADCSV"}, 2, "",
             "maskcraft-report: @BADCSV:3: \"10.0.1.0/33\": expected a prefix length from 0 to 32 or a mask such as "
             "255.255.240.0 after \"/\"\n"},
        Case{"free_from_an_export", {"free", "10.0.0.0/22", "--taken-file", "@CSV"}, 0, "10.0.1.128/25\n", ""},
        Case{"free_range_outside", {"free", "10.0.0.0/24", "10.0.0.200-10.0.1.5"}, 2, "",
             "maskcraft-report: TAKEN \"10.0.0.200-10.0.1.5\": the taken range 10.0.0.200-10.0.1.5 is not inside "
             "10.0.0.0/24\n"},
        Case{"aggregate_nothing_given", {"aggregate"}, 2, "",
             "maskcraft-report: aggregate needs CIDR operands, --file FILE or - for stdin\n"},
        Case{"split_taken_status", {"split", "10.0.0.0/24", "/26", "--taken", "10.0.0.0/26", "--taken", "10.0.0.65/32", "--csv"},
             0,
             "number,status,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
             "1,taken,10.0.0.0,26,255.255.255.192,10.0.0.1,10.0.0.62,10.0.0.63,62\r\n"
             "2,partly taken,10.0.0.64,26,255.255.255.192,10.0.0.65,10.0.0.126,10.0.0.127,62\r\n"
             "3,free,10.0.0.128,26,255.255.255.192,10.0.0.129,10.0.0.190,10.0.0.191,62\r\n"
             "4,free,10.0.0.192,26,255.255.255.192,10.0.0.193,10.0.0.254,10.0.0.255,62\r\n",
             ""},
        Case{"split_free_only_list_outside", {"split", "10.0.0.0/24", "/26", "--free-only", "--taken-file", "@FILE"},
             2, "", "maskcraft-report: @FILE:4: the taken block 10.0.4.0/22 is not inside 10.0.0.0/24\n"},
        // The range meets the first two subnets only.
        Case{"split_taken_range", {"split", "10.0.0.0/24", "/26", "--taken", "10.0.0.60-10.0.0.70", "--free-only", "--csv"}, 0,
             "number,status,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
             "1,free,10.0.0.128,26,255.255.255.192,10.0.0.129,10.0.0.190,10.0.0.191,62\r\n"
             "2,free,10.0.0.192,26,255.255.255.192,10.0.0.193,10.0.0.254,10.0.0.255,62\r\n",
             ""},
        Case{"split_free_only", {"split", "10.0.0.0/22", "/24", "--free-only", "--taken", "10.0.1.7", "--csv"}, 0,
             "number,status,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
             "1,free,10.0.0.0,24,255.255.255.0,10.0.0.1,10.0.0.254,10.0.0.255,254\r\n"
             "2,free,10.0.2.0,24,255.255.255.0,10.0.2.1,10.0.2.254,10.0.2.255,254\r\n"
             "3,free,10.0.3.0,24,255.255.255.0,10.0.3.1,10.0.3.254,10.0.3.255,254\r\n",
             ""},
        Case{"vlsm_taken_does_not_fit", {"vlsm", "10.0.0.0/24", "100", "--taken", "10.0.0.64/26", "--taken", "10.0.0.192/26"},
             2, "",
             "maskcraft-report: BLOCK \"10.0.0.0/24\": a request for 100 hosts needs 128 addresses; the largest free "
             "slot of 10.0.0.0/24 is 10.0.0.0/26 (64 addresses)\n"},
        Case{"vlsm_stdin_twice", {"vlsm", "10.0.0.0/24", "--requests", "-", "--taken-file", "-"}, 2, "",
             "maskcraft-report: --requests - and --taken-file - both read standard input; give one of them a file\n"},
        Case{"vlsm_taken_outside", {"vlsm", "10.0.0.0/24", "100", "--taken", "10.0.1.0/26"}, 2, "",
             "maskcraft-report: --taken \"10.0.1.0/26\": the taken block 10.0.1.0/26 is not inside 10.0.0.0/24\n"},
        Case{"vlsm_ipv6_taken", {"vlsm", "2001:db8::/126", "/127", "--taken", "2001:db8::/127", "--csv"}, 0,
             "number,status,name,network,prefix_length,first_host,last_host,usable_hosts\r\n"
             ",taken,,2001:db8::,127,2001:db8::,2001:db8::1,2\r\n"
             "1,allocated,,2001:db8::2,127,2001:db8::2,2001:db8::3,2\r\n",
             ""},
        Case{"vlsm_ipv6_taken_does_not_fit",
             {"vlsm", "2001:db8::/32", "/33", "--taken", "2001:db8::/34", "--taken", "2001:db8:c000::/34"}, 2, "",
             "maskcraft-report: BLOCK \"2001:db8::/32\": a request for a /33 needs 39614081257132168796771975168 "
             "addresses; the largest free slot of 2001:db8::/32 is 2001:db8:4000::/34 (19807040628566084398385987584 "
             "addresses)\n"},
        Case{"vlsm_ipv6_taken_of_the_other_family", {"vlsm", "2001:db8::/32", "/64", "--taken", "10.0.0.0/8"}, 2, "",
             "maskcraft-report: --taken \"10.0.0.0/8\": the taken block 10.0.0.0/8 is not inside 2001:db8::/32\n"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace maskcraft
