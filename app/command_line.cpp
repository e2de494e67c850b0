#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "maskcraft/plan_file.h"
#include "maskcraft/provider.h"
#include "maskcraft/span_list.h"
#include "maskcraft/text.h"
#include "maskcraft/version.h"

namespace maskcraft {
namespace {

// The subcommands' help texts, built when their parsers are described: the
// classful form starts without them.
const std::string& NameLimit() {
    static const std::string text =
        "A subnet's name is at most " + std::to_string(kMaxNameBytes) +
        " bytes of UTF-8 with no control character and no\n"
        "invisible format character (bidi controls, zero-width spaces, the soft hyphen,\n"
        "line and paragraph separators); the joiners U+200C and U+200D are taken.\n";
    return text;
}

const std::string& SizeLimit() {
    static const std::string text =
        "A plan lists at most 2^127 subnets: ::/0 into /127 streams, ::/0 into /128 is\n"
        "refused.\n";
    return text;
}

const std::string& ProviderNote() {
    static const std::string text = [] {
        std::string note =
            "\n--provider NAME plans under a cloud provider's rules: the addresses it keeps in\n"
            "each subnet, the sizes it takes, and VLSM sized after what it keeps. JSON\n"
            "lists each subnet's \"reserved\" addresses.\n";
        for (const Provider provider : kProviders)
            if (provider != Provider::Standard) note += "  " + RulesText(provider) + "\n";
        return note +
               "--terraform prints a resource a subnet (aws_subnet, azurerm_subnet,\n"
               "google_compute_subnetwork, oci_core_subnet), with variables for the network.\n"
               "--netbox-csv prints CSV for NetBox's prefix import: each subnet's prefix, status\n"
               "(container when it holds a plan, else active) and description (\"name: note\");\n"
               "taken blocks and unused space are left out.\n"
               "--reverse adds a last column, reverse_zone, with each subnet's reverse DNS zones\n"
               "(see reverse --help): CSV joins them with blanks, JSON lists them, the text\n"
               "shows up to four and of more the first and last and their count.\n";
    }();
    return text;
}

const std::string& OutputNote() {
    static const std::string text =
        "With -o FILE the output goes to a temporary file beside FILE, which replaces\n"
        "FILE once complete; a refusal, a failed write or SIGINT/SIGTERM leaves FILE as\n"
        "it was. Exit status 2 on a refused operand, 1 when the output cannot be written.\n";
    return text;
}

const std::string& SplitFooter() {
    static const std::string text = R"(Examples:
  maskcraft-report split 10.5.0.0/16 6              6 subnets of a /19
  maskcraft-report split 172.16.0.0 6 --rfc950      the classful plan of 172.16
  maskcraft-report split 10.0.0.0/8 /30 --csv       every /30, as CSV
  maskcraft-report split 2001:db8::/32 /48 --json   IPv6, as JSON
  maskcraft-report split 10.20.0.0/16 /24 --taken 10.20.0.0/22 --free-only
COUNT subnets take the fewest subnet bits that give them; /PREFIX lists every
subnet of that prefix. Numbers may have leading zeros (/0030 is /30).
With --taken or --taken-file each subnet is marked free, taken or partly
taken; --free-only lists only the free ones, numbered among themselves.
)" + SizeLimit() + OutputNote();
    return text;
}

const std::string& VlsmFooter() {
    static const std::string text = R"(Examples:
  maskcraft-report vlsm 10.0.0.0/24 sales=100 office=50 link=2
  maskcraft-report vlsm 192.168.0.0/16 500 200 200 --csv
  maskcraft-report vlsm 10.0.0.0/16 --requests sites.csv -o plan.txt
  maskcraft-report vlsm 2001:db8::/32 core=/48 vlan10=/64 vlan20=/64
Each request gets the smallest block with room for its hosts (or the prefix
it names, /26); blocks are placed largest first, equal sizes in the order
given, each at the lowest free aligned place, around any --taken blocks, and
listed in address order, followed by the unused rest as the fewest aligned
blocks. An IPv6 block takes requests by prefix only (/64, vlan10=/64).
--requests FILE ("-" for standard input) reads one request a line: NAME=HOSTS,
HOSTS, or CSV NAME,HOSTS with an optional header row, a /PREFIX standing for
HOSTS in any of them; blank lines and lines starting with "#" are skipped. Its requests follow those on the command line;
either may be left out, not both. A refused line is named by its number.
A plan that does not fit is refused (exit status 2).
)" + NameLimit() + OutputNote();
    return text;
}

const std::string& PlanFooter() {
    static const std::string text = R"(Examples:
  maskcraft-report plan office.mcplan
  maskcraft-report plan office.mcplan --csv -o office.csv
  generate-plan | maskcraft-report plan -
  maskcraft-report plan company.mcplan --node 10.16.0.0/12 --depth 1 --csv
FILE is a plan saved by Maskcraft (.mcplan, UTF-8 JSON), "-" for standard
input, at most )" + std::to_string(kLargestInput) + R"( bytes. The output is what split (plan_by "count"
or "prefix") or vlsm (plan_by "hosts") print for the same inputs. A file that
cannot be read or planned is refused naming the file and the key, or the line
and column where its JSON breaks (exit status 2).
A plan with plans inside its subnets (version 2) prints them all, depth first:
the text gives each plan's table under its path, indented two blanks a level;
CSV leads each row with its depth (0 for the top plan's rows) and its plan's
block, and adds note and vlan; JSON nests a subnet's plan in its row as "plan".
--node CIDR starts at the plan of that subnet; --depth N stops N levels below.
)" + NameLimit() + SizeLimit() + OutputNote();
    return text;
}

// What every subcommand ends with: its formats, -o FILE and its footer.
void AddOutputs(CLI::App& command, bool& json, bool& csv, std::string& output, const char* jsonWhat,
                const std::string& footer) {
    auto* jsonFlag = command.add_flag("--json", json, jsonWhat);
    auto* csvFlag = command.add_flag("--csv", csv, "print CSV (RFC 4180) with a header row");
    jsonFlag->excludes(csvFlag);
    AddOutputOption(command, output);
    command.footer(footer);
}

void AddOutputs(CLI::App& command, ClasslessArguments& args, const std::string& footer) {
    command.add_option("--provider", args.provider,
                       "plan under a cloud's rules: aws, azure, gcp, oci or standard (reserved addresses, sizes)")
        ->type_name("NAME");
    AddOutputs(command, args.json, args.csv, args.output, "print one JSON object, streamed as it is produced",
               footer + ProviderNote());
    auto* terraform = command.add_flag("--terraform", args.terraform,
                                       "print Terraform configuration: a resource a subnet, for the provider");
    terraform->excludes(command.get_option("--json"))->excludes(command.get_option("--csv"));
    command
        .add_flag("--netbox-csv", args.netbox, "print a NetBox prefix import: prefix,status,description a subnet")
        ->excludes(command.get_option("--json"))
        ->excludes(command.get_option("--csv"))
        ->excludes(terraform);
    command.add_flag("--reverse", args.reverse, "add a reverse_zone column: the reverse DNS zones of each subnet")
        ->excludes(terraform)
        ->excludes(command.get_option("--netbox-csv"));
}

void AddTaken(CLI::App& command, ClasslessArguments& args) {
    command.add_option("--taken", args.taken, "a block, range or address already in use, planned around (repeatable)")
        ->allow_extra_args(false)
        ->type_name("CIDR");
    command.add_option("--taken-file", args.takenFiles, "a list of blocks in use or an IPAM's CSV export; - for stdin")
        ->allow_extra_args(false)
        ->type_name("FILE");
}

const std::string& FreeFooter() {
    static const std::string text = R"(Examples:
  maskcraft-report free 10.0.0.0/16 10.0.0.0/24 10.0.4.0/22
  maskcraft-report free 10.0.0.0/8 --taken-file in-use.txt --csv
Prints what TAKEN leaves of BLOCK as the fewest aligned blocks, in address
order. A taken block with host bits set counts as its network. Taken space
may be blocks (10.0.0.0/24, 10.0.0.0/255.255.255.0), single addresses
(10.0.0.7) or ranges (10.0.0.5-10.0.0.20), one a line with # comments, or a
CSV table such as an IPAM's export whose header names a column
)" + std::string(kSpanColumns) + R"(, with its mask or prefix length beside
it (netmask, mask, prefix_length) where the address has none, or Infoblox's
address* and netmask*. A refused line of a file is named by the file and its
line number.
)" + OutputNote();
    return text;
}

const std::string& AggregateFooter() {
    static const std::string text = R"(Examples:
  maskcraft-report aggregate 10.0.0.0/25 10.0.0.128/25     prints 10.0.0.0/24
  maskcraft-report aggregate --file prefixes.txt
  sort-of-prefixes | maskcraft-report aggregate -
  maskcraft-report aggregate --ranges 10.0.0.0/25 10.0.0.128-10.0.1.9
Prints the fewest CIDR blocks that hold exactly the addresses given, IPv4
first and then IPv6, in address order; with --ranges, the fewest ranges. The
addresses are given as with free --taken-file: blocks, single addresses,
ranges first-last, or a CSV export. A refused line of a file is named by the
file and its line number.
)" + OutputNote();
    return text;
}

const std::string& ReverseFooter() {
    static const std::string text = R"(Examples:
  maskcraft-report reverse 192.0.2.0/24            2.0.192.in-addr.arpa
  maskcraft-report reverse 10.20.0.0/20            its 16 /24 zones
  maskcraft-report reverse 192.0.2.64/26           64/26.2.0.192.in-addr.arpa
  maskcraft-report reverse 2001:db8::/32           8.b.d.0.1.0.0.2.ip6.arpa
Prints the reverse DNS zones that cover BLOCK, in address order: in-addr.arpa
on an octet boundary, ip6.arpa on a nibble boundary; a block between two
boundaries takes the zones of the next longer one, and an IPv4 block longer
than /24 the classless form of RFC 2317.
)" + OutputNote();
    return text;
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
    split->add_flag("--free-only", args.freeOnly, "list only the subnets free of taken space, numbered among themselves");
    AddTaken(*split, args);
    AddOutputs(*split, args, SplitFooter());

    CLI::App* vlsm = app.add_subcommand("vlsm", "Give each request the smallest subnet for its hosts or prefix.");
    vlsm->add_option("BLOCK", args.block, "a.b.c.d/n, a.b.c.d/mask, a.b.c.d (its class's prefix) or IPv6 x:x::/n")
        ->required();
    vlsm->add_option("REQUEST", args.requests, "HOSTS, /PREFIX or NAME=HOSTS, such as 500, /26 or sales=500");
    vlsm->add_option("--requests", args.requestsFile, "read requests from FILE, one a line (\"-\": standard input)")
        ->type_name("FILE");
    AddTaken(*vlsm, args);
    AddOutputs(*vlsm, args, VlsmFooter());

    CLI::App* plan = app.add_subcommand("plan", "Print the plan a Maskcraft plan file (.mcplan) describes.");
    plan->add_option("FILE", args.planFile, "the plan file, or \"-\" for standard input")->required();
    plan->add_option("--depth", args.depth, "print plans inside subnets down to N levels below the first node")
        ->type_name("N");
    plan->add_option("--node", args.node, "print the plan of this subnet and the plans under it")->type_name("CIDR");
    AddOutputs(*plan, args, PlanFooter());

}

void DescribeSpace(CLI::App& app, SpaceArguments& args) {
    CLI::App* free = app.add_subcommand("free", "Print the free space of a block as the fewest aligned blocks.");
    free->add_option("BLOCK", args.block, "a.b.c.d/n, a.b.c.d/mask, a.b.c.d (its class's prefix) or IPv6 x:x::/n")
        ->required();
    free->add_option("TAKEN", args.operands, "blocks, ranges or addresses in use, such as 10.0.0.0/24");
    free->add_option("--taken-file", args.files, "a list of blocks in use or an IPAM's CSV export; - for stdin")
        ->type_name("FILE");
    AddOutputs(*free, args.json, args.csv, args.output, "print a JSON array, streamed as it is produced", FreeFooter());

    CLI::App* aggregate = app.add_subcommand("aggregate", "Print the fewest CIDR blocks that hold a list of blocks.");
    aggregate->add_option("CIDR", args.operands, "blocks, ranges or addresses, such as 10.0.0.0/24; - reads stdin");
    aggregate->add_option("--file", args.files, "a list of blocks or an IPAM's CSV export; - for stdin")
        ->type_name("FILE");
    aggregate->add_flag("--ranges", args.ranges, "print ranges first-last instead of blocks");
    AddOutputs(*aggregate, args.json, args.csv, args.output, "print a JSON array, streamed as it is produced", AggregateFooter());

    CLI::App* reverse = app.add_subcommand("reverse", "Print the reverse DNS zones that cover a block.");
    reverse->add_option("BLOCK", args.block, "a.b.c.d/n, a.b.c.d/mask, a.b.c.d (its class's prefix) or IPv6 x:x::/n")
        ->required();
    AddOutputs(*reverse, args.json, args.csv, args.output, "print a JSON array of the zones", ReverseFooter());
}

OptionNames OptionNamesOf(const CLI::App& command) {
    OptionNames names;
    for (const CLI::Option* option : command.get_options()) {
        auto& into = option->get_expected_max() == 0 ? names.flags : names.valued;
        for (const std::string& name : option->get_lnames()) into.push_back("--" + name);
        for (const std::string& name : option->get_snames()) into.push_back("-" + name);
    }
    return names;
}

std::string OneLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return EscapeControls(text);
}

namespace {

// Every line the program writes to stderr: "maskcraft-report: TEXT".
std::string ProgramLine(std::string_view text) { return std::string(kProgram) + ": " + std::string(text) + "\n"; }

std::string StopLine(std::string_view why, std::string_view help) {
    return ProgramLine(help.empty() ? OneLine(why) : OneLine(why) + " (see " + std::string(help) + ")");
}

}  // namespace

int Refuse(std::ostream& err, std::string_view why, std::string_view help) {
    err << StopLine(why, help);
    return kRefusedStatus;
}

int CannotWrite(std::ostream& err, std::string_view why) {
    err << StopLine(why, {});
    return 1;
}

std::string NoteLine(std::string_view note) { return note.empty() ? std::string() : ProgramLine(note); }

std::string InputName(std::string_view path) { return path == "-" ? "standard input" : QuotePath(path); }

std::string BlockHostBitsNote(std::string_view text, const AnyBlock& block) {
    return NoteLine(HostBitsNote("BLOCK " + QuoteArgument(text), block, "planning"));
}

std::optional<int> ParseSubcommand(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
    const auto refuse = [&](std::string_view why) {
        return Refuse(err, why, std::string(kProgram) + " " + argv[1] + " --help");
    };
    // The parser would take "--json=no" as --json off, or "--json=true" as on.
    if (const auto valued = MisreadOption({argv + 2, argv + argc}, OptionNamesOf(*app.get_subcommand(argv[1])),
                                          UnknownOptions::LeftToParser))
        return refuse(*valued);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help
        return refuse(e.what());
    }
    return std::nullopt;
}

}  // namespace maskcraft
