#include "maskcraft/report.h"

#include <algorithm>

#include "maskcraft/numeric.h"

namespace maskcraft {
namespace {

constexpr std::size_t kRuleWidth = 59;

std::string Boxed(std::string_view text, std::size_t leftPad) {
    std::string line = "|" + std::string(leftPad, ' ') + std::string(text);
    line.resize(kRuleWidth - 1, ' ');
    return line + "|";
}

// "SubNet i: <TAB>first<TAB> to<TAB>last"; class C drops the blank before "to".
void AppendRangeLine(std::string& report, int number, ClassCode code, const std::string& first,
                     const std::string& last) {
    const char* word = code == ClassCode::C ? "to" : " to";
    AppendReportLine(report,
                     "SubNet " + std::to_string(number) + ": \t" + first + "\t" + word + "\t" + last);
}

void AppendRanges(std::string& report, const ReportInputs& in, const NetworkPlan& plan) {
    // The checks keep the count within the maximum; the bound guards direct
    // callers against a runaway loop.
    const std::int32_t count = std::min<std::int32_t>(RoundToInt32(plan.SubnetCount), plan.MaxSubnets);
    const ClassCode code = plan.AddressClass;
    if (code == ClassCode::None || count < 1) return;

    const std::string& o1 = in.Octet1;
    const std::string o12 = o1 + "." + in.Octet2;
    const std::string o123 = o12 + "." + in.Octet3;

    // One subnet asked for: no subnetting, so the whole classful network.
    if (count == 1) {
        switch (code) {
            case ClassCode::A: AppendRangeLine(report, 1, code, o1 + ".0.0.1", o1 + ".255.255.254"); break;
            case ClassCode::B: AppendRangeLine(report, 1, code, o12 + ".0.1", o12 + ".255.254"); break;
            default: AppendRangeLine(report, 1, code, o123 + ".1", o123 + ".254"); break;
        }
        return;
    }

    const double increment = plan.Increment;
    // A class C subnet of one or two addresses has no host between the
    // network and broadcast addresses; the formulas would run backwards.
    if (code == ClassCode::C && increment <= 2) {
        AppendReportLine(report, kNoUsableHostsLine);
        return;
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string start = PlainDecimalText(increment * i);
        const double next = increment * (i + 1.0);
        switch (code) {
            case ClassCode::A:
                AppendRangeLine(report, i, code, o1 + "." + start + ".0.1",
                                o1 + "." + PlainDecimalText(next - 1) + ".255.254");
                break;
            case ClassCode::B:
                AppendRangeLine(report, i, code, o12 + "." + start + ".1",
                                o12 + "." + PlainDecimalText(next - 1) + ".254");
                break;
            default:
                AppendRangeLine(report, i, code, o123 + "." + PlainDecimalText(increment * i + 1),
                                o123 + "." + PlainDecimalText(next - 2));
                break;
        }
    }
}

}  // namespace

void AppendReportLine(std::string& report, std::string_view line) {
    report.append(line);
    report.append("\r\n");
}

std::string ComposeRangeReport(const ReportInputs& in, NetworkPlan& plan) {
    plan.Increment = ReadNumber(in.IncrementCaption);

    const std::string stars(kRuleWidth, '*');
    const std::string dashes(kRuleWidth, '-');
    std::string report;
    report.reserve(2048 + 64 * static_cast<std::size_t>(plan.MaxSubnets > 0 ? plan.MaxSubnets : 0));
    AppendReportLine(report, stars);
    AppendReportLine(report, "*       The Maskcraft" + std::string(37, ' ') + "*");
    AppendReportLine(report, stars);
    AppendReportLine(report, "");
    AppendReportLine(report, dashes);
    AppendReportLine(report, Boxed("Subnet Layout", 21));
    AppendReportLine(report, dashes);
    AppendReportLine(report, "Network Address: " + in.Octet1 + "." + in.Octet2 + "." + in.Octet3 + "." + in.Octet4);
    AppendReportLine(report, "Address Class: " + in.ClassCaption);
    AppendReportLine(report, "Number of Subnets: " + in.SubnetCountText);
    AppendReportLine(report, "Subnet Mask: " + in.MaskCaption);
    AppendReportLine(report, "Maximum subnets using the above subnet mask: " + PlainDecimalText(plan.MaxSubnets));
    AppendReportLine(report, "");
    AppendReportLine(report, dashes);
    AppendReportLine(report, Boxed("Host ID ranges for each subnet", 13));
    AppendReportLine(report, dashes);
    AppendRanges(report, in, plan);
    return report;
}

std::optional<SubnetLayout> LayoutSubnets(std::uint32_t network, int subnetBits, const NetworkPlan& plan) {
    if (plan.AddressClass == ClassCode::None) return std::nullopt;
    const int classBits = 8 * static_cast<int>(plan.AddressClass);
    const std::int32_t count = std::min<std::int32_t>(RoundToInt32(plan.SubnetCount), plan.MaxSubnets);

    SubnetLayout layout;
    layout.PrefixLength = classBits + (count == 1 ? 0 : subnetBits);
    const int hostBits = 32 - layout.PrefixLength;
    const std::uint64_t blockSize = std::uint64_t{1} << hostBits;
    layout.UsableHostsPerSubnet = hostBits < 2 ? 0 : static_cast<std::uint32_t>(blockSize - 2);
    if (layout.UsableHostsPerSubnet == 0 || count < 1) return layout;

    const std::uint32_t classMask = ~std::uint32_t{0} << (32 - classBits);
    const std::uint32_t base = network & classMask;
    // Subnet zero and the all-ones subnet are skipped (RFC 950), so the
    // first listed subnet is number 1; one requested subnet is the network itself.
    const int first = count == 1 ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        const auto start = static_cast<std::uint32_t>(base + (first + i) * blockSize);
        const auto broadcast = static_cast<std::uint32_t>(start + blockSize - 1);
        layout.Subnets.push_back({i + 1, start, start + 1, broadcast - 1, broadcast});
    }
    return layout;
}

std::string DottedQuad(std::uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

}  // namespace maskcraft
