/*
 * Reads plan files of JSON text into inputs or a tree of plans, makes the plan of one set of
 * inputs, and writes both back as text. The text is parsed whole, then its version is checked,
 * then each key is read by a small reader; a failure goes up as a Parsed refusal that names the
 * path of the key at fault. In a version 2 file ReadNode, ReadSubnets and ReadEntry call one
 * another for plans inside subnets, and a large node's entries are read on several threads but
 * judged in the file's order. Writing builds ordered JSON, so keys keep the order they are put in,
 * and Laid decides what gets a line of its own. Defaults left out on writing must match the ones
 * the readers fill in.
 */
#include "maskcraft/plan_file.h"

#include <algorithm>
#include <future>
#include <thread>
#include <nlohmann/json.hpp>

#include "file_keys.h"
#include "json_document.h"
#include "maskcraft/address_set.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/plan_tree.h"
#include "maskcraft/text.h"

namespace maskcraft {
namespace {

using Json = JsonValue;
using OrderedJson = nlohmann::ordered_json;

// Where byte `at` of `text` stands, for a message: "line 3, column 7".
std::string Position(std::string_view text, std::size_t at) {
    // Clamped first, since the iterator arithmetic below must not pass the end of the text.
    at = std::min(at, text.size());
    const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    // Byte 0 is column 1 whatever rfind found: when the text opens with a line break, the search
    // finds that break, and the subtraction would give column 0.
    const std::size_t column = start == std::string_view::npos || at == 0 ? at + 1 : at - start;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Null covers both a missing key and a value that is no object, so a caller can ask for a key
// without checking the kind first.
const Json* Member(const Json& object, const char* key) { return object.is_object() ? object.find(key) : nullptr; }

// The readers of one value take a key that may have been refused already,
// so that a missing key and a wrong one read alike.
Parsed<const Json*> Required(const Json& object, const char* key, const KeyPath& path, const char* what) {
    if (const Json* value = Member(object, key)) return value;
    return KeyRefused(path, std::string("is missing; expected ") + what);
}

// Takes a Parsed pointer so that the result of Required can be passed straight in, its refusal
// going through unchanged; the plain pointer of an optional key converts to one. The example
// serves only the message.
Parsed<std::string> String(const Parsed<const Json*>& value, const KeyPath& path, const char* example) {
    if (!value) return Refusal(value.Error());
    if (!(*value)->is_string()) return KeyRefused(path, std::string("expected a string such as ") + example);
    return std::string((*value)->text());
}

// Only a missing key gets the default. A key that is there with another kind of value is refused,
// so a mistyped option does not quietly turn into its default.
Parsed<bool> Boolean(const Json& object, const char* key, bool otherwise, const std::string& at) {
    const Json* value = Member(object, key);
    if (!value) return otherwise;
    if (!value->is_boolean()) return KeyRefused(KeyPath(at, key), "expected true or false");
    return value->boolean();
}

// A whole number, or a string of its digits: a count past 64 bits can only
// be written so, and every number of the file reads alike.
Parsed<UInt128> Whole(const Parsed<const Json*>& value, const KeyPath& path, const char* example) {
    if (!value) return Refusal(value.Error());
    // Any other kind of JSON number matches neither this test nor the one for strings, and ends at
    // the refusal below.
    if ((*value)->is_number_unsigned()) return UInt128{(*value)->number()};
    if ((*value)->is_string()) {
        const auto number = ReadWholeNumber((*value)->text());
        if (number && !number->TooLarge) return number->Value;
    }
    return KeyRefused(path, std::string("expected a whole number such as ") + example);
}

// A prefix length as the inputs hold it: one past every prefix length
// stays past them, so that the plan names the lengths that would do.
int PrefixLength(const UInt128& length) { return length > UInt128{999} ? 999 : static_cast<int>(length.Low()); }

// Turns the parser's two outcomes into a Parsed: the document, moved out, or a refusal fit to
// show.
Parsed<JsonDocument> ParseJson(std::string_view text) {
    // The size is checked before parsing, so that an oversized file costs no parsing work.
    if (text.size() > kLargestInput)
        return Refusal("the file is " + std::to_string(text.size()) + " bytes long; a plan file holds inputs, at most " +
                       std::to_string(kLargestInput) + " bytes");
    auto read = JsonDocument::Parse(text);
    if (auto* document = std::get_if<JsonDocument>(&read)) return std::move(*document);
    const auto& refused = std::get<JsonDocument::Refused>(read);
    // A number such as 1E400: the parser names no position for it.
    if (refused.NumberTooLarge) return Refusal("a number in the file is too large to read, so it is not a plan file");
    // The parser counts bytes from 1 and Position from 0. A 0 stays 0, as subtracting from it
    // would wrap round to a huge offset.
    return Refusal(Position(text, refused.Byte == 0 ? 0 : refused.Byte - 1) + ": this is not valid JSON, so not a plan file");
}

// The object, and "maskcraft_plan": a version this one reads.
Parsed<std::uint64_t> ReadVersion(const Json& root) {
    if (!root.is_object())
        return Refusal("the file holds no JSON object; expected one such as {\"maskcraft_plan\": 1, ...}");
    const Json* version = Member(root, "maskcraft_plan");
    if (!version) return Refusal("\"maskcraft_plan\" is missing, so this is not a Maskcraft plan file");
    // Zero is refused together with the wrong kinds, so what this returns lies between 1 and
    // kPlanFileVersion. The callers rely on that when they take anything other than 1 for a tree.
    if (!version->is_number_unsigned() || version->number() == 0)
        return KeyRefused("maskcraft_plan", "expected a version number such as 1");
    if (version->number() > kPlanFileVersion)
        return KeyRefused("maskcraft_plan", "version " + std::to_string(version->number()) +
                                                " is newer than this Maskcraft reads (" +
                                                std::to_string(kPlanFileVersion) + "); open it with a newer Maskcraft");
    return version->number();
}

// Reads one request. With keptToo false, as for a version 1 file, an "at" key is passed over
// unread.
Parsed<HostRequest> ReadRequest(const Json& request, const KeyPath& path, bool keptToo) {
    if (!request.is_object())
        return KeyRefused(path, "expected an object such as {\"name\": \"sales\", \"hosts\": 500}");
    HostRequest read;
    if (const Json* name = Member(request, "name")) {
        auto text = String(name, KeyPath(path, ".name"), "\"sales\"");
        if (!text) return Refusal(text.Error());
        read.Name = std::move(*text);
    }
    const Json* prefix = Member(request, "prefix");
    // Both keys at once would leave it open which one counts. With neither, the branch for hosts
    // below refuses, as "hosts" is required there.
    if (prefix && Member(request, "hosts"))
        return KeyRefused(path, "gives both \"hosts\" and \"prefix\"; a request gives one of them");
    if (prefix) {
        const auto length = Whole(prefix, KeyPath(path, ".prefix"), "26");
        if (!length) return Refusal(length.Error());
        read.Prefix = PrefixLength(*length);
    } else {
        const KeyPath hostsPath(path, ".hosts");
        const auto hosts = Whole(Required(request, "hosts", hostsPath, "a number of hosts such as 500"), hostsPath, "500");
        if (!hosts) return Refusal(hosts.Error());
        read.Hosts = hosts->Low();
    }
    // The null stands in for a missing key, so one test covers both a request without "at" and a
    // file whose requests may not have one.
    if (const Json* at = keptToo ? Member(request, "at") : nullptr) {
        const KeyPath atPath(path, ".at");
        const auto text = String(at, atPath, "\"10.20.1.192/27\"");
        if (!text) return Refusal(text.Error());
        const auto block = ParseKeptBlock(*text);
        if (!block) return KeyRefused(atPath, block.Error());
        read.At = *block;
    }
    return read;
}

// Stops at the first request refused, so the message names the earliest one in the file, such as
// requests[2] for the third. An empty list is let through here.
Parsed<std::vector<HostRequest>> ReadRequests(const Json& root, const std::string& at, bool keptToo) {
    const KeyPath list(at, "requests");
    const auto requests = Required(root, "requests", list, "a list such as [{\"hosts\": 500}]");
    if (!requests) return Refusal(requests.Error());
    if (!(*requests)->is_array())
        return KeyRefused(list, "expected a list such as [{\"name\": \"sales\", \"hosts\": 500}]");
    std::vector<HostRequest> read;
    read.reserve((*requests)->size());
    std::size_t i = 0;
    for (const Json& each : **requests) {
        auto request = ReadRequest(each, KeyPath(list, i++), keptToo);
        if (!request) return Refusal(request.Error());
        read.push_back(std::move(*request));
    }
    return read;
}

// "plan_by" and the key it names: "count", "prefix" or "requests"; in a
// version 2 file also "hand", whose "blocks" the tree reads. True for "hand".
Parsed<bool> ReadPlanBy(const Json& root, PlanInputs& inputs, const std::string& at = {}, bool tree = false) {
    const char* ways = tree ? "\"count\", \"prefix\", \"hosts\" or \"hand\"" : "\"count\", \"prefix\" or \"hosts\"";
    const auto by = String(Required(root, "plan_by", at + "plan_by", ways), at + "plan_by", "\"count\"");
    if (!by) return Refusal(by.Error());
    // Only the key of the chosen way is looked up: with "plan_by" at "count", a "prefix" beside it
    // is ignored, not refused.
    if (*by == "count") {
        inputs.By = PlanBy::Count;
        const auto count =
            Whole(Required(root, "count", at + "count", "a number of subnets such as 6"), at + "count", "6");
        if (!count) return Refusal(count.Error());
        inputs.Count = *count;
    } else if (*by == "prefix") {
        inputs.By = PlanBy::Prefix;
        const auto prefix =
            Whole(Required(root, "prefix", at + "prefix", "a prefix length such as 30"), at + "prefix", "30");
        if (!prefix) return Refusal(prefix.Error());
        inputs.Prefix = PrefixLength(*prefix);
    } else if (*by == "hosts") {
        inputs.By = PlanBy::Hosts;
        // The tree flag also decides whether a request may hold "at", so only version 2 files can
        // keep a request at a block.
        auto requests = ReadRequests(root, at, tree);
        if (!requests) return Refusal(requests.Error());
        inputs.Requests = std::move(*requests);
    } else if (*by == "hand" && tree) {
        // Leaves inputs.By and its values as they were. The true is what tells ReadNode to read
        // "blocks".
        return true;
    } else {
        return KeyRefused(at + "plan_by", QuoteArgument(*by) + " is no way of planning; expected " + ways);
    }
    return false;
}

// "subnet_zero" and "list_all", each with its default when left out, and
// "provider", the inputs' own (a parent's) when left out.
Checked ReadOptions(const Json& root, PlanInputs& inputs, const std::string& at = {}) {
    // Every check comes before the first assignment, so a refusal leaves the inputs as they were
    // handed in.
    const auto zero = Boolean(root, "subnet_zero", true, at);
    if (!zero) return Refusal(zero.Error());
    const auto all = Boolean(root, "list_all", false, at);
    if (!all) return Refusal(all.Error());
    if (const Json* provider = Member(root, "provider")) {
        const KeyPath path(at, "provider");
        auto key = String(provider, path, "\"aws\"");
        if (!key) return Refusal(key.Error());
        const auto named = ProviderNamed(*key);
        if (!named) return KeyRefused(path, QuoteArgument(*key) + " is no provider; expected " + ProviderKeys());
        inputs.Provider = *named;
    }
    inputs.SubnetZero = *zero;
    inputs.ListAll = *all;
    return kDone;
}

// Checks only that the entries are strings and keeps them as written; TakenInside parses them
// later, once the plan's block is known. A missing key gives an empty list.
Parsed<std::vector<std::string>> ReadTakenList(const Json& root, const std::string& at = {}) {
    std::vector<std::string> read;
    const Json* taken = Member(root, "taken");
    if (!taken) return read;
    const KeyPath list(at, "taken");
    if (!taken->is_array()) return KeyRefused(list, "expected a list of blocks such as [\"10.20.0.0/24\"]");
    std::size_t i = 0;
    for (const Json& each : *taken) {
        auto block = String(&each, KeyPath(list, i++), "\"10.20.0.0/24\"");
        if (!block) return Refusal(block.Error());
        read.push_back(std::move(*block));
    }
    return read;
}

// "taken" as the plan takes it: every block inside the plan's block.
Parsed<std::shared_ptr<const TakenSpace>> TakenInside(const AnyBlock& block, const std::vector<std::string>& taken,
                                                      const std::string& at) {
    // A null pointer, not an empty space, is what the request carries when nothing is taken.
    if (taken.empty()) return std::shared_ptr<const TakenSpace>();
    TakenSpace::Gatherer gathered;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        // The key path only for a refusal: a list may hold a million entries.
        const auto path = [&] { return at + "taken[" + std::to_string(i) + "]"; };
        const auto read = ParseSpanLine(taken[i]);
        if (!read) return KeyRefused(path(), read.Error());
        // Parsing can succeed and still give no span. An entry of the list must hold one, so that
        // is refused here.
        if (!*read) return KeyRefused(path(), "expected a block such as \"10.20.0.0/24\"");
        if (auto outside = TakenOutside(block, **read)) return KeyRefused(path(), *outside);
        gathered.Add(**read);
    }
    // The entries are gathered first and merged once at the end, not after each one. The result is
    // shared and const.
    return std::make_shared<const TakenSpace>(std::move(gathered).Merged());
}

// What the file reader lets through and the plan would not name by its key.
Checked CheckRequests(const std::vector<HostRequest>& requests, bool ipv4, const std::string& at) {
    const int widest = ipv4 ? Ipv4Address::kBits : Ipv6Address::kBits;
    const KeyPath list(at, "requests");
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const KeyPath path(list, i);
        if (auto problem = RequestNameProblem(requests[i].Name)) return KeyRefused(KeyPath(path, ".name"), *problem);
        // A length that PrefixLength capped at 999 ends here too, so both 33 and a number past 64
        // bits get the message that an IPv4 prefix length is at most 32.
        if (requests[i].Prefix > widest)
            return KeyRefused(KeyPath(path, ".prefix"), std::string(ipv4 ? "an IPv4" : "an IPv6") +
                                                    " prefix length is at most " + std::to_string(widest));
        // Hosts in an IPv6 plan are the core's to refuse, naming the request.
        if (requests[i].Prefix >= 0 || !ipv4) continue;
        // The count is turned back into text so that ParseHostCount applies its own limits and
        // wording; a second set of limits here could drift away from it.
        const auto hosts = ParseHostCount(std::to_string(requests[i].Hosts));
        if (!hosts) return KeyRefused(KeyPath(path, ".hosts"), hosts.Error());
    }
    return kDone;
}

// A structured value on one line, a blank after each comma and colon:
// {"name": "sales", "hosts": 500}.
std::string OnOneLine(const OrderedJson& value) {
    // Only objects and lists are laid out by hand; dump writes everything else.
    if (!value.is_structured()) return value.dump();
    const bool object = value.is_object();
    std::string text(1, object ? '{' : '[');
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) text += ", ";
        // The key goes through a JSON string of its own so that dump adds the quotes and the
        // escapes it needs.
        if (object) text += OrderedJson(it.key()).dump() + ": ";
        text += OnOneLine(*it);
    }
    return text + (object ? '}' : ']');
}

}  // namespace

// Only the root of a file names its block. A nested plan gets its block from the key of the subnet
// it sits in. The text is not parsed here.
Parsed<std::string> RootBlock(const Json& root) {
    return String(Required(root, "block", "block", "a block such as \"10.5.0.0/16\""), "block", "\"10.5.0.0/16\"");
}

// The inputs of a version 1 file.
Parsed<PlanInputs> ReadInputs(const Json& root) {
    PlanInputs inputs;
    // Nothing is planned or parsed as an address here, so inputs that read well can still be
    // refused by PlanFromInputs.
    auto block = RootBlock(root);
    if (!block) return Refusal(block.Error());
    inputs.Block = std::move(*block);
    // This tests for a refusal, not for the answer inside. With tree left false, the answer can
    // only be false.
    if (const auto by = ReadPlanBy(root, inputs); !by) return Refusal(by.Error());
    if (const auto options = ReadOptions(root, inputs); !options) return Refusal(options.Error());
    auto taken = ReadTakenList(root);
    if (!taken) return Refusal(taken.Error());
    inputs.Taken = std::move(*taken);
    return inputs;
}

// "plan_by" and the key it names, as a file writes them.
void PutWay(OrderedJson& file, const PlanInputs& inputs) {
    file["plan_by"] = PlanByName(inputs.By);
    switch (inputs.By) {
    // A count of 2 to the power 64 has a high half of 1 and is written as the string
    // "18446744073709551616", which Whole reads back. Anything smaller is written as a plain
    // number.
    case PlanBy::Count:
        // A JSON number holds a count exactly up to 64 bits; past that, digits.
        file["count"] =
            inputs.Count.High() == 0 ? OrderedJson(inputs.Count.Low()) : OrderedJson(inputs.Count.ToDecimal());
        break;
    case PlanBy::Prefix: file["prefix"] = inputs.Prefix; break;
    case PlanBy::Hosts:
        file["requests"] = OrderedJson::array();
        for (const HostRequest& request : inputs.Requests) {
            OrderedJson written = OrderedJson::object();
            if (!request.Name.empty()) written["name"] = request.Name;
            // A prefix of zero or more marks a request made by prefix, the same test as in
            // CheckRequests, so exactly one of the two keys is written and ReadRequest accepts it.
            if (request.Prefix >= 0) written["prefix"] = request.Prefix;
            else written["hosts"] = request.Hosts;
            if (request.At) written["at"] = BlockText(*request.At);
            file["requests"].push_back(std::move(written));
        }
        break;
    }
}

// Whether a value takes more than one line: an object holding an object or
// a list of requests, and such a list, one request a line.
bool Spread(const std::string& key, const OrderedJson& value) {
    // A list is judged by its key alone and not searched, so "taken" and "blocks" stay on one line
    // however long they are.
    if (value.is_array()) return key == "requests";
    if (!value.is_object()) return false;
    // An entry of {"name": "Europe", "vlan": 100} stays on one line. With a "plan" inside it holds
    // a filled object and spreads, and so does everything around it.
    for (auto it = value.begin(); it != value.end(); ++it)
        if ((it->is_object() && !it->empty()) || Spread(it.key(), *it)) return true;
    return false;
}

// One key a line, and one request a line, so that a change reads as one in a diff.
std::string Laid(const OrderedJson& value, const std::string& key, std::size_t indent, bool spread = false) {
    // The flag forces the outermost object open even when nothing in it would spread by itself;
    // the calls for its members leave it false, so each of those is judged by Spread.
    if (!spread && !Spread(key, value)) return OnOneLine(value);
    const bool object = value.is_object();
    const std::string inner(indent + 2, ' ');
    std::string text(1, object ? '{' : '[');
    for (auto it = value.begin(); it != value.end(); ++it) {
        text += (it == value.begin() ? "\n" : ",\n") + inner;
        if (object) text += OrderedJson(it.key()).dump() + ": ";
        // An element of a list is passed an empty key, so it cannot be taken for a "requests"
        // list. A request holds only plain values and so comes out on one line.
        text += Laid(*it, object ? it.key() : std::string(), indent + 2);
    }
    return text + "\n" + std::string(indent, ' ') + (object ? '}' : ']');
}

Parsed<PlanInputs> ReadPlanFile(std::string_view text) {
    // The inputs hold strings of their own, so they can outlive the document parsed here.
    const auto root = ParseJson(text);
    if (!root) return Refusal(root.Error());
    const auto version = ReadVersion(root->Root());
    if (!version) return Refusal(version.Error());
    if (*version > 1)
        return KeyRefused("maskcraft_plan", "version " + std::to_string(*version) +
                                                " holds plans inside subnets; read it as a tree of plans");
    return ReadInputs(root->Root());
}

std::string WritePlanFile(const PlanInputs& inputs) {
    // nlohmann::json makes an object, not a list, of an initializer whose elements are all pairs
    // starting with a string.
    OrderedJson file{{"maskcraft_plan", 1}, {"block", inputs.Block}};
    PutWay(file, inputs);
    file["subnet_zero"] = inputs.SubnetZero;
    file["list_all"] = inputs.ListAll;
    // The two options above are written even at their defaults. The provider and the taken list
    // appear only when they say something, as the readers fill in the same values when these are
    // missing.
    if (inputs.Provider != Provider::Standard) file["provider"] = RulesOf(inputs.Provider).Key;
    if (!inputs.Taken.empty()) file["taken"] = inputs.Taken;
    return Laid(file, {}, 0, true) + "\n";
}

Parsed<PlanListing> PlanFromInputs(const PlanInputs& inputs) { return PlanFromInputsAt(inputs, {}); }

// Plans one set of inputs. `at` is put before each key a refusal names: empty for the root, or a
// nested plan's path with its closing dot.
Parsed<PlanListing> PlanFromInputsAt(const PlanInputs& inputs, const std::string& at) {
    // The block comes first because the taken space must lie inside it and its family sets the
    // limits for the requests.
    const auto block = ParseBlock(inputs.Block);
    if (!block) return KeyRefused(at + "block", block.Error());
    PlanRequest request;
    request.Block = *block;
    request.By = inputs.By;
    request.Count = inputs.Count;
    request.Prefix = inputs.Prefix;
    auto taken = TakenInside(*block, inputs.Taken, at);
    if (!taken) return Refusal(taken.Error());
    request.Taken = std::move(*taken);
    // Requests left in the inputs under another way of planning are neither checked nor passed on.
    if (inputs.By == PlanBy::Hosts) {
        const auto requests = CheckRequests(inputs.Requests, std::holds_alternative<Ipv4Block>(*block), at);
        if (!requests) return Refusal(requests.Error());
        request.Requests = std::make_shared<const std::vector<HostRequest>>(inputs.Requests);
    }
    // Either family, as split --rfc950 and the planner take it.
    request.Options = {!inputs.SubnetZero, inputs.ListAll && inputs.By == PlanBy::Count};
    request.Provider = inputs.Provider;
    auto plan = Plan(request);
    if (plan) return std::move(*plan);
    const PlanRefusal& refusal = plan.Error();
    return KeyRefused(at + (refusal.Input == PlanInput::Requests ? "requests"
                            : refusal.Input == PlanInput::Taken  ? "taken"
                            : inputs.By == PlanBy::Count         ? "count"
                                                                 : "prefix"),
                      refusal.Why);
}

// --- Trees (version 2).

namespace {

// Where a node's keys are: "" at the root, "subnets[\"10.32.0.0/12\"].plan." below.
std::string Under(const std::string& where) { return where.empty() ? where : where + "."; }

// A subnet's block as a key gives it: a CIDR block given as its network.
Parsed<AnyBlock> KeyBlock(const std::string& key, const KeyPath& path) {
    const auto block = ParseKeptBlock(key);
    if (!block) return KeyRefused(path, block.Error());
    return *block;
}

// Blocks of different families are not inside each other, and the index test also has to come
// first because std::get throws on the other alternative. A block counts as inside itself.
bool Inside(const AnyBlock& whole, const AnyBlock& part) {
    if (whole.index() != part.index()) return false;
    return std::visit(
        [&part](const auto& w) {
            const auto& p = std::get<std::decay_t<decltype(w)>>(part);
            return p.Prefix >= w.Prefix && w.Network <= p.Network && p.Last() <= w.Last();
        },
        whole);
}

// Declared ahead because the calls form a ring: ReadEntry reads a subnet's own plan with ReadNode,
// which comes back to ReadEntry through ReadSubnets.
Parsed<PlanNode> ReadNode(const Json& object, const std::string& where, std::string block, std::size_t depth,
                          Provider inherited);

Parsed<SubnetInfo> ReadEntry(const Json& entry, const std::string& path, const AnyBlock& block, std::size_t depth,
                             Provider inherited) {
    if (!entry.is_object())
        return KeyRefused(path, "expected an object such as {\"name\": \"Europe\", \"vlan\": 100}");
    SubnetInfo info;
    // Reads an optional text. `problem` gives the rest of a sentence that starts with "the name"
    // or "the note", or nothing when the text will do. The target changes only once the text has
    // passed.
    const auto text = [&](const char* key, std::string& into, auto problem) -> Checked {
        const Json* value = Member(entry, key);
        if (!value) return kDone;
        auto read = String(value, path + "." + key, "\"Europe\"");
        if (!read) return Refusal(read.Error());
        if (auto why = problem(*read)) return KeyRefused(path + "." + key, "the " + std::string(key) + " " + *why);
        into = std::move(*read);
        return kDone;
    };
    if (auto name = text("name", info.Name, NameProblem); !name) return Refusal(name.Error());
    if (auto note = text("note", info.Note, NoteProblem); !note) return Refusal(note.Error());
    if (const Json* vlan = Member(entry, "vlan")) {
        const auto number = Whole(vlan, path + ".vlan", "100");
        if (!number) return Refusal(number.Error());
        // Compared at full width before it is narrowed to int, so a huge number cannot wrap into
        // the range. Zero has to be refused, as EntriesJson takes a VLAN of 0 to mean that none is
        // set.
        if (*number == UInt128{} || *number > UInt128{static_cast<std::uint64_t>(kMostVlan)})
            return KeyRefused(path + ".vlan", "VLAN " + number->ToDecimal() + " is outside 1 to " + std::to_string(kMostVlan));
        info.Vlan = static_cast<int>(number->Low());
    }
    if (const Json* plan = Member(entry, "plan")) {
        // The child plans the subnet's own block, one level deeper, and starts from the provider
        // of the plan around it.
        auto child = ReadNode(*plan, path + ".plan", BlockText(block), depth + 1, inherited);
        if (!child) return Refusal(child.Error());
        info.Child = std::make_shared<const PlanNode>(std::move(*child));
    }
    return info;
}

// "subnets" or "detached": each subnet's block and path, in the file's order.
struct ReadEntries {
    SubnetInfos Infos;
    // Kept because ReadNode can tell only after planning whether a subnet exists, and then still
    // has to name the entry's path, the first in the file before later ones.
    std::vector<std::pair<AnyBlock, std::string>> Paths;
};

// Entries are read on as many threads as there are cores, once there are
// this many in one node: a tree's bulk is the plans inside its subnets, and
// each reads apart from the others.
constexpr std::size_t kEntriesReadTogether = 64;
// Set on a thread while it reads a share. Plans nested in that share then read one after another,
// where otherwise each level of the tree could start threads of its own.
thread_local bool readingTogether = false;

Parsed<ReadEntries> ReadSubnets(const Json& node, const char* key, const std::string& at, const AnyBlock& whole,
                                std::size_t depth, Provider inherited) {
    ReadEntries read;
    const Json* subnets = Member(node, key);
    if (!subnets) return read;
    if (!subnets->is_object())
        return KeyRefused(at + key, "expected an object such as {\"10.16.0.0/12\": {\"name\": \"Europe\"}}");
    // What one entry needs while it is read. Info starts out as an empty result, which stays when
    // the block is refused or lies outside; the loop at the end checks for those two before it
    // looks at Info.
    struct Entry {
        const Json* Value;
        std::string Path;
        Parsed<AnyBlock> Block;
        Parsed<SubnetInfo> Info = SubnetInfo{};
    };
    std::vector<Entry> entries;
    entries.reserve(subnets->size());
    for (const Json& each : *subnets) {
        std::string path = at + key + "[" + QuoteArgument(each.key()) + "]";
        auto block = KeyBlock(std::string(each.key()), path);
        entries.push_back({&each, std::move(path), std::move(block)});
    }
    // The vector is filled before any thread starts and does not grow afterwards, and each thread
    // writes Info only within its own range, so no lock is needed.
    const auto readSome = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            Entry& entry = entries[i];
            if (entry.Block && Inside(whole, *entry.Block)) entry.Info = ReadEntry(*entry.Value, entry.Path, *entry.Block, depth, inherited);
        }
    };
    // hardware_concurrency may return 0 when it cannot tell, and the clamp makes that 1, which
    // means no extra threads. The upper bound is 8.
    static const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    if (cores == 1 || readingTogether || entries.size() < kEntriesReadTogether) {
        readSome(0, entries.size());
    } else {
        std::vector<std::future<void>> others;
        // Rounded up so that no entry is left over: 100 entries on 8 cores give shares of 13, the
        // last one starting at 91 and holding 9.
        const std::size_t share = (entries.size() + cores - 1) / cores;
        // Starts at the second share, as this thread reads the first one itself. `first` is
        // captured by value because the loop moves it on; the references hold because the threads
        // are waited for before this function ends.
        for (std::size_t first = share; first < entries.size(); first += share)
            others.push_back(std::async(std::launch::async, [&, first] {
                readingTogether = true;
                readSome(first, std::min(entries.size(), first + share));
            }));
        readingTogether = true;
        readSome(0, share);
        // Cleared again so that a later list read from this thread, such as "detached", can use
        // threads too.
        readingTogether = false;
        // Waits for every share before the results are looked at. An exception thrown in a thread
        // comes out here.
        for (auto& other : others) other.get();
    }
    // Refused in the file's order, whichever thread read it.
    for (Entry& entry : entries) {
        // The order of these checks matters: the block must exist before it can be compared, and
        // an entry outside the plan's block was not read at all, so its Info says nothing.
        if (!entry.Block) return Refusal(entry.Block.Error());
        if (!Inside(whole, *entry.Block)) return KeyRefused(entry.Path, "is not inside " + BlockText(whole));
        // The comparison is between parsed blocks, not the text of the keys, so two spellings of
        // one block count as the same subnet.
        if (read.Infos.contains(*entry.Block)) return KeyRefused(entry.Path, "names a subnet given already");
        if (!entry.Info) return Refusal(entry.Info.Error());
        read.Infos.emplace(*entry.Block, std::move(*entry.Info));
        read.Paths.emplace_back(*entry.Block, std::move(entry.Path));
    }
    return read;
}

// "blocks" of a plan by hand: inside the node's block, clear of the taken
// space and of each other, and with it covering the block.
template <class Block>
Parsed<std::vector<AnyBlock>> ReadHand(const Json& node, const std::string& at, const Block& whole,
                                       const std::vector<std::string>& takenTexts) {
    using Address = decltype(whole.Network);
    using Set = AddressSet<Address>;
    const KeyPath blocksPath(at, "blocks");
    const auto list = Required(node, "blocks", blocksPath, "a list of blocks such as [\"10.32.0.0/13\"]");
    if (!list) return Refusal(list.Error());
    if (!(*list)->is_array()) return KeyRefused(blocksPath, "expected a list of blocks such as [\"10.32.0.0/13\"]");
    // Checked before any block is parsed, so an oversized list is refused at once.
    if ((*list)->size() > kMostHandSubnets)
        return KeyRefused(blocksPath, "holds " + std::to_string((*list)->size()) + " blocks; a plan by hand holds at most " +
                                             std::to_string(kMostHandSubnets));
    // Texts that do not parse are passed over without a refusal because ReadNode has already put
    // the same list through TakenInside, which refuses them by key.
    std::vector<typename Set::Range> taken;
    for (const std::string& text : takenTexts)
        if (const auto read = ParseSpanLine(text); read && *read)
            if (const auto* r = std::get_if<typename Set::Range>(&(*read)->Range)) taken.push_back(*r);
    const Set takenSet(std::move(taken));
    std::vector<std::pair<Block, std::size_t>> blocks;
    std::size_t listed = 0;
    for (const Json& each : **list) {
        const KeyPath path(blocksPath, listed++);
        const auto text = String(&each, path, "\"10.32.0.0/13\"");
        if (!text) return Refusal(text.Error());
        const auto block = KeyBlock(*text, path);
        if (!block) return Refusal(block.Error());
        const auto* b = std::get_if<Block>(&*block);
        if (!b || !Inside(whole, *block)) return KeyRefused(path, BlockText(*block) + " is not inside " + whole.ToString());
        if (takenSet.Intersects(*b)) return KeyRefused(path, b->ToString() + " overlaps the taken space");
        // The position in the file goes along with the block, since the sort below loses the order
        // that messages have to refer to.
        blocks.emplace_back(*b, listed - 1);
    }
    // By address, and the wider block first where two start at the same one.
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
        return a.first.Network != b.first.Network ? a.first.Network < b.first.Network : a.first.Prefix < b.first.Prefix;
    });
    std::vector<typename Set::Range> ranges;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        if (k > 0 && blocks[k].first.Network <= blocks[k - 1].first.Last()) {
            // The sort went by address, so the pair is put back in the file's order here: the
            // refusal points at the entry listed later and names the earlier one as what it
            // overlaps.
            const auto& [later, i] = std::max(blocks[k], blocks[k - 1], [](const auto& a, const auto& b) { return a.second < b.second; });
            const auto& [earlier, j] = std::min(blocks[k], blocks[k - 1], [](const auto& a, const auto& b) { return a.second < b.second; });
            return KeyRefused(KeyPath(blocksPath, i), later.ToString() + " overlaps " + earlier.ToString() +
                                                                          " (blocks[" + std::to_string(j) + "])");
        }
        ranges.push_back(Set::Range::Of(blocks[k].first));
    }
    const Set gap = Difference(Difference(Set({Set::Range::Of(whole)}), takenSet), Set(std::move(ranges)));
    if (!gap.Empty())
        return KeyRefused(blocksPath, "leaves " + gap.Cover().Next().ToString() + " out; the blocks and the taken space must cover " +
                                             whole.ToString());
    std::vector<AnyBlock> read;
    read.reserve(blocks.size());
    // Returned in order of address, not in the file's order.
    for (const auto& [b, i] : blocks) read.push_back(b);
    return read;
}

Parsed<PlanNode> ReadNode(const Json& object, const std::string& where, std::string block, std::size_t depth,
                          Provider inherited) {
    const std::string at = Under(where);
    if (!object.is_object()) return KeyRefused(where, "expected an object such as {\"plan_by\": \"count\", \"count\": 4}");
    // Checked before anything below is read, so the recursion ends at a fixed depth whatever the
    // file holds. The root is at depth 0.
    if (depth > kMostTreeDepth)
        return KeyRefused(where, "plans are nested more than " + std::to_string(kMostTreeDepth) + " deep");
    PlanInputs inputs;
    inputs.Block = std::move(block);
    // Set before ReadOptions runs, which replaces it only when the node has a "provider" of its
    // own.
    inputs.Provider = inherited;
    const auto hand = ReadPlanBy(object, inputs, at, true);
    if (!hand) return Refusal(hand.Error());
    if (const auto options = ReadOptions(object, inputs, at); !options) return Refusal(options.Error());
    auto taken = ReadTakenList(object, at);
    if (!taken) return Refusal(taken.Error());
    inputs.Taken = std::move(*taken);
    const auto whole = ParseBlock(inputs.Block);
    if (!whole) return KeyRefused(at + "block", whole.Error());
    std::optional<std::vector<AnyBlock>> blocks;
    if (*hand) {
        // Called only for its refusals, and the space it builds is dropped. It must come before
        // ReadHand, which skips taken entries it cannot parse.
        if (const auto space = TakenInside(*whole, inputs.Taken, at); !space) return Refusal(space.Error());
        auto read = std::visit([&](const auto& w) { return ReadHand(object, at, w, inputs.Taken); }, *whole);
        if (!read) return Refusal(read.Error());
        blocks = std::move(*read);
    }
    // A refusal from the subnets is held back, not returned at once, so that one from the plan
    // itself can come first.
    auto subnets = ReadSubnets(object, "subnets", at, *whole, depth, inputs.Provider);
    auto detached = subnets ? ReadSubnets(object, "detached", at, *whole, depth, inputs.Provider)
                            : Parsed<ReadEntries>(ReadEntries{});
    // Planned once: the plan's refusal is made again, naming its keys, only
    // when there is one, and comes before any of what its subnets carry.
    PlanNode node = PlanNode::Of(std::move(inputs), std::move(blocks), subnets ? subnets->Infos : SubnetInfos(),
                                 detached ? std::move(detached->Infos) : SubnetInfos());
    // The inputs were moved into the node, so they are read back from there. A plan by hand is
    // left out, as ReadHand has already checked its blocks. Taking the error relies on the second
    // planning being refused like the first.
    if (!node.ByHand() && !node.Listing()) return Refusal(PlanFromInputsAt(node.Inputs(), at).Error());
    if (!subnets) return Refusal(subnets.Error());
    if (!detached) return Refusal(detached.Error());
    // An entry the node did not keep among its subnets is refused only if it carries something; an
    // empty {} for a block that is no subnet passes. Detached entries are not held to this test.
    for (const auto& [subnet, path] : subnets->Paths)
        if (!subnets->Infos.at(subnet).Empty() && !node.Subnets().contains(subnet))
            return KeyRefused(path, "is not a subnet of the plan of " + BlockText(*whole));
    return node;
}

// A node's provider is written where it is not its parent's.
OrderedJson NodeJson(const PlanNode& node, bool root, Provider parent);

// Here `parent` is the provider of the node that holds these entries, so a nested plan writes its
// own only where it differs.
OrderedJson EntriesJson(const SubnetInfos& infos, Provider parent) {
    OrderedJson entries = OrderedJson::object();
    for (const auto& [block, info] : infos) {
        OrderedJson entry = OrderedJson::object();
        if (!info.Name.empty()) entry["name"] = info.Name;
        if (!info.Note.empty()) entry["note"] = info.Note;
        if (info.Vlan != 0) entry["vlan"] = info.Vlan;
        if (info.Child) entry["plan"] = NodeJson(*info.Child, false, parent);
        // An entry with nothing to say is dropped, and when all of them are, the caller leaves out
        // the whole key. The block's text serves as the key that KeyBlock reads back.
        if (!entry.empty()) entries[BlockText(block)] = std::move(entry);
    }
    return entries;
}

OrderedJson NodeJson(const PlanNode& node, bool root, Provider parent) {
    const PlanInputs& inputs = node.Inputs();
    OrderedJson json = OrderedJson::object();
    // Only the root carries the version and the block; below it, the subnet's key already gives
    // the block.
    if (root) {
        json["maskcraft_plan"] = 2;
        json["block"] = inputs.Block;
    }
    if (node.ByHand()) {
        json["plan_by"] = "hand";
        json["blocks"] = OrderedJson::array();
        for (const AnyBlock& block : node.Hand()) json["blocks"].push_back(BlockText(block));
    } else {
        PutWay(json, inputs);
        // At the root both options are always written for a computed plan. Further down they
        // appear only when they differ from true and false, the defaults of ReadOptions.
        if (root || !inputs.SubnetZero) json["subnet_zero"] = inputs.SubnetZero;
        if (root || inputs.ListAll) json["list_all"] = inputs.ListAll;
    }
    // Mirrors the reading, where a missing provider means the one of the plan around it. For the
    // root both directions start from Provider::Standard, and they have to stay the same for a
    // file to read back alike.
    if (inputs.Provider != parent) json["provider"] = RulesOf(inputs.Provider).Key;
    if (!inputs.Taken.empty()) json["taken"] = inputs.Taken;
    if (auto subnets = EntriesJson(node.Subnets(), inputs.Provider); !subnets.empty()) json["subnets"] = std::move(subnets);
    if (auto detached = EntriesJson(node.Detached(), inputs.Provider); !detached.empty())
        json["detached"] = std::move(detached);
    return json;
}

}  // namespace

// Takes both versions and gives a tree in either case. Unlike ReadPlanFile, it also refuses a file
// whose inputs read well but cannot be planned.
Parsed<PlanTree> ReadPlanTree(std::string_view text) {
    const auto document = ParseJson(text);
    if (!document) return Refusal(document.Error());
    const Json& root = document->Root();
    const auto version = ReadVersion(root);
    if (!version) return Refusal(version.Error());
    if (*version == 1) {
        auto inputs = ReadInputs(root);
        if (!inputs) return Refusal(inputs.Error());
        // Planned here only for the refusal, which names the key at fault; the result is dropped
        // and the node is built from the inputs.
        if (const auto plan = PlanFromInputs(*inputs); !plan) return Refusal(plan.Error());
        return PlanTree(PlanNode::Of(std::move(*inputs)));
    }
    auto block = RootBlock(root);
    if (!block) return Refusal(block.Error());
    // The empty path makes the root's keys read without a prefix in messages.
    auto node = ReadNode(root, {}, std::move(*block), 0, Provider::Standard);
    if (!node) return Refusal(node.Error());
    return PlanTree(std::move(*node));
}

// A tree whose root is flat is written by WritePlanFile as version 1, which ReadPlanFile can read
// as well; any other tree becomes version 2.
std::string WritePlanTree(const PlanTree& tree) {
    if (tree.Root().Flat()) return WritePlanFile(tree.Root().Inputs());
    return Laid(NodeJson(tree.Root(), true, Provider::Standard), {}, 0, true) + "\n";
}

}  // namespace maskcraft
