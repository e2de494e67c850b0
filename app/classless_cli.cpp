#include "classless_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "command_line.h"
#include "maskcraft/listing.h"
#include "maskcraft/plan_file.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"
#include "space_cli.h"
#include "stream_output.h"

namespace maskcraft {
namespace {

struct Refused {
    std::string message;
};

// An operand's refusal: its name, then the core's message, which quotes it.
[[noreturn]] void Refuse(std::string_view operand, const std::string& why) {
    throw Refused{std::string(operand) + " " + why};
}

AnyBlock ReadBlock(const std::string& text) {
    const auto block = ParseBlockOperand(text);
    if (!block) Refuse("BLOCK", block.Error());
    return *block;
}

// A whole input file: plans and lists of requests are inputs, and a larger
// one is refused before it is all read.
std::string ReadInput(const std::string& path) {
    auto text = path == "-" ? ReadAtMost(*std::cin.rdbuf()) : ReadInputFile(path);
    if (!text) throw Refused{InputName(path) + ": " + text.Error()};
    return std::move(*text);
}

// The requests of a vlsm command: REQUEST operands, then --requests FILE.
std::shared_ptr<const std::vector<HostRequest>> ReadRequests(const ClasslessArguments& args) {
    std::vector<HostRequest> requests;
    for (const std::string& text : args.requests) {
        auto request = ParseHostRequest(text);
        if (!request) Refuse("REQUEST", request.Error());
        requests.push_back(*request);
    }
    if (!args.requestsFile.empty()) {
        auto listed = ParseRequestLines(ReadInput(args.requestsFile));
        if (!listed) throw Refused{InputName(args.requestsFile) + ": " + listed.Error()};
        if (listed->empty() && requests.empty())
            throw Refused{InputName(args.requestsFile) + ": holds no request; expected lines such as sales=500"};
        requests.insert(requests.end(), listed->begin(), listed->end());
    }
    if (requests.empty()) throw Refused{"vlsm needs a REQUEST or --requests FILE"};
    return std::make_shared<const std::vector<HostRequest>>(std::move(requests));
}

PlanListing ReadClassless(const ClasslessArguments& args, bool vlsm, const AnyBlock& block,
                          std::shared_ptr<const TakenSpace> taken) {
    PlanRequest request;
    request.Block = block;
    request.Taken = std::move(taken);
    if (vlsm) {
        request.By = PlanBy::Hosts;
        request.Requests = ReadRequests(args);
    } else {
        const auto size = ReadSplitSize(args.size);
        if (!size) Refuse(IsPrefixText(args.size) ? "PREFIX" : "COUNT", size.Error());
        request.By = size->By;
        request.Count = size->Count;
        request.Prefix = size->Prefix;
        request.SizeText = args.size;
        request.Options = args.options;
        request.FreeOnly = args.freeOnly;
    }
    auto plan = Plan(request);
    if (plan) return std::move(*plan);
    // The core's refusal names the request when one is at fault; the block is what it is planned against.
    if (plan.Error().Input == PlanInput::Requests) Refuse("BLOCK", QuoteArgument(args.block) + ": " + plan.Error().Why);
    Refuse(plan.Error().Input == PlanInput::Taken ? "--taken" : request.By == PlanBy::Prefix ? "PREFIX" : "COUNT",
           plan.Error().Why);
}

PlanListing ReadPlan(const std::string& path, std::string& notes) {
    const auto inputs = ReadPlanFile(ReadInput(path));
    if (!inputs) throw Refused{InputName(path) + ": " + inputs.Error()};
    auto plan = PlanFromInputs(*inputs);
    if (!plan) throw Refused{InputName(path) + ": " + plan.Error()};
    if (const auto block = ParseBlock(inputs->Block)) notes = BlockHostBitsNote(inputs->Block, *block);
    return std::move(*plan);
}

}  // namespace

bool IsClasslessCommand(std::string_view word) noexcept { return word == "split" || word == "vlsm" || word == "plan"; }

int RunClasslessTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Plans subnets of a CIDR block.", kProgram};
    app.require_subcommand(1);
    ClasslessArguments args;
    DescribeClassless(app, args);
    CLI::App* vlsm = app.get_subcommand("vlsm");
    CLI::App* plan = app.get_subcommand("plan");

    if (const auto status = ParseSubcommand(app, argc, argv, out, err)) return *status;

    PlanListing listing;
    try {
        if (auto problem = OutputProblem(*app.get_subcommand(argv[1]), args.output)) throw Refused{*problem};
        // Every operand is checked before anything is written.
        std::string notes;
        if (plan->parsed()) {
            listing = ReadPlan(args.planFile, notes);
        } else {
            const AnyBlock block = ReadBlock(args.block);
            // Standard input can be read once: the second reader would find it empty.
            if (vlsm->parsed() && args.requestsFile == "-" &&
                std::find(args.takenFiles.begin(), args.takenFiles.end(), "-") != args.takenFiles.end())
                throw Refused{"--requests - and --taken-file - both read standard input; give one of them a file"};
            TakenOperands taken;
            const bool hasTaken = !args.taken.empty() || !args.takenFiles.empty();
            if (hasTaken)
                if (auto refused = ReadTaken(block, "--taken", args.taken, args.takenFiles, taken)) throw Refused{*refused};
            listing = ReadClassless(args, vlsm->parsed(), block,
                                    hasTaken ? std::make_shared<const TakenSpace>(std::move(taken.Space)) : nullptr);
            notes = BlockHostBitsNote(args.block, block) + taken.Notes;
        }
        err << notes << std::flush;
    } catch (const Refused& refused) {
        err << kProgram << ": " << OneLine(refused.message) << "\n";
        return 2;
    }
    const ListingFormat format = ListingFormatOf(args.json, args.csv);
    return Deliver(args.output, *out.rdbuf(), err, [&](std::streambuf& sink) {
        StreamOutput output(sink);
        ListingWriter(listing, format).WriteAll(output);
        output.Flush();
    });
}

}  // namespace maskcraft
