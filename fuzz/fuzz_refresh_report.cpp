// The window-free refresh cycle and report: the fields as the network
// details window holds them after typing, then RefreshPlan and
// ComposeRangeReport. Input: the texts typed into the first to fourth octet
// fields and the subnet-count field, separated by NUL bytes; missing texts
// are empty.
#include <array>

#include "fuzz_check.h"
#include "maskcraft/fields.h"
#include "maskcraft/refresh.h"
#include "maskcraft/report.h"

namespace maskcraft::fuzz {
namespace {

std::array<std::string, kFieldCount> FieldTexts(std::string_view input) {
    const std::vector<std::string> pieces = Split(input, '\0');
    std::array<std::string_view, kFieldCount> typed{};
    for (std::size_t i = 0; i < typed.size() && i < pieces.size(); ++i) typed[i] = pieces[i];
    const TypedFields held = TypeIntoFields(typed);
    std::array<std::string, kFieldCount> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = held.Fields[i].Text;
    return fields;
}

bool SamePlan(const NetworkPlan& a, const NetworkPlan& b) noexcept {
    return a.AddressClass == b.AddressClass && a.SubnetCount == b.SubnetCount && a.MaxSubnets == b.MaxSubnets;
}

// Lines of a report, each of which must end in CR LF.
std::vector<std::string_view> ReportLines(std::string_view report) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n') Require(false, "the report has a bare LF");
        if (report[i] != '\r') continue;
        Require(i + 1 < report.size() && report[i + 1] == '\n', "the report has a bare CR");
        lines.push_back(report.substr(start, i - start));
        start = ++i + 1;
    }
    Require(start == report.size(), "the report ends without CR LF");
    return lines;
}

}  // namespace
}  // namespace maskcraft::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    const auto fields = fuzz::FieldTexts(fuzz::AsText(data, size));
    const std::string& count = fields[4];

    NetworkPlan plan;
    const Captions captions = RefreshPlan(fields[0], count, plan);
    // Nothing of an earlier refresh may leak into the next one.
    NetworkPlan fresh;
    NetworkPlan stale{ClassCode::C, 6, 32, 6};
    Require(captions == RefreshPlan(fields[0], count, fresh), "captions differ on a fresh plan");
    Require(captions == RefreshPlan(fields[0], count, stale), "captions differ on a used plan");
    Require(fuzz::SamePlan(plan, fresh) && fuzz::SamePlan(plan, stale), "plan fields differ between refreshes");
    Require(captions.SubnetMask.empty() == (plan.AddressClass == ClassCode::None),
            "a mask without a class, or a class without a mask");
    Require(plan.MaxSubnets >= 1, "no subnet at all");

    const ReportInputs inputs{fields[0], fields[1], fields[2], fields[3], count,
                              captions.AddressClass, captions.SubnetMask, captions.Increment};
    const std::string report = ComposeRangeReport(inputs, plan);
    const auto lines = fuzz::ReportLines(report);
    Require(lines.size() >= kReportHeaderLines, "fewer lines than the header has");
    const std::size_t ranges = lines.size() - kReportHeaderLines;
    Require(ranges <= static_cast<std::size_t>(plan.MaxSubnets), "more range lines than MaxSubnets");
    if (plan.AddressClass == ClassCode::None) Require(ranges == 0, "range lines without a class");
    return 0;
}
