#include "maskcraft/provider.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "maskcraft/text.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {
namespace {

std::string Lengths(int widest, int narrowest, int step);

}  // namespace

// Each provider's published rules; the help names the page each comes from.
// Azure and GCP say nothing of addresses kept in an IPv6 subnet.
const ProviderRules detail::kRules[5] = {
    {"standard", "Standard", 1, 1, 0, 0, 0, 32, 0, 128, 1},
    {"aws", "AWS", 4, 1, 4, 1, 16, 28, 44, 64, 4},
    {"azure", "Azure", 4, 1, 0, 0, 2, 29, 64, 64, 1},
    {"gcp", "GCP", 2, 2, 0, 0, 8, 29, 64, 64, 1},
    {"oci", "OCI", 2, 1, 2, 1, 16, 30, 64, 64, 1},
};

namespace {

std::string Lengths(int widest, int narrowest, int step) {
    // Appended, not added: GCC 12 at -O3 warns falsely of an overlap in "/" + string.
    std::string lengths = "/";
    lengths += std::to_string(widest);
    if (widest == narrowest) return lengths;
    lengths.append(" to /").append(std::to_string(narrowest));
    if (step > 1) lengths.append(" in steps of ").append(std::to_string(step));
    return lengths;
}

}  // namespace


std::optional<Provider> ProviderNamed(std::string_view key) noexcept {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const Provider provider : kProviders) {
        const std::string_view name = RulesOf(provider).Key;
        if (std::ranges::equal(key, name, {}, lower)) return provider;
    }
    return std::nullopt;
}

std::string ProviderKeys() {
    std::string keys;
    for (std::size_t i = 0; i < std::size(kProviders); ++i) {
        if (i > 0) keys += i + 1 == std::size(kProviders) ? " or " : ", ";
        keys += RulesOf(kProviders[i]).Key;
    }
    return keys;
}

UInt128 UsableHosts(const Ipv6Block& subnet, Provider provider) noexcept {
    const Reserve reserve = ReserveOf(subnet, provider);
    const UInt128 reserved{static_cast<std::uint64_t>(reserve.Lead + reserve.Tail)};
    const UInt128 size = subnet.HostBits() >= 128 ? UInt128{} : UInt128::PowerOfTwo(subnet.HostBits());
    return size - reserved;
}

template <class Address>
std::vector<Address> ReservedAddresses(const BasicBlock<Address>& subnet, Provider provider) {
    using Value = typename Address::Value;
    const Reserve reserve = ReserveOf(subnet, provider);
    std::vector<Address> reserved;
    // A subnet smaller than its reserve (one a provider refuses) lists each address once.
    const Value size = LowOnes(Value{}, subnet.HostBits());
    const Value lead = std::min(Value(static_cast<std::uint32_t>(reserve.Lead)), size + Value{1});
    for (Value i{}; i < lead; i = i + Value{1}) reserved.emplace_back(subnet.Network.ToValue() + i);
    for (int i = reserve.Tail - 1; i >= 0; --i) {
        const Value back(static_cast<std::uint32_t>(i));
        if (back > size || size - back < lead) continue;
        reserved.emplace_back(subnet.Last().ToValue() - back);
    }
    return reserved;
}
template std::vector<Ipv4Address> ReservedAddresses(const Ipv4Block&, Provider);
template std::vector<Ipv6Address> ReservedAddresses(const Ipv6Block&, Provider);

std::optional<std::string> SizeRefused(const AnyBlock& subnet, Provider provider) {
    const ProviderRules& rules = RulesOf(provider);
    const bool v6 = std::holds_alternative<Ipv6Block>(subnet);
    const int prefix = std::visit([](const auto& b) { return b.Prefix; }, subnet);
    const int widest = v6 ? rules.Widest6 : rules.Widest4, narrowest = v6 ? rules.Narrowest6 : rules.Narrowest4;
    const int step = v6 ? rules.Step6 : 1;
    const bool inStep = (prefix - widest) % step == 0;
    if (prefix >= widest && prefix <= narrowest && inStep) return std::nullopt;
    return std::string(rules.Title) + (v6 ? " IPv6" : "") + " subnets are " + Lengths(widest, narrowest, step) + "; " +
           BlockText(subnet) + (prefix > narrowest ? " is smaller" : prefix < widest ? " is larger" : " is not one");
}

std::string RulesText(Provider provider) {
    const ProviderRules& rules = RulesOf(provider);
    const auto kept = [](int lead, int tail) {
        const auto count = [](int n, const char* end) {
            return n == 1 ? "the " + std::string(end) : "the " + std::string(end) + " " + std::to_string(n);
        };
        if (lead == 0 && tail == 0) return std::string("none");
        return count(lead, "first") + " and " + count(tail, "last");
    };
    return std::string(rules.Key) + ": keeps " + kept(rules.Lead4, rules.Tail4) + " (IPv6: " +
           kept(rules.Lead6, rules.Tail6) + "); IPv4 " + Lengths(rules.Widest4, rules.Narrowest4, 1) + ", IPv6 " +
           Lengths(rules.Widest6, rules.Narrowest6, rules.Step6);
}

std::uint64_t MostHosts(Provider provider) noexcept {
    const ProviderRules& rules = RulesOf(provider);
    const Ipv4Block widest{{}, rules.Widest4, {}};
    const Reserve reserve = ReserveOf(widest, provider);
    return (std::uint64_t{1} << widest.HostBits()) - static_cast<std::uint64_t>(reserve.Lead + reserve.Tail);
}

std::optional<int> PrefixForHosts(std::uint64_t hosts, Provider provider) noexcept {
    if (provider == Provider::Standard) return PrefixForHosts(hosts);
    if (hosts > MostHosts(provider)) return std::nullopt;
    const ProviderRules& rules = RulesOf(provider);
    const auto needed = hosts + static_cast<std::uint64_t>(rules.Lead4 + rules.Tail4);
    // The smallest k with 2^k >= needed, and no smaller than the provider takes.
    const int prefix = 32 - static_cast<int>(std::bit_width(needed - 1));
    return std::min(prefix, rules.Narrowest4);
}

}  // namespace maskcraft
