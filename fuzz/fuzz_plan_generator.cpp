// Equal splits and VLSM plans built from arbitrary bytes: every subnet looked
// at is aligned, inside the block and after the one before; a VLSM plan and
// its unused blocks tile the block exactly.
#include <cstring>

#include "fuzz_check.h"
#include "maskcraft/split.h"
#include "maskcraft/vlsm.h"

namespace maskcraft::fuzz {
namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Take(std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) value = value << 8 | (used_ < size_ ? data_[used_++] : 0);
        return value;
    }
    bool Empty() const { return used_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_, used_ = 0;
};

template <class Address>
void CheckSubnet(const BasicBlock<Address>& whole, const BasicBlock<Address>& b, int prefix) {
    Require(b.Prefix == prefix, "a subnet of another prefix");
    Require(BasicBlock<Address>::Containing(b.Network, b.Prefix).Network == b.Network, "a subnet is not aligned");
    Require(whole.Network <= b.Network && b.Last() <= whole.Last(), "a subnet outside the block");
}

// The first and last few subnets and a few in between: a plan may hold 2^127.
template <class Address>
void CheckSplit(const EqualSplit<Address>& plan) {
    using Index = typename EqualSplit<Address>::Index;
    const Index size = plan.Size();
    Require(size != Index{} && size <= plan.Available(), "listed more than the prefix gives");
    Index previousIndex{};
    bool any = false;
    BasicBlock<Address> previous;
    for (int k = 0; k < 64; ++k) {
        const Index i = k < 32 ? Index(static_cast<std::uint64_t>(k)) : size - Index(static_cast<std::uint64_t>(64 - k));
        if (i >= size || (any && i <= previousIndex)) continue;
        const auto subnet = plan.SubnetAt(i);
        CheckSubnet(plan.Whole(), subnet.Block, plan.NewPrefix());
        Require(subnet.Number == i + 1, "numbers are not the listing order");
        if (any) Require(previous.Last() < subnet.Block.Network, "subnets out of order or overlapping");
        if (plan.Rfc950()) Require(subnet.Block.Network != plan.Whole().Network, "subnet zero under the classful rule");
        previous = subnet.Block;
        previousIndex = i;
        any = true;
    }
}

}  // namespace
}  // namespace maskcraft::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    fuzz::Bytes bytes(data, size);
    const unsigned mode = static_cast<unsigned>(bytes.Take(1));
    const SplitOptions options{(mode & 2) != 0, (mode & 4) != 0};
    if ((mode & 1) == 0) {
        const Ipv4Block block = Ipv4Block::Containing(Ipv4Address(static_cast<std::uint32_t>(bytes.Take(4))),
                                                      static_cast<int>(bytes.Take(1) % 33));
        if (mode & 8) {
            if (const auto plan = Ipv4Split::ByPrefix(block, static_cast<int>(bytes.Take(1) % 34), options))
                fuzz::CheckSplit(*plan);
        } else if (const auto plan = Ipv4Split::ByCount(block, bytes.Take(5), options)) {
            fuzz::CheckSplit(*plan);
        }
        // VLSM: the rest of the input is requests of 1 to 3 bytes each.
        std::vector<HostRequest> requests;
        while (!bytes.Empty() && requests.size() < 256) requests.push_back({"", bytes.Take(1 + mode % 3)});
        const auto plan = VlsmPlan::Place(block, requests);
        if (!plan) return 0;
        std::uint64_t next = block.Network.ToValue();
        for (const VlsmSubnet& subnet : *plan) {
            fuzz::CheckSubnet(block, subnet.Block, *PrefixForHosts(subnet.Hosts));
            Require(subnet.Block.Network.ToValue() == next, "a hole or an overlap between VLSM subnets");
            next += std::uint64_t{1} << subnet.Block.HostBits();
        }
        for (auto rest = plan->Unused(); !rest.Done();) {
            const Ipv4Block b = rest.Next();
            fuzz::CheckSubnet(block, b, b.Prefix);
            Require(b.Network.ToValue() == next, "the unused blocks do not follow the subnets");
            next += std::uint64_t{1} << b.HostBits();
        }
        Require(next == block.Network.ToValue() + (std::uint64_t{1} << block.HostBits()), "the plan does not tile the block");
        return 0;
    }
    const UInt128 address(bytes.Take(8), bytes.Take(8));
    const Ipv6Block block = Ipv6Block::Containing(Ipv6Address(address), static_cast<int>(bytes.Take(1) % 129));
    const UInt128 count(bytes.Take(8), bytes.Take(8));
    if (mode & 8) {
        if (const auto plan = Ipv6Split::ByPrefix(block, static_cast<int>(bytes.Take(1) % 130), options))
            fuzz::CheckSplit(*plan);
    } else if (const auto plan = Ipv6Split::ByCount(block, count, options)) {
        fuzz::CheckSplit(*plan);
    }
    return 0;
}
