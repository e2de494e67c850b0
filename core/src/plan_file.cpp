#include "maskcraft/plan_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "maskcraft/address_set.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"

namespace maskcraft {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A key as messages name it: "count", "requests[3].hosts".
Refusal<std::string> KeyRefused(const std::string& key, const std::string& why) {
    return Refusal("\"" + key + "\": " + why);
}

const char* PlanByName(PlanBy by) {
    switch (by) {
    case PlanBy::Count: return "count";
    case PlanBy::Prefix: return "prefix";
    case PlanBy::Hosts: return "hosts";
    }
    return "";
}

// Where byte `at` of `text` stands, for a message: "line 3, column 7".
std::string Position(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t column = start == std::string_view::npos || at == 0 ? at + 1 : at - start;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

const Json* Member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The readers of one value take a key that may have been refused already,
// so that a missing key and a wrong one read alike.
Parsed<const Json*> Required(const Json& object, const char* key, const std::string& path, const char* what) {
    if (const Json* value = Member(object, key)) return value;
    return KeyRefused(path, std::string("is missing; expected ") + what);
}

Parsed<std::string> String(const Parsed<const Json*>& value, const std::string& path, const char* example) {
    if (!value) return Refusal(value.Error());
    if (!(*value)->is_string()) return KeyRefused(path, std::string("expected a string such as ") + example);
    return (*value)->get<std::string>();
}

Parsed<bool> Boolean(const Json& object, const char* key, bool otherwise) {
    const Json* value = Member(object, key);
    if (!value) return otherwise;
    if (!value->is_boolean()) return KeyRefused(key, "expected true or false");
    return value->get<bool>();
}

// A whole number, or a string of its digits: a count past 64 bits can only
// be written so, and every number of the file reads alike.
Parsed<UInt128> Whole(const Parsed<const Json*>& value, const std::string& path, const char* example) {
    if (!value) return Refusal(value.Error());
    if ((*value)->is_number_unsigned()) return UInt128{(*value)->get<std::uint64_t>()};
    if ((*value)->is_string()) {
        const auto number = ReadWholeNumber((*value)->get<std::string>());
        if (number && !number->TooLarge) return number->Value;
    }
    return KeyRefused(path, std::string("expected a whole number such as ") + example);
}

// A prefix length as the inputs hold it: one past every prefix length
// stays past them, so that the plan names the lengths that would do.
int PrefixLength(const UInt128& length) { return length > UInt128{999} ? 999 : static_cast<int>(length.Low()); }

Parsed<Json> ParseJson(std::string_view text) {
    if (text.size() > kLargestInput)
        return Refusal("the file is " + std::to_string(text.size()) + " bytes long; a plan file holds inputs, at most " +
                       std::to_string(kLargestInput) + " bytes");
    // The library refuses by throwing; its refusals end here.
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        return Refusal(Position(text, e.byte == 0 ? 0 : e.byte - 1) + ": this is not valid JSON, so not a plan file");
    } catch (const Json::out_of_range&) {
        // A number such as 1E400: the parser names no position for it.
        return Refusal("a number in the file is too large to read, so it is not a plan file");
    }
}

// The object, and "maskcraft_plan": a version this one reads.
Checked ReadVersion(const Json& root) {
    if (!root.is_object())
        return Refusal("the file holds no JSON object; expected one such as {\"maskcraft_plan\": 1, ...}");
    const Json* version = Member(root, "maskcraft_plan");
    if (!version) return Refusal("\"maskcraft_plan\" is missing, so this is not a Maskcraft plan file");
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() == 0)
        return KeyRefused("maskcraft_plan", "expected a version number such as 1");
    if (version->get<std::uint64_t>() > kPlanFileVersion)
        return KeyRefused("maskcraft_plan", "version " + std::to_string(version->get<std::uint64_t>()) +
                                                " is newer than this Maskcraft reads (" +
                                                std::to_string(kPlanFileVersion) + "); open it with a newer Maskcraft");
    return kDone;
}

Parsed<HostRequest> ReadRequest(const Json& request, const std::string& path) {
    if (!request.is_object())
        return KeyRefused(path, "expected an object such as {\"name\": \"sales\", \"hosts\": 500}");
    HostRequest read;
    if (const Json* name = Member(request, "name")) {
        auto text = String(name, path + ".name", "\"sales\"");
        if (!text) return Refusal(text.Error());
        read.Name = std::move(*text);
    }
    const Json* prefix = Member(request, "prefix");
    if (prefix && Member(request, "hosts"))
        return KeyRefused(path, "gives both \"hosts\" and \"prefix\"; a request gives one of them");
    if (prefix) {
        const auto length = Whole(prefix, path + ".prefix", "26");
        if (!length) return Refusal(length.Error());
        read.Prefix = PrefixLength(*length);
    } else {
        const auto hosts =
            Whole(Required(request, "hosts", path + ".hosts", "a number of hosts such as 500"), path + ".hosts", "500");
        if (!hosts) return Refusal(hosts.Error());
        read.Hosts = hosts->Low();
    }
    return read;
}

Parsed<std::vector<HostRequest>> ReadRequests(const Json& root) {
    const auto requests = Required(root, "requests", "requests", "a list such as [{\"hosts\": 500}]");
    if (!requests) return Refusal(requests.Error());
    if (!(*requests)->is_array())
        return KeyRefused("requests", "expected a list such as [{\"name\": \"sales\", \"hosts\": 500}]");
    std::vector<HostRequest> read;
    for (std::size_t i = 0; i < (*requests)->size(); ++i) {
        auto request = ReadRequest((**requests)[i], "requests[" + std::to_string(i) + "]");
        if (!request) return Refusal(request.Error());
        read.push_back(std::move(*request));
    }
    return read;
}

// "plan_by" and the key it names: "count", "prefix" or "requests".
Checked ReadPlanBy(const Json& root, PlanInputs& inputs) {
    const auto by =
        String(Required(root, "plan_by", "plan_by", "\"count\", \"prefix\" or \"hosts\""), "plan_by", "\"count\"");
    if (!by) return Refusal(by.Error());
    if (*by == "count") {
        inputs.By = PlanBy::Count;
        const auto count = Whole(Required(root, "count", "count", "a number of subnets such as 6"), "count", "6");
        if (!count) return Refusal(count.Error());
        inputs.Count = *count;
    } else if (*by == "prefix") {
        inputs.By = PlanBy::Prefix;
        const auto prefix = Whole(Required(root, "prefix", "prefix", "a prefix length such as 30"), "prefix", "30");
        if (!prefix) return Refusal(prefix.Error());
        inputs.Prefix = PrefixLength(*prefix);
    } else if (*by == "hosts") {
        inputs.By = PlanBy::Hosts;
        auto requests = ReadRequests(root);
        if (!requests) return Refusal(requests.Error());
        inputs.Requests = std::move(*requests);
    } else {
        return KeyRefused("plan_by", QuoteArgument(*by) +
                                         " is no way of planning; expected \"count\", \"prefix\" or \"hosts\"");
    }
    return kDone;
}

// "subnet_zero" and "list_all", each with its default when left out.
Checked ReadOptions(const Json& root, PlanInputs& inputs) {
    const auto zero = Boolean(root, "subnet_zero", true);
    if (!zero) return Refusal(zero.Error());
    const auto all = Boolean(root, "list_all", false);
    if (!all) return Refusal(all.Error());
    inputs.SubnetZero = *zero;
    inputs.ListAll = *all;
    return kDone;
}

Parsed<std::vector<std::string>> ReadTakenList(const Json& root) {
    std::vector<std::string> read;
    const Json* taken = Member(root, "taken");
    if (!taken) return read;
    if (!taken->is_array()) return KeyRefused("taken", "expected a list of blocks such as [\"10.20.0.0/24\"]");
    for (std::size_t i = 0; i < taken->size(); ++i) {
        auto block = String(&(*taken)[i], "taken[" + std::to_string(i) + "]", "\"10.20.0.0/24\"");
        if (!block) return Refusal(block.Error());
        read.push_back(std::move(*block));
    }
    return read;
}

// "taken" as the plan takes it: every block inside the plan's block.
Parsed<std::shared_ptr<const TakenSpace>> TakenInside(const AnyBlock& block, const std::vector<std::string>& taken) {
    if (taken.empty()) return std::shared_ptr<const TakenSpace>();
    TakenSpace::Gatherer gathered;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const std::string path = "taken[" + std::to_string(i) + "]";
        const auto read = ParseBlockListLine(taken[i]);
        if (!read) return KeyRefused(path, read.Error());
        if (!*read) return KeyRefused(path, "expected a block such as \"10.20.0.0/24\"");
        if (auto outside = TakenOutside(block, **read)) return KeyRefused(path, *outside);
        gathered.Add(**read);
    }
    return std::make_shared<const TakenSpace>(std::move(gathered).Merged());
}

// What the file reader lets through and the plan would not name by its key.
Checked CheckRequests(const std::vector<HostRequest>& requests, bool ipv4) {
    const int widest = ipv4 ? Ipv4Address::kBits : Ipv6Address::kBits;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::string path = "requests[" + std::to_string(i) + "]";
        if (auto problem = RequestNameProblem(requests[i].Name)) return KeyRefused(path + ".name", *problem);
        if (requests[i].Prefix > widest)
            return KeyRefused(path + ".prefix", std::string(ipv4 ? "an IPv4" : "an IPv6") +
                                                    " prefix length is at most " + std::to_string(widest));
        // Hosts in an IPv6 plan are the core's to refuse, naming the request.
        if (requests[i].Prefix >= 0 || !ipv4) continue;
        const auto hosts = ParseHostCount(std::to_string(requests[i].Hosts));
        if (!hosts) return KeyRefused(path + ".hosts", hosts.Error());
    }
    return kDone;
}

// A structured value on one line, a blank after each comma and colon:
// {"name": "sales", "hosts": 500}.
std::string OnOneLine(const OrderedJson& value) {
    if (!value.is_structured()) return value.dump();
    const bool object = value.is_object();
    std::string text(1, object ? '{' : '[');
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) text += ", ";
        if (object) text += OrderedJson(it.key()).dump() + ": ";
        text += OnOneLine(*it);
    }
    return text + (object ? '}' : ']');
}

}  // namespace

Parsed<PlanInputs> ReadPlanFile(std::string_view text) {
    const auto root = ParseJson(text);
    if (!root) return Refusal(root.Error());
    if (const auto version = ReadVersion(*root); !version) return Refusal(version.Error());
    PlanInputs inputs;
    auto block =
        String(Required(*root, "block", "block", "a block such as \"10.5.0.0/16\""), "block", "\"10.5.0.0/16\"");
    if (!block) return Refusal(block.Error());
    inputs.Block = std::move(*block);
    if (const auto by = ReadPlanBy(*root, inputs); !by) return Refusal(by.Error());
    if (const auto options = ReadOptions(*root, inputs); !options) return Refusal(options.Error());
    auto taken = ReadTakenList(*root);
    if (!taken) return Refusal(taken.Error());
    inputs.Taken = std::move(*taken);
    return inputs;
}

std::string WritePlanFile(const PlanInputs& inputs) {
    OrderedJson file{{"maskcraft_plan", kPlanFileVersion}, {"block", inputs.Block}, {"plan_by", PlanByName(inputs.By)}};
    switch (inputs.By) {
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
            if (request.Prefix >= 0) written["prefix"] = request.Prefix;
            else written["hosts"] = request.Hosts;
            file["requests"].push_back(std::move(written));
        }
        break;
    }
    file["subnet_zero"] = inputs.SubnetZero;
    file["list_all"] = inputs.ListAll;
    if (!inputs.Taken.empty()) file["taken"] = inputs.Taken;

    // One key a line, and one request a line, so that a change reads as one in a diff.
    std::string text = "{";
    for (const auto& [key, value] : file.items()) {
        text += text.size() == 1 ? "\n  " : ",\n  ";
        text += OrderedJson(key).dump() + ": ";
        if (key != "requests") {
            text += OnOneLine(value);
            continue;
        }
        text += "[";
        for (std::size_t i = 0; i < value.size(); ++i) text += (i == 0 ? "\n    " : ",\n    ") + OnOneLine(value[i]);
        text += "\n  ]";
    }
    return text + "\n}\n";
}

Parsed<PlanListing> PlanFromInputs(const PlanInputs& inputs) {
    const auto block = ParseBlock(inputs.Block);
    if (!block) return KeyRefused("block", block.Error());
    PlanRequest request;
    request.Block = *block;
    request.By = inputs.By;
    request.Count = inputs.Count;
    request.Prefix = inputs.Prefix;
    auto taken = TakenInside(*block, inputs.Taken);
    if (!taken) return Refusal(taken.Error());
    request.Taken = std::move(*taken);
    if (inputs.By == PlanBy::Hosts) {
        const auto requests = CheckRequests(inputs.Requests, std::holds_alternative<Ipv4Block>(*block));
        if (!requests) return Refusal(requests.Error());
        request.Requests = std::make_shared<const std::vector<HostRequest>>(inputs.Requests);
    }
    // Either family, as split --rfc950 and the planner take it.
    request.Options = {!inputs.SubnetZero, inputs.ListAll && inputs.By == PlanBy::Count};
    auto plan = Plan(request);
    if (plan) return std::move(*plan);
    const PlanRefusal& refusal = plan.Error();
    return KeyRefused(refusal.Input == PlanInput::Requests ? "requests"
                      : refusal.Input == PlanInput::Taken  ? "taken"
                      : inputs.By == PlanBy::Count         ? "count"
                                                           : "prefix",
                      refusal.Why);
}

}  // namespace maskcraft
