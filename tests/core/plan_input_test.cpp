#include "maskcraft/plan_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maskcraft {
namespace {

struct SizeCase {
    const char* block;
    const char* size;
    const char* listed;  // "count x /prefix", or the refusal
};

class SplitSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SplitSizeTest, ReadsCountOrPrefix) {
    const auto block = ParseBlock(GetParam().block);
    ASSERT_TRUE(block) << block.Error();
    const std::string listed = std::visit(
        [&](const auto& b) {
            const auto plan = ParseSplitSize(b, GetParam().size, {});
            if (!plan) return plan.Error();
            return UInt128{plan->Size()}.ToDecimal() + " x /" + std::to_string(plan->NewPrefix());
        },
        *block);
    EXPECT_EQ(GetParam().listed, listed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitSizeTest,
    testing::Values(SizeCase{"10.0.0.0/8", "6", "6 x /11"}, SizeCase{"10.0.0.0/8", "/10", "4 x /10"},
                    // Leading zeros are no octal for counts and prefix lengths alike.
                    SizeCase{"10.0.0.0/8", "000004", "4 x /10"}, SizeCase{"10.0.0.0/8", "/008", "1 x /8"},
                    SizeCase{"10.0.0.0/8", "/0008", "1 x /8"}, SizeCase{"10.0.0.0/0008", "/9", "2 x /9"},
                    SizeCase{"10.0.0.0/8", "6x", "\"6x\": expected a number of subnets such as 6, or a prefix such as /30"},
                    SizeCase{"10.0.0.0/8", "", "\"\": expected a number of subnets such as 6, or a prefix such as /30"},
                    SizeCase{"10.0.0.0/8", "/", "\"/\": expected a prefix length such as /30"},
                    SizeCase{"10.0.0.0/8", "/+9", "\"/+9\": expected a prefix length such as /30"},
                    SizeCase{"10.0.0.0/8", "0", "\"0\": a count of 0 gives no subnets; expected at least 1"},
                    SizeCase{"10.0.0.0/31", "3", "\"3\": 10.0.0.0/31 holds at most 2 subnets"},
                    SizeCase{"10.0.0.0/32", "2", "\"2\": 10.0.0.0/32 holds at most 1 subnet"},
                    SizeCase{"10.0.0.0/16", "/99999999999999999999999999999999999999999",
                             "\"/99999999999999999999999999999999999999999\": the new prefix must be from /16 to /32 for "
                             "10.0.0.0/16"},
                    SizeCase{"::/0", "/128", "\"/128\": 2^128 subnets are too many to list; choose a prefix up to /127"}));

TEST(SplitSize, CountAndPrefixReadAloneWithTheirOwnWords) {
    const Ipv4Block block = *ParseIpv4Block("10.0.0.0/24");
    EXPECT_EQ("\"/26\": expected a number of subnets such as 6", ParseSplitCount(block, "/26", {}).Error());
    EXPECT_EQ(26, ParseSplitPrefix(block, "26", {})->NewPrefix());
    EXPECT_EQ(26, ParseSplitPrefix(block, "/26", {})->NewPrefix());
    EXPECT_EQ("\"x\": expected a prefix length such as /30", ParseSplitPrefix(block, "x", {}).Error());
}

struct RequestCase {
    const char* text;
    const char* read;  // "name:hosts", or the refusal
};

class HostRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(HostRequestTest, ReadsNameAndHosts) {
    const auto request = ParseHostRequest(GetParam().text);
    const auto size = [](const HostRequest& r) {
        return r.Prefix >= 0 ? "/" + std::to_string(r.Prefix) : std::to_string(r.Hosts);
    };
    EXPECT_EQ(GetParam().read, request ? request->Name + ":" + size(*request) : request.Error());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostRequestTest,
    testing::Values(
        RequestCase{"500", ":500"}, RequestCase{"sales=500", "sales:500"}, RequestCase{"a=b=5", "a=b:5"},
        RequestCase{"lab=0005", "lab:5"}, RequestCase{"4294967294", ":4294967294"},
        RequestCase{"lab=0", "\"lab=0\": expected at least 1 host"},
        // A prefix length instead of hosts.
        RequestCase{"/26", ":/26"}, RequestCase{"vlan10=/64", "vlan10:/64"}, RequestCase{"a=/0", "a:/0"},
        RequestCase{"a=/128", "a:/128"}, RequestCase{"a=/129", "\"a=/129\": a prefix length is at most /128"},
        RequestCase{"a=/", "\"a=/\": expected a prefix length such as /26 after \"/\""},
        RequestCase{"a=/x", "\"a=/x\": expected a prefix length such as /26 after \"/\""},
        RequestCase{"a=/99999999999999999999999999999999999999999", "\"a=/99999999999999999999999999999999999999999\": "
                    "a prefix length is at most /128"},
        RequestCase{"5 ", "\"5 \": expected a number of hosts such as 500, a prefix such as /26, or name=HOSTS such "
                          "as sales=500"},
        RequestCase{"=5", "\"=5\": the name before \"=\" is empty; expected name=HOSTS such as sales=500"},
        RequestCase{"4294967295", "\"4294967295\": an IPv4 subnet holds at most 4294967294 hosts"},
        RequestCase{"a\tb=5", "\"a\\tb=5\": the name holds a control character (U+0009)"},
        RequestCase{"\x1b[31mred=5", "\"\\x1b[31mred=5\": the name holds a control character (U+001B)"},
        RequestCase{"evil\xe2\x80\xaegnp=5",
                    "\"evil\xe2\x80\xaegnp=5\": the name holds an invisible format character (U+202E), which can hide "
                    "or reorder text"},
        RequestCase{"\xff=5", "\"\\xff=5\": the name is not valid UTF-8 text"}));

TEST(HostRequest, NameRuleOnLength) {
    EXPECT_TRUE(ParseHostRequest(std::string(256, 'n') + "=5"));
    const auto tooLong = ParseHostRequest(std::string(257, 'n') + "=5");
    ASSERT_FALSE(tooLong);
    EXPECT_NE(std::string::npos, tooLong.Error().find("the name is 257 bytes long; at most 256 are taken"));
    // A long operand is quoted shortened.
    EXPECT_LT(ParseHostRequest(std::string(10240, 'n') + "=5").Error().size(), 200u);
}

struct LinesCase {
    const char* name;
    const char* text;
    std::vector<std::string> read;  // "line:name:hosts"
};

class RequestLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(RequestLinesTest, SplitsEveryForm) {
    std::vector<std::string> read;
    for (const RequestLine& line : SplitRequestLines(GetParam().text))
        read.push_back(std::to_string(line.Line) + ":" + line.Name + ":" + line.Hosts);
    EXPECT_EQ(GetParam().read, read);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RequestLinesTest,
    testing::Values(
        LinesCase{"numbers", "500\n 20 \n", {"1::500", "2::20"}},
        LinesCase{"name_equals", "web=60\r\ndb = 20\r\n", {"1:web:60", "2:db:20"}},
        LinesCase{"spreadsheet_tabs", "web\t60\nlab, 2\t5\n", {"1:web:60", "2:lab, 2:5"}},
        LinesCase{"csv_with_header_and_quotes", "name,hosts\n\"lab, 2\",50\n\"say \"\"hi\"\"\",3\n",
                  {"2:lab, 2:50", "3:say \"hi\":3"}},
        LinesCase{"semicolons", "web;60\n", {"1:web:60"}},
        LinesCase{"comments_and_blanks_keep_line_numbers", "# plan\n\n  \n5\n#x=1\n6", {"4::5", "6::6"}},
        LinesCase{"junk_is_kept_for_the_reader_to_refuse", "lots\n", {"1::lots"}},
        LinesCase{"nothing", "", {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct ListCase {
    const char* name;
    std::string text;
    std::vector<HostRequest> requests;
    const char* refusal;  // empty when the list is taken
};

class RequestListTest : public testing::TestWithParam<ListCase> {};

TEST_P(RequestListTest, ReadsEveryLineOrNamesTheFirstBadOne) {
    const auto read = ParseRequestLines(GetParam().text);
    if (*GetParam().refusal) {
        ASSERT_FALSE(read) << "taken: " << GetParam().text;
        EXPECT_EQ(GetParam().refusal, read.Error());
    } else {
        ASSERT_TRUE(read) << read.Error();
        EXPECT_EQ(GetParam().requests, *read);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RequestListTest,
    testing::Values(
        ListCase{"every_form", "# office\nsales=300\n120\n\"lab, 2\",5\n", {{"sales", 300}, {"", 120}, {"lab, 2", 5}}, ""},
        ListCase{"csv_header_and_crlf", "name,hosts\r\nweb,60\r\n\r\n", {{"web", 60}}, ""},
        ListCase{"byte_order_mark_before_header", "\xEF\xBB\xBFname,hosts\nweb,60\n", {{"web", 60}}, ""},
        ListCase{"only_comments", "# nothing yet\n\n", {}, ""},
        ListCase{"prefix_lengths", "vlan10=/64\ncore,/48\n/128\n", {{"vlan10", 0, 64}, {"core", 0, 48}, {"", 0, 128}}, ""},
        ListCase{"prefix_past_128", "web=/64\nx=/129\n", {}, "line 2: \"/129\": a prefix length is at most /128"},
        ListCase{"prefix_without_digits", "x=/\n", {}, "line 1: \"/\": expected a prefix length such as /26 after \"/\""},
        ListCase{"zero_hosts_names_its_line", "web=60\n\n# x\ndb=0\n", {}, "line 4: \"0\": expected at least 1 host"},
        ListCase{"junk", "web=60\nlots\n", {}, "line 2: \"lots\": expected a number of hosts such as 500"},
        ListCase{"missing_hosts", "web=\n", {}, "line 1: \"\": expected a number of hosts such as 500"},
        ListCase{"too_many_hosts", "4294967295\n", {}, "line 1: \"4294967295\": an IPv4 subnet holds at most 4294967294 hosts"},
        ListCase{"control_in_name", "a\x1b" "b=5\n", {}, "line 1: the name holds a control character (U+001B)"},
        ListCase{"name_too_long", std::string(257, 'n') + "=5\n", {}, "line 1: the name is 257 bytes long; at most 256 are taken"},
        // A byte order mark anywhere else is a format character in a name.
        ListCase{"byte_order_mark_on_a_later_line", "web=1\n\xEF\xBB\xBF" "db=2\n", {},
                 "line 2: the name holds an invisible format character (U+FEFF), which can hide or reorder text"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace maskcraft
