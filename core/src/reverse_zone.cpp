#include "maskcraft/reverse_zone.h"

#include <algorithm>

namespace maskcraft {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Octets and nibbles are counted from the most significant end.
unsigned Octet(const UInt128& network, int k) { return static_cast<unsigned>((network >> (24 - 8 * k)).Low() & 0xff); }
unsigned Nibble(const UInt128& network, int k) { return static_cast<unsigned>((network >> (124 - 4 * k)).Low() & 0xf); }

}  // namespace

ReverseZones::ReverseZones(const AnyBlock& block) noexcept
    : ipv6_(std::holds_alternative<Ipv6Block>(block)),
      network_(ipv6_ ? std::get<Ipv6Block>(block).Network.ToValue()
                     : UInt128{std::get<Ipv4Block>(block).Network.ToValue()}),
      prefix_(ipv6_ ? std::get<Ipv6Block>(block).Prefix : std::get<Ipv4Block>(block).Prefix) {
    const int step = ipv6_ ? 4 : 8;
    // Below /24 each block delegates on its own (RFC 2317), whatever its length.
    boundary_ = !ipv6_ && prefix_ > 24 ? prefix_ : (prefix_ + step - 1) / step * step;
}

std::string ReverseZones::At(std::uint32_t i) const {
    const int bits = ipv6_ ? 128 : 32;
    const UInt128 network = network_ | UInt128{i} << (bits - boundary_);
    std::string zone;
    if (ipv6_) {
        for (int k = boundary_ / 4 - 1; k >= 0; --k) {
            zone += kHex[Nibble(network, k)];
            zone += '.';
        }
        return zone + "ip6.arpa";
    }
    if (boundary_ > 24) zone = std::to_string(Octet(network, 3)) + "/" + std::to_string(boundary_) + ".";
    for (int k = std::min(boundary_, 24) / 8 - 1; k >= 0; --k) zone += std::to_string(Octet(network, k)) + ".";
    return zone + "in-addr.arpa";
}

std::string ReverseZoneCell(const AnyBlock& block, ListingFormat format) {
    const ReverseZones zones(block);
    const std::uint32_t count = zones.Count();
    if (format == ListingFormat::Text && count > kReverseZonesListed)
        return zones.At(0) + " \u2026 " + zones.At(count - 1) + " (" + std::to_string(count) + " zones)";
    const bool json = format == ListingFormat::Json;
    std::string cell = json ? "[" : "";
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) cell += json ? "," : " ";
        // Appended, not added: GCC 12 at -O3 warns falsely of an overlap in "\"" + string.
        if (json) cell += '"';
        cell += zones.At(i);
        if (json) cell += '"';
    }
    return json ? cell + "]" : cell;
}

void WriteReverseZones(OutputBuffer& out, const AnyBlock& block, ListingFormat format) {
    const ReverseZones zones(block);
    // Zone names are digits, hex letters, dots and a slash: nothing to quote.
    std::string text = format == ListingFormat::Csv ? "zone\r\n" : format == ListingFormat::Json ? "[" : "";
    for (std::uint32_t i = 0; i < zones.Count(); ++i) {
        switch (format) {
        case ListingFormat::Text: text += zones.At(i) + "\n"; break;
        case ListingFormat::Csv: text += zones.At(i) + "\r\n"; break;
        case ListingFormat::Json: text += (i == 0 ? "\n\"" : ",\n\"") + zones.At(i) + "\""; break;
        }
    }
    if (format == ListingFormat::Json) text += "\n]\n";
    out.Write(text);
}

}  // namespace maskcraft
