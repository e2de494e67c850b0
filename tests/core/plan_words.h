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
    const TakenSpace space = TakenSpace::Of(taken);
    const auto takenSet = [&space](const auto& b) { return space.For<decltype(b.Network)>(); };
    const auto block = ParseBlock(words.at(1));
    EXPECT_TRUE(block) << block.Error();
    if (words[0] == "vlsm") {
        std::vector<HostRequest> requests;
        for (std::size_t i = 2; i < words.size(); ++i) requests.push_back(*ParseHostRequest(words[i]));
        auto plan = PlanVlsm(*block, std::make_shared<const std::vector<HostRequest>>(requests), TakenSpace::Of(taken));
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
