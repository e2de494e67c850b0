#include "maskcraft/block_listing.h"

#include <charconv>
#include <type_traits>

#include "put.h"

namespace maskcraft {

using put::Put;
using put::PutQuoted;

void BlockListWriter::Begin() {
    if (format_ == ListingFormat::Csv) out_.Write("network,prefix_length,first,last,addresses\r\n");
    if (format_ == ListingFormat::Json) out_.Write("[");
}

void BlockListWriter::End() {
    if (format_ == ListingFormat::Json) out_.Write(first_ ? "]\n" : "\n]\n");
}

void BlockListWriter::Write(const Ipv4Block& block) { Row(block); }
void BlockListWriter::Write(const Ipv6Block& block) { Row(block); }

template <class Address>
void BlockListWriter::Row(const BasicBlock<Address>& block) {
    constexpr bool ipv6 = std::is_same_v<Address, Ipv6Address>;
    // The widest row: JSON of an IPv6 block, two addresses and a 39-digit count.
    char* const start = out_.Room(3 * Address::kFormatRoom + 160);
    char* p = start;
    const std::string count = ipv6 ? PowerOfTwoDecimal(block.HostBits()) : std::string();
    const auto putCount = [&](char* q) {
        if constexpr (ipv6) return Put(q, count);
        else return std::to_chars(q, q + 20, std::uint64_t{1} << block.HostBits()).ptr;
    };
    const auto putPrefix = [&](char* q) { return std::to_chars(q, q + 3, block.Prefix).ptr; };
    switch (format_) {
    case ListingFormat::Text:
        p = block.Network.FormatTo(p);
        *p++ = '/';
        p = putPrefix(p);
        *p++ = '\n';
        break;
    case ListingFormat::Csv:
        p = block.Network.FormatTo(p);
        *p++ = ',';
        p = putPrefix(p);
        *p++ = ',';
        p = block.Network.FormatTo(p);
        *p++ = ',';
        p = block.Last().FormatTo(p);
        *p++ = ',';
        p = Put(putCount(p), "\r\n");
        break;
    case ListingFormat::Json:
        p = PutQuoted(Put(p, first_ ? "\n{\"network\":" : ",\n{\"network\":"), block.Network);
        p = putPrefix(Put(p, ",\"prefix_length\":"));
        p = PutQuoted(Put(p, ",\"first\":"), block.Network);
        p = PutQuoted(Put(p, ",\"last\":"), block.Last());
        p = Put(p, ipv6 ? ",\"addresses\":\"" : ",\"addresses\":");
        p = putCount(p);
        p = Put(p, ipv6 ? "\"}" : "}");
        break;
    }
    first_ = false;
    out_.Commit(p);
}

}  // namespace maskcraft
