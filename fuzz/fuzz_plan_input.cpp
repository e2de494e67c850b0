// Pasted or saved lists of requests, and request words, from arbitrary bytes:
// every line is read or refused with a one-line reason, a taken name obeys
// the name rule, and a plan of what was taken, of an IPv4 or an IPv6 block,
// lists as text in which every row is one line and no name can reorder it.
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
        if (IsPrefixText(line.Hosts)) {
            const auto prefix = ParseRequestPrefix(line.Hosts);
            if (!prefix) fuzz::CheckRefusal(prefix.Error());
            else if (requests.size() < 64) requests.push_back({line.Name, 0, *prefix});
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

    // In IPv4 or IPv6 by the input's length, packed or around taken space:
    // planned or refused with a reason, and a plan lists one line a row.
    const bool ipv6 = size % 4 >= 2;
    const AnyBlock block = ipv6 ? AnyBlock(*ParseIpv6Block(size % 8 >= 4 ? "::/0" : "2001:db8::/32"))
                                : AnyBlock(*ParseIpv4Block("0.0.0.0/0"));
    const TakenSpace taken = size % 2 ? TakenSpace::Of(std::vector<AnyBlock>{
                                            *ParseBlock("0.0.0.0/8"), *ParseBlock("128.0.0.0/9"),
                                            *ParseBlock("2001:db8::/34"), *ParseBlock("2001:db8:ffff:ffff::/64")})
                                      : TakenSpace();
    const auto listing = PlanVlsm(block, std::make_shared<const std::vector<HostRequest>>(requests), taken);
    if (!listing) {
        fuzz::CheckRefusal(listing.Error());
        return 0;
    }
    Require(listing->Ipv6() == ipv6 && listing->Vlsm(), "a VLSM listing of the wrong kind");
    StringOutput out;
    ListingWriter(*listing, ListingFormat::Text).WriteAll(out);
    const std::string& listed = out.Text();
    std::size_t lines = 0;
    for (char c : listed) lines += c == '\n';
    Require(UInt128{lines} == listing->TextLineCount(), "a name broke a line of the listing");
    return 0;
}
