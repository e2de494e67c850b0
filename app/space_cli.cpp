#include "space_cli.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <ostream>

#include "block_file.h"
#include "maskcraft/block_listing.h"
#include "maskcraft/text.h"
#include "stream_output.h"

namespace maskcraft {
namespace {

constexpr const char* kProgram = "maskcraft-report";

// Ranges of both families, gathered before they are sorted and merged:
// 8 or 32 bytes a block.
struct Gathered {
    std::vector<Ipv4Set::Range> V4;
    std::vector<Ipv6Set::Range> V6;
    void Add(const AnyBlock& block) {
        if (const auto* b4 = std::get_if<Ipv4Block>(&block)) V4.push_back(Ipv4Set::Range::Of(*b4));
        else V6.push_back(Ipv6Set::Range::Of(std::get<Ipv6Block>(block)));
    }
};

// Reads operands and then files into `take`; the first refusal.
std::optional<std::string> ReadBlocks(std::string_view operand, const std::vector<std::string>& texts,
                                      const std::vector<std::string>& files, const BlockSink& take) {
    for (const std::string& text : texts) {
        const auto block = ParseBlockListLine(text);
        const std::string where = std::string(operand) + " " + QuoteArgument(text);
        if (!block) return std::string(operand) + " " + block.Error();
        if (!*block) return where + ": expected a block such as 10.0.0.0/24";
        if (auto refused = take(**block, where)) return refused;
    }
    for (const std::string& file : files)
        if (auto refused = ReadBlockFile(file, take)) return refused;
    return std::nullopt;
}

template <class Set>
void WriteCover(BlockListWriter& writer, const Set& set) {
    for (auto cover = set.Cover(); !cover.Done();) writer.Write(cover.Next());
}

// Formats, and the output streamed a block at a time.
int Stream(std::ostream& out, std::ostream& err, bool json, bool csv, const auto& write) {
    try {
        StreamOutput output(*out.rdbuf());
        BlockListWriter writer(output, json ? ListingFormat::Json : csv ? ListingFormat::Csv : ListingFormat::Text);
        writer.Begin();
        write(writer);
        writer.End();
        output.Flush();
        return 0;
    } catch (const WriteFailed& failed) {
        err << kProgram << ": could not write the output";
        if (failed.error != 0) err << ": " << std::strerror(failed.error);
        err << "\n";
        return 1;
    }
}

constexpr const char* kFreeExamples = R"(Examples:
  maskcraft-report free 10.0.0.0/16 10.0.0.0/24 10.0.4.0/22
  maskcraft-report free 10.0.0.0/8 --taken-file in-use.txt --csv
Prints what TAKEN leaves of BLOCK as the fewest aligned blocks, in address
order. A taken block with host bits set counts as its network. Exit status 2
on a refused operand or line, 1 when the output cannot be written.
)";

constexpr const char* kAggregateExamples = R"(Examples:
  maskcraft-report aggregate 10.0.0.0/25 10.0.0.128/25     prints 10.0.0.0/24
  maskcraft-report aggregate --file prefixes.txt
  sort-of-prefixes | maskcraft-report aggregate -
Prints the fewest CIDR blocks that hold exactly the addresses of the blocks
given, IPv4 first and then IPv6, in address order. Exit status 2 on a refused
operand or line, 1 when the output cannot be written.
)";

}  // namespace

bool IsSpaceCommand(std::string_view word) noexcept { return word == "free" || word == "aggregate"; }

std::optional<std::string> ReadTaken(const AnyBlock& whole, std::string_view operand,
                                     const std::vector<std::string>& texts, const std::vector<std::string>& files,
                                     TakenSpace& taken) {
    Gathered gathered;
    auto refused = ReadBlocks(operand, texts, files, [&](const AnyBlock& block, std::string_view where) {
        if (auto outside = TakenOutside(whole, block)) return std::optional<std::string>(std::string(where) + ": " + *outside);
        std::visit(
            [&](const auto& b) {
                if (b.HadHostBits())
                    taken.Notes += std::string(kProgram) + ": " + std::string(where) +
                                   " has host bits set; taking its network " + b.ToString() + "\n";
            },
            block);
        gathered.Add(block);
        return std::optional<std::string>();
    });
    if (refused) return refused;
    taken.V4 = Ipv4Set(std::move(gathered.V4));
    taken.V6 = Ipv6Set(std::move(gathered.V6));
    return std::nullopt;
}

int RunSpaceTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Address space: what is free in a block, and the fewest blocks that hold a list.", kProgram};
    app.require_subcommand(1);
    bool json = false, csv = false;
    std::string blockText;
    std::vector<std::string> operands, files;
    const auto formats = [&](CLI::App* command) {
        auto* j = command->add_flag("--json", json, "print a JSON array, streamed as it is produced");
        auto* c = command->add_flag("--csv", csv, "print CSV (RFC 4180) with a header row");
        j->excludes(c);
    };
    CLI::App* free = app.add_subcommand("free", "Print the free space of a block as the fewest aligned blocks.");
    free->add_option("BLOCK", blockText, "a.b.c.d/n, a.b.c.d/mask, a.b.c.d (its class's prefix) or IPv6 x:x::/n")
        ->required();
    free->add_option("TAKEN", operands, "blocks in use, such as 10.0.0.0/24");
    free->add_option("--taken-file", files, "a file of blocks in use, one a line, # comments; - for stdin");
    free->footer(kFreeExamples);
    formats(free);
    CLI::App* aggregate = app.add_subcommand("aggregate", "Print the fewest CIDR blocks that hold a list of blocks.");
    aggregate->add_option("CIDR", operands, "blocks, such as 10.0.0.0/24; - reads them from stdin");
    aggregate->add_option("--file", files, "a file of blocks, one a line, # comments; - for stdin");
    aggregate->footer(kAggregateExamples);
    formats(aggregate);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help
        err << kProgram << ": " << EscapeControls(e.what()) << " (see " << kProgram << " " << argv[1] << " --help)\n";
        return 2;
    }
    const auto refuse = [&](const std::string& why) {
        err << kProgram << ": " << EscapeControls(why) << "\n";
        return 2;
    };

    if (aggregate->parsed()) {
        // "-" among the operands reads stdin there.
        std::vector<std::string> blocks;
        for (const std::string& operand : operands) (operand == "-" ? files : blocks).push_back(operand);
        if (blocks.empty() && files.empty()) return refuse("aggregate needs CIDR operands, --file FILE or - for stdin");
        Gathered gathered;
        if (auto refused = ReadBlocks("CIDR", blocks, files, [&](const AnyBlock& block, std::string_view) {
                gathered.Add(block);
                return std::optional<std::string>();
            }))
            return refuse(*refused);
        const Ipv4Set v4(std::move(gathered.V4));
        const Ipv6Set v6(std::move(gathered.V6));
        return Stream(out, err, json, csv, [&](BlockListWriter& writer) {
            WriteCover(writer, v4);
            WriteCover(writer, v6);
        });
    }

    const auto block = ParseBlock(blockText);
    if (!block) return refuse("BLOCK " + block.Error());
    TakenSpace taken;
    if (auto refused = ReadTaken(*block, "TAKEN", operands, files, taken)) return refuse(*refused);
    std::visit(
        [&](const auto& b) {
            if (b.HadHostBits())
                err << kProgram << ": BLOCK " << QuoteArgument(blockText) << " has host bits set; planning its network "
                    << b.ToString() << "\n";
        },
        *block);
    err << taken.Notes << std::flush;
    return Stream(out, err, json, csv, [&](BlockListWriter& writer) {
        if (const auto* b4 = std::get_if<Ipv4Block>(&*block)) WriteCover(writer, Difference(Ipv4Set::Of({*b4}), taken.V4));
        else WriteCover(writer, Difference(Ipv6Set::Of({std::get<Ipv6Block>(*block)}), taken.V6));
    });
}

}  // namespace maskcraft
