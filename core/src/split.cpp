#include "maskcraft/split.h"

#include <type_traits>

#include "maskcraft/text.h"

namespace maskcraft {
namespace {

constexpr const char* kRfc950Words = " when subnet zero and the all-ones subnet are not used";

// 2^bits as a count, or the largest count a UInt128 holds for 2^128.
UInt128 CountOf(int bits) { return bits >= 128 ? UInt128::Max() : UInt128::PowerOfTwo(bits); }

// The most subnets `hostBits` host bits can be listed as. A plan of 2^128
// subnets (::/0 into /128) has no count a listing could number.
UInt128 LargestCount(int hostBits, bool rfc950) {
    if (rfc950) return hostBits < 2 ? UInt128{} : CountOf(hostBits) - 2;
    return hostBits >= 128 ? UInt128::PowerOfTwo(127) : CountOf(hostBits);
}

}  // namespace

Ipv4Address FirstHost(const Ipv4Block& block) noexcept {
    return HasBroadcast(block) ? Ipv4Address(block.Network.ToValue() + 1) : block.Network;
}

Ipv4Address LastHost(const Ipv4Block& block) noexcept {
    return HasBroadcast(block) ? Ipv4Address(block.Last().ToValue() - 1) : block.Last();
}

std::uint64_t UsableHosts(const Ipv4Block& block) noexcept {
    const std::uint64_t size = std::uint64_t{1} << block.HostBits();
    return HasBroadcast(block) ? size - 2 : size;
}

template <class Address>
Parsed<EqualSplit<Address>> EqualSplit<Address>::ByCount(const Block& block, const UInt128& count,
                                                         SplitOptions options) {
    const int hostBits = block.HostBits();
    const UInt128 largest = LargestCount(hostBits, options.Rfc950);
    if (count == UInt128{}) return Parsed<EqualSplit>::Refused("a count of 0 gives no subnets; expected at least 1");
    if (count > largest) {
        std::string why = block.ToString() + " holds ";
        why += largest == UInt128{} ? std::string("no subnets") : "at most " + Counted(largest.ToDecimal(), "subnet", "subnets");
        return Parsed<EqualSplit>::Refused(why + (options.Rfc950 ? kRfc950Words : ""));
    }
    int bits = options.Rfc950 ? 2 : 0;
    while ((options.Rfc950 ? CountOf(bits) - 2 : CountOf(bits)) < count) ++bits;
    const int prefix = block.Prefix + bits;
    if (options.All) return ByPrefix(block, prefix, options);
    if constexpr (std::is_same_v<Index, UInt128>) {
        return EqualSplit(block, prefix, options.Rfc950, count);
    } else {
        return EqualSplit(block, prefix, options.Rfc950, static_cast<Index>(count.Low()));  // at most 2^32
    }
}

template <class Address>
Parsed<EqualSplit<Address>> EqualSplit<Address>::ByPrefix(const Block& block, int prefix, SplitOptions options) {
    const auto refuse = [](const std::string& why) { return Parsed<EqualSplit>::Refused(why); };
    if (prefix < block.Prefix || prefix > Address::kBits)
        return refuse("the new prefix must be from /" + std::to_string(block.Prefix) + " to /" +
                      std::to_string(Address::kBits) + " for " + block.ToString());
    const int bits = prefix - block.Prefix;
    if (bits >= 128) return refuse("2^128 subnets are too many to list; choose a prefix up to /127");
    if (options.Rfc950 && bits < 2)
        return refuse("a /" + std::to_string(prefix) + " split of " + block.ToString() + " has no subnets" +
                      kRfc950Words);
    const Index all = Family<Address>::PowerOfTwo(bits);
    return EqualSplit(block, prefix, options.Rfc950, options.Rfc950 ? all - 2 : all);
}

template class EqualSplit<Ipv4Address>;
template class EqualSplit<Ipv6Address>;

}  // namespace maskcraft
