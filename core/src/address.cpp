#include "maskcraft/address.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "maskcraft/text.h"

namespace maskcraft {
namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

int HexValue(char c) noexcept {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Octet texts "0" to "255", each padded to four bytes so that one fixed-size
// copy writes it.
struct OctetTable {
    std::array<std::array<char, 4>, 256> text{};
    std::array<std::uint8_t, 256> length{};
    constexpr OctetTable() {
        for (int v = 0; v < 256; ++v) {
            int n = 0;
            if (v >= 100) text[v][n++] = static_cast<char>('0' + v / 100);
            if (v >= 10) text[v][n++] = static_cast<char>('0' + v / 10 % 10);
            text[v][n++] = static_cast<char>('0' + v % 10);
            length[v] = static_cast<std::uint8_t>(n);
        }
    }
};
constexpr OctetTable kOctets;

// Reads an octet "0" to "255" from the whole of `text`; the reason when not.
std::optional<std::string> OctetProblem(std::string_view text, unsigned& value) {
    if (text.empty()) return std::string("an octet is empty");
    for (char c : text)
        if (!IsDigit(c)) return "octet " + QuoteArgument(text) + " is not a decimal number";
    if (text.size() > 1 && text[0] == '0') return "octet " + QuoteArgument(text) + " has a leading zero, which some tools read as octal";
    if (text.size() > 3 || std::stoul(std::string(text)) > 255) return "octet " + QuoteArgument(text) + " is above 255";
    value = static_cast<unsigned>(std::stoul(std::string(text)));
    return std::nullopt;
}

// The dotted quad, or the reason it is not one, without quoting the whole input.
std::optional<std::string> DottedQuadProblem(std::string_view text, std::uint32_t& address) {
    std::uint32_t value = 0;
    std::size_t count = 0;
    for (std::size_t start = 0;; ++count) {
        const std::size_t dot = text.find('.', start);
        if (count == 4) return std::string("expected four octets a.b.c.d, found a fifth");
        unsigned octet = 0;
        if (auto problem = OctetProblem(text.substr(start, dot - start), octet)) return problem;
        value = value << 8 | octet;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count != 3) return "expected four octets a.b.c.d, found " + std::to_string(count + 1);
    address = value;
    return std::nullopt;
}

// The 16-bit groups of one side of "::"; false when a group is not 1 to 4 hex digits.
struct Groups {
    std::array<std::uint16_t, 8> value{};
    std::size_t count = 0;
};

std::optional<std::string> GroupsProblem(std::string_view side, bool allowQuad, Groups& groups) {
    if (side.empty()) return std::nullopt;
    for (std::size_t start = 0;;) {
        const std::size_t colon = side.find(':', start);
        const std::string_view group = side.substr(start, colon - start);
        if (colon == std::string_view::npos && allowQuad && group.find('.') != std::string_view::npos) {
            std::uint32_t quad = 0;
            if (auto problem = DottedQuadProblem(group, quad)) return "the trailing IPv4 part: " + *problem;
            if (groups.count + 2 > 8) return std::string("expected at most eight groups of hex digits");
            groups.value[groups.count++] = static_cast<std::uint16_t>(quad >> 16);
            groups.value[groups.count++] = static_cast<std::uint16_t>(quad & 0xffff);
            return std::nullopt;
        }
        if (group.empty()) return std::string("expected a group of hex digits between two colons");
        unsigned v = 0;
        for (char c : group) {
            const int h = HexValue(c);
            if (h < 0) return "group " + QuoteArgument(group) + " is not hexadecimal";
            v = v << 4 | static_cast<unsigned>(h);
        }
        if (group.size() > 4) return "group " + QuoteArgument(group) + " has more than four hex digits";
        if (groups.count == 8) return std::string("expected at most eight groups of hex digits");
        groups.value[groups.count++] = static_cast<std::uint16_t>(v);
        if (colon == std::string_view::npos) return std::nullopt;
        start = colon + 1;
    }
}

UInt128 FromGroups(const std::array<std::uint16_t, 8>& g) {
    UInt128 v;
    for (std::uint16_t group : g) v = v << 16 | UInt128{group};
    return v;
}

// Splits "address/prefix" at the one "/"; no "/" gives an empty prefix text
// and `slash` false.
struct Halves {
    std::string_view address, prefix;
    bool slash = false;
};
Halves SplitAtSlash(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return {text, {}, false};
    return {text.substr(0, slash), text.substr(slash + 1), true};
}

std::optional<int> PrefixNumber(std::string_view text, int most) {
    const auto number = ReadWholeNumber(text);
    if (!number || number->TooLarge || number->Value > UInt128{static_cast<std::uint64_t>(most)}) return std::nullopt;
    return static_cast<int>(number->Value.Low());
}

}  // namespace

Parsed<Ipv4Address> Ipv4Address::Parse(std::string_view text) {
    std::uint32_t value = 0;
    if (auto problem = DottedQuadProblem(text, value)) return Parsed<Ipv4Address>::Refused(QuoteArgument(text) + ": " + *problem);
    return Ipv4Address(value);
}

char* Ipv4Address::FormatTo(char* out) const noexcept {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = value_ >> shift & 255;
        std::memcpy(out, kOctets.text[octet].data(), 4);
        out += kOctets.length[octet];
        *out = '.';
        out += shift != 0;
    }
    return out;
}

std::string Ipv4Address::ToString() const {
    char text[kFormatRoom];
    return {text, FormatTo(text)};
}

Parsed<Ipv6Address> Ipv6Address::Parse(std::string_view text) {
    const auto refuse = [&](const std::string& why) { return Parsed<Ipv6Address>::Refused(QuoteArgument(text) + ": " + why); };
    if (text.find('%') != std::string_view::npos)
        return refuse("a zone index (\"%...\") names an interface, not a network; leave it out");
    const std::size_t gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
        return refuse("\"::\" may stand only once");
    Groups head, tail;
    if (gap == std::string_view::npos) {
        if (auto problem = GroupsProblem(text, true, head)) return refuse(*problem);
        if (head.count != 8) return refuse("expected eight groups of hex digits, or \"::\" for a run of zeros");
        return Ipv6Address(FromGroups(head.value));
    }
    const std::string_view left = text.substr(0, gap), right = text.substr(gap + 2);
    if (auto problem = GroupsProblem(left, false, head)) return refuse(*problem);
    if (auto problem = GroupsProblem(right, true, tail)) return refuse(*problem);
    if (head.count + tail.count > 7) return refuse("\"::\" must stand for at least one zero group; there are eight already");
    std::array<std::uint16_t, 8> all{};
    std::copy_n(head.value.begin(), head.count, all.begin());
    std::copy_n(tail.value.begin(), tail.count, all.end() - static_cast<std::ptrdiff_t>(tail.count));
    return Ipv6Address(FromGroups(all));
}

char* Ipv6Address::FormatTo(char* out) const noexcept {
    std::array<unsigned, 8> g{};
    for (int i = 0; i < 8; ++i) g[i] = static_cast<unsigned>((value_ >> (16 * (7 - i))).Low() & 0xffff);
    // IPv4-mapped addresses keep their dotted quad (RFC 5952, section 5).
    const bool mapped = value_.High() == 0 && (value_.Low() >> 32) == 0xffff;
    const int groups = mapped ? 6 : 8;
    int bestStart = -1, bestLength = 1;  // a single zero group is not shortened
    for (int i = 0; i < groups;) {
        if (g[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < groups && g[j] == 0) ++j;
        if (j - i > bestLength) bestStart = i, bestLength = j - i;
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < groups; ++i) {
        if (i == bestStart) {
            *out++ = ':';
            *out++ = ':';
            i += bestLength - 1;
            continue;
        }
        if (i > 0 && i != bestStart + bestLength) *out++ = ':';
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = g[i] >> shift & 15;
            if (digit != 0 || started || shift == 0) {
                *out++ = kHex[digit];
                started = true;
            }
        }
    }
    if (mapped) {
        if (bestStart + bestLength != groups) *out++ = ':';
        char quad[Ipv4Address::kFormatRoom];
        char* end = Ipv4Address(static_cast<std::uint32_t>(value_.Low())).FormatTo(quad);
        out = std::copy(quad, end, out);
    }
    return out;
}

std::string Ipv6Address::ToString() const {
    char text[kFormatRoom];
    return {text, FormatTo(text)};
}

std::optional<int> PrefixOfMask(Ipv4Address mask) noexcept {
    const std::uint32_t m = mask.ToValue();
    const std::uint32_t hosts = ~m;
    if ((hosts & (hosts + 1)) != 0) return std::nullopt;  // the host part must be ones from the right
    int prefix = 0;
    for (std::uint32_t bit = 0x80000000u; bit != 0 && (m & bit) != 0; bit >>= 1) ++prefix;
    return prefix;
}

Parsed<Ipv4Block> ParseIpv4Block(std::string_view text) {
    const auto refuse = [&](const std::string& why) { return Parsed<Ipv4Block>::Refused(QuoteArgument(text) + ": " + why); };
    if (text.empty()) return refuse("expected a block such as 10.5.0.0/16");
    const Halves halves = SplitAtSlash(text);
    std::uint32_t address = 0;
    if (auto problem = DottedQuadProblem(halves.address, address)) return refuse(*problem);
    int prefix = 0;
    if (!halves.slash) {
        const std::uint32_t first = address >> 24;
        if (first == 0) return refuse("0.x.x.x has no class to take a prefix from; give one, such as 0.0.0.0/0");
        if (first == 127) return refuse("a loopback address has no class to take a prefix from; give one, such as 127.0.0.0/8");
        if (first >= 240) return refuse("a class E address has no class prefix; give one, such as 240.0.0.0/4");
        if (first >= 224) return refuse("a class D (multicast) address has no class prefix; give one, such as 239.1.0.0/16");
        prefix = first < 128 ? 8 : first < 192 ? 16 : 24;
    } else if (halves.prefix.find('.') != std::string_view::npos) {
        std::uint32_t mask = 0;
        if (auto problem = DottedQuadProblem(halves.prefix, mask)) return refuse("the mask: " + *problem);
        const auto fromMask = PrefixOfMask(Ipv4Address(mask));
        if (!fromMask)
            return refuse("the mask " + Ipv4Address(mask).ToString() +
                          " is not contiguous; expected ones followed by zeros, such as 255.255.240.0");
        prefix = *fromMask;
    } else if (const auto number = PrefixNumber(halves.prefix, 32)) {
        prefix = *number;
    } else {
        return refuse("expected a prefix length from 0 to 32 or a mask such as 255.255.240.0 after \"/\"");
    }
    return Ipv4Block::Containing(Ipv4Address(address), prefix);
}

Parsed<Ipv6Block> ParseIpv6Block(std::string_view text) {
    const auto refuse = [&](const std::string& why) { return Parsed<Ipv6Block>::Refused(QuoteArgument(text) + ": " + why); };
    const Halves halves = SplitAtSlash(text);
    const auto address = Ipv6Address::Parse(halves.address);
    if (!address) {
        // The address's refusal without its own quote of the address.
        const std::string quote = QuoteArgument(halves.address) + ": ";
        const std::string& why = address.Error();
        return refuse(why.rfind(quote, 0) == 0 ? why.substr(quote.size()) : why);
    }
    if (!halves.slash) return refuse("expected a prefix length such as /64; IPv6 addresses have no class");
    const auto prefix = PrefixNumber(halves.prefix, 128);
    if (!prefix) return refuse("expected a prefix length from 0 to 128 after \"/\"");
    return Ipv6Block::Containing(*address, *prefix);
}

std::string BlockText(const AnyBlock& block) {
    return std::visit([](const auto& b) { return b.ToString(); }, block);
}

Parsed<AnyBlock> ParseBlock(std::string_view text) {
    if (text.find(':') != std::string_view::npos) {
        auto block = ParseIpv6Block(text);
        if (!block) return Parsed<AnyBlock>::Refused(block.Error());
        return AnyBlock(*block);
    }
    auto block = ParseIpv4Block(text);
    if (!block) return Parsed<AnyBlock>::Refused(block.Error());
    return AnyBlock(*block);
}

Parsed<AnyBlock> ParseBlockOperand(std::string_view text) { return ParseBlock(Trimmed(WithoutByteOrderMark(text))); }

std::string HostBitsNote(std::string_view subject, const AnyBlock& block, std::string_view use) {
    return std::visit(
        [&](const auto& b) {
            if (!b.HadHostBits()) return std::string();
            return std::string(subject) + " has host bits set; " + std::string(use) + " its network " + b.ToString();
        },
        block);
}

}  // namespace maskcraft
