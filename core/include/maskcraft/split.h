// Equal split of a CIDR block into subnets of one prefix, by a wanted number
// of subnets or by the new prefix. A plan holds only its figures: subnet i
// is computed when asked for, so a plan of four billion subnets costs the
// same as one of four.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "maskcraft/address.h"

namespace maskcraft {

// What differs between the families beyond the address: the type that counts
// subnets (IPv4 plans hold at most 2^32, IPv6 plans up to 2^127).
template <class Address>
struct Family;
template <>
struct Family<Ipv4Address> {
    using Index = std::uint64_t;
    static constexpr Index PowerOfTwo(int bits) noexcept { return Index{1} << bits; }
    static constexpr std::uint32_t Offset(Index i, int bits) noexcept { return static_cast<std::uint32_t>(i << bits); }
};
template <>
struct Family<Ipv6Address> {
    using Index = UInt128;
    static constexpr Index PowerOfTwo(int bits) noexcept { return UInt128::PowerOfTwo(bits); }
    static constexpr UInt128 Offset(Index i, int bits) noexcept { return i << bits; }
};

// One listed subnet: its number in the listing (from 1) and its block.
template <class Address>
struct BasicSubnet {
    typename Family<Address>::Index Number{};
    BasicBlock<Address> Block;
};
using Ipv4Subnet = BasicSubnet<Ipv4Address>;
using Ipv6Subnet = BasicSubnet<Ipv6Address>;

// Host addresses of an IPv4 subnet. /31 and /32 follow RFC 3021: both
// addresses of a /31 are hosts, a /32 is its one address, and neither has a
// broadcast address.
Ipv4Address FirstHost(const Ipv4Block& block) noexcept;
Ipv4Address LastHost(const Ipv4Block& block) noexcept;
inline bool HasBroadcast(const Ipv4Block& block) noexcept { return block.Prefix <= 30; }
std::uint64_t UsableHosts(const Ipv4Block& block) noexcept;  // /24: 254, /31: 2, /32: 1

// Walks a plan's subnets by index, so that nothing but the plan is held.
template <class Plan>
class SubnetIterator {
public:
    using Index = typename Plan::Index;
    using value_type = typename Plan::Subnet;
    using difference_type = std::ptrdiff_t;

    SubnetIterator() = default;
    SubnetIterator(const Plan* plan, Index index) noexcept : plan_(plan), index_(index) {}
    value_type operator*() const { return plan_->SubnetAt(index_); }
    SubnetIterator& operator++() noexcept {
        index_ += 1;
        return *this;
    }
    SubnetIterator operator++(int) noexcept {
        SubnetIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const SubnetIterator& a, const SubnetIterator& b) noexcept { return a.index_ == b.index_; }

private:
    const Plan* plan_ = nullptr;
    Index index_{};
};

struct SplitOptions {
    // Subnet zero and the all-ones subnet are not used (the classful rule);
    // by default they are, as routers have done since RFC 1878.
    bool Rfc950 = false;
    // List every subnet of the new prefix, not only the number wanted.
    bool All = false;
};

template <class Address>
class EqualSplit {
public:
    using Block = BasicBlock<Address>;
    using Index = typename Family<Address>::Index;
    using Subnet = BasicSubnet<Address>;

    // The smallest number of subnet bits that gives `count` subnets:
    // 10.0.0.0/8 and 6 gives /11 (8 subnets), or /11 too under Rfc950
    // (2^3 - 2 = 6). Refused, with the largest count the block allows, when
    // it cannot fit.
    static Parsed<EqualSplit> ByCount(const Block& block, const UInt128& count, SplitOptions options);
    // Every subnet of `prefix` (at least the block's own), less the first and
    // the last under Rfc950.
    static Parsed<EqualSplit> ByPrefix(const Block& block, int prefix, SplitOptions options);

    const Block& Whole() const noexcept { return whole_; }
    int NewPrefix() const noexcept { return newPrefix_; }
    bool Rfc950() const noexcept { return rfc950_; }
    // Subnets the new prefix gives under the rule: 2^bits, or 2^bits - 2.
    Index Available() const noexcept {
        return rfc950_ ? Family<Address>::PowerOfTwo(SubnetBits()) - 2 : Family<Address>::PowerOfTwo(SubnetBits());
    }
    int SubnetBits() const noexcept { return newPrefix_ - whole_.Prefix; }
    // The number of subnets listed.
    Index Size() const noexcept { return size_; }

    // Subnet i of the listing, 0 <= i < Size(), numbered i + 1.
    Subnet SubnetAt(Index i) const noexcept {
        const Index position = rfc950_ ? i + 1 : i;
        const int hostBits = Address::kBits - newPrefix_;
        const Address network(whole_.Network.ToValue() + Family<Address>::Offset(position, hostBits));
        return {i + 1, Block::Of(network, newPrefix_)};
    }
    SubnetIterator<EqualSplit> begin() const noexcept { return {this, Index{}}; }
    SubnetIterator<EqualSplit> end() const noexcept { return {this, size_}; }

private:
    EqualSplit(const Block& whole, int newPrefix, bool rfc950, Index size) noexcept
        : whole_(whole), newPrefix_(newPrefix), rfc950_(rfc950), size_(size) {}
    Block whole_;
    int newPrefix_ = 0;
    bool rfc950_ = false;
    Index size_{};
};

using Ipv4Split = EqualSplit<Ipv4Address>;
using Ipv6Split = EqualSplit<Ipv6Address>;

extern template class EqualSplit<Ipv4Address>;
extern template class EqualSplit<Ipv6Address>;

}  // namespace maskcraft
