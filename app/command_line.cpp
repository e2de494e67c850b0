#include "command_line.h"

#include <algorithm>

#include "maskcraft/plan_file.h"
#include "maskcraft/text.h"
#include "maskcraft/version.h"

namespace maskcraft {
namespace {

const std::string kNameLimit =
    "A subnet's name is at most " + std::to_string(kMaxNameBytes) +
    " bytes of UTF-8 with no control character and no\n"
    "invisible format character (bidi controls, zero-width spaces, the soft hyphen,\n"
    "line and paragraph separators); the joiners U+200C and U+200D are taken.\n";
const std::string kSizeLimit =
    "A plan lists at most 2^127 subnets: ::/0 into /127 streams, ::/0 into /128 is\n"
    "refused.\n";

const std::string kOutputNote =
    "With -o FILE the output goes to a temporary file beside FILE, which replaces\n"
    "FILE once complete; a refusal, a failed write or SIGINT/SIGTERM leaves FILE as\n"
    "it was. Exit status 2 on a refused operand, 1 when the output cannot be written.\n";

const std::string kSplitFooter = R"(Examples:
  maskcraft-report split 10.5.0.0/16 6              6 subnets of a /19
  maskcraft-report split 172.16.0.0 6 --rfc950      the classful plan of 172.16
  maskcraft-report split 10.0.0.0/8 /30 --csv       every /30, as CSV
  maskcraft-report split 2001:db8::/32 /48 --json   IPv6, as JSON
COUNT subnets take the fewest subnet bits that give them; /PREFIX lists every
subnet of that prefix. Numbers may have leading zeros (/0030 is /30).
)" + kSizeLimit + kOutputNote;

const std::string kVlsmFooter = R"(Examples:
  maskcraft-report vlsm 10.0.0.0/24 sales=100 office=50 link=2
  maskcraft-report vlsm 192.168.0.0/16 500 200 200 --csv
  maskcraft-report vlsm 10.0.0.0/16 --requests sites.csv -o plan.txt
Each request gets the smallest block with room for its hosts; blocks are
placed largest first, equal sizes in the order given, and listed in address
order, followed by the unused rest as the fewest aligned blocks.
--requests FILE ("-" for standard input) reads one request a line: NAME=HOSTS,
HOSTS, or CSV NAME,HOSTS with an optional header row; blank lines and lines
starting with "#" are skipped. Its requests follow those on the command line;
either may be left out, not both. A refused line is named by its number.
A plan that does not fit is refused (exit status 2).
)" + kNameLimit + kOutputNote;

const std::string kPlanFooter = R"(Examples:
  maskcraft-report plan office.mcplan
  maskcraft-report plan office.mcplan --csv -o office.csv
  generate-plan | maskcraft-report plan -
FILE is a plan saved by Maskcraft (.mcplan, UTF-8 JSON), "-" for standard
input, at most )" + std::to_string(kLargestPlanFile) + R"( bytes. The output is what split (plan_by "count"
or "prefix") or vlsm (plan_by "hosts") print for the same inputs. A file that
cannot be read or planned is refused naming the file and the key, or the line
and column where its JSON breaks (exit status 2).
)" + kNameLimit + kSizeLimit + kOutputNote;

void AddFormats(CLI::App& command, ClasslessArguments& args) {
    auto* json = command.add_flag("--json", args.json, "print one JSON object, streamed as it is produced");
    auto* csv = command.add_flag("--csv", args.csv, "print CSV (RFC 4180) with a header row");
    json->excludes(csv);
}

}  // namespace

CLI::Option* AddOutputOption(CLI::App& app, std::string& path) {
    return app.add_option("-o,--output", path, "write to FILE, replacing it only once complete")
        ->type_name("FILE");
}

std::optional<std::string> OutputProblem(const CLI::App& command, const std::string& path) {
    if (!path.empty() || command.get_option("--output")->count() == 0) return std::nullopt;
    return "-o needs a file name, or \"-\" for standard output";
}

void DescribeClassful(CLI::App& app, ClassfulArguments& args) {
    app.add_flag("--json", args.json, "print the plan as one JSON object");
    app.add_flag("--crlf", args.crlf, "end report lines with CR LF instead of LF");
    AddOutputOption(app, args.output);
    app.add_option("ADDRESS", args.address, "network address, one to four octets separated by \".\"")->required();
    app.add_option("COUNT", args.count, "number of subnets wanted, at most 254")->required();
    app.set_version_flag("--version", std::string(kProgram) + " " + kVersion);
}

void DescribeClassless(CLI::App& app, ClasslessArguments& args) {
    CLI::App* split = app.add_subcommand("split", "Split a block into equal subnets by a count or a new prefix.");
    split->add_option("BLOCK", args.block, "a.b.c.d/n, a.b.c.d/mask, a.b.c.d (its class's prefix) or IPv6 x:x::/n")
        ->required();
    split->add_option("SIZE", args.size, "COUNT (a number of subnets) or /PREFIX")->required();
    split->add_flag("--rfc950", args.options.Rfc950, "leave out subnet zero and the all-ones subnet");
    split->add_flag("--all", args.options.All, "list every subnet of the new prefix, not only COUNT");
    AddFormats(*split, args);
    AddOutputOption(*split, args.output);
    split->footer(kSplitFooter);

    CLI::App* vlsm = app.add_subcommand("vlsm", "Give each request the smallest subnet for its hosts (IPv4).");
    vlsm->add_option("BLOCK", args.block, "a.b.c.d/n, a.b.c.d/mask or a.b.c.d (its class's prefix)")->required();
    vlsm->add_option("REQUEST", args.requests, "HOSTS or NAME=HOSTS, such as 500 or sales=500");
    vlsm->add_option("--requests", args.requestsFile, "read requests from FILE, one a line (\"-\": standard input)")
        ->type_name("FILE");
    AddFormats(*vlsm, args);
    AddOutputOption(*vlsm, args.output);
    vlsm->footer(kVlsmFooter);

    CLI::App* plan = app.add_subcommand("plan", "Print the plan a Maskcraft plan file (.mcplan) describes.");
    plan->add_option("FILE", args.planFile, "the plan file, or \"-\" for standard input")->required();
    AddFormats(*plan, args);
    AddOutputOption(*plan, args.output);
    plan->footer(kPlanFooter);

    for (CLI::App* command : {split, vlsm, plan})
        for (CLI::Option* option : command->get_options())
            if (option->get_expected_max() == 0) option->disable_flag_override();
}

std::optional<std::string> FlagGivenValue(const CLI::App& command, std::span<const char* const> words) {
    std::vector<std::string> flags, valued;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            (option->get_expected_max() == 0 ? flags : valued).push_back("--" + name);
        for (const std::string& name : option->get_snames())
            if (option->get_expected_max() != 0) valued.push_back("-" + name);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "--") break;
        // The next word is a value, whatever it looks like.
        if (std::find(valued.begin(), valued.end(), word) != valued.end()) {
            ++i;
            continue;
        }
        const std::string_view name = word.substr(0, word.find('='));
        if (name.size() < word.size() && std::find(flags.begin(), flags.end(), name) != flags.end())
            return std::string(name) + " takes no value, but was given one in " + QuoteArgument(word);
    }
    return std::nullopt;
}

}  // namespace maskcraft
