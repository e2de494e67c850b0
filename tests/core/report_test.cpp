#include "maskcraft/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maskcraft/address.h"
#include "maskcraft/refresh.h"

namespace maskcraft {
namespace {

// Fills the plan as the window would after typing, then composes.
class ReportTest : public testing::Test {
protected:
    std::string Compose(const std::string& o1, const std::string& o2, const std::string& o3, const std::string& count) {
        const Captions captions = RefreshPlan(o1, count, plan);
        return ComposeRangeReport({o1, o2, o3, "0", count, captions.AddressClass, captions.SubnetMask, captions.Increment},
                                  plan);
    }

    // Lines after the 16 header lines; fails if any line lacks its CR LF.
    std::vector<std::string> RangeLines(const std::string& report) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(report.substr(start, end - start));
        EXPECT_EQ(report.size(), start) << "text after the last CR LF";
        EXPECT_GE(lines.size(), static_cast<std::size_t>(kReportHeaderLines));
        header.assign(lines.begin(), lines.begin() + kReportHeaderLines);
        return {lines.begin() + kReportHeaderLines, lines.end()};
    }

    NetworkPlan plan;
    std::vector<std::string> header;
};

TEST_F(ReportTest, HeaderLayout) {
    RangeLines(Compose("172", "16", "0", "6"));
    const std::string stars(59, '*');
    const std::string dashes(59, '-');
    const std::vector<std::string> expected = {
        stars,
        "*       The Maskcraft                                     *",
        stars,
        "",
        dashes,
        "|                     Subnet Layout                       |",
        dashes,
        "Network Address: 172.16.0.0",
        "Address Class: Class B",
        "Number of Subnets: 6",
        "Subnet Mask: 255.255.224.0",
        "Maximum subnets using the above subnet mask: 6",
        "",
        dashes,
        "|             Host ID ranges for each subnet              |",
        dashes,
    };
    EXPECT_EQ(expected, header);
    EXPECT_EQ(59u, header[1].size());
    EXPECT_EQ(59u, header[5].size());
    EXPECT_EQ(59u, header[14].size());
    EXPECT_EQ(32, plan.Increment);
}

TEST_F(ReportTest, ClassAWorkedExample) {
    const auto lines = RangeLines(Compose("10", "0", "0", "14"));
    ASSERT_EQ(14u, lines.size());
    EXPECT_EQ("SubNet 1: \t10.16.0.1\t to\t10.31.255.254", lines[0]);
    EXPECT_EQ("SubNet 2: \t10.32.0.1\t to\t10.47.255.254", lines[1]);
    EXPECT_EQ("SubNet 14: \t10.224.0.1\t to\t10.239.255.254", lines[13]);
}

TEST_F(ReportTest, ClassBWorkedExample) {
    const auto lines = RangeLines(Compose("172", "16", "0", "6"));
    const std::vector<std::string> expected = {
        "SubNet 1: \t172.16.32.1\t to\t172.16.63.254",   "SubNet 2: \t172.16.64.1\t to\t172.16.95.254",
        "SubNet 3: \t172.16.96.1\t to\t172.16.127.254",  "SubNet 4: \t172.16.128.1\t to\t172.16.159.254",
        "SubNet 5: \t172.16.160.1\t to\t172.16.191.254", "SubNet 6: \t172.16.192.1\t to\t172.16.223.254",
    };
    EXPECT_EQ(expected, lines);
}

TEST_F(ReportTest, ClassCWorkedExample) {
    const auto lines = RangeLines(Compose("192", "168", "1", "2"));
    const std::vector<std::string> expected = {"SubNet 1: \t192.168.1.65\tto\t192.168.1.126",
                                               "SubNet 2: \t192.168.1.129\tto\t192.168.1.190"};
    EXPECT_EQ(expected, lines);
}

TEST_F(ReportTest, OctetTextsStayAsTyped) {
    const auto lines = RangeLines(Compose("172", "", "0", "6"));
    EXPECT_EQ("Network Address: 172..0.0", header[7]);
    EXPECT_EQ("SubNet 1: \t172..32.1\t to\t172..63.254", lines[0]);
    const auto padded = RangeLines(Compose("010", "0", "0", "2"));
    EXPECT_EQ("SubNet 1: \t010.64.0.1\t to\t010.127.255.254", padded[0]);
}

TEST_F(ReportTest, FractionalCountRoundsToEvenButShowsAsTyped) {
    const auto lines = RangeLines(Compose("10", "0", "0", "2.5"));
    EXPECT_EQ("Number of Subnets: 2.5", header[9]);
    EXPECT_EQ(2u, lines.size());
}

struct NoRangeCase {
    const char* name;
    const char* firstOctet;
    const char* count;
    const char* maxLine;
};

class NoRangeLinesTest : public ReportTest, public testing::WithParamInterface<NoRangeCase> {};

TEST_P(NoRangeLinesTest, HeaderOnly) {
    EXPECT_TRUE(RangeLines(Compose(GetParam().firstOctet, "0", "0", GetParam().count)).empty());
    EXPECT_EQ(std::string("Maximum subnets using the above subnet mask: ") + GetParam().maxLine, header[11]);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoRangeLinesTest,
                         testing::Values(NoRangeCase{"all_empty", "", "", "1"}, NoRangeCase{"zero_count", "10", "0", "1"},
                                         NoRangeCase{"negative_count", "10", "-5", "1"},
                                         NoRangeCase{"huge_negative_count", "10", "-1E999", "1"},
                                         NoRangeCase{"loopback", "127", "6", "6"},
                                         NoRangeCase{"class_d", "224", "6", "6"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReportTest, InvalidOctetAfterAClassListsNoRanges) {
    Compose("10", "0", "0", "6");
    EXPECT_TRUE(RangeLines(Compose("240", "0", "0", "6")).empty());
    EXPECT_EQ("Address Class: Invalid host range! Class E Address", header[8]);
    EXPECT_EQ("Subnet Mask: ", header[10]);
}

TEST_F(ReportTest, OneSubnetIsTheWholeClassfulNetwork) {
    EXPECT_EQ(std::vector<std::string>{"SubNet 1: \t10.0.0.1\t to\t10.255.255.254"},
              RangeLines(Compose("10", "0", "0", "1")));
    EXPECT_EQ(std::vector<std::string>{"SubNet 1: \t172.16.0.1\t to\t172.16.255.254"},
              RangeLines(Compose("172", "16", "0", "1")));
    EXPECT_EQ(std::vector<std::string>{"SubNet 1: \t192.168.1.1\tto\t192.168.1.254"},
              RangeLines(Compose("192", "168", "1", "0.6")));
}

TEST_F(ReportTest, ClassCWithoutHostBitsSaysSo) {
    for (const char* count : {"63", "126", "127", "254"}) {
        EXPECT_EQ(std::vector<std::string>{std::string(kNoUsableHostsLine)},
                  RangeLines(Compose("192", "168", "1", count)))
            << count;
    }
    EXPECT_EQ(62u, RangeLines(Compose("192", "168", "1", "62")).size());
    EXPECT_EQ("SubNet 62: \t192.168.1.249\tto\t192.168.1.250", RangeLines(Compose("192", "168", "1", "62")).back());
    EXPECT_EQ(254u, RangeLines(Compose("172", "16", "0", "254")).size());
}

// The rows the composer gives are its subnet lines cut into fields: the
// CSV built from them says what the text says.
struct RowsCase {
    const char* name;
    const char* o1;
    const char* o2;
    const char* o3;
    const char* count;
};

class RangeRowsTest : public ReportTest, public testing::WithParamInterface<RowsCase> {};

TEST_P(RangeRowsTest, OneRowPerSubnetLine) {
    const RowsCase& c = GetParam();
    const Captions captions = RefreshPlan(c.o1, c.count, plan);
    std::vector<RangeRow> rows{{99, "stale", "stale"}};
    const std::string report = ComposeRangeReport(
        {c.o1, c.o2, c.o3, "0", c.count, captions.AddressClass, captions.SubnetMask, captions.Increment}, plan, &rows);
    std::vector<std::string> subnetLines;
    for (const std::string& line : RangeLines(report))
        if (line.starts_with("SubNet ")) subnetLines.push_back(line);
    ASSERT_EQ(subnetLines.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string start = "SubNet " + std::to_string(i + 1) + ": \t" + rows[i].FirstHost;
        EXPECT_EQ(static_cast<std::int32_t>(i + 1), rows[i].Number);
        EXPECT_TRUE(subnetLines[i] == start + "\t to\t" + rows[i].LastHost ||
                    subnetLines[i] == start + "\tto\t" + rows[i].LastHost)
            << subnetLines[i];
    }
    // The composer without rows writes the same text.
    NetworkPlan again;
    RefreshPlan(c.o1, c.count, again);
    EXPECT_EQ(report, ComposeRangeReport({c.o1, c.o2, c.o3, "0", c.count, captions.AddressClass, captions.SubnetMask,
                                          captions.Increment},
                                         again));
}

INSTANTIATE_TEST_SUITE_P(Reports, RangeRowsTest,
                         testing::Values(RowsCase{"class_a", "10", "0", "0", "6"},
                                         RowsCase{"class_b_most", "172", "16", "0", "254"},
                                         RowsCase{"class_c", "192", "168", "1", "62"},
                                         RowsCase{"whole_network", "172", "16", "0", "1"},
                                         RowsCase{"empty_octets", "192", "", "", "2"},
                                         RowsCase{"blank_and_comma_octets", "172", "1 ,", "0", "2"},
                                         RowsCase{"no_usable_hosts", "192", "168", "1", "126"},
                                         RowsCase{"no_class", "127", "0", "0", "6"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RangeRowsCsv, HeaderThenOneQuotedWhereNeededLinePerRow) {
    EXPECT_EQ((std::vector<std::string>{"number,first_host,last_host\r\n"}), RangeRowsCsv({}));
    EXPECT_EQ((std::vector<std::string>{"number,first_host,last_host\r\n", "1,172.16.32.1,172.16.63.254\r\n",
                                        "2,\"172.1,.64.1\",\"1\"\"2.0.0.1\"\r\n", "3,192 .1.1,192..1\r\n"}),
              RangeRowsCsv({{1, "172.16.32.1", "172.16.63.254"}, {2, "172.1,.64.1", "1\"2.0.0.1"}, {3, "192 .1.1", "192..1"}}));
}

TEST(AppendReportLine, EndsEachLineWithCrLf) {
    std::string report = "a\r\n";
    AppendReportLine(report, "");
    AppendReportLine(report, "b");
    EXPECT_EQ("a\r\n\r\nb\r\n", report);
}

TEST(LayoutSubnets, NumbersAWorkedExampleAndTinySubnets) {
    NetworkPlan plan;
    RefreshPlan("172", "6", plan);
    const auto layout = LayoutSubnets(0xAC100000u, 3, plan);
    ASSERT_TRUE(layout);
    EXPECT_EQ(19, layout->PrefixLength);
    EXPECT_EQ(8190u, layout->UsableHostsPerSubnet);
    ASSERT_EQ(6u, layout->Subnets.size());
    EXPECT_EQ("172.16.32.0", Ipv4Address(layout->Subnets[0].Network).ToString());
    EXPECT_EQ("172.16.32.1", Ipv4Address(layout->Subnets[0].FirstHost).ToString());
    EXPECT_EQ("172.16.223.254", Ipv4Address(layout->Subnets[5].LastHost).ToString());
    EXPECT_EQ("172.16.223.255", Ipv4Address(layout->Subnets[5].Broadcast).ToString());

    RefreshPlan("192", "200", plan);
    const auto none = LayoutSubnets(0xC0A80100u, 8, plan);
    ASSERT_TRUE(none);
    EXPECT_EQ(0u, none->UsableHostsPerSubnet);
    EXPECT_TRUE(none->Subnets.empty());

    RefreshPlan("127", "6", plan);
    EXPECT_FALSE(LayoutSubnets(0x7F000000u, 3, plan));
}

// The report's lines come from the increment caption and the typed octets,
// LayoutSubnets from the block size: for every class and count they must
// name the same hosts.
struct AgreementCase {
    const char* name;
    const char* firstOctets[3];
    std::uint32_t network;
};

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << "class " << c.name; }

class ReportAgreesWithLayout : public ReportTest, public testing::WithParamInterface<AgreementCase> {};

TEST_P(ReportAgreesWithLayout, ForEveryCount) {
    const AgreementCase& c = GetParam();
    for (int count = 0; count <= kMaxSubnetCount; ++count) {
        SCOPED_TRACE("count " + std::to_string(count));
        const auto& o = c.firstOctets;
        const std::vector<std::string> lines = RangeLines(Compose(o[0], o[1], o[2], std::to_string(count)));
        const auto layout = LayoutSubnets(c.network, RefreshPlan(o[0], std::to_string(count), plan).SubnetBits, plan);
        ASSERT_TRUE(layout);
        if (layout->Subnets.empty() && lines.size() == 1) {
            EXPECT_EQ(kNoUsableHostsLine, lines[0]);
            continue;
        }
        ASSERT_EQ(layout->Subnets.size(), lines.size());
        const char* to = plan.AddressClass == ClassCode::C ? "\tto\t" : "\t to\t";
        for (const SubnetRange& s : layout->Subnets)
            EXPECT_EQ("SubNet " + std::to_string(s.Number) + ": \t" + Ipv4Address(s.FirstHost).ToString() + to +
                          Ipv4Address(s.LastHost).ToString(),
                      lines[static_cast<std::size_t>(s.Number - 1)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, ReportAgreesWithLayout,
                         testing::Values(AgreementCase{"A", {"10", "0", "0"}, 0x0A000000u},
                                         AgreementCase{"B", {"172", "16", "0"}, 0xAC100000u},
                                         AgreementCase{"C", {"192", "168", "1"}, 0xC0A80100u}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace maskcraft
