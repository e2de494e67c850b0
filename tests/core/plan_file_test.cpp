/*
 * Follows a plan between JSON text and the planner: WritePlanFile turns a PlanInputs into text,
 * ReadPlanFile turns text back into a PlanInputs or a refusal, and PlanFromInputs makes a plan or
 * a refusal from it. Small builders supply the inputs, so expected values and planner cases share
 * one notation. The reader checks the JSON and the type of each value, while the planner judges
 * whether blocks, counts and prefixes make sense, so refusals are split over two tables. Refusals
 * are matched by their beginning, written files in full.
 */
#include "maskcraft/plan_file.h"

#include <gtest/gtest.h>

#include <string>

namespace maskcraft {
namespace {

// A request is a name, a number of hosts and an optional prefix length: {"Sales", 300} asks by
// hosts, {"vlan10", 0, 24} by prefix. What is not set here stays at the PlanInputs default, which
// the comparisons with files read back rely on.
PlanInputs Hosts(std::string block, std::vector<HostRequest> requests) {
    PlanInputs inputs;
    inputs.Block = std::move(block);
    inputs.By = PlanBy::Hosts;
    inputs.Requests = std::move(requests);
    return inputs;
}

// By is left alone because counting is the default way: WritePlanFile gives these inputs
// "plan_by": "count". The default arguments must match what the reader fills in for missing
// switches, subnet zero on and listing off.
PlanInputs Count(std::string block, UInt128 count, bool subnetZero = true, bool listAll = false) {
    PlanInputs inputs;
    inputs.Block = std::move(block);
    inputs.Count = count;
    inputs.SubnetZero = subnetZero;
    inputs.ListAll = listAll;
    return inputs;
}

// Takes the inputs by value and hands them back, so that it can wrap a call of another builder.
PlanInputs WithTaken(PlanInputs inputs, std::vector<std::string> taken) {
    inputs.Taken = std::move(taken);
    return inputs;
}

// Count keeps its default here, and the writer leaves that key out when planning by prefix.
PlanInputs Prefix(std::string block, int prefix) {
    PlanInputs inputs;
    inputs.Block = std::move(block);
    inputs.By = PlanBy::Prefix;
    inputs.Prefix = prefix;
    return inputs;
}

TEST(PlanFile, WrittenFilesReadBackTheSame) {
    const PlanInputs plans[] = {
        Count("10.5.0.0/16", UInt128{6}),
        Count("172.16.0.0", UInt128{6}, false, true),
        // Past what a JSON number holds exactly.
        Count("::/0", UInt128::PowerOfTwo(100) + UInt128{7}),
        Prefix("2001:db8::/32", 64),
        Hosts("172.20.8.0/21", {{"Sales", 300}, {"", 120}, {"say \"hi\" \\ caf\xc3\xa9 \xd7\xa9", 2}}),
        WithTaken(Hosts("10.20.0.0/16", {{"vlan10", 0, 24}, {"", 0, 30}, {"lab", 60}}), {"10.20.0.0/24", "10.20.9.9/23"}),
        WithTaken(Prefix("2001:db8::/32", 48), {"2001:db8::/48"}),
        WithTaken(Hosts("2001:db8::/32", {{"core", 0, 48}, {"vlan10", 0, 64}}), {"2001:db8::/40"}),
    };
    for (const PlanInputs& plan : plans) {
        const std::string text = WritePlanFile(plan);
        const auto read = ReadPlanFile(text);
        ASSERT_TRUE(read) << read.Error() << "\n" << text;
        EXPECT_EQ(plan, *read) << text;
    }
}

// One key a line and one request a line, in a fixed order, so that a saved
// plan that changes shows as a short diff.
TEST(PlanFile, WritesOneKeyALine) {
    // The text is compared byte by byte, indent and final newline included. Keys with nothing to
    // say are left out: "name" for an unnamed request, "hosts" for one by prefix, "taken" when the
    // list is empty. An empty request list still gets its key, with its brackets on two lines. The
    // largest 64-bit count, 18446744073709551615, is written bare; 2^100 + 7 is quoted, as a
    // reader that holds numbers as doubles would lose the 7.
    const struct {
        PlanInputs plan;
        const char* text;
    } cases[] = {
        {WithTaken(Hosts("172.20.8.0/21", {{"Sales \"HQ\"", 300}, {"", 0, 26}}), {"172.20.8.0/24", "172.20.9.0/24"}),
         "{\n"
         "  \"maskcraft_plan\": 1,\n"
         "  \"block\": \"172.20.8.0/21\",\n"
         "  \"plan_by\": \"hosts\",\n"
         "  \"requests\": [\n"
         "    {\"name\": \"Sales \\\"HQ\\\"\", \"hosts\": 300},\n"
         "    {\"prefix\": 26}\n"
         "  ],\n"
         "  \"subnet_zero\": true,\n"
         "  \"list_all\": false,\n"
         "  \"taken\": [\"172.20.8.0/24\", \"172.20.9.0/24\"]\n"
         "}\n"},
        {Hosts("10.0.0.0/8", {}),
         "{\n  \"maskcraft_plan\": 1,\n  \"block\": \"10.0.0.0/8\",\n  \"plan_by\": \"hosts\",\n  \"requests\": [\n  ],\n"
         "  \"subnet_zero\": true,\n  \"list_all\": false\n}\n"},
        // Past 64 bits a count is written as digits.
        {Count("::/0", UInt128::PowerOfTwo(100) + UInt128{7}, false, true),
         "{\n  \"maskcraft_plan\": 1,\n  \"block\": \"::/0\",\n  \"plan_by\": \"count\",\n"
         "  \"count\": \"1267650600228229401496703205383\",\n  \"subnet_zero\": false,\n  \"list_all\": true\n}\n"},
        {Count("10.5.0.0/16", UInt128{~std::uint64_t{0}}),
         "{\n  \"maskcraft_plan\": 1,\n  \"block\": \"10.5.0.0/16\",\n  \"plan_by\": \"count\",\n"
         "  \"count\": 18446744073709551615,\n  \"subnet_zero\": true,\n  \"list_all\": false\n}\n"},
        {Prefix("10.5.0.0/16", 30),
         "{\n  \"maskcraft_plan\": 1,\n  \"block\": \"10.5.0.0/16\",\n  \"plan_by\": \"prefix\",\n"
         "  \"prefix\": 30,\n  \"subnet_zero\": true,\n  \"list_all\": false\n}\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, WritePlanFile(c.plan));
}

TEST(PlanFile, ReadsTheDocumentedExampleAndIgnoresUnknownKeys) {
    // Both "colour" at the top and "vlan" inside a request are unknown keys and are skipped
    // without a refusal. A request without a name reads as one with an empty name.
    const auto read = ReadPlanFile(
        R"({"maskcraft_plan": 1, "block": "172.20.8.0/21", "plan_by": "hosts", "requests": [{"name": "Sales",
            "hosts": 300}, {"hosts": 120, "vlan": 12}], "subnet_zero": true, "list_all": false, "colour": "blue"})");
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(Hosts("172.20.8.0/21", {{"Sales", 300}, {"", 120}}), *read);
    // Missing switches take the planner's defaults.
    const auto lean = ReadPlanFile(R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "count", "count": 6})");
    ASSERT_TRUE(lean) << lean.Error();
    EXPECT_EQ(Count("10.0.0.0/8", UInt128{6}), *lean);
}

// The writer quotes a count past 64 bits, so the reader has to take digits in a string; a prefix
// and the hosts of a request are held to the same rule. Only digits will do: a request prefix of
// "/64" is refused. "maskcraft_plan" is an exception, where a quoted "1" is refused.
TEST(PlanFile, ReadsEveryNumberAlsoAsDigits) {
    const auto count = ReadPlanFile(R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "count", "count": "6"})");
    ASSERT_TRUE(count) << count.Error();
    EXPECT_EQ(Count("10.0.0.0/8", UInt128{6}), *count);
    const auto prefix = ReadPlanFile(R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "prefix", "prefix": "26"})");
    ASSERT_TRUE(prefix) << prefix.Error();
    EXPECT_EQ(Prefix("10.0.0.0/8", 26), *prefix);
    const auto hosts = ReadPlanFile(
        R"({"maskcraft_plan": 1, "block": "172.20.8.0/21", "plan_by": "hosts", "requests": [{"name": "Sales", "hosts": "300"}]})");
    ASSERT_TRUE(hosts) << hosts.Error();
    EXPECT_EQ(Hosts("172.20.8.0/21", {{"Sales", 300}}), *hosts);
}

struct RefusedFile {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    const char* says;  // the start of the refusal
};

class PlanFileRefusedTest : public testing::TestWithParam<RefusedFile> {};

TEST_P(PlanFileRefusedTest, NamesTheKeyAndWhy) {
    const auto read = ReadPlanFile(GetParam().text);
    ASSERT_FALSE(read);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test,
    // and the message may go on after the expected text.
    EXPECT_EQ(0u, read.Error().rfind(GetParam().says, 0)) << read.Error();
    // A refusal has to stay on one line, even when the file behind it spans several.
    EXPECT_EQ(std::string::npos, read.Error().find('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlanFileRefusedTest,
    testing::Values(
        RefusedFile{"malformed", "{\"maskcraft_plan\": 1,\n  \"block\": 10.0.0.0/8}",
                    "line 2, column 16: this is not valid JSON"},
        RefusedFile{"empty", "", "line 1, column 1: this is not valid JSON"},
        RefusedFile{"bad_utf8", "{\"block\": \"\xff\"}", "line 1, column 12: this is not valid JSON"},
        RefusedFile{"number_beyond_json", "{\"count\": 1E400}", "a number in the file is too large to read"},
        RefusedFile{"not_an_object", "[1, 2]", "the file holds no JSON object"},
        RefusedFile{"no_version", R"({"block": "10.0.0.0/8"})", "\"maskcraft_plan\" is missing"},
        RefusedFile{"newer_version", R"({"maskcraft_plan": 3, "block": "10.0.0.0/8"})",
                    "\"maskcraft_plan\": version 3 is newer than this Maskcraft reads (2)"},
        RefusedFile{"tree_version", R"({"maskcraft_plan": 2, "block": "10.0.0.0/8"})",
                    "\"maskcraft_plan\": version 2 holds plans inside subnets; read it as a tree of plans"},
        RefusedFile{"version_text", R"({"maskcraft_plan": "1"})", "\"maskcraft_plan\": expected a version number"},
        RefusedFile{"no_block", R"({"maskcraft_plan": 1, "plan_by": "count"})", "\"block\": is missing"},
        RefusedFile{"block_number", R"({"maskcraft_plan": 1, "block": 10})", "\"block\": expected a string"},
        RefusedFile{"unknown_way", R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "magic"})",
                    "\"plan_by\": \"magic\" is no way of planning"},
        RefusedFile{"no_count", R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "count"})",
                    "\"count\": is missing; expected a number of subnets such as 6"},
        RefusedFile{"negative_count", R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "count", "count": -6})",
                    "\"count\": expected a whole number such as 6"},
        RefusedFile{"fractional_prefix",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "prefix", "prefix": 30.5})",
                    "\"prefix\": expected a whole number such as 30"},
        RefusedFile{"requests_not_a_list",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "hosts", "requests": {"hosts": 5}})",
                    "\"requests\": expected a list"},
        RefusedFile{"request_without_hosts",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "hosts", "requests": [{"hosts": 5}, {}]})",
                    "\"requests[1].hosts\": is missing"},
        RefusedFile{"name_not_text",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "hosts", "requests": [{"name": 7, "hosts": 5}]})",
                    "\"requests[0].name\": expected a string"},
        RefusedFile{"taken_not_a_list",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "count", "count": 2, "taken": "10.0.0.0/24"})",
                    "\"taken\": expected a list of blocks such as [\"10.20.0.0/24\"]"},
        RefusedFile{"taken_entry_not_text",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "count", "count": 2, "taken": [24]})",
                    "\"taken[0]\": expected a string such as \"10.20.0.0/24\""},
        RefusedFile{"request_prefix_not_whole",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "hosts", "requests": [{"prefix": "/64"}]})",
                    "\"requests[0].prefix\": expected a whole number such as 26"},
        RefusedFile{"request_hosts_and_prefix",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "hosts", "requests": [{"hosts": 5, "prefix": 26}]})",
                    "\"requests[0]\": gives both \"hosts\" and \"prefix\"; a request gives one of them"},
        RefusedFile{"switch_not_boolean",
                    R"({"maskcraft_plan": 1, "block": "10.0.0.0/8", "plan_by": "count", "count": 2, "subnet_zero": "no"})",
                    "\"subnet_zero\": expected true or false"}),
    [](const auto& row) { return std::string(row.param.name); });

// The inputs go to PlanFromInputs directly, with no JSON text in between, yet refusals still name
// the file's keys, such as "requests[0].prefix". Where the message itself numbers a request it
// counts from 1: "request 2" is the one at index 1.
struct PlanCase {
    const char* name;
    PlanInputs inputs;
    const char* made;  // the plan's heading, or the start of the refusal
};

// Some IPv6 cases need sums past 64 bits: one /48 and two /64 take 2^80 + 2 * 2^64 =
// 1208962713102776593809408 addresses out of the 2^96 in a /32.
class PlanFromInputsTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanFromInputsTest, PlansOrNamesTheKey) {
    const auto plan = PlanFromInputs(GetParam().inputs);
    // Heading and refusal share one column, so a plan where a refusal is due, or the reverse,
    // fails because the texts begin differently.
    const std::string made = plan ? plan->Heading() : plan.Error();
    EXPECT_EQ(0u, made.rfind(GetParam().made, 0)) << made;
}

// A count goes up to a power of two: 6 subnets need 3 more bits, so a /16 is cut into 8 of /19.
// Without subnet zero 6 of those 8 remain, still enough. In "hosts_around_taken" the /25 uses 128
// addresses, 20 hosts round up to a /27 of 32, and the taken blocks hold 64 + 32 = 96, which fills
// all 256. In "ipv6_does_not_fit_around_taken" the two middle quarters are free, together as large
// as a /33, but they lie in different halves, so no aligned /33 fits.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PlanFromInputsTest,
    testing::Values(
        PlanCase{"count", Count("10.5.0.0/16", UInt128{6}), "Block 10.5.0.0/16 (Private-Use), new prefix /19, mask 255.255.224.0, 6 of 8"},
        PlanCase{"classful_rule", Count("172.16.0.0", UInt128{6}, false),
                 "Block 172.16.0.0/16 (Private-Use), new prefix /19, mask 255.255.224.0, 6 of 6 subnets (subnet zero"},
        PlanCase{"every_subnet", Count("10.0.0.0/24", UInt128{3}, true, true), "Block 10.0.0.0/24 (Private-Use), new prefix /26, mask "
                                                                              "255.255.255.192, 4 of 4"},
        PlanCase{"ipv6_prefix", Prefix("2001:db8::/32", 64), "Block 2001:db8::/32 (Documentation), new prefix /64, 4294967296 of"},
        PlanCase{"hosts", Hosts("10.0.0.0/24", {{"sales", 100}, {"", 50}}), "Block 10.0.0.0/24 (Private-Use), 2 subnets"},
        PlanCase{"bad_block", Count("10.0.0.0/33", UInt128{2}), "\"block\": \"10.0.0.0/33\": expected a prefix length"},
        PlanCase{"hosts_around_taken",
                 WithTaken(Hosts("10.0.0.0/24", {{"lan", 0, 25}, {"", 20}}), {"10.0.0.0/26", "10.0.0.64/27"}),
                 "Block 10.0.0.0/24 (Private-Use), 2 subnets, 160 of 256 addresses used, 0 unused, 96 taken"},
        PlanCase{"taken_outside", WithTaken(Count("10.0.0.0/24", UInt128{2}), {"10.0.0.0/26", "10.1.0.0/26"}),
                 "\"taken[1]\": the taken block 10.1.0.0/26 is not inside 10.0.0.0/24"},
        PlanCase{"taken_not_a_block", WithTaken(Count("10.0.0.0/24", UInt128{2}), {"10.0.0"}),
                 "\"taken[0]\": \"10.0.0\": expected four octets"},
        PlanCase{"taken_empty", WithTaken(Count("10.0.0.0/24", UInt128{2}), {""}),
                 "\"taken[0]\": expected a block such as \"10.20.0.0/24\""},
        PlanCase{"prefix_request_past_ipv4", Hosts("10.0.0.0/24", {{"x", 0, 33}}),
                 "\"requests[0].prefix\": an IPv4 prefix length is at most 32"},
        PlanCase{"no_subnets", Count("10.0.0.0/8", UInt128{}), "\"count\": a count of 0 gives no subnets"},
        PlanCase{"prefix_too_long", Prefix("10.0.0.0/8", 33), "\"prefix\": the new prefix must be from /8 to /32"},
        PlanCase{"hosts_on_ipv6", Hosts("2001:db8::/32", {{"", 0, 48}, {"lab", 5}}),
                 "\"requests\": request 2 (\"lab\") asks for 5 hosts; give IPv6 subnets a prefix length such as /64"},
        PlanCase{"ipv6_by_prefix", Hosts("2001:db8::/32", {{"core", 0, 48}, {"vlan10", 0, 64}, {"vlan20", 0, 64}}),
                 "Block 2001:db8::/32 (Documentation), 3 subnets, 1208962713102776593809408 of 79228162514264337593543950336 "
                 "addresses used"},
        PlanCase{"ipv6_around_taken",
                 WithTaken(Hosts("2001:db8::/32", {{"core", 0, 48}, {"", 0, 64}}), {"2001:db8::/40", "10.0.0.0/8"}),
                 "\"taken[1]\": the taken block 10.0.0.0/8 is not inside 2001:db8::/32"},
        PlanCase{"ipv6_prefix_past_128", Hosts("2001:db8::/32", {{"", 0, 64}, {"x", 0, 129}}),
                 "\"requests[1].prefix\": an IPv6 prefix length is at most 128"},
        PlanCase{"ipv6_prefix_shorter_than_the_block", Hosts("2001:db8::/32", {{"wan", 0, 16}}),
                 "\"requests\": request 1 (\"wan\") asks for a /16, larger than 2001:db8::/32; expected a prefix "
                 "from /32 to /128"},
        PlanCase{"ipv6_does_not_fit_around_taken",
                 WithTaken(Hosts("2001:db8::/32", {{"", 0, 33}}), {"2001:db8::/34", "2001:db8:c000::/34"}),
                 "\"requests\": a request for a /33 needs 39614081257132168796771975168 addresses; the largest free "
                 "slot of 2001:db8::/32 is 2001:db8:4000::/34 (19807040628566084398385987584 addresses)"},
        PlanCase{"no_requests", Hosts("10.0.0.0/24", {}), "\"requests\": expected at least one request"},
        PlanCase{"name_rule", Hosts("10.0.0.0/24", {{"ok", 5}, {"a\x1b[2J", 5}}),
                 "\"requests[1].name\": the name holds a control character (U+001B)"},
        PlanCase{"no_hosts", Hosts("10.0.0.0/24", {{"x", 0}}), "\"requests[0].hosts\": expected at least 1 host"},
        PlanCase{"does_not_fit", Hosts("10.0.0.0/24", {{"", 200}, {"", 200}}),
                 "\"requests\": the plan needs 512 addresses; 10.0.0.0/24 has 256"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace maskcraft
