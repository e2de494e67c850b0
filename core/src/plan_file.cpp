#include "maskcraft/plan_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "maskcraft/address_set.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"

namespace maskcraft {
namespace {

using Json = nlohmann::json;

struct Refused {
    std::string message;
};

// A key as messages name it: "count", "requests[3].hosts".
[[noreturn]] void Refuse(const std::string& key, const std::string& why) {
    throw Refused{"\"" + key + "\": " + why};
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

const Json& Required(const Json& object, const char* key, const std::string& path, const char* what) {
    const Json* value = Member(object, key);
    if (!value) Refuse(path, std::string("is missing; expected ") + what);
    return *value;
}

std::string String(const Json& value, const std::string& path, const char* example) {
    if (!value.is_string()) Refuse(path, std::string("expected a string such as ") + example);
    return value.get<std::string>();
}

bool Boolean(const Json& object, const char* key, bool otherwise) {
    const Json* value = Member(object, key);
    if (!value) return otherwise;
    if (!value->is_boolean()) Refuse(key, "expected true or false");
    return value->get<bool>();
}

// A whole number, or a string of its digits: a count past 64 bits can only
// be written so, and every number of the file reads alike.
UInt128 Whole(const Json& value, const std::string& path, const char* example) {
    if (value.is_number_unsigned()) return UInt128{value.get<std::uint64_t>()};
    if (value.is_string()) {
        const auto number = ReadWholeNumber(value.get<std::string>());
        if (number && !number->TooLarge) return number->Value;
    }
    Refuse(path, std::string("expected a whole number such as ") + example);
}

std::string Requests(const std::vector<HostRequest>& requests) {
    std::string text = "[";
    for (std::size_t i = 0; i < requests.size(); ++i) {
        text += i == 0 ? "\n    {" : ",\n    {";
        if (!requests[i].Name.empty()) text += "\"name\": " + Json(requests[i].Name).dump() + ", ";
        if (requests[i].Prefix >= 0) text += "\"prefix\": " + std::to_string(requests[i].Prefix) + "}";
        else text += "\"hosts\": " + std::to_string(requests[i].Hosts) + "}";
    }
    return text + "\n  ]";
}

}  // namespace

Parsed<PlanInputs> ReadPlanFile(std::string_view text) {
    if (text.size() > kLargestInput)
        return Parsed<PlanInputs>::Refused("the file is " + std::to_string(text.size()) +
                                           " bytes long; a plan file holds inputs, at most " +
                                           std::to_string(kLargestInput) + " bytes");
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return Parsed<PlanInputs>::Refused(Position(text, e.byte == 0 ? 0 : e.byte - 1) +
                                           ": this is not valid JSON, so not a plan file");
    } catch (const Json::out_of_range&) {
        // A number such as 1E400: the parser names no position for it.
        return Parsed<PlanInputs>::Refused("a number in the file is too large to read, so it is not a plan file");
    }
    try {
        if (!root.is_object())
            throw Refused{"the file holds no JSON object; expected one such as {\"maskcraft_plan\": 1, ...}"};
        const Json* version = Member(root, "maskcraft_plan");
        if (!version) throw Refused{"\"maskcraft_plan\" is missing, so this is not a Maskcraft plan file"};
        if (!version->is_number_unsigned() || version->get<std::uint64_t>() == 0)
            Refuse("maskcraft_plan", "expected a version number such as 1");
        if (version->get<std::uint64_t>() > kPlanFileVersion)
            Refuse("maskcraft_plan", "version " + std::to_string(version->get<std::uint64_t>()) +
                                         " is newer than this Maskcraft reads (" + std::to_string(kPlanFileVersion) +
                                         "); open it with a newer Maskcraft");
        PlanInputs inputs;
        inputs.Block = String(Required(root, "block", "block", "a block such as \"10.5.0.0/16\""), "block",
                              "\"10.5.0.0/16\"");
        const std::string by =
            String(Required(root, "plan_by", "plan_by", "\"count\", \"prefix\" or \"hosts\""), "plan_by", "\"count\"");
        if (by == "count") {
            inputs.By = PlanBy::Count;
            inputs.Count = Whole(Required(root, "count", "count", "a number of subnets such as 6"), "count", "6");
        } else if (by == "prefix") {
            inputs.By = PlanBy::Prefix;
            const UInt128 prefix =
                Whole(Required(root, "prefix", "prefix", "a prefix length such as 30"), "prefix", "30");
            // Past every prefix length, so that the plan names the lengths that would do.
            inputs.Prefix = prefix > UInt128{999} ? 999 : static_cast<int>(prefix.Low());
        } else if (by == "hosts") {
            inputs.By = PlanBy::Hosts;
            const Json& requests = Required(root, "requests", "requests", "a list such as [{\"hosts\": 500}]");
            if (!requests.is_array()) Refuse("requests", "expected a list such as [{\"name\": \"sales\", \"hosts\": 500}]");
            for (std::size_t i = 0; i < requests.size(); ++i) {
                const std::string path = "requests[" + std::to_string(i) + "]";
                const Json& request = requests[i];
                if (!request.is_object()) Refuse(path, "expected an object such as {\"name\": \"sales\", \"hosts\": 500}");
                HostRequest read;
                if (const Json* name = Member(request, "name")) read.Name = String(*name, path + ".name", "\"sales\"");
                const Json* prefix = Member(request, "prefix");
                if (prefix && Member(request, "hosts"))
                    Refuse(path, "gives both \"hosts\" and \"prefix\"; a request gives one of them");
                if (prefix) {
                    const UInt128 length = Whole(*prefix, path + ".prefix", "26");
                    read.Prefix = length > UInt128{999} ? 999 : static_cast<int>(length.Low());
                } else {
                    const UInt128 hosts =
                        Whole(Required(request, "hosts", path + ".hosts", "a number of hosts such as 500"),
                              path + ".hosts", "500");
                    read.Hosts = hosts.Low();
                }
                inputs.Requests.push_back(std::move(read));
            }
        } else {
            Refuse("plan_by", QuoteArgument(by) + " is no way of planning; expected \"count\", \"prefix\" or \"hosts\"");
        }
        inputs.SubnetZero = Boolean(root, "subnet_zero", true);
        inputs.ListAll = Boolean(root, "list_all", false);
        if (const Json* taken = Member(root, "taken")) {
            if (!taken->is_array()) Refuse("taken", "expected a list of blocks such as [\"10.20.0.0/24\"]");
            for (std::size_t i = 0; i < taken->size(); ++i)
                inputs.Taken.push_back(String((*taken)[i], "taken[" + std::to_string(i) + "]", "\"10.20.0.0/24\""));
        }
        return inputs;
    } catch (const Refused& refused) {
        return Parsed<PlanInputs>::Refused(refused.message);
    }
}

std::string WritePlanFile(const PlanInputs& inputs) {
    std::string text = "{\n  \"maskcraft_plan\": " + std::to_string(kPlanFileVersion) + ",\n  \"block\": " +
                       Json(inputs.Block).dump() + ",\n  \"plan_by\": \"" + PlanByName(inputs.By) + "\",\n";
    switch (inputs.By) {
    case PlanBy::Count:
        // A JSON number holds a count exactly up to 64 bits; past that, digits.
        text += "  \"count\": " + (inputs.Count.High() == 0 ? inputs.Count.ToDecimal()
                                                            : "\"" + inputs.Count.ToDecimal() + "\"");
        break;
    case PlanBy::Prefix: text += "  \"prefix\": " + std::to_string(inputs.Prefix); break;
    case PlanBy::Hosts: text += "  \"requests\": " + Requests(inputs.Requests); break;
    }
    text += ",\n  \"subnet_zero\": " + std::string(inputs.SubnetZero ? "true" : "false") +
            ",\n  \"list_all\": " + std::string(inputs.ListAll ? "true" : "false");
    if (!inputs.Taken.empty()) {
        text += ",\n  \"taken\": [";
        for (std::size_t i = 0; i < inputs.Taken.size(); ++i) text += (i ? ", " : "") + Json(inputs.Taken[i]).dump();
        text += "]";
    }
    text += "\n}\n";
    return text;
}

Parsed<PlanListing> PlanFromInputs(const PlanInputs& inputs) {
    try {
        const auto block = ParseBlock(inputs.Block);
        if (!block) Refuse("block", block.Error());
        const bool ipv4 = std::holds_alternative<Ipv4Block>(*block);
        PlanRequest request;
        request.Block = *block;
        request.By = inputs.By;
        request.Count = inputs.Count;
        request.Prefix = inputs.Prefix;
        if (!inputs.Taken.empty()) {
            TakenSpace::Gatherer gathered;
            for (std::size_t i = 0; i < inputs.Taken.size(); ++i) {
                const std::string path = "taken[" + std::to_string(i) + "]";
                const auto read = ParseBlockListLine(inputs.Taken[i]);
                if (!read) Refuse(path, read.Error());
                if (!*read) Refuse(path, "expected a block such as \"10.20.0.0/24\"");
                if (auto outside = TakenOutside(*block, **read)) Refuse(path, *outside);
                gathered.Add(**read);
            }
            request.Taken = std::make_shared<const TakenSpace>(std::move(gathered).Merged());
        }
        if (inputs.By == PlanBy::Hosts) {
            const int widest = ipv4 ? Ipv4Address::kBits : Ipv6Address::kBits;
            for (std::size_t i = 0; i < inputs.Requests.size(); ++i) {
                const std::string path = "requests[" + std::to_string(i) + "]";
                if (auto problem = RequestNameProblem(inputs.Requests[i].Name)) Refuse(path + ".name", *problem);
                if (inputs.Requests[i].Prefix > widest)
                    Refuse(path + ".prefix", std::string(ipv4 ? "an IPv4" : "an IPv6") + " prefix length is at most " +
                                                 std::to_string(widest));
                // Hosts in an IPv6 plan are the core's to refuse, naming the request.
                if (inputs.Requests[i].Prefix >= 0 || !ipv4) continue;
                const auto hosts = ParseHostCount(std::to_string(inputs.Requests[i].Hosts));
                if (!hosts) Refuse(path + ".hosts", hosts.Error());
            }
            request.Requests = std::make_shared<const std::vector<HostRequest>>(inputs.Requests);
        }
        // Either family, as split --rfc950 and the planner take it.
        request.Options = {!inputs.SubnetZero, inputs.ListAll && inputs.By == PlanBy::Count};
        auto plan = Plan(request);
        if (!plan) {
            const PlanRefusal& refusal = plan.Error();
            Refuse(refusal.Input == PlanInput::Requests ? "requests"
                   : refusal.Input == PlanInput::Taken  ? "taken"
                   : inputs.By == PlanBy::Count         ? "count"
                                                        : "prefix",
                   refusal.Why);
        }
        return std::move(*plan);
    } catch (const Refused& refused) {
        return Parsed<PlanListing>::Refused(refused.message);
    }
}

}  // namespace maskcraft
