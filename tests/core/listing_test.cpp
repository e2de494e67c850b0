/*
 * Checks how a plan is shown: as a text, CSV or JSON listing, as table cells, as the row that a
 * typed number or address leads to, and as summary figures. Each test hands a plan's words to
 * Listing and questions the PlanListing it gets back; whole listings go through ListingWriter into
 * a string. Tables of cases hold exact expected results, while the property tests compare two
 * routes to the same result, such as writing in parts and writing at once. Rows count from 0, but
 * the subnet numbers shown count from 1 and pass over taken and unused rows.
 */
#include "maskcraft/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

#include "maskcraft/address_set.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"
#include "plan_words.h"

namespace maskcraft {
namespace {

// Gives the whole listing as one string, however it was cut into calls. The default of 1,048,576
// rows is above the row count of each plan written here, while a small rowsAtATime forces many
// calls, which is how the test of writing in parts uses it.
std::string Written(const PlanListing& listing, ListingFormat format, std::uint64_t rowsAtATime = 1 << 20) {
    StringOutput out;
    ListingWriter writer(listing, format);
    // WriteSome does its work in the condition and returns false once there is no more to write,
    // so the body stays empty. The same writer has to serve all the calls, because it carries the
    // position from one to the next.
    while (writer.WriteSome(out, rowsAtATime)) {
    }
    return out.Text();
}

// One plan, one format and the complete output expected. The name becomes part of the test's name
// through the lambda at the end of the table, so it must be unique there and hold only letters,
// digits and underscores.
struct FormatCase {
    const char* name;
    // The plan as separate words: its kind, the block, then the sizes and options. A word can
    // therefore hold blanks, quotes and commas without any escaping of its own, as the CSV quoting
    // case needs.
    std::vector<std::string> plan;
    ListingFormat format;
    // Compared byte for byte, padding and line ends included. CSV lines end in CR LF, text and
    // JSON lines in LF alone, and names outside ASCII are spelled as their UTF-8 bytes.
    const char* expected;
};

class ListingFormatTest : public testing::TestWithParam<FormatCase> {};

// The output is compared whole, so a change to a heading, a column width or a field's order shows
// up in each case of that format and has to be made in the table as well.
TEST_P(ListingFormatTest, WritesThePlan) {
    EXPECT_EQ(GetParam().expected, Written(Listing(GetParam().plan), GetParam().format));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ListingFormatTest,
    testing::Values(
        FormatCase{"classful_plan_of_172_16",
                   {"split", "172.16.0.0", "2", "--rfc950"},
                   ListingFormat::Text,
                   "Block 172.16.0.0/16 (Private-Use), new prefix /18, mask 255.255.192.0, 2 of 2 subnets (subnet zero and the "
                   "all-ones subnet not used), 16382 usable hosts per subnet\n"
                   "#  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  172.16.64.0/18      255.255.192.0    172.16.64.1      172.16.127.254   172.16.127.255   16382\n"
                   "2  172.16.128.0/18     255.255.192.0    172.16.128.1     172.16.191.254   172.16.191.255   16382\n"},
        FormatCase{"rfc3021_text",
                   {"split", "10.0.0.0/30", "/31"},
                   ListingFormat::Text,
                   "Block 10.0.0.0/30 (Private-Use), new prefix /31, mask 255.255.255.254, 2 of 2 subnets, 2 usable hosts per subnet\n"
                   "#  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  10.0.0.0/31         255.255.255.254  10.0.0.0         10.0.0.1         -                2\n"
                   "2  10.0.0.2/31         255.255.255.254  10.0.0.2         10.0.0.3         -                2\n"},
        FormatCase{"one_of_everything_in_the_singular",
                   {"split", "10.0.0.7/32", "1"},
                   ListingFormat::Text,
                   "Block 10.0.0.7/32 (Private-Use), new prefix /32, mask 255.255.255.255, 1 of 1 subnet, 1 usable host per subnet\n"
                   "#  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  10.0.0.7/32         255.255.255.255  10.0.0.7         10.0.0.7         -                1\n"},
        FormatCase{"csv_with_empty_broadcast",
                   {"split", "10.0.0.0/31", "/32"},
                   ListingFormat::Csv,
                   "number,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,10.0.0.0,32,255.255.255.255,10.0.0.0,10.0.0.0,,1\r\n"
                   "2,10.0.0.1,32,255.255.255.255,10.0.0.1,10.0.0.1,,1\r\n"},
        FormatCase{"all_of_the_new_prefix",
                   {"split", "10.0.0.0/24", "3", "--all"},
                   ListingFormat::Csv,
                   "number,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,10.0.0.0,26,255.255.255.192,10.0.0.1,10.0.0.62,10.0.0.63,62\r\n"
                   "2,10.0.0.64,26,255.255.255.192,10.0.0.65,10.0.0.126,10.0.0.127,62\r\n"
                   "3,10.0.0.128,26,255.255.255.192,10.0.0.129,10.0.0.190,10.0.0.191,62\r\n"
                   "4,10.0.0.192,26,255.255.255.192,10.0.0.193,10.0.0.254,10.0.0.255,62\r\n"},
        FormatCase{"ipv6_text",
                   {"split", "::/0", "/1"},
                   ListingFormat::Text,
                   "Block ::/0 (Reserved), new prefix /1, 2 of 2 subnets, 170141183460469231731687303715884105728 addresses per "
                   "subnet\n"
                   "#  Network                                      First address                            Last "
                   "address                             Addresses\n"
                   "1  ::/1                                         ::                                       "
                   "7fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff  170141183460469231731687303715884105728\n"
                   "2  8000::/1                                     8000::                                   "
                   "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff  170141183460469231731687303715884105728\n"},
        FormatCase{"ipv6_csv_one_address",
                   {"split", "2001:db8::/127", "/128"},
                   ListingFormat::Csv,
                   "number,network,prefix_length,first_host,last_host,usable_hosts\r\n"
                   "1,2001:db8::,128,2001:db8::,2001:db8::,1\r\n"
                   "2,2001:db8::1,128,2001:db8::1,2001:db8::1,1\r\n"},
        FormatCase{"vlsm_text_with_names_and_rest",
                   {"vlsm", "10.0.0.0/26", "lab=5", "sales=20", "6"},
                   ListingFormat::Text,
                   "Block 10.0.0.0/26 (Private-Use), 3 subnets, 48 of 64 addresses used, 16 unused\n"
                   "#  Name   Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  sales  10.0.0.0/27         255.255.255.224  10.0.0.1         10.0.0.30        10.0.0.31        30\n"
                   "2  lab    10.0.0.32/29        255.255.255.248  10.0.0.33        10.0.0.38        10.0.0.39        6\n"
                   "3         10.0.0.40/29        255.255.255.248  10.0.0.41        10.0.0.46        10.0.0.47        6\n"
                   "Unused blocks:\n"
                   "  10.0.0.48/28\n"},
        // A plan that fills its block has no rest to head.
        FormatCase{"vlsm_text_full_block",
                   {"vlsm", "10.0.0.0/29", "a=6"},
                   ListingFormat::Text,
                   "Block 10.0.0.0/29 (Private-Use), 1 subnet, 8 of 8 addresses used, 0 unused\n"
                   "#  Name  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  a     10.0.0.0/29         255.255.255.248  10.0.0.1         10.0.0.6         10.0.0.7         6\n"},
        // A right-to-left name is isolated, so it cannot reorder the row;
        // columns count characters, not bytes.
        FormatCase{"vlsm_text_right_to_left_name",
                   {"vlsm", "10.0.0.0/29", "\xd7\xa9\xd7\xa8\xd7\xaa=2", "caf\xc3\xa9=2"},
                   ListingFormat::Text,
                   "Block 10.0.0.0/29 (Private-Use), 2 subnets, 8 of 8 addresses used, 0 unused\n"
                   "#  Name  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  \xe2\x81\xa8\xd7\xa9\xd7\xa8\xd7\xaa\xe2\x81\xa9   10.0.0.0/30         255.255.255.252  10.0.0.1   "
                   "      10.0.0.2         10.0.0.3         2\n"
                   "2  caf\xc3\xa9  10.0.0.4/30         255.255.255.252  10.0.0.5         10.0.0.6         10.0.0.7    "
                   "     2\n"},
        FormatCase{"vlsm_csv_quotes_names_and_keeps_them_as_typed",
                   {"vlsm", "10.0.0.0/29", "a \"b\", c=2", "\xd7\xa9=1"},
                   ListingFormat::Csv,
                   "number,name,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,\"a \"\"b\"\", c\",10.0.0.0,30,255.255.255.252,10.0.0.1,10.0.0.2,10.0.0.3,2\r\n"
                   "2,\xd7\xa9,10.0.0.4,30,255.255.255.252,10.0.0.5,10.0.0.6,10.0.0.7,2\r\n"},
        FormatCase{"vlsm_csv_unused_rows_without_number",
                   {"vlsm", "10.0.0.0/29", "2"},
                   ListingFormat::Csv,
                   "number,name,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,,10.0.0.0,30,255.255.255.252,10.0.0.1,10.0.0.2,10.0.0.3,2\r\n"
                   ",,10.0.0.4,30,255.255.255.252,10.0.0.5,10.0.0.6,10.0.0.7,2\r\n"},
        FormatCase{"vlsm_json_exactly_full",
                   {"vlsm", "10.0.0.0/30", "x\\\"y=2"},
                   ListingFormat::Json,
                   "{\"block\":\"10.0.0.0/30\",\"addresses\":4,\"addresses_used\":4,\"addresses_unused\":0,"
                   "\"address_space\":\"Private-Use\",\"subnets\":[\n{\"number\":1,\"name\":\"x\\\\\\\"y\",\"network\":\"10.0.0.0\",\"prefix_length\":30,"
                   "\"subnet_mask\":\"255.255.255.252\",\"first_host\":\"10.0.0.1\",\"last_host\":\"10.0.0.2\","
                   "\"broadcast\":\"10.0.0.3\",\"usable_hosts\":2}\n],\"unused\":[]}\n"},
        FormatCase{"vlsm_json_with_rest",
                   {"vlsm", "10.0.0.0/28", "2"},
                   ListingFormat::Json,
                   "{\"block\":\"10.0.0.0/28\",\"addresses\":16,\"addresses_used\":4,\"addresses_unused\":12,"
                   "\"address_space\":\"Private-Use\",\"subnets\":[\n{\"number\":1,\"name\":null,\"network\":\"10.0.0.0\",\"prefix_length\":30,"
                   "\"subnet_mask\":\"255.255.255.252\",\"first_host\":\"10.0.0.1\",\"last_host\":\"10.0.0.2\","
                   "\"broadcast\":\"10.0.0.3\",\"usable_hosts\":2}\n],\"unused\":[\"10.0.0.4/30\",\"10.0.0.8/29\"]}\n"},
        FormatCase{"split_json_ipv6",
                   {"split", "2001:db8::/32", "/33"},
                   ListingFormat::Json,
                   "{\"block\":\"2001:db8::/32\",\"new_prefix\":33,\"subnet_mask\":null,\"rfc950\":false,"
                   "\"subnets_available\":\"2\",\"subnets_listed\":\"2\",\"usable_hosts_per_subnet\":"
                   "\"39614081257132168796771975168\",\"address_space\":\"Documentation\",\"subnets\":[\n"
                   "{\"number\":1,\"name\":null,\"network\":\"2001:db8::\",\"prefix_length\":33,\"subnet_mask\":null,"
                   "\"first_host\":\"2001:db8::\",\"last_host\":\"2001:db8:7fff:ffff:ffff:ffff:ffff:ffff\","
                   "\"broadcast\":null,\"usable_hosts\":\"39614081257132168796771975168\"},\n"
                   "{\"number\":2,\"name\":null,\"network\":\"2001:db8:8000::\",\"prefix_length\":33,\"subnet_mask\":"
                   "null,\"first_host\":\"2001:db8:8000::\",\"last_host\":\"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff\","
                   "\"broadcast\":null,\"usable_hosts\":\"39614081257132168796771975168\"}\n]}\n"},
        // Taken space: a status column, and a VLSM plan's taken blocks among its subnets.
        FormatCase{"split_text_taken",
                   {"split", "10.0.0.0/28", "/30", "--taken=10.0.0.0/30", "--taken=10.0.0.9/32"},
                   ListingFormat::Text,
                   "Block 10.0.0.0/28 (Private-Use), new prefix /30, mask 255.255.255.252, 4 of 4 subnets, 2 usable hosts per subnet\n"
                   "#  Status        Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  taken         10.0.0.0/30         255.255.255.252  10.0.0.1         10.0.0.2         10.0.0.3         2\n"
                   "2  free          10.0.0.4/30         255.255.255.252  10.0.0.5         10.0.0.6         10.0.0.7         2\n"
                   "3  partly taken  10.0.0.8/30         255.255.255.252  10.0.0.9         10.0.0.10        10.0.0.11        2\n"
                   "4  free          10.0.0.12/30        255.255.255.252  10.0.0.13        10.0.0.14        10.0.0.15        2\n"},
        FormatCase{"split_csv_ipv6_taken",
                   {"split", "2001:db8::/47", "/48", "--taken=2001:db8:1::/64"},
                   ListingFormat::Csv,
                   "number,status,network,prefix_length,first_host,last_host,usable_hosts\r\n"
                   "1,free,2001:db8::,48,2001:db8::,2001:db8:0:ffff:ffff:ffff:ffff:ffff,1208925819614629174706176\r\n"
                   "2,partly taken,2001:db8:1::,48,2001:db8:1::,2001:db8:1:ffff:ffff:ffff:ffff:ffff,"
                   "1208925819614629174706176\r\n"},
        // Free only: numbered among themselves, the partly taken left out too.
        FormatCase{"split_free_only_csv",
                   {"split", "10.0.0.0/28", "/30", "--free-only", "--taken=10.0.0.4/30", "--taken=10.0.0.9/32"},
                   ListingFormat::Csv,
                   "number,status,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,free,10.0.0.0,30,255.255.255.252,10.0.0.1,10.0.0.2,10.0.0.3,2\r\n"
                   "2,free,10.0.0.12,30,255.255.255.252,10.0.0.13,10.0.0.14,10.0.0.15,2\r\n"},
        // The heading and the JSON count the subnets listed, the free ones.
        FormatCase{"split_free_only_text",
                   {"split", "10.0.0.0/28", "/30", "--free-only", "--taken=10.0.0.4/30"},
                   ListingFormat::Text,
                   "Block 10.0.0.0/28 (Private-Use), new prefix /30, mask 255.255.255.252, 3 free of 4 subnets, 2 usable hosts per subnet\n"
                   "#  Status        Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "1  free          10.0.0.0/30         255.255.255.252  10.0.0.1         10.0.0.2         10.0.0.3         2\n"
                   "2  free          10.0.0.8/30         255.255.255.252  10.0.0.9         10.0.0.10        10.0.0.11        2\n"
                   "3  free          10.0.0.12/30        255.255.255.252  10.0.0.13        10.0.0.14        10.0.0.15        2\n"},
        FormatCase{"split_free_only_json_counts_the_listed",
                   {"split", "10.0.0.0/29", "/30", "--free-only", "--taken=10.0.0.4/30"},
                   ListingFormat::Json,
                   "{\"block\":\"10.0.0.0/29\",\"new_prefix\":30,\"subnet_mask\":\"255.255.255.252\",\"rfc950\":false,"
                   "\"subnets_available\":2,\"subnets_listed\":1,\"usable_hosts_per_subnet\":2,"
                   "\"address_space\":\"Private-Use\",\"subnets\":[\n"
                   "{\"number\":1,\"status\":\"free\",\"name\":null,\"network\":\"10.0.0.0\",\"prefix_length\":30,"
                   "\"subnet_mask\":\"255.255.255.252\",\"first_host\":\"10.0.0.1\",\"last_host\":\"10.0.0.2\","
                   "\"broadcast\":\"10.0.0.3\",\"usable_hosts\":2}\n"
                   "]}\n"},
        FormatCase{"split_free_only_of_the_whole_space",
                   {"split", "0.0.0.0/0", "/2", "--free-only", "--taken=64.0.0.0/2", "--taken=192.0.0.0/3"},
                   ListingFormat::Csv,
                   "number,status,network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n"
                   "1,free,0.0.0.0,2,192.0.0.0,0.0.0.1,63.255.255.254,63.255.255.255,1073741822\r\n"
                   "2,free,128.0.0.0,2,192.0.0.0,128.0.0.1,191.255.255.254,191.255.255.255,1073741822\r\n"},
        FormatCase{"vlsm_text_taken",
                   {"vlsm", "10.0.0.0/27", "a=6", "b=2", "--taken=10.0.0.0/29", "--taken=10.0.0.12/30"},
                   ListingFormat::Text,
                   "Block 10.0.0.0/27 (Private-Use), 2 subnets, 12 of 32 addresses used, 8 unused, 12 taken\n"
                   "#  Status        Name  Network             Mask             First host       Last host        Broadcast        Hosts\n"
                   "   taken               10.0.0.0/29         255.255.255.248  10.0.0.1         10.0.0.6         10.0.0.7         6\n"
                   "1  allocated     b     10.0.0.8/30         255.255.255.252  10.0.0.9         10.0.0.10        10.0.0.11        2\n"
                   "   taken               10.0.0.12/30        255.255.255.252  10.0.0.13        10.0.0.14        10.0.0.15        2\n"
                   "2  allocated     a     10.0.0.16/29        255.255.255.248  10.0.0.17        10.0.0.22        10.0.0.23        6\n"
                   "Unused blocks:\n"
                   "  10.0.0.24/29\n"},
        FormatCase{"vlsm_json_taken",
                   {"vlsm", "10.0.0.0/29", "2", "--taken=10.0.0.4/30"},
                   ListingFormat::Json,
                   "{\"block\":\"10.0.0.0/29\",\"addresses\":8,\"addresses_used\":4,\"addresses_unused\":0,"
                   "\"addresses_taken\":4,\"address_space\":\"Private-Use\",\"subnets\":[\n"
                   "{\"number\":1,\"status\":\"allocated\",\"name\":null,\"network\":\"10.0.0.0\",\"prefix_length\":30,"
                   "\"subnet_mask\":\"255.255.255.252\",\"first_host\":\"10.0.0.1\",\"last_host\":\"10.0.0.2\","
                   "\"broadcast\":\"10.0.0.3\",\"usable_hosts\":2},\n"
                   "{\"number\":null,\"status\":\"taken\",\"name\":null,\"network\":\"10.0.0.4\",\"prefix_length\":30,"
                   "\"subnet_mask\":\"255.255.255.252\",\"first_host\":\"10.0.0.5\",\"last_host\":\"10.0.0.6\","
                   "\"broadcast\":\"10.0.0.7\",\"usable_hosts\":2}\n],\"unused\":[]}\n"},
        // IPv6 VLSM: the split's IPv6 columns with the names, counts past 64 bits.
        FormatCase{"vlsm_ipv6_text",
                   {"vlsm", "2001:db8::/62", "lan=/64", "/63"},
                   ListingFormat::Text,
                   "Block 2001:db8::/62 (Documentation), 2 subnets, 55340232221128654848 of 73786976294838206464 addresses used, 18446744073709551616 unused\n"
                   "#  Name  Network                                      First address                            Last address                             Addresses\n"
                   "1        2001:db8::/63                                2001:db8::                               2001:db8:0:1:ffff:ffff:ffff:ffff         36893488147419103232\n"
                   "2  lan   2001:db8:0:2::/64                            2001:db8:0:2::                           2001:db8:0:2:ffff:ffff:ffff:ffff         18446744073709551616\n"
                   "Unused blocks:\n"
                   "  2001:db8:0:3::/64\n"},
        FormatCase{"vlsm_ipv6_csv_taken",
                   {"vlsm", "2001:db8::/125", "a=/127", "/128", "--taken=2001:db8::/127"},
                   ListingFormat::Csv,
                   "number,status,name,network,prefix_length,first_host,last_host,usable_hosts\r\n"
                   ",taken,,2001:db8::,127,2001:db8::,2001:db8::1,2\r\n"
                   "1,allocated,a,2001:db8::2,127,2001:db8::2,2001:db8::3,2\r\n"
                   "2,allocated,,2001:db8::4,128,2001:db8::4,2001:db8::4,1\r\n"
                   ",free,,2001:db8::5,128,2001:db8::5,2001:db8::5,1\r\n"
                   ",free,,2001:db8::6,127,2001:db8::6,2001:db8::7,2\r\n"},
        // ::/0 filled: 2^128 addresses used, one more than a 128-bit count holds.
        FormatCase{"vlsm_ipv6_json_whole_space",
                   {"vlsm", "::/0", "/1", "top=/1"},
                   ListingFormat::Json,
                   "{\"block\":\"::/0\",\"addresses\":\"340282366920938463463374607431768211456\","
                   "\"addresses_used\":\"340282366920938463463374607431768211456\",\"addresses_unused\":\"0\","
                   "\"address_space\":\"Reserved\",\"address_space_warning\":\"::/0 straddles Unspecified, Loopback, "
                   "IPv4-mapped, IPv4-IPv6 Translat., Discard-Only, Global Unicast, Segment Routing (SRv6) SIDs, "
                   "Unique-Local, Link-Local, Multicast and Reserved\","
                   "\"subnets\":[\n"
                   "{\"number\":1,\"name\":null,\"network\":\"::\",\"prefix_length\":1,\"subnet_mask\":null,\"first_host\":\"::\","
                   "\"last_host\":\"7fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\",\"broadcast\":null,"
                   "\"usable_hosts\":\"170141183460469231731687303715884105728\"},\n"
                   "{\"number\":2,\"name\":\"top\",\"network\":\"8000::\",\"prefix_length\":1,\"subnet_mask\":null,\"first_host\":\"8000::\","
                   "\"last_host\":\"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\",\"broadcast\":null,"
                   "\"usable_hosts\":\"170141183460469231731687303715884105728\"}\n],\"unused\":[]}\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Every plan shape, for the properties below.
const std::vector<std::vector<std::string>> kPlans = {
    {"split", "10.0.0.0/24", "/30"},
    {"split", "172.16.0.0", "6", "--rfc950"},
    {"split", "2001:db8::/48", "/56"},
    {"vlsm", "10.0.0.0/22", "sales=300", "lab=60", "\xd7\xa9\xd7\xa8\xd7\xaa=20", "2", "2"},
    {"vlsm", "192.168.0.0/30", "only=2"},
    {"vlsm", "10.0.0.0/24", "a=30", "b=2", "--taken=10.0.0.0/27", "--taken=10.0.0.64/28"},
    {"split", "10.0.0.0/24", "/27", "--taken=10.0.0.0/27", "--taken=10.0.0.64/28"},
    {"split", "2001:db8::/48", "/52", "--free-only", "--taken=2001:db8:0:1000::/52", "--taken=2001:db8:0:3000::/56"},
    {"vlsm", "2001:db8::/48", "core=/52", "\xd7\xa9\xd7\xa8\xd7\xaa=/64", "/56"},
    {"vlsm", "2001:db8::/56", "/60", "/64", "--taken=2001:db8::/62", "--taken=2001:db8:0:20::/59"},
};

// A listing written a row at a time is the listing written at once: the
// window writes in parts, between looks at Cancel.
TEST(ListingWriter, InPartsGivesTheSameBytes) {
    for (const auto& plan : kPlans) {
        // Built once for each plan and never changed, so the five writers that follow for each
        // format all begin from the same state and only the step size differs.
        const PlanListing listing = Listing(plan);
        // Each format ends differently: text heads its unused blocks with a line of their own, CSV
        // adds them as rows without a number, and JSON has brackets to close. A break between
        // calls can go wrong in any of these places.
        for (ListingFormat format : {ListingFormat::Text, ListingFormat::Csv, ListingFormat::Json}) {
            // One row for each call puts a break after every row. A heading written again, or a
            // comma lost between two JSON subnets, would change the bytes. The block, plan[1],
            // tells in a failure which plan it was.
            EXPECT_EQ(Written(listing, format), Written(listing, format, 1)) << plan[1];
            EXPECT_EQ(Written(listing, format), Written(listing, format, 3)) << plan[1];
        }
    }
}

// The pages read the text listing line by line: the same lines.
TEST(PlanListing, TextLinesAreTheTextListing) {
    for (const auto& plan : kPlans) {
        const PlanListing listing = Listing(plan);
        // Collects the lines as the pages get them, to be held against the written text, which
        // serves as the reference here.
        std::string joined;
        std::size_t widest = 0;
        // The index is a UInt128 like a row number, since a listing can have more lines than 64
        // bits count. TextLineCount has to include the two heading lines and, in a VLSM plan, the
        // unused blocks with their own heading; otherwise the joined text would fall short.
        for (UInt128 i; i < listing.TextLineCount(); i += UInt128{1}) {
            const std::string line = listing.TextLine(i);
            // TextLine returns a line without its end, so one is added to each, the last included,
            // as in the written listing.
            joined += line + "\n";
            if (i != UInt128{}) widest = std::max(widest, DisplayWidth(line));
        }
        EXPECT_EQ(Written(listing, ListingFormat::Text), joined) << plan[1];
        // The width has to match exactly. A value one column too large fails just as one too small
        // does, so an upper bound is not enough.
        EXPECT_EQ(widest, listing.WidestTextLine()) << plan[1];
    }
}

// Compares each estimate with the size of the listing actually written. The last check takes ::/0
// into /127, which has 2^127 rows and cannot be written: 50 times 2^128 bytes comes to 100 bytes a
// row, less than a CSV row with three full-length IPv6 addresses takes. That total is past 128
// bits, so the comparison is made in floating point.
TEST(PlanListing, EstimatesItsSizeWithinOnePercent) {
    // The /16 into /30 has 16,384 rows and the /48 into /64 has 65,536, so the numbers and
    // addresses grow longer down the listing, and an estimate taken from the first row alone would
    // come out low. The VLSM plans are short, which gives their headings and unused blocks more
    // weight.
    const std::vector<std::vector<std::string>> plans = {
        {"split", "10.0.0.0/16", "/30"}, {"split", "2001:db8::/48", "/64"}, {"vlsm", "10.0.0.0/16", "500", "a=20", "2"},
        {"vlsm", "2001:db8::/32", "/48", "a=/64", "/127"}};
    for (const auto& plan : plans) {
        const PlanListing listing = Listing(plan);
        for (ListingFormat format : {ListingFormat::Text, ListingFormat::Csv, ListingFormat::Json}) {
            // Writes the listing in full to learn its real size, which works only because these
            // plans have at most 65,536 subnets. It is a double so that the one percent below
            // keeps its fraction.
            const double actual = static_cast<double>(Written(listing, format).size());
            const double estimate = listing.EstimatedBytes(format);
            // The tolerance is one percent of the real size, above or below, so it shrinks with
            // the listing: 1,000 bytes allow an error of 10. The message gives the format as a
            // number beside the block.
            EXPECT_NEAR(actual, estimate, actual / 100) << plan[1] << " format " << static_cast<int>(format);
        }
    }
    // Far past what any file holds, and still counted.
    EXPECT_GT(Listing({"split", "::/0", "/127"}).EstimatedBytes(ListingFormat::Csv), 50 * UInt128::Max().ToDouble());
}

// A plan, the position of one cell and the text it must show. These cases have no names, so
// GoogleTest numbers them in table order, and a case put in the middle renumbers those after it.
struct CellCase {
    std::vector<std::string> plan;
    // Counts from 0 over all rows, the unused blocks included, and may lie past the last row. The
    // test widens it to the UInt128 that Cell takes.
    std::uint64_t row;
    PlanListing::Column column;
    const char* cell;
};

class PlanListingCellTest : public testing::TestWithParam<CellCase> {};

// Asks for a single cell without writing a listing first. Cell and the written text can differ on
// purpose: an unused block has the word unused in its number cell, but no number field in the
// text.
TEST_P(PlanListingCellTest, AsTheTableShowsIt) {
    EXPECT_EQ(GetParam().cell, Listing(GetParam().plan).Cell(UInt128{GetParam().row}, GetParam().column));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, PlanListingCellTest,
    testing::Values(CellCase{{"split", "10.0.0.0/30", "/31"}, 1, PlanListing::BroadcastColumn, "-"},
                    CellCase{{"split", "10.0.0.0/30", "/31"}, 1, PlanListing::NumberColumn, "2"},
                    CellCase{{"split", "10.0.0.0/30", "/31"}, 2, PlanListing::NumberColumn, ""},
                    CellCase{{"split", "2001:db8::/64", "/65"}, 0, PlanListing::MaskColumn, ""},
                    CellCase{{"split", "2001:db8::/64", "/65"}, 1, PlanListing::UsableHostsColumn, "9223372036854775808"},
                    CellCase{{"vlsm", "10.0.0.0/28", "web=2"}, 0, PlanListing::NameColumn, "web"},
                    CellCase{{"vlsm", "10.0.0.0/28", "web=2"}, 1, PlanListing::NumberColumn, "unused"},
                    CellCase{{"vlsm", "10.0.0.0/28", "web=2"}, 2, PlanListing::NetworkColumn, "10.0.0.8/29"},
                    CellCase{{"vlsm", "2001:db8::/62", "lan=/64"}, 0, PlanListing::MaskColumn, ""},
                    CellCase{{"vlsm", "2001:db8::/62", "lan=/64"}, 0, PlanListing::UsableHostsColumn, "18446744073709551616"},
                    CellCase{{"vlsm", "2001:db8::/62", "lan=/64"}, 0, PlanListing::NameColumn, "lan"},
                    CellCase{{"vlsm", "2001:db8::/62", "lan=/64"}, 1, PlanListing::NumberColumn, "unused"},
                    CellCase{{"vlsm", "2001:db8::/62", "lan=/64"}, 2, PlanListing::NetworkColumn, "2001:db8:0:2::/63"}));

// A case either finds a row or is refused. An empty row means refused, and says then holds a piece
// of the message. The name goes into the test's name through the lambda at the end of the table.
struct FindCase {
    const char* name;
    std::vector<std::string> plan;
    // The text as typed, not tidied: blanks around a number are accepted, and blanks alone count
    // as nothing typed and are refused with a hint.
    const char* text;
    std::optional<UInt128> row;  // or refused, saying `says`
    // Stays empty in cases that find a row. An empty piece occurs in any message, so a refusal
    // case that left it out would accept whatever the error said.
    const char* says = "";
};

class FindRowTest : public testing::TestWithParam<FindCase> {};

// A number or an address names the row that shows it; the found row's
// number or block is checked against the text, so the case cannot agree
// with a wrong row by accident.
TEST_P(FindRowTest, NamesTheRowOrSaysWhyNot) {
    // The listing has to outlive this line, as FindRow is asked of it below; the result holds
    // either a row or the reason for the refusal.
    const PlanListing listing = Listing(GetParam().plan);
    const auto found = listing.FindRow(GetParam().text);
    if (!GetParam().row) {
        // The text after << is built only when the assertion fails, that is when found does hold a
        // row, so reading through found is valid there.
        ASSERT_FALSE(found) << "row " << found->ToDecimal();
        // Looks for a piece of the message and not the whole, so the words around it can change
        // without touching the table.
        EXPECT_NE(found.Error().find(GetParam().says), std::string::npos) << found.Error();
        // A refusal case ends here. Its row is empty, and the comparison below would read through
        // it.
        return;
    }
    // An ASSERT, so that the next line reads through found only when there is a row; the message
    // shows why the text was refused.
    ASSERT_TRUE(found) << found.Error();
    EXPECT_EQ(*GetParam().row, *found) << found->ToDecimal();
}

// A /32 holds 2^32 subnets of /64, so the last one is in row 2^32 - 1. Shifted right by 16 the
// value is 65,536, the weight of the third group of the address: 2001:db8:1:2::99 lies in row 1 *
// 65,536 + 2 = 65,538.
const UInt128 k2To32{std::uint64_t{1} << 32};

INSTANTIATE_TEST_SUITE_P(
    Texts, FindRowTest,
    testing::Values(
        FindCase{"first_number", {"split", "10.0.0.0/8", "/30"}, "1", UInt128{0}},
        FindCase{"last_number_blanks_around", {"split", "10.0.0.0/8", "/30"}, " 4194304 ", UInt128{4194303}},
        FindCase{"number_past_the_last", {"split", "10.0.0.0/8", "/30"}, "4194305", std::nullopt, "numbered 1 to 4194304"},
        FindCase{"number_zero", {"split", "10.0.0.0/8", "/30"}, "0", std::nullopt, "numbered 1 to 4194304"},
        FindCase{"number_past_128_bits", {"split", "2001:db8::/32", "/128"}, "999999999999999999999999999999999999999999",
                 std::nullopt, "numbered 1 to 79228162514264337593543950336"},
        FindCase{"number_past_int", {"split", "2001:db8::/32", "/64"}, "3000000000", UInt128{2999999999}},
        FindCase{"last_of_2_to_96", {"split", "2001:db8::/32", "/128"}, "79228162514264337593543950336",
                 UInt128{0xffffffffu, ~std::uint64_t{0}}},
        FindCase{"address_inside_a_subnet", {"split", "10.0.0.0/8", "/30"}, "10.0.1.6", UInt128{65}},
        FindCase{"block_as_the_table_shows_it", {"split", "2001:db8::/32", "/64"}, "2001:db8:ffff:ffff::/64",
                 k2To32 - UInt128{1}},
        FindCase{"address_with_host_bits", {"split", "2001:db8::/32", "/64"}, "2001:db8:1:2::99", (k2To32 >> 16) + UInt128{2}},
        FindCase{"address_outside", {"split", "10.0.0.0/8", "/30"}, "11.0.0.1", std::nullopt, "\"11.0.0.1\" is not in 10.0.0.0/8"},
        FindCase{"other_family", {"split", "10.0.0.0/8", "/30"}, "2001:db8::1", std::nullopt, "IPv6 address, and the plan is of 10.0.0.0/8"},
        FindCase{"bad_address", {"split", "10.0.0.0/8", "/30"}, "10.0.300.1", std::nullopt, "\"10.0.300.1\": "},
        FindCase{"bad_block", {"split", "10.0.0.0/8", "/30"}, "10.0.0.0/40", std::nullopt, "\"10.0.0.0/40\""},
        FindCase{"neither", {"split", "10.0.0.0/8", "/30"}, "last", std::nullopt, "expected a subnet number such as 5"},
        FindCase{"empty", {"split", "10.0.0.0/8", "/30"}, "  ", std::nullopt, "Type a subnet number or an address in 10.0.0.0/8"},
        // Subnet zero left out: the first listed subnet is the block's second.
        FindCase{"rfc950_second_subnet", {"split", "172.16.0.0", "2", "--rfc950"}, "172.16.64.1", UInt128{0}},
        FindCase{"rfc950_subnet_zero", {"split", "172.16.0.0", "2", "--rfc950"}, "172.16.0.1", std::nullopt,
                 "in none of the subnets listed"},
        FindCase{"rfc950_all_ones", {"split", "172.16.0.0", "2", "--rfc950"}, "172.16.255.1", std::nullopt,
                 "in none of the subnets listed"},
        FindCase{"count_leaves_the_rest", {"split", "10.0.0.0/24", "3"}, "10.0.0.200", std::nullopt,
                 "in none of the subnets listed"},
        // Free only: numbered among the free subnets, the taken ones skipped.
        FindCase{"free_only_after_taken", {"split", "10.0.0.0/24", "/26", "--taken=10.0.0.64/26", "--free-only"},
                 "10.0.0.130", UInt128{1}},
        FindCase{"free_only_taken", {"split", "10.0.0.0/24", "/26", "--taken=10.0.0.64/26", "--free-only"},
                 "10.0.0.70", std::nullopt, "in none of the subnets listed"},
        FindCase{"free_only_number", {"split", "10.0.0.0/24", "/26", "--taken=10.0.0.64/26", "--free-only"}, "3",
                 UInt128{2}},
        // VLSM around taken space: the taken rows come between the subnets.
        FindCase{"vlsm_number_after_taken", {"vlsm", "10.0.0.0/24", "a=100", "b=20", "--taken=10.0.0.0/26"}, "2",
                 UInt128{2}},
        FindCase{"vlsm_taken_row", {"vlsm", "10.0.0.0/24", "a=100", "b=20", "--taken=10.0.0.0/26"}, "10.0.0.9",
                 UInt128{0}},
        FindCase{"vlsm_unused_row", {"vlsm", "10.0.0.0/24", "a=100"}, "10.0.0.200", UInt128{1}},
        FindCase{"vlsm_number_past", {"vlsm", "10.0.0.0/24", "a=100"}, "2", std::nullopt, "the plan has subnet 1 only"}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// The figures are compared as text, since one of them, the 2^128 addresses of ::/0, is more than a
// UInt128 can hold.
TEST(PlanListing, FiguresOfEachShape) {
    // Six subnets need 3 borrowed bits, so the /16 becomes eight /19 of 8,192 addresses, 8,190 of
    // them usable. Used counts the six listed, 6 * 8,192 = 49,152, and the two not listed make up
    // the 16,384 unused. Available still says 8.
    const PlanListing::Figures split = Listing({"split", "10.5.0.0/16", "6"}).Summary();
    EXPECT_EQ("/19", split.NewPrefix);
    EXPECT_EQ("255.255.224.0", split.Mask);
    EXPECT_EQ("8", split.Available);
    EXPECT_EQ("8190", split.UsableHosts);
    EXPECT_EQ("49152", split.AddressesUsed);
    EXPECT_EQ("16384", split.AddressesUnused);
    // Two /1 fill the space. A 128-bit count of the used addresses would wrap to 0 here, the same
    // text as the unused figure, so the two checks together tell a full plan from an empty one.
    const PlanListing::Figures whole = Listing({"split", "::/0", "/1"}).Summary();
    EXPECT_EQ("340282366920938463463374607431768211456", whole.AddressesUsed);
    EXPECT_EQ("0", whole.AddressesUnused);
    // 100, 50 and 2 hosts need a /25, a /26 and a /30, and 128 + 64 + 4 = 196 addresses are used.
    // With more than one size the prefix figure becomes a range, and the mask says varies because
    // no single mask fits.
    const PlanListing::Figures vlsm = Listing({"vlsm", "10.0.0.0/24", "100", "50", "2"}).Summary();
    EXPECT_EQ("/25 to /30", vlsm.NewPrefix);
    EXPECT_EQ("varies", vlsm.Mask);
    EXPECT_EQ("196", vlsm.AddressesUsed);
    // The requests are out of order on purpose of the check: the range runs from the shortest
    // prefix to the longest, /1 to /64, although /2 is asked for last. Used is 2^127 + 2^126 +
    // 2^64, which leaves 2^126 - 2^64.
    const PlanListing::Figures vlsm6 = Listing({"vlsm", "::/0", "/1", "/64", "/2"}).Summary();
    EXPECT_EQ("/1 to /64", vlsm6.NewPrefix);
    // An IPv6 plan has no dotted mask at all, so this figure is empty even though the sizes differ
    // and an IPv4 plan would say varies.
    EXPECT_EQ("", vlsm6.Mask);
    EXPECT_EQ("255211775190703847615977699647535710208", vlsm6.AddressesUsed);
    EXPECT_EQ("85070591730234615847396907784232501248", vlsm6.AddressesUnused);
}

}  // namespace
}  // namespace maskcraft
