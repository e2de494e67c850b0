#include "maskcraft/plan_input.h"

#include <algorithm>

#include "maskcraft/plan_request.h"
#include "maskcraft/text.h"

namespace maskcraft {
namespace {

constexpr std::uint64_t kMostHosts = 4294967294u;  // a /0 less its network and broadcast addresses

template <class T>
Parsed<T> Refuse(std::string_view text, const std::string& why) {
    return Parsed<T>::Refused(QuoteArgument(text) + ": " + why);
}

// The fields of one CSV line; quotes around a field may hold commas and
// doubled quotes.
std::vector<std::string> CsvFields(std::string_view line, char separator) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"') fields.back() += line[++i];
            else quoted = false;
        } else if (c == '"' && Trimmed(fields.back()).empty()) {
            fields.back().clear();
            quoted = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool IsHeading(std::string_view text) {
    std::string lower(Trimmed(text));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return lower == "hosts";
}

}  // namespace

namespace {

template <class Address>
Parsed<EqualSplit<Address>> SplitOf(const BasicBlock<Address>& block, std::string_view text,
                                    const Parsed<SplitSize>& size, SplitOptions options) {
    if (!size) return Parsed<EqualSplit<Address>>::Refused(size.Error());
    auto plan = size->By == PlanBy::Prefix ? EqualSplit<Address>::ByPrefix(block, size->Prefix, options)
                                           : EqualSplit<Address>::ByCount(block, size->Count, options);
    if (!plan) return Refuse<EqualSplit<Address>>(text, plan.Error());
    return plan;
}

}  // namespace

template <class Address>
Parsed<EqualSplit<Address>> ParseSplitCount(const BasicBlock<Address>& block, std::string_view text,
                                            SplitOptions options) {
    return SplitOf(block, text, ReadSplitCount(text), options);
}

template <class Address>
Parsed<EqualSplit<Address>> ParseSplitPrefix(const BasicBlock<Address>& block, std::string_view text,
                                             SplitOptions options) {
    return SplitOf(block, text, ReadSplitPrefix(text), options);
}

template <class Address>
Parsed<EqualSplit<Address>> ParseSplitSize(const BasicBlock<Address>& block, std::string_view text,
                                           SplitOptions options) {
    return SplitOf(block, text, ReadSplitSize(text), options);
}

#define MASKCRAFT_SPLIT_PARSERS(Address)                                                                           \
    template Parsed<EqualSplit<Address>> ParseSplitCount(const BasicBlock<Address>&, std::string_view, SplitOptions); \
    template Parsed<EqualSplit<Address>> ParseSplitPrefix(const BasicBlock<Address>&, std::string_view,            \
                                                          SplitOptions);                                          \
    template Parsed<EqualSplit<Address>> ParseSplitSize(const BasicBlock<Address>&, std::string_view, SplitOptions);
MASKCRAFT_SPLIT_PARSERS(Ipv4Address)
MASKCRAFT_SPLIT_PARSERS(Ipv6Address)
#undef MASKCRAFT_SPLIT_PARSERS

Parsed<std::uint64_t> ParseHostCount(std::string_view text) {
    const auto hosts = ReadWholeNumber(text);
    if (!hosts) return Parsed<std::uint64_t>::Refused("expected a number of hosts such as 500");
    if (hosts->Value == UInt128{}) return Parsed<std::uint64_t>::Refused("expected at least 1 host");
    if (hosts->TooLarge || hosts->Value > UInt128{kMostHosts})
        return Parsed<std::uint64_t>::Refused("an IPv4 subnet holds at most " + std::to_string(kMostHosts) + " hosts");
    return hosts->Value.Low();
}

std::optional<std::string> RequestNameProblem(std::string_view name) {
    if (auto problem = NameProblem(name)) return "the name " + *problem;
    return std::nullopt;
}

// "/26": the prefix length of a request, up to IPv6's width; whether the
// block's family takes it is the plan's to say.
Parsed<int> ParseRequestPrefix(std::string_view text) {
    const auto prefix = ReadWholeNumber(text.substr(1));
    if (!prefix) return Parsed<int>::Refused("expected a prefix length such as /26 after \"/\"");
    if (prefix->TooLarge || prefix->Value > UInt128{128u}) return Parsed<int>::Refused("a prefix length is at most /128");
    return static_cast<int>(prefix->Value.Low());
}

Parsed<HostRequest> ParseRequestSize(std::string_view text) {
    HostRequest request;
    if (IsPrefixText(text)) {
        const auto prefix = ParseRequestPrefix(text);
        if (!prefix) return Parsed<HostRequest>::Refused(prefix.Error());
        request.Prefix = *prefix;
        return request;
    }
    if (!ReadWholeNumber(text))
        return Parsed<HostRequest>::Refused("expected a number of hosts such as 500 or a prefix such as /26");
    const auto hosts = ParseHostCount(text);
    if (!hosts) return Parsed<HostRequest>::Refused(hosts.Error());
    request.Hosts = *hosts;
    return request;
}

Parsed<AnyBlock> ParseKeptBlock(std::string_view text) {
    if (text.find('/') == std::string_view::npos)
        return Parsed<AnyBlock>::Refused(QuoteArgument(text) + ": expected a block such as 10.20.1.192/27");
    auto block = ParseBlock(text);
    if (!block) return block;
    const bool moved = std::visit([](const auto& b) { return b.HadHostBits(); }, *block);
    if (moved)
        return Parsed<AnyBlock>::Refused(
            QuoteArgument(text) + " is not aligned to its size; expected " +
            std::visit([](const auto& b) { return b.ToString(); }, *block));
    return block;
}

namespace {

// "20@10.20.1.192/27": the size, and the block after "@" when there is one.
struct SizeAndBlock {
    std::string_view Size;
    std::optional<std::string_view> At;
};
SizeAndBlock SplitKept(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return {text, std::nullopt};
    return {Trimmed(text.substr(0, at)), Trimmed(text.substr(at + 1))};
}

}  // namespace

Parsed<HostRequest> ParseHostRequest(std::string_view text) {
    // At the last "=", so that a name may hold one.
    const std::size_t eq = text.rfind('=');
    std::string_view size = text;
    std::string name;
    if (eq != std::string_view::npos) {
        const std::string_view typed = text.substr(0, eq);
        if (typed.empty())
            return Refuse<HostRequest>(text, "the name before \"=\" is empty; expected name=HOSTS such as sales=500");
        if (auto problem = RequestNameProblem(typed)) return Refuse<HostRequest>(text, *problem);
        name = std::string(typed);
        size = text.substr(eq + 1);
    }
    const SizeAndBlock split = SplitKept(size);
    size = split.Size;
    std::optional<AnyBlock> at;
    if (split.At) {
        auto block = ParseKeptBlock(*split.At);
        if (!block) return Refuse<HostRequest>(text, block.Error());
        at = *block;
    }
    if (!IsPrefixText(size) && !ReadWholeNumber(size))
        return Refuse<HostRequest>(text, "expected a number of hosts such as 500, a prefix such as /26, or "
                                         "name=HOSTS such as sales=500");
    const auto sized = ParseRequestSize(size);
    if (!sized) return Refuse<HostRequest>(text, sized.Error());
    HostRequest request = *sized;
    request.Name = std::move(name);
    request.At = at;
    return request;
}

std::vector<RequestLine> SplitRequestLines(std::string_view text) {
    std::vector<RequestLine> lines;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        if (line.empty() || line.front() == '#') continue;
        RequestLine request{number, {}, std::string(line)};
        // A spreadsheet's tab, name=hosts, then CSV with commas or semicolons.
        for (const char separator : {'\t', '=', ',', ';'}) {
            if (line.find(separator) == std::string_view::npos) continue;
            if (separator == '\t' || separator == '=') {
                const std::size_t at = line.rfind(separator);
                request.Name = std::string(Trimmed(line.substr(0, at)));
                request.Hosts = std::string(Trimmed(line.substr(at + 1)));
            } else {
                std::vector<std::string> fields = CsvFields(line, separator);
                request.Hosts = std::string(Trimmed(fields.back()));
                fields.pop_back();
                std::string name;
                for (const std::string& field : fields) name += (name.empty() ? "" : std::string(1, separator)) + field;
                request.Name = std::string(Trimmed(name));
            }
            break;
        }
        // A header row names its columns.
        if (lines.empty() && IsHeading(request.Hosts)) continue;
        lines.push_back(std::move(request));
    }
    return lines;
}

Parsed<std::vector<HostRequest>> ParseRequestLines(std::string_view text) {
    text = WithoutByteOrderMark(text);
    std::vector<HostRequest> requests;
    for (RequestLine& line : SplitRequestLines(text)) {
        const std::string where = "line " + std::to_string(line.Line) + ": ";
        if (auto problem = RequestNameProblem(line.Name)) return Parsed<std::vector<HostRequest>>::Refused(where + *problem);
        const SizeAndBlock split = SplitKept(line.Hosts);
        std::optional<AnyBlock> at;
        if (split.At) {
            const auto block = ParseKeptBlock(*split.At);
            if (!block) return Parsed<std::vector<HostRequest>>::Refused(where + QuoteArgument(line.Hosts) + ": " + block.Error());
            at = *block;
        }
        const std::string size(split.Size);
        if (IsPrefixText(size)) {
            const auto prefix = ParseRequestPrefix(size);
            if (!prefix) return Parsed<std::vector<HostRequest>>::Refused(where + QuoteArgument(line.Hosts) + ": " + prefix.Error());
            requests.push_back({std::move(line.Name), 0, *prefix, at});
            continue;
        }
        const auto hosts = ParseHostCount(size);
        if (!hosts) return Parsed<std::vector<HostRequest>>::Refused(where + QuoteArgument(line.Hosts) + ": " + hosts.Error());
        requests.push_back({std::move(line.Name), *hosts, -1, at});
    }
    return requests;
}

}  // namespace maskcraft
