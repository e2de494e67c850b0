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
#include "maskcraft/address_space.h"
#include "maskcraft/listing.h"
#include "maskcraft/netbox.h"
#include "maskcraft/plan_file.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/plan_tree.h"
#include "maskcraft/terraform.h"
#include "maskcraft/text.h"
#include "space_cli.h"
#include "stream_output.h"

namespace maskcraft {
namespace {

// An operand's refusal: its name, then the core's message, which quotes it.
Refusal<std::string> OperandRefused(std::string_view operand, const std::string& why) {
    return Refusal(std::string(operand) + " " + why);
}

// A whole input file: plans and lists of requests are inputs, and a larger
// one is refused before it is all read.
Parsed<std::string> ReadInput(const std::string& path) {
    auto text = path == "-" ? ReadAtMost(*std::cin.rdbuf()) : ReadInputFile(path);
    if (!text) return Refusal(InputName(path) + ": " + text.Error());
    return text;
}

// The requests of a vlsm command: REQUEST operands, then --requests FILE.
Parsed<std::shared_ptr<const std::vector<HostRequest>>> ReadRequests(const ClasslessArguments& args) {
    std::vector<HostRequest> requests;
    for (const std::string& text : args.requests) {
        auto request = ParseHostRequest(text);
        if (!request) return OperandRefused("REQUEST", request.Error());
        requests.push_back(*request);
    }
    if (!args.requestsFile.empty()) {
        const auto text = ReadInput(args.requestsFile);
        if (!text) return Refusal(text.Error());
        auto listed = ParseRequestLines(*text);
        if (!listed) return Refusal(InputName(args.requestsFile) + ": " + listed.Error());
        if (listed->empty() && requests.empty())
            return Refusal(InputName(args.requestsFile) + ": holds no request; expected lines such as sales=500");
        requests.insert(requests.end(), listed->begin(), listed->end());
    }
    if (requests.empty()) return Refusal("vlsm needs a REQUEST or --requests FILE");
    return std::make_shared<const std::vector<HostRequest>>(std::move(requests));
}

// --provider as given, or nothing when it is not.
Parsed<std::optional<Provider>> ReadProvider(const ClasslessArguments& args) {
    if (args.provider.empty()) return std::optional<Provider>();
    const auto provider = ProviderNamed(args.provider);
    if (!provider) return OperandRefused("--provider", QuoteArgument(args.provider) + ": expected " + ProviderKeys());
    return provider;
}

Parsed<PlanListing> ReadClassless(const ClasslessArguments& args, bool vlsm, const AnyBlock& block,
                                  std::shared_ptr<const TakenSpace> taken, Provider provider) {
    PlanRequest request;
    request.Block = block;
    request.Taken = std::move(taken);
    request.Provider = provider;
    if (vlsm) {
        request.By = PlanBy::Hosts;
        auto requests = ReadRequests(args);
        if (!requests) return Refusal(requests.Error());
        request.Requests = std::move(*requests);
    } else {
        const auto size = ReadSplitSize(args.size);
        if (!size) return OperandRefused(IsPrefixText(args.size) ? "PREFIX" : "COUNT", size.Error());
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
    if (plan.Error().Input == PlanInput::Requests)
        return OperandRefused("BLOCK", QuoteArgument(args.block) + ": " + plan.Error().Why);
    return OperandRefused(
        plan.Error().Input == PlanInput::Taken ? "--taken" : request.By == PlanBy::Prefix ? "PREFIX" : "COUNT",
        plan.Error().Why);
}

// A plan file as a tree, and which part of it to print.
struct PlanFile {
    PlanTree Tree;
    TreePrinting Printing;
};

Parsed<PlanFile> ReadPlan(const ClasslessArguments& args, std::optional<Provider> provider, std::string& notes) {
    PlanFile file;
    if (!args.depth.empty()) {
        const auto depth = ReadWholeNumber(args.depth);
        if (!depth) return Refusal("--depth " + QuoteArgument(args.depth) + ": expected a number of levels such as 2");
        file.Printing.Depth = depth->TooLarge || depth->Value > UInt128{kMostTreeDepth} ? kMostTreeDepth
                                                                                     : static_cast<std::size_t>(depth->Value.Low());
    }
    std::optional<AnyBlock> node;
    if (!args.node.empty()) {
        const auto block = ParseBlockOperand(args.node);
        if (!block) return OperandRefused("--node", block.Error());
        node = *block;
    }
    const auto text = ReadInput(args.planFile);
    if (!text) return Refusal(text.Error());
    auto tree = ReadPlanTree(*text);
    if (!tree) return Refusal(InputName(args.planFile) + ": " + tree.Error());
    file.Tree = std::move(*tree);
    if (provider) {
        // The top plan's, and so every plan's that follows it.
        auto ruled = file.Tree.SetProvider({}, *provider);
        if (!ruled) return Refusal("--provider: " + ruled.Error());
        const PlanNode& root = ruled->Tree.Root();
        if (!root.Listing()) return Refusal("--provider " + QuoteArgument(args.provider) + ": " + root.Listing().Error());
        file.Tree = std::move(ruled->Tree);
    }
    if (node) {
        auto path = file.Tree.FindBlock(*node);
        if (!path)
            return Refusal("--node " + QuoteArgument(args.node) + ": " + InputName(args.planFile) + " holds no plan of " +
                           BlockText(*node));
        file.Printing.From = std::move(*path);
    }
    const std::string& block = file.Tree.Root().Inputs().Block;
    if (file.Tree.Root().Block()) notes = BlockHostBitsNote(block, *file.Tree.Root().Block());
    return file;
}

// split and vlsm: the block, the taken space and the requests or size.
Parsed<PlanListing> ReadBlockPlan(const ClasslessArguments& args, bool vlsm, Provider provider, std::string& notes) {
    const auto block = ParseBlockOperand(args.block);
    if (!block) return OperandRefused("BLOCK", block.Error());
    // Standard input can be read once: the second reader would find it empty.
    if (vlsm && args.requestsFile == "-" &&
        std::find(args.takenFiles.begin(), args.takenFiles.end(), "-") != args.takenFiles.end())
        return Refusal("--requests - and --taken-file - both read standard input; give one of them a file");
    std::shared_ptr<const TakenSpace> space;
    std::string takenNotes;
    if (!args.taken.empty() || !args.takenFiles.empty()) {
        auto taken = ReadTaken(*block, "--taken", args.taken, args.takenFiles);
        if (!taken) return Refusal(taken.Error());
        space = std::make_shared<const TakenSpace>(std::move(taken->Space));
        takenNotes = std::move(taken->Notes);
    }
    auto listing = ReadClassless(args, vlsm, *block, std::move(space), provider);
    if (listing) notes = BlockHostBitsNote(args.block, *block) + takenNotes;
    return listing;
}

void WriteListing(const PlanListing& listing, ListingFormat format, bool reverseZones, OutputBuffer& out) {
    ListingWriter writer(listing, format);
    if (reverseZones) writer.ShowReverseZones();
    writer.WriteAll(out);
}

// A plan across registry entries or in space without hosts is printed, with
// a note: documentation or multicast space may be planned on purpose.
std::string SpaceNote(const PlanListing& listing) {
    return listing.Empty() ? std::string() : NoteLine(AddressSpaceOf(listing.Whole()).Warning);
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

    if (auto problem = OutputProblem(*app.get_subcommand(argv[1]), args.output)) return Refuse(err, *problem);
    // Every operand is checked before anything is written.
    std::string notes;
    const ListingFormat format = ListingFormatOf(args.json, args.csv);
    const auto provider = ReadProvider(args);
    if (!provider) return Refuse(err, provider.Error());
    if (plan->parsed()) {
        const auto file = ReadPlan(args, *provider, notes);
        if (!file) return Refuse(err, file.Error());
        if (args.terraform)
            if (const auto why = TerraformRefused(file->Tree, "--provider", file->Printing.From, file->Printing.Depth))
                return Refuse(err, "--terraform: " + *why);
        if (const PlanNode* node = file->Tree.Find(file->Printing.From); node && node->Listing())
            notes += SpaceNote(*node->Listing());
        err << notes << std::flush;
        if (args.terraform)
            return Deliver(args.output, *out.rdbuf(), err, [&](std::streambuf& sink) {
                StreamOutput output(sink);
                TerraformWriter(file->Tree, file->Printing.From, file->Printing.Depth).WriteAll(output);
                output.Flush();
            });
        if (args.netbox)
            return Deliver(args.output, *out.rdbuf(), err, [&](std::streambuf& sink) {
                StreamOutput output(sink);
                NetBoxWriter(file->Tree, file->Printing.From, file->Printing.Depth).WriteAll(output);
                output.Flush();
            });
        // A plan without plans inside prints as split and vlsm print it.
        const bool flat = PrintsFlat(file->Tree, file->Printing);
        TreePrinting printing = file->Printing;
        printing.ReverseZones = args.reverse;
        return Deliver(args.output, *out.rdbuf(), err, [&](std::streambuf& sink) {
            StreamOutput output(sink);
            if (flat) WriteListing(*file->Tree.Root().Listing(), format, args.reverse, output);
            else WriteTree(file->Tree, format, output, printing);
            output.Flush();
        });
    }
    const auto listing = ReadBlockPlan(args, vlsm->parsed(), provider->value_or(Provider::Standard), notes);
    if (!listing) return Refuse(err, listing.Error());
    if (args.terraform)
        if (const auto why = TerraformRefused(*listing, "--provider")) return Refuse(err, "--terraform: " + *why);
    err << notes << SpaceNote(*listing) << std::flush;
    return Deliver(args.output, *out.rdbuf(), err, [&](std::streambuf& sink) {
        StreamOutput output(sink);
        if (args.terraform) TerraformWriter(*listing).WriteAll(output);
        else if (args.netbox) NetBoxWriter(*listing).WriteAll(output);
        else WriteListing(*listing, format, args.reverse, output);
        output.Flush();
    });
}

}  // namespace maskcraft
