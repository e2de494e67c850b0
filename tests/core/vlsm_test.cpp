#include "maskcraft/vlsm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maskcraft {
namespace {

struct HostsCase {
    std::uint64_t hosts;
    int prefix;
};

class PrefixForHostsTest : public testing::TestWithParam<HostsCase> {};

TEST_P(PrefixForHostsTest, SmallestBlockWithRoomForTheHosts) {
    EXPECT_EQ(GetParam().prefix, PrefixForHosts(GetParam().hosts).value_or(-1));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PrefixForHostsTest,
    testing::Values(HostsCase{1, 30}, HostsCase{2, 30}, HostsCase{3, 29}, HostsCase{6, 29},
                    // Where other tools go wrong: 7 to 14 hosts need a /28, 50 a /26, 200 a /24.
                    HostsCase{7, 28}, HostsCase{14, 28}, HostsCase{15, 27}, HostsCase{30, 27}, HostsCase{50, 26},
                    HostsCase{126, 25}, HostsCase{127, 24}, HostsCase{200, 24}, HostsCase{254, 24},
                    HostsCase{255, 23}, HostsCase{4294967294u, 0}, HostsCase{4294967295u, -1},
                    HostsCase{~std::uint64_t{0}, -1}));

// "name=hosts", "hosts", "name=/prefix" or "/prefix"; the expected listing
// as "name block" lines.
struct PlanCase {
    const char* label;
    const char* block;
    std::vector<std::string> requests;
    std::vector<std::string> subnets;  // in address order
    std::vector<std::string> unused;
};

std::vector<HostRequest> Requests(const std::vector<std::string>& texts) {
    std::vector<HostRequest> requests;
    for (const std::string& text : texts) {
        const auto eq = text.find('=');
        const std::string name = eq == std::string::npos ? "" : text.substr(0, eq);
        const std::string size = eq == std::string::npos ? text : text.substr(eq + 1);
        if (size.starts_with("/")) requests.push_back({name, 0, std::stoi(size.substr(1))});
        else requests.push_back({name, std::stoull(size)});
    }
    return requests;
}

// A plan of a block of either family: its subnets as "name block", its rest, or its refusal.
struct Placed {
    std::vector<std::string> subnets, unused;
    std::string error;
};

Placed Place(const char* block, const std::vector<std::string>& requests) {
    return std::visit(
        [&](const auto& b) {
            const auto plan = BasicVlsmPlan<decltype(b.Network)>::Place(b, Requests(requests));
            Placed placed;
            if (!plan) {
                placed.error = plan.Error();
                return placed;
            }
            std::uint64_t number = 0;
            for (const auto& s : *plan) {
                EXPECT_EQ(++number, s.Number);
                placed.subnets.push_back(*s.Name + " " + s.Block.ToString());
            }
            for (auto rest = plan->Unused(); !rest.Done();) placed.unused.push_back(rest.Next().ToString());
            return placed;
        },
        *ParseBlock(block));
}

class VlsmTest : public testing::TestWithParam<PlanCase> {};

TEST_P(VlsmTest, PlacesLargestFirstAndCoversTheRest) {
    const PlanCase& c = GetParam();
    const Placed placed = Place(c.block, c.requests);
    ASSERT_EQ("", placed.error);
    EXPECT_EQ(c.subnets, placed.subnets);
    EXPECT_EQ(c.unused, placed.unused);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, VlsmTest,
    testing::Values(
        PlanCase{"largest_first", "10.0.0.0/24", {"a=10", "b=100", "c=2"},
                 {"b 10.0.0.0/25", "a 10.0.0.128/28", "c 10.0.0.144/30"},
                 {"10.0.0.148/30", "10.0.0.152/29", "10.0.0.160/27", "10.0.0.192/26"}},
        PlanCase{"ties_keep_their_order", "192.168.0.0/24", {"x=20", "y=30", "z=25"},
                 {"x 192.168.0.0/27", "y 192.168.0.32/27", "z 192.168.0.64/27"},
                 {"192.168.0.96/27", "192.168.0.128/25"}},
        PlanCase{"exactly_fills", "10.0.0.0/24", {"126", "62", "30", "14", "6", "2", "2"},
                 {" 10.0.0.0/25", " 10.0.0.128/26", " 10.0.0.192/27", " 10.0.0.224/28", " 10.0.0.240/29",
                  " 10.0.0.248/30", " 10.0.0.252/30"},
                 {}},
        PlanCase{"peer_sizes", "172.16.0.0/16", {"200", "50", "7"},
                 {" 172.16.0.0/24", " 172.16.1.0/26", " 172.16.1.64/28"},
                 {"172.16.1.80/28", "172.16.1.96/27", "172.16.1.128/25", "172.16.2.0/23", "172.16.4.0/22",
                  "172.16.8.0/21", "172.16.16.0/20", "172.16.32.0/19", "172.16.64.0/18", "172.16.128.0/17"}},
        PlanCase{"whole_space", "0.0.0.0/0", {"4294967294"}, {" 0.0.0.0/0"}, {}},
        PlanCase{"block_with_host_bits", "10.1.2.3/30", {"2"}, {" 10.1.2.0/30"}, {}},
        PlanCase{"ipv6_by_prefix", "2001:db8::/56", {"vlan10=/64", "core=/60", "vlan20=/64"},
                 {"core 2001:db8::/60", "vlan10 2001:db8:0:10::/64", "vlan20 2001:db8:0:11::/64"},
                 {"2001:db8:0:12::/63", "2001:db8:0:14::/62", "2001:db8:0:18::/61", "2001:db8:0:20::/59",
                  "2001:db8:0:40::/58", "2001:db8:0:80::/57"}},
        // The whole space: 2^128 addresses, one more than a 128-bit count holds.
        PlanCase{"ipv6_whole_space_filled", "::/0", {"/2", "/1", "/2"}, {" ::/1", " 8000::/2", " c000::/2"}, {}},
        PlanCase{"ipv6_whole_space_one_subnet", "::/0", {"all=/0"}, {"all ::/0"}, {}},
        PlanCase{"ipv6_single_addresses", "2001:db8::/126", {"/128", "a=/127"},
                 {"a 2001:db8::/127", " 2001:db8::2/128"}, {"2001:db8::3/128"}},
        PlanCase{"ipv6_top_of_the_space", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00/120", {"/122", "/121"},
                 {" ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00/121", " ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff80/122"},
                 {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffc0/122"}}),
    [](const auto& row) { return std::string(row.param.label); });

struct RefusedPlan {
    const char* block;
    std::vector<std::string> requests;
    const char* message;
};

class VlsmRefusedTest : public testing::TestWithParam<RefusedPlan> {};

TEST_P(VlsmRefusedTest, SaysWhatItNeeds) {
    EXPECT_EQ(GetParam().message, Place(GetParam().block, GetParam().requests).error);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, VlsmRefusedTest,
    testing::Values(
        RefusedPlan{"10.0.0.0/24", {"126", "62", "30", "14", "6", "2", "2", "1"},
                    "the plan needs 260 addresses; 10.0.0.0/24 has 256; the smallest block that holds it is a /23"},
        RefusedPlan{"10.0.0.0/24", {"255"}, "the plan needs 512 addresses; 10.0.0.0/24 has 256; the smallest block that holds it is a /23"},
        RefusedPlan{"10.0.0.0/8", {"4294967294", "1"},
                    "the plan needs 4294967300 addresses; 10.0.0.0/8 has 16777216, and IPv4 has only 4294967296"},
        RefusedPlan{"10.0.0.0/8", {"5", "0"}, "request 2 asks for 0 hosts; expected at least 1"},
        RefusedPlan{"10.0.0.0/8", {"4294967295"}, "request 1 asks for 4294967295 hosts; an IPv4 subnet holds at most 4294967294"},
        RefusedPlan{"10.0.0.0/24", {"/25", "big=/16"},
                    "request 2 (\"big\") asks for a /16, larger than 10.0.0.0/24; expected a prefix from /24 to /32"},
        RefusedPlan{"10.0.0.0/24", {"/33"}, "request 1 asks for a /33; an IPv4 prefix length is at most /32"},
        RefusedPlan{"2001:db8::/32", {"/64", "lab=500"},
                    "request 2 (\"lab\") asks for 500 hosts; give IPv6 subnets a prefix length such as /64"},
        RefusedPlan{"2001:db8::/32", {"/64", "1"}, "request 2 asks for 1 host; give IPv6 subnets a prefix length such as /64"},
        RefusedPlan{"2001:db8::/32", {"/129"}, "request 1 asks for a /129; an IPv6 prefix length is at most /128"},
        RefusedPlan{"2001:db8::/32", {"/48", "wan=/31"},
                    "request 2 (\"wan\") asks for a /31, larger than 2001:db8::/32; expected a prefix from /32 to /128"},
        RefusedPlan{"2001:db8::/120", {"/121", "/121", "/121"},
                    "the plan needs 384 addresses; 2001:db8::/120 has 256; the smallest block that holds it is a /119"},
        // Counts at and past 2^128, which a 128-bit count wraps.
        RefusedPlan{"8000::/1", {"/1", "/1"},
                    "the plan needs 340282366920938463463374607431768211456 addresses; 8000::/1 has "
                    "170141183460469231731687303715884105728; the smallest block that holds it is a /0"},
        RefusedPlan{"::/0", {"/0", "/128"},
                    "the plan needs more than 340282366920938463463374607431768211456 addresses; ::/0 has "
                    "340282366920938463463374607431768211456, and IPv6 has only 340282366920938463463374607431768211456"}));

}  // namespace
}  // namespace maskcraft
