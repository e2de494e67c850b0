// The address-range report: a banner, the subnet layout, and one line of
// first and last host per subnet, laid out for a fixed-pitch font with tab
// stops every half inch. Lines end in CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maskcraft/plan.h"

namespace maskcraft {

// The window texts exactly as they stand; nothing is trimmed.
struct ReportInputs {
    std::string Octet1, Octet2, Octet3, Octet4;
    std::string SubnetCountText;
    std::string ClassCaption;
    std::string MaskCaption;
    std::string IncrementCaption;
};

inline constexpr int kReportHeaderLines = 16;
inline constexpr std::string_view kNoUsableHostsLine =
    "No usable host addresses: the subnet mask leaves fewer than two host bits.";

void AppendReportLine(std::string& report, std::string_view line);

// How many subnets a report lists: the requested count, rounded, and never
// more than the mask allows. Below 1 it lists none.
std::int32_t ListedSubnetCount(const NetworkPlan& plan) noexcept;

// One subnet line of the report as data: its number and host range,
// exactly as the line shows them.
struct RangeRow {
    std::int32_t Number = 0;
    std::string FirstHost, LastHost;

    friend bool operator==(const RangeRow&, const RangeRow&) = default;
};

// Sets plan.Increment from the increment caption, then composes the report
// from plan.AddressClass, plan.SubnetCount and plan.MaxSubnets. With `rows`,
// also gives the subnet lines as data there, in order.
std::string ComposeRangeReport(const ReportInputs& inputs, NetworkPlan& plan, std::vector<RangeRow>* rows = nullptr);

// The rows as CSV, a header first, each line ending in CR LF. A field with a
// comma, a quote or a line break is quoted.
std::vector<std::string> RangeRowsCsv(const std::vector<RangeRow>& rows);

// One subnet of a plan as addresses, for tools that want numbers rather than
// text (address = o1 << 24 | o2 << 16 | o3 << 8 | o4).
struct SubnetRange {
    int Number = 0;
    std::uint32_t Network = 0, FirstHost = 0, LastHost = 0, Broadcast = 0;
};

struct SubnetLayout {
    int PrefixLength = 0;
    std::uint32_t UsableHostsPerSubnet = 0;  // 0 when fewer than two host bits remain
    std::vector<SubnetRange> Subnets;
};

// The same subnets the report lists, for a network address given as a
// number. Empty when the plan has no class.
std::optional<SubnetLayout> LayoutSubnets(std::uint32_t networkAddress, int subnetBits,
                                          const NetworkPlan& plan);

}  // namespace maskcraft
