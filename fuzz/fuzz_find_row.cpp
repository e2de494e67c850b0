// Go to subnet's lookup on arbitrary text, over plans of each shape: a row
// found is in the listing and is the one the text names (its number, or the
// block holding the address); a refusal says why.
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "maskcraft/address_set.h"
#include "maskcraft/listing.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"

namespace maskcraft::fuzz {
namespace {

const std::vector<PlanListing>& Plans() {
    static const std::vector<PlanListing> plans = [] {
        std::vector<PlanListing> made;
        const auto v4 = std::get<Ipv4Block>(*ParseBlock("10.0.0.0/8"));
        const auto v6 = std::get<Ipv6Block>(*ParseBlock("2001:db8::/32"));
        const auto taken = TakenSpace::Of(std::vector<AnyBlock>{*ParseBlock("10.64.0.0/10")});
        const auto& taken4 = taken.For<Ipv4Address>();
        made.emplace_back(*Ipv4Split::ByPrefix(v4, 30, {}));
        made.emplace_back(*Ipv4Split::ByCount(v4, UInt128{5}, {true, false}));
        made.emplace_back(*Ipv6Split::ByPrefix(v6, 128, {true, false}));
        made.push_back(PlanListing::FreeOnly(*Ipv4Split::ByPrefix(v4, 12, {}), taken4));
        auto requests = std::make_shared<const std::vector<HostRequest>>(
            std::vector<HostRequest>{*ParseHostRequest("a=1000"), *ParseHostRequest("b=30")});
        made.push_back(*PlanVlsm(v4, requests, taken));
        return made;
    }();
    return plans;
}

}  // namespace
}  // namespace maskcraft::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    const std::string_view text = fuzz::AsText(data, size);
    for (const PlanListing& listing : fuzz::Plans()) {
        const auto found = listing.FindRow(text);
        if (!found) {
            Require(!found.Error().empty(), "a refusal says nothing");
            continue;
        }
        Require(*found < listing.RowCount(), "a row past the listing");
        const PlanListing::Row row = listing.RowAt(*found);
        if (const auto number = ReadWholeNumber(Trimmed(text))) {
            Require(row.Number == number->Value, "a number found another subnet");
            continue;
        }
        const std::string_view address = Trimmed(text).substr(0, Trimmed(text).find('/'));
        const bool holds = std::visit(
            [&](const auto& block) {
                const auto parsed = decltype(block.Network)::Parse(address);
                return parsed && block.Network <= *parsed && *parsed <= block.Last();
            },
            row.Block);
        Require(holds, "an address found a row that does not hold it");
    }
    return 0;
}
