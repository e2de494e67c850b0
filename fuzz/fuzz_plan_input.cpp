// Pasted or saved lists of requests, and request words, from arbitrary bytes:
// every line is read or refused with a one-line reason, a taken name obeys
// the name rule, and a plan of what was taken lists as text in which every
// row is one line and no name can reorder it.
#include "fuzz_check.h"
#include "maskcraft/listing.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"

namespace maskcraft::fuzz {
namespace {

void CheckRefusal(const std::string& why) {
    Require(!why.empty(), "a refusal without a reason");
    Require(PrintableText(why) || why.find('"') != std::string::npos, "a reason with raw control characters");
}

}  // namespace
}  // namespace maskcraft::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    const std::string_view text = fuzz::AsText(data, size);
    std::vector<HostRequest> requests;
    std::size_t lastLine = 0;
    for (const RequestLine& line : SplitRequestLines(text)) {
        Require(line.Line > lastLine, "line numbers out of order");
        lastLine = line.Line;
        Require(line.Hosts.find('\n') == std::string::npos && line.Name.find('\n') == std::string::npos,
                "a line break inside a field");
        if (auto problem = RequestNameProblem(line.Name)) {
            fuzz::CheckRefusal(*problem);
            continue;
        }
        const auto hosts = ParseHostCount(line.Hosts);
        if (!hosts) {
            fuzz::CheckRefusal(hosts.Error());
            continue;
        }
        if (requests.size() < 64) requests.push_back({line.Name, *hosts});
    }
    // The same lines as one list: taken whole, or refused at a line.
    const auto list = ParseRequestLines(text);
    if (list) Require(list->size() <= lastLine, "more requests than lines");
    else fuzz::CheckRefusal(list.Error());
    // The same bytes as one companion operand.
    const auto request = ParseHostRequest(text);
    if (request) Require(!NameProblem(request->Name), "a request taken with a name the rule refuses");
    else Require(EscapeControls(request.Error()).find('\n') == std::string::npos, "a refusal of two lines");
    if (request && request->Prefix >= 0) {
        Require(request->Prefix <= 128 && request->Hosts == 0, "a prefix request out of range or with hosts");
        requests.push_back(*request);
    }

    // Around taken space when the input is long enough to ask for it.
    const auto arranged = VlsmRequests::Arrange(std::make_shared<const std::vector<HostRequest>>(requests));
    if (!arranged) return 0;
    const Ipv4Set taken = size % 2 ? Ipv4Set::Of({*ParseIpv4Block("0.0.0.0/8"), *ParseIpv4Block("128.0.0.0/9")}) : Ipv4Set();
    auto plan = VlsmPlan::Place(*ParseIpv4Block("0.0.0.0/0"), *arranged, taken);
    if (!plan) return 0;
    const PlanListing listing(std::move(*plan));
    StringOutput out;
    ListingWriter(listing, ListingFormat::Text).WriteAll(out);
    const std::string& listed = out.Text();
    std::size_t lines = 0;
    for (char c : listed) lines += c == '\n';
    Require(UInt128{lines} == listing.TextLineCount(), "a name broke a line of the listing");
    return 0;
}
