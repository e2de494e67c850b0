#include "maskcraft/plan_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "maskcraft/address_set.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"

namespace maskcraft {
namespace {

AnyBlock B(const char* text) { return *ParseBlock(text); }

PlanInputs Count(std::string block, std::uint64_t count) {
    PlanInputs inputs;
    inputs.Block = std::move(block);
    inputs.Count = UInt128{count};
    return inputs;
}

PlanInputs Hosts(std::string block, std::vector<HostRequest> requests, std::vector<std::string> taken = {}) {
    PlanInputs inputs;
    inputs.Block = std::move(block);
    inputs.By = PlanBy::Hosts;
    inputs.Requests = std::move(requests);
    inputs.Taken = std::move(taken);
    return inputs;
}

PlanTree Edit(const Parsed<TreeEdit>& edit) {
    EXPECT_TRUE(edit) << edit.Error();
    return edit->Tree;
}

// The node's subnets and taken space as address ranges: they must cover
// the block exactly, no address twice.
void ExpectPartition(const PlanNode& node) {
    ASSERT_TRUE(node.Listing()) << node.Listing().Error();
    const PlanListing& listing = *node.Listing();
    std::vector<Ipv4Set::Range> ranges;
    for (UInt128 i; i < listing.RowCount(); i += UInt128{1}) {
        const PlanListing::Row row = listing.RowAt(i);
        ASSERT_NE(PlanListing::RowKind::Unused, row.Kind) << BlockText(row.Block);
        const auto& b = std::get<Ipv4Block>(row.Block);
        ranges.push_back(Ipv4Set::Range::Of(b));
    }
    std::uint64_t addresses = 0;
    for (const auto& r : ranges) addresses += std::uint64_t{r.Last} - r.First + 1;
    const auto whole = std::get<Ipv4Block>(*node.Block());
    EXPECT_EQ(std::uint64_t{1} << whole.HostBits(), addresses);
    EXPECT_EQ(Ipv4Set({Ipv4Set::Range::Of(whole)}).Ranges(), Ipv4Set(ranges).Ranges());
}

// What subnets carry, changed at random beside a std::map doing the same:
// the same entries in the same order after every change, and a copy taken
// along the way keeps what it held while the other changes (the two share
// their runs until one is changed).
TEST(SubnetInfos, ActsAsAnOrderedMapAndCopiesStayApart) {
    std::mt19937 random(7);
    SubnetInfos infos;
    std::map<AnyBlock, std::string, BlockOrder> expected;
    std::vector<std::pair<SubnetInfos, std::map<AnyBlock, std::string, BlockOrder>>> copies;
    const auto same = [](const SubnetInfos& got, const std::map<AnyBlock, std::string, BlockOrder>& want) {
        std::vector<std::pair<AnyBlock, std::string>> a, b(want.begin(), want.end());
        for (const auto& [block, info] : got) a.emplace_back(block, info.Note);
        return got.size() == want.size() && a == b;
    };
    for (int step = 0; step < 4000; ++step) {
        // Blocks from few enough /24s that changes land on entries already there.
        const auto network = static_cast<std::uint32_t>(0x0a000000u | ((random() % 600) << 8));
        const AnyBlock block = Ipv4Block::Of(Ipv4Address(network), 24);
        const std::string note = std::to_string(step);
        switch (random() % 4) {
        case 0:
        case 1:
            infos[block].Note = note;
            expected[block] = note;
            break;
        case 2:
            EXPECT_EQ(expected.erase(block), infos.erase(block));
            break;
        case 3:
            EXPECT_EQ(expected.emplace(block, note).second, infos.emplace(block, SubnetInfo{.Note = note}));
            break;
        }
        EXPECT_EQ(expected.contains(block), infos.contains(block));
        if (step % 97 == 0) copies.emplace_back(infos, expected);
        if (step % 500 == 0) ASSERT_TRUE(same(infos, expected)) << "step " << step;
    }
    EXPECT_TRUE(same(infos, expected));
    for (const auto& [copy, held] : copies) EXPECT_TRUE(same(copy, held));
    // Built whole from sorted entries, as a node settles.
    std::vector<SubnetInfos::value_type> sorted(infos.begin(), infos.end());
    EXPECT_TRUE(SubnetInfos::Sorted(sorted) == infos);
}

TEST(PlanTree, SplitThenJoinIsTheIdentity) {
    const PlanTree tree(PlanNode::Of(Count("10.0.0.0/24", 1), std::vector<AnyBlock>{B("10.0.0.0/24")}));
    PlanTree split = Edit(tree.Split({}, B("10.0.0.0/24")));
    split = Edit(split.Split({}, B("10.0.0.128/25")));
    EXPECT_EQ(3u, split.Root().Hand().size());
    // Either half names the pair.
    PlanTree joined = Edit(split.Join({}, B("10.0.0.192/26")));
    joined = Edit(joined.Join({}, B("10.0.0.0/25")));
    EXPECT_EQ(tree, joined);
}

// Random splits and joins with a fixed seed: every node stays a partition of
// its block apart from the taken space, and what a subnet carried comes
// back when its block does.
TEST(PlanTree, SplitsAndJoinsKeepEveryNodeAPartition) {
    std::mt19937 random(28);
    PlanTree tree(PlanNode::Of(Hosts("10.0.0.0/20", {{"a", 500}, {"b", 100}}, {"10.0.8.0/23"})));
    tree = Edit(tree.SetNote({}, B("10.0.0.0/23"), "core"));
    for (int step = 0; step < 300; ++step) {
        const std::vector<AnyBlock> rows = [&] {
            std::vector<AnyBlock> r;
            for (UInt128 i; i < tree.Root().Listing()->RowCount(); i += UInt128{1})
                if (tree.Root().Listing()->RowAt(i).Kind == PlanListing::RowKind::Subnet)
                    r.push_back(tree.Root().Listing()->RowAt(i).Block);
            return r;
        }();
        const AnyBlock row = rows[std::uniform_int_distribution<std::size_t>(0, rows.size() - 1)(random)];
        const bool split = std::get<Ipv4Block>(row).Prefix < 28 && random() % 2 == 0;
        const auto edit = split ? tree.Split({}, row) : tree.Join({}, row);
        if (edit) tree = edit->Tree;
        ExpectPartition(tree.Root());
        const bool carried = tree.Root().Subnets().contains(B("10.0.0.0/23")) ||
                             tree.Root().Detached().contains(B("10.0.0.0/23"));
        ASSERT_TRUE(carried) << "the note went missing at step " << step;
        if (tree.Root().HasSubnet(B("10.0.0.0/23")))
            EXPECT_EQ("core", tree.Root().Info(B("10.0.0.0/23"))->Note) << "step " << step;
    }
}

TEST(PlanTree, SplittingAVlsmRowTurnsTheNodeByHandAndSaysSo) {
    const PlanTree tree(PlanNode::Of(Hosts("10.20.0.0/22", {{"Sales", 200}, {"Printers", 20}})));
    const auto edit = tree.Split({}, B("10.20.1.0/27"));
    ASSERT_TRUE(edit) << edit.Error();
    EXPECT_TRUE(edit->MadeByHand);
    EXPECT_TRUE(edit->Tree.Root().ByHand());
    ExpectPartition(edit->Tree.Root());
    // Names stay with their subnets; the split one's waits beside the node.
    EXPECT_EQ("Sales", edit->Tree.Root().Info(B("10.20.0.0/24"))->Name);
    EXPECT_EQ(std::vector<AnyBlock>{B("10.20.1.0/27")}, edit->Detached);
    const auto back = edit->Tree.Join({}, B("10.20.1.0/28"));
    ASSERT_TRUE(back) << back.Error();
    EXPECT_FALSE(back->MadeByHand);
    EXPECT_EQ("Printers", back->Tree.Root().Info(B("10.20.1.0/27"))->Name);
}

TEST(PlanTree, AChildWhoseSubnetGoesIsDetachedAndComesBack) {
    PlanTree tree(PlanNode::Of(Count("10.0.0.0/16", 4)));
    tree = Edit(tree.PlanInside({}, B("10.0.192.0/18"), Count("", 2)));
    tree = Edit(tree.SetVlan({B("10.0.192.0/18")}, B("10.0.224.0/19"), 30));
    const PlanTree four = tree;
    const auto two = tree.Replan({}, Count("10.0.0.0/16", 2));
    ASSERT_TRUE(two);
    EXPECT_EQ(std::vector<AnyBlock>{B("10.0.192.0/18")}, two->Detached);
    EXPECT_EQ(nullptr, two->Tree.Find({B("10.0.192.0/18")}));
    EXPECT_TRUE(two->Tree.Root().Detached().contains(B("10.0.192.0/18")));
    const auto again = two->Tree.Replan({}, Count("10.0.0.0/16", 4));
    ASSERT_TRUE(again);
    EXPECT_EQ(std::vector<AnyBlock>{B("10.0.192.0/18")}, again->Reattached);
    EXPECT_EQ(four, again->Tree);
    // Joining halves where one holds a plan detaches it the same way.
    const auto joined = four.Join({}, B("10.0.192.0/18"));
    ASSERT_TRUE(joined) << joined.Error();
    EXPECT_TRUE(joined->Tree.Root().Detached().contains(B("10.0.192.0/18")));
    EXPECT_EQ(four.Find({B("10.0.192.0/18")})->Inputs(),
              Edit(joined->Tree.Split({}, B("10.0.128.0/17"))).Find({B("10.0.192.0/18")})->Inputs());
}

TEST(PlanTree, EditsAreRefusedSayingWhy) {
    const PlanTree tree(PlanNode::Of(Count("10.0.0.0/24", 2)));
    const struct {
        Parsed<TreeEdit> edit;
        const char* says;
    } cases[] = {
        {tree.Split({}, B("10.0.0.0/26")), "10.0.0.0/26 is not a subnet of the plan of 10.0.0.0/24"},
        {tree.Join({}, B("10.0.0.0/24")), "10.0.0.0/24 is not a subnet of the plan of 10.0.0.0/24"},
        {tree.SetVlan({}, B("10.0.0.0/25"), 4095), "VLAN 4095 is outside 1 to 4094"},
        {tree.SetName({}, B("10.0.0.0/25"), "a\x1b"), "the name holds a control character (U+001B)"},
        {tree.SetNote({}, B("10.0.0.0/25"), "two\nlines"), "the note holds a control character (U+000A)"},
        {tree.Split({B("10.0.0.0/25")}, B("10.0.0.0/26")), "there is no plan inside 10.0.0.0/25"},
        {tree.SetKept({}, B("10.0.0.0/25"), true),
         "10.0.0.0/25 is not planned for a request; only a VLSM plan keeps its subnets"},
        {tree.RemovePlan({}, B("10.0.0.0/25")), "10.0.0.0/25 holds no plan"},
        {Edit(tree.Split({}, B("10.0.0.0/25"))).Join({}, B("10.0.0.128/25")),
         "10.0.0.128/25 cannot be joined: its other half 10.0.0.0/25 is not a subnet of the plan (it is split, or taken)"},
        {PlanTree(PlanNode::Of(Count("10.0.0.0/31", 2))).Split({}, B("10.0.0.1/32")),
         "10.0.0.1/32 is a single address; it has no halves"},
        {PlanTree(PlanNode::Of(Count("2001:db8::/32", 1ull << 32))).Split({}, B("2001:db8::/64")),
         "2001:db8::/32 has 4294967296 subnets; a plan by hand holds at most 4194304"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.edit) << c.says;
        EXPECT_EQ(c.says, c.edit.Error());
    }
}

TEST(PlanTree, KeptRequestStaysWhereItWasWhenOthersAreAdded) {
    PlanTree tree(PlanNode::Of(Hosts("10.20.0.0/20", {{"Sales", 200}, {"Printers", 20}})));
    const AnyBlock printers = B("10.20.1.0/27");
    ASSERT_TRUE(tree.Root().HasSubnet(printers));
    tree = Edit(tree.SetKept({}, printers, true));
    PlanInputs more = tree.Root().Inputs();
    more.Requests.insert(more.Requests.begin(), {{"Lab", 2000}, {"Guests", 500}});
    tree = Edit(tree.Replan({}, more));
    ASSERT_TRUE(tree.Root().Listing()) << tree.Root().Listing().Error();
    const auto row = tree.Root().Listing()->SubnetRow(printers);
    ASSERT_TRUE(row);
    EXPECT_EQ("Printers", *tree.Root().Listing()->RowAt(*row).Name);
}

// Kept requests as the core places or refuses them.
TEST(PlanTree, KeptRequestsArePlacedOrRefusedNamingThem) {
    const struct {
        const char* name;
        std::vector<std::string> requests;
        std::vector<std::string> taken;
        const char* made;  // "name block" rows, or the refusal
    } cases[] = {
        {"around_kept", {"a=100", "b=20@10.0.0.0/27", "c=60"}, {}, "b 10.0.0.0/27, c 10.0.0.64/26, a 10.0.0.128/25"},
        {"larger_than_needed", {"b=2@10.0.0.128/25", "a=100"}, {}, "a 10.0.0.0/25, b 10.0.0.128/25"},
        {"too_small", {"b=20@10.0.0.0/28"}, {}, "request 1 (\"b\") is kept at 10.0.0.0/28, too small: it needs a /27"},
        {"outside", {"b=20@10.0.1.0/27"}, {}, "request 1 (\"b\") is kept at 10.0.1.0/27, which is not inside 10.0.0.0/24"},
        {"taken", {"b=20@10.0.0.0/27"}, {"10.0.0.16/28"},
         "request 1 (\"b\") is kept at 10.0.0.0/27, which is not free: it overlaps the taken space"},
        {"overlapping", {"a=/25@10.0.0.0/25", "b=20@10.0.0.32/27"}, {},
         "request 2 (\"b\") is kept at 10.0.0.32/27, which is not free: request 1 (\"a\") is kept at 10.0.0.0/25"},
        {"other_family", {"b=20@2001:db8::/64"}, {}, "request 1 (\"b\") is kept at 2001:db8::/64, an IPv6 block in an IPv4 plan"},
    };
    for (const auto& c : cases) {
        std::vector<HostRequest> requests;
        for (const std::string& text : c.requests) requests.push_back(*ParseHostRequest(text));
        const auto plan = PlanFromInputs(Hosts("10.0.0.0/24", requests, c.taken));
        std::string made;
        if (!plan) {
            made = plan.Error().substr(plan.Error().find(": ") + 2);
        } else {
            for (UInt128 i; i < plan->RowCount(); i += UInt128{1}) {
                const auto row = plan->RowAt(i);
                if (row.Kind != PlanListing::RowKind::Subnet) continue;
                made += (made.empty() ? "" : ", ") + *row.Name + " " + BlockText(row.Block);
            }
        }
        EXPECT_EQ(c.made, made) << c.name;
    }
}

TEST(PlanTree, KeptBlocksAreReadAfterAnAt) {
    const struct {
        const char* text;
        const char* read;  // the block, or the refusal
    } cases[] = {
        {"Printers=20@10.20.1.192/27", "10.20.1.192/27"},
        {"/64@2001:db8:1::/64", "2001:db8:1::/64"},
        {"a=20@10.20.1.200/27", "\"a=20@10.20.1.200/27\": \"10.20.1.200/27\" is not aligned to its size; expected 10.20.1.192/27"},
        {"a=20@10.20.1.0", "\"a=20@10.20.1.0\": \"10.20.1.0\": expected a block such as 10.20.1.192/27"},
    };
    for (const auto& c : cases) {
        const auto request = ParseHostRequest(c.text);
        EXPECT_EQ(c.read, request ? BlockText(*request->At) : request.Error()) << c.text;
    }
    const auto lines = ParseRequestLines("printers,20@10.20.1.192/27\nlab=/26 @ 10.20.2.0/26\nx=5@nowhere\n");
    ASSERT_FALSE(lines);
    EXPECT_EQ("line 3: \"5@nowhere\": \"nowhere\": expected a block such as 10.20.1.192/27", lines.Error());
    const auto good = ParseRequestLines("printers,20@10.20.1.192/27\nlab=/26 @ 10.20.2.0/26\n");
    ASSERT_TRUE(good) << good.Error();
    EXPECT_EQ(B("10.20.2.0/26"), (*good)[1].At);
}

// --- Files.

const char* const kIssueFile = R"({"maskcraft_plan": 2, "block": "10.0.0.0/8", "plan_by": "prefix", "prefix": 12,
 "subnets": {
   "10.16.0.0/12": {"name": "Europe", "note": "EU sites", "vlan": 100,
                    "plan": {"plan_by": "hosts", "requests": [{"name": "Paris", "hosts": 4000}, {"name": "Lyon", "hosts": 1000, "at": "10.16.64.0/22"}],
                             "taken": ["10.16.0.0/24"], "subnets": {}}},
   "10.32.0.0/12": {"name": "Lab", "plan": {"plan_by": "hand", "blocks": ["10.32.0.0/13", "10.40.0.0/14", "10.44.0.0/14"]}}}})";

TEST(PlanTreeFile, ReadsTheTreeAndWritesItBackTheSame) {
    const auto tree = ReadPlanTree(kIssueFile);
    ASSERT_TRUE(tree) << tree.Error();
    const PlanNode* lab = tree->Find({B("10.32.0.0/12")});
    ASSERT_NE(nullptr, lab);
    EXPECT_TRUE(lab->ByHand());
    EXPECT_EQ(B("10.16.64.0/22"), tree->Find({B("10.16.0.0/12")})->Inputs().Requests[1].At);
    EXPECT_EQ(100, tree->Root().Info(B("10.16.0.0/12"))->Vlan);
    const std::string written = WritePlanTree(*tree);
    EXPECT_EQ(0u, written.rfind("{\n  \"maskcraft_plan\": 2,\n  \"block\": \"10.0.0.0/8\",\n", 0)) << written;
    const auto again = ReadPlanTree(written);
    ASSERT_TRUE(again) << again.Error() << "\n" << written;
    EXPECT_EQ(*tree, *again);
    EXPECT_EQ(written, WritePlanTree(*again));
}

// Trees made by edits, detached plans included, read back as they were.
TEST(PlanTreeFile, EditedTreesReadBackTheSame) {
    PlanTree tree(PlanNode::Of(Count("10.0.0.0/16", 4)));
    tree = Edit(tree.PlanInside({}, B("10.0.64.0/18"), Hosts("", {{"web", 500}, {"db", 100}})));
    tree = Edit(tree.SetName({B("10.0.64.0/18")}, B("10.0.64.0/23"), "www"));
    tree = Edit(tree.Split({B("10.0.64.0/18")}, B("10.0.66.0/25")));
    tree = Edit(tree.SetNote({}, B("10.0.0.0/18"), "say \"hi\""));
    tree = Edit(tree.PlanInside({}, B("10.0.128.0/18"), Count("", 2)));
    tree = Edit(tree.Replan({}, Count("10.0.0.0/16", 2)));  // the 10.0.128.0/18 plan detaches
    ASSERT_FALSE(tree.Root().Detached().empty());
    const std::string written = WritePlanTree(tree);
    const auto read = ReadPlanTree(written);
    ASSERT_TRUE(read) << read.Error() << "\n" << written;
    EXPECT_EQ(tree, *read) << written;
    // A name a VLSM subnet carries while its request has none shows, and is kept.
    const auto named = ReadPlanTree(R"({"maskcraft_plan": 2, "block": "10.0.0.0/24", "plan_by": "hosts",
        "requests": [{"hosts": 20}, {"name": "b", "hosts": 10}], "subnets": {"10.0.0.0/27": {"name": "Desks"}}})");
    ASSERT_TRUE(named) << named.Error();
    const PlanListing::Row desks = named->Root().Listing()->RowAt(*named->Root().Listing()->SubnetRow(B("10.0.0.0/27")));
    ASSERT_NE(nullptr, named->Root().NameOf(desks));
    EXPECT_EQ("Desks", *named->Root().NameOf(desks));
    EXPECT_EQ(*named, *ReadPlanTree(WritePlanTree(*named)));
    // A tree that uses nothing new is a version 1 file.
    const PlanTree flat(PlanNode::Of(Count("172.16.0.0", 6)));
    EXPECT_EQ(WritePlanFile(Count("172.16.0.0", 6)), WritePlanTree(flat));
}

struct RefusedTree {
    const char* name;
    const char* nodes;  // the root's "subnets" and what follows them
    const char* says;
};

class PlanTreeRefusedTest : public testing::TestWithParam<RefusedTree> {};

TEST_P(PlanTreeRefusedTest, NamesThePath) {
    const std::string text = std::string(R"({"maskcraft_plan": 2, "block": "10.0.0.0/8", "plan_by": "prefix", "prefix": 12, )") +
                             GetParam().nodes + "}";
    const auto read = ReadPlanTree(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(GetParam().says, read.Error());
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlanTreeRefusedTest,
    testing::Values(
        RefusedTree{"not_a_subnet", R"("subnets": {"10.16.0.0/13": {"name": "x"}})",
                    "\"subnets[\"10.16.0.0/13\"]\": is not a subnet of the plan of 10.0.0.0/8"},
        RefusedTree{"outside", R"("subnets": {"11.0.0.0/12": {"name": "x"}})",
                    "\"subnets[\"11.0.0.0/12\"]\": is not inside 10.0.0.0/8"},
        RefusedTree{"key_not_a_block", R"("subnets": {"ten": {"name": "x"}})",
                    "\"subnets[\"ten\"]\": \"ten\": expected a block such as 10.20.1.192/27"},
        // Not the last of them silently, as a general JSON reader keeps.
        RefusedTree{"subnet_given_twice", R"("subnets": {"10.16.0.0/12": {"name": "a"}, "10.16.0.0/12": {"name": "b"}})",
                    "\"subnets[\"10.16.0.0/12\"]\": names a subnet given already"},
        RefusedTree{"vlan_past_4094", R"("subnets": {"10.16.0.0/12": {"vlan": 4095}})",
                    "\"subnets[\"10.16.0.0/12\"].vlan\": VLAN 4095 is outside 1 to 4094"},
        RefusedTree{"vlan_zero", R"("subnets": {"10.16.0.0/12": {"vlan": 0}})",
                    "\"subnets[\"10.16.0.0/12\"].vlan\": VLAN 0 is outside 1 to 4094"},
        RefusedTree{"note_two_lines", R"("subnets": {"10.16.0.0/12": {"note": "a\nb"}})",
                    "\"subnets[\"10.16.0.0/12\"].note\": the note holds a control character (U+000A)"},
        RefusedTree{"hand_overlap",
                    R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "hand", "blocks": ["10.32.0.0/13", "10.40.0.0/13", "10.40.0.0/14"]}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.blocks[2]\": 10.40.0.0/14 overlaps 10.40.0.0/13 (blocks[1])"},
        RefusedTree{"hand_gap",
                    R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "hand", "blocks": ["10.32.0.0/13", "10.44.0.0/14"]}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.blocks\": leaves 10.40.0.0/14 out; the blocks and the taken space "
                    "must cover 10.32.0.0/12"},
        RefusedTree{"hand_outside",
                    R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "hand", "blocks": ["10.32.0.0/13", "10.48.0.0/13"]}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.blocks[1]\": 10.48.0.0/13 is not inside 10.32.0.0/12"},
        RefusedTree{"hand_over_taken",
                    R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "hand", "blocks": ["10.32.0.0/12"], "taken": ["10.32.0.0/24"]}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.blocks[0]\": 10.32.0.0/12 overlaps the taken space"},
        RefusedTree{"child_plan_refused",
                    R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "count", "count": 0}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.count\": a count of 0 gives no subnets; expected at least 1"},
        RefusedTree{"kept_not_free",
                    R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "hosts", "taken": ["10.32.0.0/24"], "requests": [{"hosts": 20, "at": "10.32.0.0/27"}]}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.requests\": request 1 is kept at 10.32.0.0/27, which is not free: it "
                    "overlaps the taken space"},
        RefusedTree{"kept_not_aligned",
                    R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "hosts", "requests": [{"hosts": 20, "at": "10.32.0.7/27"}]}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.requests[0].at\": \"10.32.0.7/27\" is not aligned to its size; "
                    "expected 10.32.0.0/27"},
        RefusedTree{"way_unknown", R"("subnets": {"10.32.0.0/12": {"plan": {"plan_by": "magic"}}})",
                    "\"subnets[\"10.32.0.0/12\"].plan.plan_by\": \"magic\" is no way of planning; expected \"count\", "
                    "\"prefix\", \"hosts\" or \"hand\""},
        RefusedTree{"plan_not_an_object", R"("subnets": {"10.32.0.0/12": {"plan": 4}})",
                    "\"subnets[\"10.32.0.0/12\"].plan\": expected an object such as {\"plan_by\": \"count\", \"count\": 4}"}),
    [](const auto& row) { return std::string(row.param.name); });

// Enough subnets that they are read on several threads: the first refused
// in the file is the one named, and a plan's own refusal comes before what
// its subnets carry.
TEST(PlanTreeFile, RefusesTheFirstOfManyAndThePlanBeforeItsSubnets) {
    const auto file = [](const char* prefix) {
        std::string text = std::string(R"({"maskcraft_plan": 2, "block": "10.0.0.0/16", "plan_by": "prefix", "prefix": )") +
                           prefix + R"(, "subnets": {)";
        for (int i = 0; i < 200; ++i) {
            const char* carried = i == 70 ? R"({"vlan": 5000})" : i == 90 ? R"({"note": 7})" : R"({"plan": {"plan_by": "count", "count": 2}})";
            text += (i ? ", " : "") + std::string("\"10.0.") + std::to_string(i) + ".0/24\": " + carried;
        }
        return text + "}}";
    };
    const auto many = ReadPlanTree(file("24"));
    ASSERT_FALSE(many);
    EXPECT_EQ("\"subnets[\"10.0.70.0/24\"].vlan\": VLAN 5000 is outside 1 to 4094", many.Error());
    const auto unplanned = ReadPlanTree(file("33"));
    ASSERT_FALSE(unplanned);
    EXPECT_EQ(0u, unplanned.Error().rfind("\"prefix\": ", 0)) << unplanned.Error();
}

TEST(PlanTreeFile, RefusesPlansNestedPastTheLimit) {
    std::string text = R"({"maskcraft_plan": 2, "block": "10.0.0.0/8", "plan_by": "count", "count": 1)";
    for (std::size_t i = 0; i <= kMostTreeDepth; ++i) text += R"(, "subnets": {"10.0.0.0/8": {"plan": {"plan_by": "count", "count": 1)";
    for (std::size_t i = 0; i <= kMostTreeDepth; ++i) text += "}}}";
    text += "}";
    const auto read = ReadPlanTree(text);
    ASSERT_FALSE(read);
    EXPECT_NE(std::string::npos, read.Error().find("plans are nested more than 256 deep")) << read.Error().substr(0, 80);
}

// --- Printing.

// Named, noted and VLAN-tagged subnets, a VLSM plan inside the second with a
// plan inside one of its rows, and a plan made by hand inside the third.
PlanTree PrintedFixture() {
    PlanTree tree(PlanNode::Of(Count("10.0.0.0/24", 4)));
    tree = Edit(tree.SetName({}, B("10.0.0.0/26"), "Office"));
    tree = Edit(tree.SetNote({}, B("10.0.0.0/26"), "first floor"));
    tree = Edit(tree.SetVlan({}, B("10.0.0.0/26"), 10));
    tree = Edit(tree.PlanInside({}, B("10.0.0.64/26"), Hosts("10.0.0.64/26", {{"Sales", 20}, {"Printers", 5}})));
    tree = Edit(tree.SetNote({B("10.0.0.64/26")}, B("10.0.0.64/27"), "desks"));
    tree = Edit(tree.PlanInside({B("10.0.0.64/26")}, B("10.0.0.64/27"), Count("10.0.0.64/27", 2)));
    tree = Edit(tree.PlanInside({}, B("10.0.0.128/26"), Count("10.0.0.128/26", 2)));
    return Edit(tree.Split({B("10.0.0.128/26")}, B("10.0.0.128/27")));
}

std::string Written(const PlanTree& tree, ListingFormat format, const TreePrinting& printing = {}) {
    StringOutput out;
    WriteTree(tree, format, out, printing);
    return out.Text();
}

const TreePrinting kPrintings[] = {{}, {1, {}}, {kMostTreeDepth, {B("10.0.0.64/26")}}, {0, {B("10.0.0.128/26")}}};

TEST(TreeWriter, WritesInPartsWhatItWritesAtOnceNoPartPastItsRows) {
    const PlanTree tree = PrintedFixture();
    for (const ListingFormat format : {ListingFormat::Text, ListingFormat::Csv, ListingFormat::Json})
        for (const TreePrinting& printing : kPrintings) {
            const std::string whole = Written(tree, format, printing);
            for (const std::uint64_t part : {1, 3}) {
                TreeWriter writer(tree, format, printing);
                StringOutput out;
                std::uint64_t calls = 1;
                while (writer.WriteSome(out, part)) ++calls;
                EXPECT_EQ(whole, out.Text()) << static_cast<int>(format) << " in parts of " << part;
                const UInt128 rows = PrintedTree(tree, printing).RowCount();
                EXPECT_GE(UInt128{calls * part}, rows);
            }
        }
}

TEST(TreeWriter, WritesTheFirstPartOfAHugeNodeAlone) {
    PlanTree tree(PlanNode::Of(Count("2001:db8::/32", std::uint64_t{1} << 32)));
    tree = Edit(tree.PlanInside({}, B("2001:db8::/64"), Count("2001:db8::/64", 4)));
    const PrintedTree printed(tree);
    EXPECT_EQ((UInt128{1} << 32) + UInt128{4}, printed.RowCount());
    for (const ListingFormat format : {ListingFormat::Text, ListingFormat::Csv, ListingFormat::Json}) {
        TreeWriter writer(tree, format);
        StringOutput out;
        EXPECT_TRUE(writer.WriteSome(out, 10));
        EXPECT_LT(out.Text().size(), std::size_t{4096});
        EXPECT_GT(printed.EstimatedBytes(format), 1e11);
    }
}

TEST(PrintedTree, ItsLinesAreTheWrittenText) {
    const PlanTree tree = PrintedFixture();
    for (const TreePrinting& printing : kPrintings) {
        const PrintedTree printed(tree, printing);
        std::string lines;
        std::size_t widest = 0;
        for (UInt128 i; i < printed.TextLineCount(); i += UInt128{1}) {
            const std::string line = printed.TextLine(i);
            lines += line + "\n";
            widest = std::max(widest, DisplayWidth(line));
        }
        EXPECT_EQ(Written(tree, ListingFormat::Text, printing), lines);
        EXPECT_GE(printed.WidestTextLine(), widest);
        EXPECT_LT(printed.WidestTextLine(), widest + 12);
    }
    // The VLSM plan's rows count its two unused blocks.
    EXPECT_EQ(UInt128{4 + 4 + 2 + 3}, PrintedTree(tree).RowCount());
    EXPECT_EQ(nullptr, PrintedTree(tree, {kMostTreeDepth, {B("10.0.0.0/26")}}).First());
}

TEST(PrintedTree, EstimatesBytesNearWhatIsWritten) {
    const PlanTree tree = PrintedFixture();
    for (const ListingFormat format : {ListingFormat::Text, ListingFormat::Csv, ListingFormat::Json}) {
        const double written = static_cast<double>(Written(tree, format).size());
        const double estimated = PrintedTree(tree).EstimatedBytes(format);
        EXPECT_GT(estimated, written / 2) << static_cast<int>(format);
        EXPECT_LT(estimated, written * 2) << static_cast<int>(format);
    }
}

TEST(PlanWay, SaysHowANodePlansInAFewWords) {
    const PlanTree fixture = PrintedFixture();
    PlanInputs byPrefix = Count("10.0.0.0/24", 0);
    byPrefix.By = PlanBy::Prefix;
    byPrefix.Prefix = 26;
    const struct {
        PlanNode node;
        const char* way;
    } cases[] = {
        {PlanNode::Of(Count("10.0.0.0/24", 4)), "4 subnets"},
        {PlanNode::Of(Count("10.0.0.0/24", 1)), "1 subnet"},
        {PlanNode::Of(byPrefix), "/26 subnets"},
        {PlanNode::Of(Hosts("10.0.0.0/24", {{"Sales", 20}, {"", 5}, {"", 9}})), "VLSM, 3 requests"},
        {PlanNode::Of(Hosts("10.0.0.0/24", {{"Sales", 20}})), "VLSM, 1 request"},
        {*fixture.Find({B("10.0.0.128/26")}), "by hand, 3 subnets"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.way, PlanWay(c.node));
}

}  // namespace
}  // namespace maskcraft
