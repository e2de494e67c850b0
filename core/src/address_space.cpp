#include "maskcraft/address_space.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

namespace maskcraft {
namespace {

struct Entry {
    std::string_view Block, Name;
    bool Hosts = true;  // whether an address there can be given to a host
};

// The registries' entries, with the names they give; a nested entry after
// the one holding it.
constexpr Entry kIpv4[] = {
    {"0.0.0.0/8", "This network", false},
    {"0.0.0.0/32", "This host on this network", false},
    {"10.0.0.0/8", "Private-Use"},
    {"100.64.0.0/10", "Shared Address Space"},
    {"127.0.0.0/8", "Loopback", false},
    {"169.254.0.0/16", "Link-Local"},
    {"172.16.0.0/12", "Private-Use"},
    {"192.0.0.0/24", "IETF Protocol Assignments"},
    {"192.0.0.0/29", "IPv4 Service Continuity Prefix"},
    {"192.0.0.8/32", "IPv4 dummy address"},
    {"192.0.0.9/32", "Port Control Protocol Anycast"},
    {"192.0.0.10/32", "Traversal Using Relays around NAT Anycast"},
    {"192.0.0.170/32", "NAT64/DNS64 Discovery"},
    {"192.0.0.171/32", "NAT64/DNS64 Discovery"},
    {"192.0.2.0/24", "Documentation"},
    {"192.31.196.0/24", "AS112-v4"},
    {"192.52.193.0/24", "AMT"},
    {"192.88.99.0/24", "Deprecated (6to4 Relay Anycast)"},
    {"192.168.0.0/16", "Private-Use"},
    {"192.175.48.0/24", "Direct Delegation AS112 Service"},
    {"198.18.0.0/15", "Benchmarking"},
    {"198.51.100.0/24", "Documentation"},
    {"203.0.113.0/24", "Documentation"},
    {"224.0.0.0/4", "Multicast", false},
    {"240.0.0.0/4", "Reserved", false},
    {"255.255.255.255/32", "Limited Broadcast", false},
};

constexpr Entry kIpv6[] = {
    {"::/128", "Unspecified", false},
    {"::1/128", "Loopback", false},
    {"::ffff:0:0/96", "IPv4-mapped"},
    {"64:ff9b::/96", "IPv4-IPv6 Translat."},
    {"64:ff9b:1::/48", "IPv4-IPv6 Translat."},
    {"100::/64", "Discard-Only"},
    {"2000::/3", "Global Unicast"},
    {"2001::/23", "IETF Protocol Assignments"},
    {"2001::/32", "TEREDO"},
    {"2001:1::1/128", "Port Control Protocol Anycast"},
    {"2001:1::2/128", "Traversal Using Relays around NAT Anycast"},
    {"2001:1::3/128", "DNS-SD Service Registration Protocol Anycast"},
    {"2001:2::/48", "Benchmarking"},
    {"2001:3::/32", "AMT"},
    {"2001:4:112::/48", "AS112-v6"},
    {"2001:10::/28", "Deprecated (previously ORCHID)"},
    {"2001:20::/28", "ORCHIDv2"},
    {"2001:30::/28", "Drone Remote ID Protocol Entity Tags (DETs) Prefix"},
    {"2001:db8::/32", "Documentation"},
    {"2002::/16", "6to4"},
    {"2620:4f:8000::/48", "Direct Delegation AS112 Service"},
    {"3fff::/20", "Documentation"},
    // Outside 2000::/3, yet routed: SRv6 segment identifiers.
    {"5f00::/16", "Segment Routing (SRv6) SIDs"},
    {"fc00::/7", "Unique-Local"},
    {"fe80::/10", "Link-Local"},
    {"ff00::/8", "Multicast", false},
};

template <class Address>
bool Holds(const BasicBlock<Address>& outer, const BasicBlock<Address>& inner) {
    return outer.Prefix <= inner.Prefix && BasicBlock<Address>::Containing(inner.Network, outer.Prefix) == outer;
}

template <class Address, std::size_t N>
AddressSpace SpaceOf(const BasicBlock<Address>& block, const Entry (&entries)[N], const Entry& outside) {
    using Block = BasicBlock<Address>;
    struct Parsed {
        Block Where;
        const Entry* Of;
    };
    static const std::vector<Parsed> parsed = [&] {
        std::vector<Parsed> all;
        for (const Entry& entry : entries)
            all.push_back({std::get<Block>(*ParseBlock(entry.Block)), &entry});
        return all;
    }();
    const Entry* holding = &outside;
    int longest = -1;
    std::vector<std::string_view> inside;  // names of the entries within the block, first seen first
    Address next = block.Network;          // where the block is not yet covered by an entry in it
    bool rest = false, toEnd = false;      // whether some of it lies in none of them
    std::optional<Block> outer;            // the last entry within the block named
    for (const Parsed& p : parsed) {
        if (Holds(p.Where, block)) {
            if (p.Where.Prefix > longest) holding = p.Of, longest = p.Where.Prefix;
            continue;
        }
        if (!Holds(block, p.Where)) continue;
        // Named by the outermost entry within the block that holds it: the
        // warning says which entries the plan crosses, not all they hold.
        if (outer && Holds(*outer, p.Where)) continue;
        outer = p.Where;
        // Entries are in address order, an entry before those nested in it.
        if (!toEnd && p.Where.Network >= next) {
            rest = rest || p.Where.Network > next;
            toEnd = p.Where.Last() == block.Last();
            next = Address(p.Where.Last().ToValue() + 1);
        }
        if (std::find(inside.begin(), inside.end(), p.Of->Name) == inside.end()) inside.push_back(p.Of->Name);
    }
    rest = rest || !toEnd;
    AddressSpace space{holding->Name, {}};
    // Inside an entry that holds no hosts, what is nested in it changes nothing.
    if (!inside.empty() && (longest < 0 || holding->Hosts)) {
        // The rest of the block, outside the entries in it, is the holding entry's.
        if (rest && std::find(inside.begin(), inside.end(), holding->Name) == inside.end())
            inside.push_back(holding->Name);
        std::string names;
        for (std::size_t i = 0; i < inside.size(); ++i)
            names += (i == 0 ? "" : i + 1 == inside.size() ? " and " : ", ") + std::string(inside[i]);
        space.Warning = block.ToString() + " straddles " + names;
    } else if (!holding->Hosts) {
        space.Warning = block.ToString() + " lies in " + std::string(holding->Name) + ", which holds no hosts";
    }
    return space;
}

}  // namespace

AddressSpace AddressSpaceOf(const AnyBlock& block) {
    static constexpr Entry kGlobal{"", "Global Unicast"}, kReserved{"", "Reserved", false};
    return std::visit(
        [](const auto& b) {
            if constexpr (std::is_same_v<std::decay_t<decltype(b)>, Ipv4Block>) return SpaceOf(b, kIpv4, kGlobal);
            else return SpaceOf(b, kIpv6, kReserved);
        },
        block);
}

}  // namespace maskcraft
