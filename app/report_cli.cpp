#include "report_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "classless_cli.h"
#include "maskcraft/classify.h"
#include "maskcraft/numeric.h"
#include "maskcraft/refresh.h"
#include "maskcraft/report.h"

namespace maskcraft {
namespace {

constexpr const char* kProgram = "maskcraft-report";
constexpr std::size_t kFieldLength = 3;  // what an octet field holds

struct Refused {
    std::string message;
};

std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::vector<std::string> SplitOctets(const std::string& address) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto dot = address.find('.', start);
        parts.push_back(address.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 4) throw Refused{"ADDRESS has more than four octets: " + address};
    for (const std::string& part : parts) {
        if (part.size() > kFieldLength)
            throw Refused{"octet \"" + part + "\" is longer than three characters"};
    }
    return parts;
}

// The fields as the network details window would hold them after typing.
// Notes on ignored octets are kept for a run that succeeds: a refusal later
// on must leave stderr with its one line.
std::array<std::string, 4> FillOctetFields(const std::vector<std::string>& given, std::string& notes) {
    std::array<std::string, 4> fields;
    fields[0] = given[0];
    if (OctetOutOfRange(fields[0])) throw Refused{std::string(kOctetNotice)};
    const auto rules = OctetFieldRules(ReadNumber(fields[0]));
    for (std::size_t k = 0; k < rules.size(); ++k) {
        const std::size_t field = k + 1;
        const std::string text = field < given.size() ? given[field] : std::string();
        if (rules[k].ReadOnly) {
            fields[field] = rules[k].Text;
            if (ReadNumber(text) != 0)
                notes += std::string(kProgram) + ": octet " + std::to_string(field + 1) + " \"" + text +
                         "\" ignored: that octet is fixed at 0 for this address class\n";
        } else {
            if (OctetOutOfRange(text)) throw Refused{std::string(kOctetNotice)};
            fields[field] = text;
        }
    }
    return fields;
}

// A JSON plan names real addresses, so every octet must be plain digits.
std::uint32_t NetworkNumber(const std::array<std::string, 4>& fields) {
    std::uint32_t address = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& text = fields[i];
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const double value = ReadNumber(text);
        if (!digits || value > kMaxOctet)
            throw Refused{"--json needs whole-number octets from 0 to 255; octet " + std::to_string(i + 1) + " is \"" +
                          text + "\""};
        address = address << 8 | static_cast<std::uint32_t>(value);
    }
    return address;
}

nlohmann::ordered_json PlanAsJson(const std::array<std::string, 4>& fields, const Captions& captions,
                          const NetworkPlan& plan) {
    using json = nlohmann::ordered_json;
    const std::uint32_t network = NetworkNumber(fields);
    NetworkPlan sizing = plan;
    const int bits = SubnetBitsFor(RoundToInt32(plan.SubnetCount), sizing);
    const auto layout = LayoutSubnets(network, bits, plan);

    json subnets = json::array();
    if (layout) {
        for (const SubnetRange& s : layout->Subnets) {
            subnets.push_back({{"number", s.Number},
                               {"network", DottedQuad(s.Network)},
                               {"first_host", DottedQuad(s.FirstHost)},
                               {"last_host", DottedQuad(s.LastHost)},
                               {"broadcast", DottedQuad(s.Broadcast)}});
        }
    }
    const auto orNull = [](const std::string& text) { return text.empty() ? json(nullptr) : json(text); };
    json classLetter = nullptr;
    if (plan.AddressClass != ClassCode::None)
        classLetter = std::string(1, static_cast<char>('A' + static_cast<int>(plan.AddressClass) - 1));
    return json{
        {"network_address", DottedQuad(network)},
        {"address_class", captions.AddressClass},
        {"class", classLetter},
        {"subnet_mask", orNull(captions.SubnetMask)},
        {"prefix_length", layout ? json(layout->PrefixLength) : json(nullptr)},
        {"subnet_bits", bits},
        {"increment", captions.Increment.empty() ? json(nullptr) : json(RoundToInt32(ReadNumber(captions.Increment)))},
        {"maximum_subnets", plan.MaxSubnets},
        {"requested_subnets", RoundToInt32(plan.SubnetCount)},
        {"usable_hosts_per_subnet", layout ? json(layout->UsableHostsPerSubnet) : json(nullptr)},
        {"subnets", subnets},
    };
}

std::string WithLineEnds(std::string report, bool crlf) {
    if (crlf) return report;
    // Drops the CR of each CR LF in place, a line at a time.
    std::size_t out = 0;
    for (std::size_t in = 0; in < report.size();) {
        std::size_t end = report.find("\r\n", in);
        if (end == std::string::npos) end = report.size();
        std::char_traits<char>::move(report.data() + out, report.data() + in, end - in);
        out += end - in;
        in = end;
        if (in < report.size()) {
            report[out++] = '\n';
            in += 2;
        }
    }
    report.resize(out);
    return report;
}

}  // namespace

int RunReportTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc > 1 && IsClasslessCommand(argv[1])) return RunClasslessTool(argc, argv, out, err);
    CLI::App app{"Prints the classful subnet plan for a network address and a number of subnets.", kProgram};
    bool json = false;
    bool crlf = false;
    std::string address;
    std::string count;
    app.add_flag("--json", json, "print the plan as one JSON object");
    app.add_flag("--crlf", crlf, "end report lines with CR LF instead of LF");
    app.add_option("ADDRESS", address, "network address, one to four octets separated by \".\"")->required();
    app.add_option("COUNT", count, "number of subnets wanted, at most 254")->required();
    app.set_version_flag("--version", std::string(kProgram) + " 1.0.0");
    app.footer("Put -- before an operand that begins with \"-\". Exit status 2 on a refused value.\n");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
        err << kProgram << ": " << OneLine(e.what()) << " (see --help)\n";
        return 2;
    }

    try {
        std::string notes;
        const std::array<std::string, 4> fields = FillOctetFields(SplitOctets(address), notes);
        if (SubnetCountOutOfRange(count)) throw Refused{std::string(kSubnetNotice)};

        NetworkPlan plan;
        const Captions captions = RefreshPlan(fields[0], count, plan);
        const ReportInputs inputs{fields[0], fields[1], fields[2], fields[3], count,
                                  captions.AddressClass, captions.SubnetMask, captions.Increment};
        const std::string report = ComposeRangeReport(inputs, plan);
        // Everything is built before the first byte goes out.
        const std::string text = json ? PlanAsJson(fields, captions, plan).dump(2) + "\n" : WithLineEnds(report, crlf);
        err << notes;
        if (!(out << text << std::flush)) {
            err << kProgram << ": could not write the output\n";
            return 1;
        }
        return 0;
    } catch (const Refused& refused) {
        err << kProgram << ": " << OneLine(refused.message) << "\n";  // it may quote a text with line breaks
        return 2;
    }
}

}  // namespace maskcraft
