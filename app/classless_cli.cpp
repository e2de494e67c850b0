#include "classless_cli.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "maskcraft/listing.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"
#include "space_cli.h"
#include "stream_output.h"

namespace maskcraft {
namespace {

constexpr const char* kProgram = "maskcraft-report";

struct Refused {
    std::string message;
};

// An operand's refusal: its name, then the core's message, which quotes it.
[[noreturn]] void Refuse(std::string_view operand, const std::string& why) {
    throw Refused{std::string(operand) + " " + why};
}

std::string HostBitsNote(std::string_view text, const AnyBlock& block) {
    return std::visit(
        [&](const auto& b) {
            if (!b.HadHostBits()) return std::string();
            return std::string(kProgram) + ": BLOCK " + QuoteArgument(text) + " has host bits set; planning its network " +
                   b.ToString() + "\n";
        },
        block);
}

AnyBlock ReadBlock(const std::string& text) {
    const auto block = ParseBlock(text);
    if (!block) Refuse("BLOCK", block.Error());
    return *block;
}

// COUNT or /PREFIX, checked against the block.
template <class Address>
PlanListing ReadSplit(const BasicBlock<Address>& block, const std::string& size, SplitOptions options,
                      const TakenSpace* taken, bool freeOnly) {
    auto plan = ParseSplitSize(block, size, options);
    if (!plan) Refuse(IsPrefixText(size) ? "PREFIX" : "COUNT", plan.Error());
    if (!taken && !freeOnly) return PlanListing(*plan);
    const auto& set = [&]() -> const auto& {
        static const TakenSpace kNone;
        if constexpr (std::is_same_v<Address, Ipv4Address>) return taken ? taken->V4 : kNone.V4;
        else return taken ? taken->V6 : kNone.V6;
    }();
    return freeOnly ? PlanListing::FreeOnly(*plan, set) : PlanListing(*plan, set);
}

PlanListing ReadVlsm(const std::string& blockText, const AnyBlock& block, const std::vector<std::string>& texts,
                     const TakenSpace* taken) {
    const auto* b4 = std::get_if<Ipv4Block>(&block);
    if (!b4) Refuse("BLOCK", QuoteArgument(blockText) + ": vlsm plans IPv4 blocks; expected a block such as 10.0.0.0/16");
    std::vector<HostRequest> requests;
    requests.reserve(texts.size());
    for (const std::string& text : texts) {
        auto request = ParseHostRequest(text);
        if (!request) Refuse("REQUEST", request.Error());
        requests.push_back(*request);
    }
    auto arranged = VlsmRequests::Arrange(std::make_shared<const std::vector<HostRequest>>(std::move(requests)));
    if (!arranged) Refuse("REQUEST", arranged.Error());
    auto plan = VlsmPlan::Place(*b4, *arranged, taken ? taken->V4 : Ipv4Set());
    if (!plan) Refuse("BLOCK", QuoteArgument(blockText) + ": " + plan.Error());
    return PlanListing(std::move(*plan));
}

// Messages quote operands and the core's texts: one line, nothing for the terminal to act on.
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return EscapeControls(text);
}

constexpr const char* kSplitExamples = R"(Examples:
  maskcraft-report split 10.5.0.0/16 6              6 subnets of a /19
  maskcraft-report split 172.16.0.0 6 --rfc950      the classful plan of 172.16
  maskcraft-report split 10.0.0.0/8 /30 --csv       every /30, as CSV
  maskcraft-report split 2001:db8::/32 /48 --json   IPv6, as JSON
COUNT subnets take the fewest subnet bits that give them; /PREFIX lists every
subnet of that prefix. Exit status 2 on a refused operand, 1 when the output
cannot be written.
)";

constexpr const char* kVlsmExamples = R"(Examples:
  maskcraft-report vlsm 10.0.0.0/24 sales=100 office=50 link=2
  maskcraft-report vlsm 192.168.0.0/16 500 200 200 --csv
Each request gets the smallest block with room for its hosts; blocks are
placed largest first, equal sizes in the order given, and listed in address
order, followed by the unused rest as the fewest aligned blocks. Exit status
2 on a refused operand or a plan that does not fit, 1 when the output cannot
be written.
)";

struct OutputFormat {
    bool json = false, csv = false;
};

}  // namespace

bool IsClasslessCommand(std::string_view word) noexcept { return word == "split" || word == "vlsm"; }

int RunClasslessTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Plans subnets of a CIDR block.", kProgram};
    app.require_subcommand(1);
    OutputFormat format;
    SplitOptions options;
    std::string blockText, sizeText;
    std::vector<std::string> requestTexts, takenTexts, takenFiles;
    const auto formats = [&](CLI::App* command) {
        auto* json = command->add_flag("--json", format.json, "print one JSON object, streamed as it is produced");
        auto* csv = command->add_flag("--csv", format.csv, "print CSV (RFC 4180) with a header row");
        json->excludes(csv);
        command->add_option("--taken", takenTexts, "a block already in use, planned around (repeatable)")
            ->allow_extra_args(false);
        command->add_option("--taken-file", takenFiles, "a file of blocks in use, one a line, # comments; - for stdin")
            ->allow_extra_args(false);
    };
    CLI::App* split = app.add_subcommand("split", "Split a block into equal subnets by a count or a new prefix.");
    split->add_option("BLOCK", blockText, "a.b.c.d/n, a.b.c.d/mask, a.b.c.d (its class's prefix) or IPv6 x:x::/n")
        ->required();
    split->add_option("SIZE", sizeText, "COUNT (a number of subnets) or /PREFIX")->required();
    split->add_flag("--rfc950", options.Rfc950, "leave out subnet zero and the all-ones subnet");
    split->add_flag("--all", options.All, "list every subnet of the new prefix, not only COUNT");
    bool freeOnly = false;
    split->add_flag("--free-only", freeOnly, "list only the subnets free of taken space, numbered among themselves");
    split->footer(kSplitExamples);
    formats(split);
    CLI::App* vlsm = app.add_subcommand("vlsm", "Give each request the smallest subnet for its hosts (IPv4).");
    vlsm->add_option("BLOCK", blockText, "a.b.c.d/n, a.b.c.d/mask or a.b.c.d (its class's prefix)")->required();
    vlsm->add_option("REQUEST", requestTexts, "HOSTS, /PREFIX or NAME=HOSTS, such as 500, /26 or sales=500")->required();
    vlsm->footer(kVlsmExamples);
    formats(vlsm);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help
        err << kProgram << ": " << OneLine(e.what()) << " (see " << kProgram << " " << argv[1] << " --help)\n";
        return 2;
    }

    try {
        const AnyBlock block = ReadBlock(blockText);
        TakenSpace taken;
        const bool hasTaken = !takenTexts.empty() || !takenFiles.empty();
        if (hasTaken)
            if (auto refused = ReadTaken(block, "--taken", takenTexts, takenFiles, taken)) throw Refused{*refused};
        // Every operand is checked before anything is written.
        const PlanListing listing =
            vlsm->parsed()
                ? ReadVlsm(blockText, block, requestTexts, hasTaken ? &taken : nullptr)
                : std::visit([&](const auto& b) { return ReadSplit(b, sizeText, options, hasTaken ? &taken : nullptr, freeOnly); },
                             block);
        err << HostBitsNote(blockText, block) << taken.Notes << std::flush;

        StreamOutput output(*out.rdbuf());
        ListingWriter(listing, format.json ? ListingFormat::Json : format.csv ? ListingFormat::Csv : ListingFormat::Text)
            .WriteAll(output);
        output.Flush();
        return 0;
    } catch (const Refused& refused) {
        err << kProgram << ": " << OneLine(refused.message) << "\n";
        return 2;
    } catch (const WriteFailed& failed) {
        err << kProgram << ": could not write the output";
        if (failed.error != 0) err << ": " << std::strerror(failed.error);
        err << "\n";
        return 1;
    }
}

}  // namespace maskcraft
