#include "maskcraft/vlsm.h"

#include <algorithm>
#include <array>
#include <bit>

#include "maskcraft/text.h"

namespace maskcraft {

std::optional<int> PrefixForHosts(std::uint64_t hosts) noexcept {
    if (hosts > (std::uint64_t{1} << 32) - 2) return std::nullopt;
    // The smallest k with 2^k >= hosts + 2, and at least 2.
    return 32 - std::max(2, static_cast<int>(std::bit_width(hosts + 1)));
}

Ipv4Block RangeCover::Next() noexcept {
    // The largest block that starts aligned at next_ and ends by end_.
    int bits = next_ == 0 ? 32 : std::min(32, std::countr_zero(next_));
    while ((std::uint64_t{1} << bits) > end_ - next_) --bits;
    const Ipv4Address network(static_cast<std::uint32_t>(next_));
    next_ += std::uint64_t{1} << bits;
    return {network, 32 - bits, network};
}

Parsed<std::shared_ptr<const VlsmRequests>> VlsmRequests::Arrange(
    std::shared_ptr<const std::vector<HostRequest>> shared) {
    using Result = Parsed<std::shared_ptr<const VlsmRequests>>;
    const std::vector<HostRequest>& requests = *shared;
    auto arranged = std::make_shared<VlsmRequests>();
    // Largest first keeps every block aligned with nothing between them;
    // equal sizes keep the order they were asked in. A prefix is one of 33,
    // so the requests are sorted by counting, in one pass each way.
    std::array<std::size_t, 34> start{};
    std::vector<std::int8_t> prefixes(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto prefix = PrefixForHosts(requests[i].Hosts);
        const auto which = [i] { return "request " + std::to_string(i + 1); };
        if (requests[i].Hosts == 0) return Result::Refused(which() + " asks for 0 hosts; expected at least 1");
        if (!prefix)
            return Result::Refused(which() + " asks for " + std::to_string(requests[i].Hosts) +
                                   " hosts; an IPv4 subnet holds at most 4294967294");
        prefixes[i] = static_cast<std::int8_t>(*prefix);
        ++start[static_cast<std::size_t>(*prefix) + 1];
        arranged->nameWidth_ = std::max(arranged->nameWidth_, DisplayWidth(requests[i].Name));
    }
    for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
    arranged->order_.resize(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        arranged->order_[start[static_cast<std::size_t>(prefixes[i])]++] = {static_cast<std::uint32_t>(i), 0, prefixes[i]};
    std::uint64_t offset = 0;
    for (Placed& placed : arranged->order_) {
        placed.Offset = offset;
        offset += std::uint64_t{1} << (32 - placed.Prefix);
    }
    arranged->used_ = offset;
    arranged->requests_ = std::move(shared);
    return std::shared_ptr<const VlsmRequests>(std::move(arranged));
}

Parsed<VlsmPlan> VlsmPlan::Place(const Ipv4Block& block, std::vector<HostRequest> requests) {
    auto arranged = VlsmRequests::Arrange(std::make_shared<const std::vector<HostRequest>>(std::move(requests)));
    if (!arranged) return Parsed<VlsmPlan>::Refused(arranged.Error());
    return Place(block, *arranged);
}

Parsed<VlsmPlan> VlsmPlan::Place(const Ipv4Block& block, std::shared_ptr<const VlsmRequests> arranged) {
    const std::uint64_t needed = arranged->used_, size = std::uint64_t{1} << block.HostBits();
    if (needed > size) {
        std::string why = "the plan needs " + std::to_string(needed) + " addresses; " + block.ToString() + " has " +
                          std::to_string(size);
        if (needed > (std::uint64_t{1} << 32)) return Parsed<VlsmPlan>::Refused(why + ", and IPv4 has only 4294967296");
        const int fits = 32 - static_cast<int>(std::bit_width(needed - 1));
        return Parsed<VlsmPlan>::Refused(why + "; the smallest block that holds it is a /" + std::to_string(fits));
    }
    VlsmPlan plan;
    plan.whole_ = block;
    plan.arranged_ = std::move(arranged);
    return plan;
}

VlsmSubnet VlsmPlan::SubnetAt(Index i) const noexcept {
    const VlsmRequests::Placed& placed = arranged_->order_[i];
    const Ipv4Address network(static_cast<std::uint32_t>(whole_.Network.ToValue() + placed.Offset));
    const HostRequest& request = (*arranged_->requests_)[placed.Request];
    return {i + 1, {network, placed.Prefix, network}, &request.Name, request.Hosts};
}

}  // namespace maskcraft
