// The reverse DNS zones that cover a block: in-addr.arpa zones on octet
// boundaries (RFC 1035) and RFC 2317's classless form below /24, ip6.arpa
// zones on nibble boundaries (RFC 3596). A block between two boundaries is
// covered by the zones of the next longer one.
#pragma once

#include <cstdint>
#include <string>

#include "maskcraft/address.h"
#include "maskcraft/listing.h"
#include "maskcraft/output_buffer.h"

namespace maskcraft {

// The zones are made one at a time, in address order: a /9 needs 128 and a
// listing asks for them row after row, so none are held.
class ReverseZones {
public:
    explicit ReverseZones(const AnyBlock& block) noexcept;
    std::uint32_t Count() const noexcept { return std::uint32_t{1} << (boundary_ - prefix_); }
    // Zone `i`, from 0 to Count() - 1: "2.0.192.in-addr.arpa",
    // "64/26.2.0.192.in-addr.arpa", "8.b.d.0.1.0.0.2.ip6.arpa".
    std::string At(std::uint32_t i) const;

private:
    bool ipv6_;
    UInt128 network_;  // an IPv4 network in the low 32 bits
    int prefix_;
    int boundary_;  // the prefix length of each zone
};

// A listing's reverse_zone cell: CSV the zones joined by blanks, JSON an
// array of strings, text the same as CSV up to four zones and the first and
// last of more ("0.10.in-addr.arpa … 127.10.in-addr.arpa (128 zones)"), as
// a /9's 128 would push every other row off the screen.
std::string ReverseZoneCell(const AnyBlock& block, ListingFormat format);
// The zones a text cell lists whole.
inline constexpr std::uint64_t kReverseZonesListed = 4;
// The most bytes a cell takes: 128 IPv4 zones or 8 IPv6 ones.
inline constexpr std::size_t kReverseZoneCellRoom = 128 * 32;

// The zones one a line; CSV under the header "zone"; a JSON array of strings.
void WriteReverseZones(OutputBuffer& out, const AnyBlock& block, ListingFormat format);

}  // namespace maskcraft
