// The window-free refresh cycle and report: the field checks as the network
// details window runs them, then RefreshPlan and ComposeRangeReport.
// Input: the first to fourth octet texts and the subnet count text,
// separated by NUL bytes; missing texts are empty.
#include <array>

#include "fuzz_check.h"
#include "maskcraft/classify.h"
#include "maskcraft/numeric.h"
#include "maskcraft/refresh.h"
#include "maskcraft/report.h"

namespace maskcraft::fuzz {
namespace {

constexpr std::size_t kOctetLength = 3;  // the octet fields' maximum length

std::array<std::string, 5> FieldTexts(std::string_view input) {
    std::array<std::string, 5> fields;
    const std::vector<std::string> pieces = Split(input, '\0');
    for (std::size_t i = 0; i < fields.size() && i < pieces.size(); ++i) fields[i] = pieces[i];
    for (std::size_t i = 0; i < 4; ++i) {
        if (fields[i].size() > kOctetLength) fields[i].resize(kOctetLength);
        if (OctetOutOfRange(fields[i])) fields[i] = kOctetLimitText;
    }
    const auto rules = OctetFieldRules(ReadNumber(fields[0]));
    for (std::size_t k = 0; k < rules.size(); ++k)
        if (rules[k].ReadOnly) fields[k + 1] = rules[k].Text;
    if (SubnetCountOutOfRange(fields[4])) fields[4] = kSubnetLimitText;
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
