#include "maskcraft/vlsm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <queue>

#include "maskcraft/text.h"

namespace maskcraft {

std::optional<int> PrefixForHosts(std::uint64_t hosts) noexcept {
    if (hosts > (std::uint64_t{1} << 32) - 2) return std::nullopt;
    // The smallest k with 2^k >= hosts + 2, and at least 2.
    return 32 - std::max(2, static_cast<int>(std::bit_width(hosts + 1)));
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
        const bool byPrefix = requests[i].Prefix >= 0;
        const auto prefix = byPrefix ? std::optional<int>(requests[i].Prefix) : PrefixForHosts(requests[i].Hosts);
        const auto which = [i] { return "request " + std::to_string(i + 1); };
        if (byPrefix && *prefix > 32)
            return Result::Refused(which() + " asks for a /" + std::to_string(*prefix) +
                                   "; an IPv4 prefix length is at most /32");
        if (!byPrefix && requests[i].Hosts == 0) return Result::Refused(which() + " asks for 0 hosts; expected at least 1");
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
    if (needed < size) {
        const std::uint32_t start = block.Network.ToValue();
        plan.rest_ = Ipv4Set({{static_cast<std::uint32_t>(start + needed), block.Last().ToValue()}});
    }
    plan.arranged_ = std::move(arranged);
    return plan;
}

Parsed<VlsmPlan> VlsmPlan::Place(const Ipv4Block& block, std::shared_ptr<const VlsmRequests> arranged,
                                 const Ipv4Set& taken) {
    if (taken.Empty()) return Place(block, std::move(arranged));
    auto around = std::make_shared<Around>();
    around->Taken = taken;
    for (const auto& r : taken.Ranges()) around->TakenCount += std::uint64_t{r.Last - r.First} + 1;
    const Ipv4Set open = Difference(Ipv4Set({Ipv4Set::Range::Of(block)}), taken);

    // Free aligned blocks by host bits, each list in address order. Requests
    // come largest first, so a block once wide enough stays so: it joins a
    // heap by address when the requests shrink to its size, and what is
    // left of one after a placement is its buddies, no narrower than the
    // request just placed.
    std::array<std::vector<std::uint32_t>, 33> waiting;
    for (const Ipv4Block& b : open.Cover()) waiting[static_cast<std::size_t>(b.HostBits())].push_back(b.Network.ToValue());
    using Slot = std::pair<std::uint32_t, int>;  // start, host bits
    std::priority_queue<Slot, std::vector<Slot>, std::greater<>> ready;
    int joined = 33;  // host bits of the narrowest list in the heap
    around->Placed.reserve(arranged->order_.size());
    for (const VlsmRequests::Placed& p : arranged->order_) {
        const int bits = 32 - p.Prefix;
        for (; joined > bits; --joined)
            for (const std::uint32_t start : waiting[static_cast<std::size_t>(joined - 1)]) ready.push({start, joined - 1});
        if (ready.empty()) {
            const HostRequest& request = (*arranged->requests_)[p.Request];
            std::string why = "a request for " +
                              (request.Prefix >= 0 ? "a /" + std::to_string(request.Prefix)
                                                   : Counted(std::to_string(request.Hosts), "host", "hosts")) +
                              " needs " +
                              std::to_string(std::uint64_t{1} << bits) + " addresses; ";
            int widest = bits - 1;
            while (widest >= 0 && waiting[static_cast<std::size_t>(widest)].empty()) --widest;
            if (widest < 0) return Parsed<VlsmPlan>::Refused(why + "no addresses of " + block.ToString() + " are free");
            const Ipv4Address at(waiting[static_cast<std::size_t>(widest)].front());
            return Parsed<VlsmPlan>::Refused(why + "the largest free slot of " + block.ToString() + " is " +
                                             Ipv4Block{at, 32 - widest, at}.ToString() + " (" +
                                             std::to_string(std::uint64_t{1} << widest) + " addresses)");
        }
        const auto [start, have] = ready.top();
        ready.pop();
        around->Placed.push_back({p.Request, std::uint64_t{start} - block.Network.ToValue(), p.Prefix});
        for (int b = bits; b < have; ++b) ready.push({start + (std::uint32_t{1} << b), b});
    }
    std::sort(around->Placed.begin(), around->Placed.end(),
              [](const auto& a, const auto& b) { return a.Offset < b.Offset; });
    std::vector<Ipv4Set::Range> used;
    used.reserve(around->Placed.size());
    for (const auto& p : around->Placed) {
        const auto first = static_cast<std::uint32_t>(block.Network.ToValue() + p.Offset);
        used.push_back({first, first | LowOnes(std::uint32_t{}, 32 - p.Prefix)});
    }
    around->Free = Difference(open, Ipv4Set(std::move(used)));

    VlsmPlan plan;
    plan.whole_ = block;
    plan.arranged_ = std::move(arranged);
    plan.around_ = std::move(around);
    return plan;
}

const Ipv4Set& VlsmPlan::Taken() const noexcept {
    static const Ipv4Set kNone;
    return around_ ? around_->Taken : kNone;
}

VlsmSubnet VlsmPlan::SubnetAt(Index i) const noexcept {
    const VlsmRequests::Placed& placed = around_ ? around_->Placed[i] : arranged_->order_[i];
    const Ipv4Address network(static_cast<std::uint32_t>(whole_.Network.ToValue() + placed.Offset));
    const HostRequest& request = (*arranged_->requests_)[placed.Request];
    return {i + 1, {network, placed.Prefix, network}, &request.Name, request.Hosts};
}

}  // namespace maskcraft
