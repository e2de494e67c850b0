// Plan() says which input of a request is at fault, so that each form (the
// planner's fields, the companion's operands, a plan file's keys) can name
// its own; and it plans what the forms would.
#include "maskcraft/plan_request.h"

#include <gtest/gtest.h>

#include "maskcraft/plan_input.h"

#include <string>
#include <vector>

namespace maskcraft {
namespace {

PlanRequest Request(const char* block, PlanBy by, const char* size, std::vector<const char*> taken = {}) {
    PlanRequest request;
    request.Block = *ParseBlock(block);
    request.By = by;
    if (by == PlanBy::Hosts) {
        auto requests = std::make_shared<std::vector<HostRequest>>();
        if (*size) requests->push_back(*ParseHostRequest(size));
        request.Requests = requests;
    } else {
        const auto read = by == PlanBy::Count ? ReadSplitCount(size) : ReadSplitPrefix(size);
        request.Count = read->Count;
        request.Prefix = read->Prefix;
        request.SizeText = size;
    }
    if (!taken.empty()) {
        std::vector<AnyBlock> blocks;
        for (const char* t : taken) blocks.push_back(*ParseBlock(t));
        request.Taken = std::make_shared<const TakenSpace>(TakenSpace::Of(blocks));
    }
    return request;
}

TEST(Plan, NamesTheInputAtFault) {
    struct Case {
        PlanRequest request;
        PlanInput input;
        std::string why;
    };
    const Case cases[] = {
        {Request("10.0.0.0/24", PlanBy::Count, "300"), PlanInput::Size, "\"300\": 10.0.0.0/24 holds at most 256 subnets"},
        {Request("10.0.0.0/24", PlanBy::Prefix, "/20"), PlanInput::Size, "\"/20\": the new prefix must be from /24 to /32"},
        {Request("10.0.0.0/24", PlanBy::Hosts, ""), PlanInput::Requests, "expected at least one request"},
        {Request("10.0.0.0/24", PlanBy::Hosts, "500"), PlanInput::Requests, ""},
        {Request("10.0.0.0/24", PlanBy::Count, "4", {"10.0.1.0/24"}), PlanInput::Taken,
         "the taken space is not all inside 10.0.0.0/24"},
    };
    for (const Case& c : cases) {
        const auto plan = Plan(c.request);
        ASSERT_FALSE(plan);
        EXPECT_EQ(c.input, plan.Error().Input) << plan.Error().Why;
        EXPECT_TRUE(plan.Error().Why.starts_with(c.why)) << plan.Error().Why;
    }
}

// A number that came as a number is refused without a text to quote.
TEST(Plan, QuotesOnlyWhatWasTyped) {
    PlanRequest request = Request("10.0.0.0/24", PlanBy::Count, "300");
    request.SizeText.clear();
    EXPECT_EQ("10.0.0.0/24 holds at most 256 subnets", Plan(request).Error().Why);
}

TEST(Plan, ListsTakenSpaceOnlyWhenGiven) {
    const auto plain = Plan(Request("10.0.0.0/24", PlanBy::Count, "4"));
    const auto around = Plan(Request("10.0.0.0/24", PlanBy::Count, "4", {"10.0.0.0/26"}));
    ASSERT_TRUE(plain && around);
    EXPECT_EQ(UInt128{4}, plain->RowCount());
    EXPECT_EQ(SubnetStatus::Taken, around->RowAt(UInt128{0}).Status);
    PlanRequest freeOnly = Request("10.0.0.0/24", PlanBy::Count, "4", {"10.0.0.0/26"});
    freeOnly.FreeOnly = true;
    EXPECT_EQ(UInt128{3}, Plan(freeOnly)->RowCount());
}

}  // namespace
}  // namespace maskcraft
