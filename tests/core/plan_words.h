// Plans for the core's tests, written as the companion's operands.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "maskcraft/address_set.h"
#include "maskcraft/listing.h"
#include "maskcraft/plan_input.h"

namespace maskcraft {

// A plan as the companion's operands give it: "split BLOCK SIZE [--rfc950]
// [--all]" or "vlsm BLOCK REQUEST...", either with "--taken=CIDR" words.
inline PlanListing Listing(const std::vector<std::string>& given) {
    std::vector<std::string> words;
    std::vector<AnyBlock> taken;
    for (const std::string& word : given) {
        if (word.starts_with("--taken=")) taken.push_back(*ParseBlock(word.substr(8)));
        else words.push_back(word);
    }
    const auto takenSet = [&taken](const auto& b) {
        using Block = std::decay_t<decltype(b)>;
        std::vector<Block> blocks;
        for (const AnyBlock& t : taken) blocks.push_back(std::get<Block>(t));
        return AddressSet<decltype(b.Network)>::Of(blocks);
    };
    const auto block = ParseBlock(words.at(1));
    EXPECT_TRUE(block) << block.Error();
    if (words[0] == "vlsm") {
        std::vector<HostRequest> requests;
        for (std::size_t i = 2; i < words.size(); ++i) requests.push_back(*ParseHostRequest(words[i]));
        Ipv4Set taken4;
        Ipv6Set taken6;
        if (const auto* b4 = std::get_if<Ipv4Block>(&*block)) taken4 = takenSet(*b4);
        else taken6 = takenSet(std::get<Ipv6Block>(*block));
        auto plan = PlanVlsm(*block, std::make_shared<const std::vector<HostRequest>>(requests), taken4, taken6);
        EXPECT_TRUE(plan) << plan.Error();
        return plan ? *plan : PlanListing();
    }
    SplitOptions options;
    for (std::size_t i = 3; i < words.size(); ++i) {
        options.Rfc950 = options.Rfc950 || words[i] == "--rfc950";
        options.All = options.All || words[i] == "--all";
    }
    return std::visit(
        [&](const auto& b) {
            auto plan = ParseSplitSize(b, words.at(2), options);
            EXPECT_TRUE(plan) << plan.Error();
            if (std::find(words.begin(), words.end(), "--free-only") != words.end())
                return PlanListing::FreeOnly(*plan, takenSet(b));
            return taken.empty() ? PlanListing(*plan) : PlanListing(*plan, takenSet(b));
        },
        *block);
}

}  // namespace maskcraft
