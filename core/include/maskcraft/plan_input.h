// What a user types to ask for a plan, read into the core's values with
// refusals they can act on: a count or a new prefix for an equal split, and
// the requests of a VLSM plan, one by one or as lines of text. The window
// and the companion read their inputs here, so they take and refuse the
// same texts in the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maskcraft/split.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {

// A count of subnets, "6". Refused as "\"six\": expected a number of
// subnets such as 6", or with the core's reason after the quoted text.
template <class Address>
Parsed<EqualSplit<Address>> ParseSplitCount(const BasicBlock<Address>& block, std::string_view text,
                                            SplitOptions options);

// A new prefix length, "/30" or "30".
template <class Address>
Parsed<EqualSplit<Address>> ParseSplitPrefix(const BasicBlock<Address>& block, std::string_view text,
                                             SplitOptions options);

// COUNT or /PREFIX, told apart by the "/".
template <class Address>
Parsed<EqualSplit<Address>> ParseSplitSize(const BasicBlock<Address>& block, std::string_view text,
                                           SplitOptions options);
// True when ParseSplitSize reads `text` as a prefix.
inline bool IsPrefixText(std::string_view text) noexcept { return !text.empty() && text[0] == '/'; }

// The hosts of one request, "500". The refusal is the reason alone, for the
// caller to say where: "expected at least 1 host".
Parsed<std::uint64_t> ParseHostCount(std::string_view text);

// A request's name: the rule for names, as a refusal "the name ...".
std::optional<std::string> RequestNameProblem(std::string_view name);

// A request's prefix length, "/26": at most /128 here, the block's family
// deciding the rest. The refusal is the reason alone.
Parsed<int> ParseRequestPrefix(std::string_view text);

// The size of one request as a cell of its own holds it: hosts, "500", or a
// prefix length, "/26". The refusal is the reason alone.
Parsed<HostRequest> ParseRequestSize(std::string_view text);

// The block a request is kept at, "10.20.1.192/27": a CIDR block given as
// its network. The refusal is the reason alone.
Parsed<AnyBlock> ParseKeptBlock(std::string_view text);

// "500" or "sales=500", or a prefix length instead of hosts: "/26",
// "lab=/26"; either kept at a block after "@": "printers=20@10.20.1.192/27".
// Refused as the quoted text and the reason:
// "\"lab=0\": expected at least 1 host".
Parsed<HostRequest> ParseHostRequest(std::string_view text);

// One line of a list of requests, split into its name and hosts as typed,
// blanks around each trimmed. `Line` counts from 1.
struct RequestLine {
    std::size_t Line = 0;
    std::string Name, Hosts;
};

// Requests as lines: "name=hosts", "hosts", "name,hosts" (CSV, with quotes
// where a name needs them) or "name<TAB>hosts" as a spreadsheet copies
// them; a prefix length may stand for the hosts, "vlan10=/64", and either
// may be kept at a block, "printers=20@10.20.1.192/27". Blank lines, lines starting with "#" and a CSV header row ("name,
// hosts") are skipped. Lines may end in LF or CR LF.
std::vector<RequestLine> SplitRequestLines(std::string_view text);

// A list of requests as SplitRequestLines splits it, every line read, or the
// first line that cannot be, with its number: "line 3: \"0\": expected at
// least 1 host", "line 4: the name holds a control character (U+001B)". A
// UTF-8 byte order mark before the first line, as spreadsheets write one, is
// skipped. A list without a request is taken: it is the caller who knows
// whether requests come from elsewhere too.
Parsed<std::vector<HostRequest>> ParseRequestLines(std::string_view text);

}  // namespace maskcraft
