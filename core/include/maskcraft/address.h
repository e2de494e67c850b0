// IPv4 and IPv6 addresses and CIDR blocks as values: parsing with messages a
// user can act on, canonical formatting, comparison and stepping.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "maskcraft/uint128.h"

namespace maskcraft {

// A reason passed up to a caller whose result holds another type:
// `if (!read) return Refusal(read.Error());`, as std::unexpected does.
template <class Reason>
struct Refusal {
    explicit Refusal(Reason why) : Why(std::move(why)) {}
    Reason Why;
};

// A value or the reason there is none. The reason quotes the text it was
// given and says what was expected, ready to show after an operand's name;
// a reason of another type can say more (which input is at fault).
template <class T, class Reason = std::string>
class Parsed {
public:
    Parsed(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, like std::optional
    template <class Why>
        requires std::constructible_from<Reason, Why>
    Parsed(Refusal<Why> refusal) : error_(std::move(refusal.Why)) {}  // NOLINT: as std::unexpected converts
    static Parsed Refused(Reason reason) {
        Parsed p;
        p.error_ = std::move(reason);
        return p;
    }
    explicit operator bool() const noexcept { return value_.has_value(); }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    const Reason& Error() const noexcept { return error_; }

private:
    Parsed() = default;
    std::optional<T> value_;
    Reason error_;
};

// What a step returns that yields nothing but may be refused: kDone, or a
// Refusal.
using Checked = Parsed<std::monostate>;
inline constexpr std::monostate kDone{};

class Ipv4Address {
public:
    using Value = std::uint32_t;
    static constexpr int kBits = 32;
    static constexpr std::size_t kMaxTextLength = 15;  // 255.255.255.255
    static constexpr std::size_t kFormatRoom = 16;     // FormatTo copies octets four bytes at a time

    constexpr Ipv4Address() noexcept = default;
    constexpr explicit Ipv4Address(Value value) noexcept : value_(value) {}
    constexpr Value ToValue() const noexcept { return value_; }
    friend constexpr auto operator<=>(const Ipv4Address&, const Ipv4Address&) noexcept = default;

    // Exactly four decimal octets; a leading zero is refused because other
    // tools read 010 as octal.
    static Parsed<Ipv4Address> Parse(std::string_view text);

    // Writes the dotted quad at `out`, which needs kFormatRoom bytes of room,
    // and returns the end: fast enough to list millions of subnets.
    char* FormatTo(char* out) const noexcept;
    std::string ToString() const;

private:
    Value value_ = 0;
};

class Ipv6Address {
public:
    using Value = UInt128;
    static constexpr int kBits = 128;
    static constexpr std::size_t kMaxTextLength = 39;  // eight groups of four digits
    static constexpr std::size_t kFormatRoom = kMaxTextLength;

    constexpr Ipv6Address() noexcept = default;
    constexpr explicit Ipv6Address(Value value) noexcept : value_(value) {}
    constexpr Value ToValue() const noexcept { return value_; }
    friend constexpr auto operator<=>(const Ipv6Address&, const Ipv6Address&) noexcept = default;

    // Every text form of RFC 4291: eight groups, "::" once, a trailing dotted
    // quad ("::ffff:192.0.2.1"). A zone index ("fe80::1%eth0") is refused.
    static Parsed<Ipv6Address> Parse(std::string_view text);

    // RFC 5952: lower case, no leading zeros, the longest run of two or more
    // zero groups as "::" (the first of equal runs), and IPv4-mapped
    // addresses with a dotted quad: "2001:db8::1", "::ffff:192.0.2.1".
    char* FormatTo(char* out) const noexcept;
    std::string ToString() const;

private:
    Value value_;
};

// All-ones in the low `bits` bits (0 to the family's width).
constexpr std::uint32_t LowOnes(std::uint32_t, int bits) noexcept {
    return bits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
}
constexpr UInt128 LowOnes(UInt128, int bits) noexcept {
    return bits >= 128 ? UInt128::Max() : UInt128::PowerOfTwo(bits) - 1;
}

// A network and its prefix length. The network never has host bits set;
// `Given` keeps the address as typed, so a caller can say it moved. Two
// blocks are equal when they are the same network: 10.0.0.5/24 is 10.0.0.0/24.
template <class Address>
struct BasicBlock {
    using Value = typename Address::Value;
    Address Network;
    int Prefix = 0;
    Address Given;

    constexpr int HostBits() const noexcept { return Address::kBits - Prefix; }
    constexpr bool HadHostBits() const noexcept { return Given != Network; }
    constexpr Address Last() const noexcept {
        return Address(Network.ToValue() | LowOnes(Value{}, HostBits()));
    }
    // The netmask as an address: /20 gives 255.255.240.0.
    constexpr Address Mask() const noexcept { return Address(~LowOnes(Value{}, HostBits())); }
    // "10.5.0.0/16"
    std::string ToString() const { return Network.ToString() + "/" + std::to_string(Prefix); }
    friend constexpr bool operator==(const BasicBlock& a, const BasicBlock& b) noexcept {
        return a.Network == b.Network && a.Prefix == b.Prefix;
    }

    // The block at `network`, given as its network.
    static constexpr BasicBlock Of(Address network, int prefix) noexcept { return {network, prefix, network}; }
    // The block of `prefix` that holds `address`.
    static constexpr BasicBlock Containing(Address address, int prefix) noexcept {
        return {Address(address.ToValue() & ~LowOnes(Value{}, Address::kBits - prefix)), prefix, address};
    }
};

using Ipv4Block = BasicBlock<Ipv4Address>;
using Ipv6Block = BasicBlock<Ipv6Address>;
using AnyBlock = std::variant<Ipv4Block, Ipv6Block>;

// "10.5.0.0/16" or "2001:db8::/32".
std::string BlockText(const AnyBlock& block);

// "a.b.c.d/n", "a.b.c.d/255.255.240.0", or "a.b.c.d" alone, which takes its
// class's prefix (172.16.0.0 is 172.16.0.0/16). Without a prefix, 0.x,
// loopback, class D and class E addresses are refused: they have no class
// to take one from. Host bits are cleared: 10.5.3.7/16 gives 10.5.0.0/16.
Parsed<Ipv4Block> ParseIpv4Block(std::string_view text);

// An IPv6 address with "/n", n from 0 to 128; IPv6 has no classes, so the
// prefix is required.
Parsed<Ipv6Block> ParseIpv6Block(std::string_view text);

// Either family, told apart by a ":".
Parsed<AnyBlock> ParseBlock(std::string_view text);

// A block as a command line or a script hands it over: ParseBlock after the
// blanks around it and a byte-order mark ahead of it.
Parsed<AnyBlock> ParseBlockOperand(std::string_view text);

// What the user is told when a block was given with host bits set, naming
// it as `subject` and saying what is done with its network (`use`: "planning",
// "taking"): "BLOCK \"10.0.0.1/24\" has host bits set; planning its network
// 10.0.0.0/24". Empty when the block was given as its network.
std::string HostBitsNote(std::string_view subject, const AnyBlock& block, std::string_view use);

// The prefix length of a contiguous mask (255.255.240.0 -> 20).
std::optional<int> PrefixOfMask(Ipv4Address mask) noexcept;

}  // namespace maskcraft
