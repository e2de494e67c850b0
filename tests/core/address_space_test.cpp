// Registry entries of blocks: the most specific entry named, and a warning
// for a block across entries or in space no host may have.
#include "maskcraft/address_space.h"

#include <gtest/gtest.h>

namespace maskcraft {
namespace {

TEST(AddressSpace, NamesTheEntryAndWarnsWhereAPlanDoesNotBelong) {
    const struct {
        const char *block, *name, *warning;
    } cases[] = {
        {"10.20.0.0/16", "Private-Use", ""},
        {"172.16.0.0/12", "Private-Use", ""},
        {"192.168.1.0/24", "Private-Use", ""},
        {"100.64.0.0/10", "Shared Address Space", ""},
        {"192.0.2.64/26", "Documentation", ""},
        {"198.19.0.0/16", "Benchmarking", ""},
        {"8.8.8.0/24", "Global Unicast", ""},
        {"192.0.0.64/26", "IETF Protocol Assignments", ""},
        {"192.0.0.0/24", "IETF Protocol Assignments",
         "192.0.0.0/24 straddles IPv4 Service Continuity Prefix, IPv4 dummy address, Port Control Protocol Anycast, "
         "Traversal Using Relays around NAT Anycast, NAT64/DNS64 Discovery and IETF Protocol Assignments"},
        {"192.31.196.0/24", "AS112-v4", ""},
        {"0.0.0.0/8", "This network", "0.0.0.0/8 lies in This network, which holds no hosts"},
        {"10.0.0.0/7", "Global Unicast", "10.0.0.0/7 straddles Private-Use and Global Unicast"},
        {"172.0.0.0/8", "Global Unicast", "172.0.0.0/8 straddles Private-Use and Global Unicast"},
        {"192.0.0.0/22", "Global Unicast",
         "192.0.0.0/22 straddles IETF Protocol Assignments, Documentation and Global Unicast"},
        {"224.1.0.0/16", "Multicast", "224.1.0.0/16 lies in Multicast, which holds no hosts"},
        {"127.0.0.0/8", "Loopback", "127.0.0.0/8 lies in Loopback, which holds no hosts"},
        {"255.255.255.255/32", "Limited Broadcast",
         "255.255.255.255/32 lies in Limited Broadcast, which holds no hosts"},
        // Inside space no host may have, what is nested there changes nothing.
        {"240.0.0.0/4", "Reserved", "240.0.0.0/4 lies in Reserved, which holds no hosts"},
        {"2001:db8:1::/48", "Documentation", ""},
        {"3fff:100::/24", "Documentation", ""},
        {"fd00:1::/48", "Unique-Local", ""},
        {"2400:cb00::/32", "Global Unicast", ""},
        {"2001:0:1::/48", "TEREDO", ""},
        {"2001:100::/24", "IETF Protocol Assignments", ""},
        {"ff02::/16", "Multicast", "ff02::/16 lies in Multicast, which holds no hosts"},
        {"::/128", "Unspecified", "::/128 lies in Unspecified, which holds no hosts"},
        {"6000::/3", "Reserved", "6000::/3 lies in Reserved, which holds no hosts"},
        {"5f00:1::/32", "Segment Routing (SRv6) SIDs", ""},
        {"4000::/3", "Reserved", "4000::/3 straddles Segment Routing (SRv6) SIDs and Reserved"},
        {"2000::/7", "Global Unicast",
         "2000::/7 straddles IETF Protocol Assignments, Documentation, 6to4 and Global Unicast"},
        // Named by the entries it crosses, not all they hold.
        {"2001::/22", "Global Unicast", "2001::/22 straddles IETF Protocol Assignments and Global Unicast"},
    };
    for (const auto& c : cases) {
        // The result is dereferenced unchecked, so a new row must hold text that ParseBlock
        // accepts.
        const AddressSpace space = AddressSpaceOf(*ParseBlock(c.block));
        EXPECT_EQ(space.Name, c.name) << c.block;
        // The full sentence is compared, so a change to the wording, the order of the entries or
        // the "and" before the last one breaks these rows.
        EXPECT_EQ(space.Warning, c.warning) << c.block;
    }
}

}  // namespace
}  // namespace maskcraft
