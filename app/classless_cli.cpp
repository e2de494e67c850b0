#include "classless_cli.h"


#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "chunk_writer.h"
#include "cli_text.h"
#include "maskcraft/split.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {
namespace {

constexpr const char* kProgram = "maskcraft-report";
constexpr std::size_t kMaxNameLength = 256;  // a row must fit in one chunk of output

struct Refused {
    std::string message;
};

// An operand's refusal: its name, then the core's message, which quotes it.
[[noreturn]] void Refuse(std::string_view operand, const std::string& why) {
    throw Refused{std::string(operand) + " " + why};
}

std::optional<UInt128> WholeNumber(std::string_view text, bool& tooLarge) {
    tooLarge = false;
    if (text.empty()) return std::nullopt;
    UInt128 value;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (!value.AppendDecimalDigit(static_cast<unsigned>(c - '0'))) tooLarge = true;
    }
    return value;
}

std::size_t DisplayWidth(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) >> 6) != 2; }));
}

HostRequest ReadRequest(std::string_view text) {
    // Built only for a refusal: a plan may have thousands of requests.
    const auto refuse = [text](const char* why) { return Refused{"REQUEST " + QuoteArgument(text) + ": " + why}; };
    const std::size_t eq = text.find('=');
    HostRequest request;
    std::string_view count = text;
    if (eq != std::string_view::npos) {
        request.Name = std::string(text.substr(0, eq));
        count = text.substr(eq + 1);
        if (request.Name.empty()) throw refuse("the name before \"=\" is empty; expected name=HOSTS such as sales=500");
        // Names go into CSV, JSON and an aligned table: printable text only.
        if (!PrintableText(request.Name)) throw refuse("the name must be printable text");
        if (request.Name.size() > kMaxNameLength) throw refuse("the name is longer than 256 bytes");
    }
    bool tooLarge = false;
    const auto hosts = WholeNumber(count, tooLarge);
    if (!hosts) throw refuse("expected a number of hosts such as 500, or name=HOSTS such as sales=500");
    if (*hosts == UInt128{}) throw refuse("expected at least 1 host");
    if (tooLarge || *hosts > UInt128{4294967294u})
        throw refuse("an IPv4 subnet holds at most 4294967294 hosts");
    request.Hosts = hosts->Low();
    return request;
}

// --- Output: one listed block, however it is formatted.

struct Row {
    std::string_view number;  // empty for an unused block
    const std::string* name = nullptr;
    AnyBlock block;
};

struct Layout {
    bool ipv6 = false;
    bool named = false;  // vlsm: a name column
    std::size_t numberWidth = 1, nameWidth = 4;
};

char* Spaces(char* p, char* until) {
    if (until > p) {
        std::memset(p, ' ', static_cast<std::size_t>(until - p));
        return until;
    }
    return p;
}

char* Text(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());  // an empty view may have no data at all
    return p + text.size();
}

char* Number(char* p, std::uint64_t value) { return std::to_chars(p, p + 20, value).ptr; }

char* Cidr(char* p, const Ipv4Block& b) {
    p = b.Network.FormatTo(p);
    *p++ = '/';
    return Number(p, static_cast<std::uint64_t>(b.Prefix));
}

constexpr std::size_t kIpv4Cidr = Ipv4Address::kMaxTextLength + 3, kIpv6Cidr = Ipv6Address::kMaxTextLength + 4;
// Worst case of one row in any format, names aside.
constexpr std::size_t kRowRoom = 512;

class PlanWriter {
public:
    PlanWriter(ChunkWriter& out, const Layout& layout) : out_(out), layout_(layout) {}
    virtual ~PlanWriter() = default;
    virtual void Begin(const std::string& heading, const std::string& jsonFigures) = 0;
    virtual void Subnet(const Row& row) = 0;
    virtual void BeginUnused() {}
    virtual void Unused(const Row& row) { Subnet(row); }
    virtual void End() = 0;

protected:
    char* Room(const Row& row) { return out_.Room(kRowRoom + (row.name ? 6 * row.name->size() : 0)); }
    ChunkWriter& out_;
    Layout layout_;
};

// An aligned table under a heading line.
class TextWriter final : public PlanWriter {
public:
    using PlanWriter::PlanWriter;
    void Begin(const std::string& heading, const std::string&) override {
        out_.Write(heading);
        out_.Write("\n");
        std::string titles(layout_.numberWidth > 1 ? layout_.numberWidth - 1 : 0, ' ');
        titles += "#  ";
        if (layout_.named) titles += Padded("Name", layout_.nameWidth);
        if (layout_.ipv6) {
            titles += Padded("Network", kIpv6Cidr) + Padded("First address", Ipv6Address::kMaxTextLength) +
                      Padded("Last address", Ipv6Address::kMaxTextLength) + "Addresses\n";
        } else {
            titles += Padded("Network", kIpv4Cidr) + Padded("Mask", 15) + Padded("First host", 15) +
                      Padded("Last host", 15) + Padded("Broadcast", 15) + "Hosts\n";
        }
        out_.Write(titles);
    }
    void Subnet(const Row& row) override {
        char* p = Room(row);
        p = Spaces(p, p + (layout_.numberWidth - std::min(layout_.numberWidth, row.number.size())));
        p = Text(p, row.number);
        p = Text(p, "  ");
        if (layout_.named) {
            const std::string_view name = row.name ? std::string_view(*row.name) : "";
            char* start = p;
            p = Text(p, name);
            p = Spaces(p, start + layout_.nameWidth + (name.size() - DisplayWidth(name)) + 2);
        }
        if (const auto* b6 = std::get_if<Ipv6Block>(&row.block)) {
            p = Column(p, b6->ToString(), kIpv6Cidr);
            p = Column(p, b6->Network.ToString(), Ipv6Address::kMaxTextLength);
            p = Column(p, b6->Last().ToString(), Ipv6Address::kMaxTextLength);
            p = Text(p, AddressCountText(*b6));
        } else {
            const Ipv4Block& b = std::get<Ipv4Block>(row.block);
            char* start = p;
            p = Spaces(Cidr(p, b), start + kIpv4Cidr + 2);
            p = Quad(p, b.Mask());
            p = Quad(p, FirstHost(b));
            p = Quad(p, LastHost(b));
            if (HasBroadcast(b)) {
                p = Quad(p, b.Last());
            } else {
                p = Column(p, "-", 15);
            }
            p = Number(p, UsableHosts(b));
        }
        *p++ = '\n';
        out_.Commit(p);
    }
    void BeginUnused() override { out_.Write("Unused blocks:\n"); }
    void Unused(const Row& row) override {
        char* p = Room(row);
        p = Text(p, "  ");
        if (const auto* b6 = std::get_if<Ipv6Block>(&row.block)) p = Text(p, b6->ToString());
        else p = Cidr(p, std::get<Ipv4Block>(row.block));
        *p++ = '\n';
        out_.Commit(p);
    }
    void End() override {}

private:
    static std::string Padded(std::string text, std::size_t width) {
        text.resize(std::max(text.size(), width) + 2, ' ');
        return text;
    }
    static char* Column(char* p, std::string_view text, std::size_t width) {
        char* start = p;
        return Spaces(Text(p, text), start + width + 2);
    }
    static char* Quad(char* p, Ipv4Address a) {
        char* start = p;
        return Spaces(a.FormatTo(p), start + 17);
    }
};

// RFC 4180: a header row, CR LF after every row, quotes where a field needs them.
class CsvWriter final : public PlanWriter {
public:
    using PlanWriter::PlanWriter;
    void Begin(const std::string&, const std::string&) override {
        std::string header = "number,";
        if (layout_.named) header += "name,";
        header += layout_.ipv6 ? "network,prefix_length,first_host,last_host,usable_hosts\r\n"
                               : "network,prefix_length,subnet_mask,first_host,last_host,broadcast,usable_hosts\r\n";
        out_.Write(header);
    }
    void Subnet(const Row& row) override {
        char* p = Room(row);
        p = Text(p, row.number);
        *p++ = ',';
        if (layout_.named) {
            if (row.name) p = Field(p, *row.name);
            *p++ = ',';
        }
        if (const auto* b6 = std::get_if<Ipv6Block>(&row.block)) {
            p = b6->Network.FormatTo(p);
            *p++ = ',';
            p = Number(p, static_cast<std::uint64_t>(b6->Prefix));
            *p++ = ',';
            p = b6->Network.FormatTo(p);
            *p++ = ',';
            p = b6->Last().FormatTo(p);
            *p++ = ',';
            p = Text(p, AddressCountText(*b6));
        } else {
            const Ipv4Block& b = std::get<Ipv4Block>(row.block);
            p = b.Network.FormatTo(p);
            *p++ = ',';
            p = Number(p, static_cast<std::uint64_t>(b.Prefix));
            *p++ = ',';
            p = b.Mask().FormatTo(p);
            *p++ = ',';
            p = FirstHost(b).FormatTo(p);
            *p++ = ',';
            p = LastHost(b).FormatTo(p);
            *p++ = ',';
            if (HasBroadcast(b)) p = b.Last().FormatTo(p);
            *p++ = ',';
            p = Number(p, UsableHosts(b));
        }
        p = Text(p, "\r\n");
        out_.Commit(p);
    }
    void End() override {}

private:
    static char* Field(char* p, std::string_view text) {
        if (text.find_first_of(",\"\r\n") == std::string_view::npos) return Text(p, text);
        *p++ = '"';
        for (char c : text) {
            if (c == '"') *p++ = '"';
            *p++ = c;
        }
        *p++ = '"';
        return p;
    }
};

// One object: the figures, then a `subnets` array written row by row, one
// row a line, so that a plan of millions streams.
class JsonWriter final : public PlanWriter {
public:
    using PlanWriter::PlanWriter;
    void Begin(const std::string&, const std::string& figures) override {
        out_.Write("{" + figures + ",\"subnets\":[");
    }
    void Subnet(const Row& row) override {
        char* p = Room(row);
        p = Text(p, first_ ? "\n{\"number\":" : ",\n{\"number\":");
        first_ = false;
        p = Text(p, row.number);
        p = Text(p, ",\"name\":");
        p = row.name && !row.name->empty() ? String(p, *row.name) : Text(p, "null");
        if (const auto* b6 = std::get_if<Ipv6Block>(&row.block)) {
            p = Quoted(Text(p, ",\"network\":"), b6->Network);
            p = Number(Text(p, ",\"prefix_length\":"), static_cast<std::uint64_t>(b6->Prefix));
            p = Text(p, ",\"subnet_mask\":null");
            p = Quoted(Text(p, ",\"first_host\":"), b6->Network);
            p = Quoted(Text(p, ",\"last_host\":"), b6->Last());
            p = Text(p, ",\"broadcast\":null,\"usable_hosts\":\"");
            p = Text(Text(p, AddressCountText(*b6)), "\"}");
        } else {
            const Ipv4Block& b = std::get<Ipv4Block>(row.block);
            p = Quoted(Text(p, ",\"network\":"), b.Network);
            p = Number(Text(p, ",\"prefix_length\":"), static_cast<std::uint64_t>(b.Prefix));
            p = Quoted(Text(p, ",\"subnet_mask\":"), b.Mask());
            p = Quoted(Text(p, ",\"first_host\":"), FirstHost(b));
            p = Quoted(Text(p, ",\"last_host\":"), LastHost(b));
            p = Text(p, ",\"broadcast\":");
            p = HasBroadcast(b) ? Quoted(p, b.Last()) : Text(p, "null");
            p = Number(Text(p, ",\"usable_hosts\":"), UsableHosts(b));
            *p++ = '}';
        }
        out_.Commit(p);
    }
    void BeginUnused() override {
        out_.Write(first_ ? "],\"unused\":[" : "\n],\"unused\":[");
        first_ = true;
        inUnused_ = true;
    }
    void Unused(const Row& row) override {
        char* p = Room(row);
        p = Text(p, first_ ? "\"" : ",\"");
        first_ = false;
        if (const auto* b6 = std::get_if<Ipv6Block>(&row.block)) p = Text(p, b6->ToString());
        else p = Cidr(p, std::get<Ipv4Block>(row.block));
        *p++ = '"';
        out_.Commit(p);
    }
    void End() override { out_.Write(inUnused_ || first_ ? "]}\n" : "\n]}\n"); }

private:
    template <class Address>
    static char* Quoted(char* p, Address a) {
        *p++ = '"';
        p = a.FormatTo(p);
        *p++ = '"';
        return p;
    }
    static char* String(char* p, std::string_view text) {
        *p++ = '"';
        for (char c : text) {
            if (c == '"' || c == '\\') *p++ = '\\';
            *p++ = c;
        }
        *p++ = '"';
        return p;
    }
    bool first_ = true;
    bool inUnused_ = false;
};

std::string JsonString(std::string_view text) { return "\"" + std::string(text) + "\""; }

// --- The two plans, listed.

template <class Index>
std::string Decimal(const Index& n) {
    if constexpr (std::is_same_v<Index, UInt128>) return n.ToDecimal();
    else return std::to_string(n);
}

// Numbers below 2^64 are formatted without leaving the stack.
struct NumberText {
    char digits[40];
    std::size_t size = 0;
    std::string_view View() const { return {digits, size}; }
};
NumberText Format(std::uint64_t n) {
    NumberText t;
    t.size = static_cast<std::size_t>(std::to_chars(t.digits, t.digits + sizeof t.digits, n).ptr - t.digits);
    return t;
}
NumberText Format(const UInt128& n) {
    if (n.High() == 0) return Format(n.Low());
    const std::string text = n.ToDecimal();
    NumberText t;
    t.size = text.size();
    std::memcpy(t.digits, text.data(), text.size());
    return t;
}

template <class Address>
void ListSplit(const EqualSplit<Address>& plan, PlanWriter& writer) {
    const bool ipv6 = std::is_same_v<Address, Ipv6Address>;
    const BasicBlock<Address> first = plan.SubnetAt(0).Block;
    const std::string available = Decimal(plan.Available()), listed = Decimal(plan.Size());
    std::string hosts;
    if constexpr (std::is_same_v<Address, Ipv6Address>) hosts = AddressCountText(first);
    else hosts = std::to_string(UsableHosts(first));
    std::string heading = "Block " + plan.Whole().ToString() + ", new prefix /" + std::to_string(plan.NewPrefix());
    if constexpr (!std::is_same_v<Address, Ipv6Address>) heading += ", mask " + first.Mask().ToString();
    heading += ", " + listed + " of " + available + " subnets";
    if (plan.Rfc950()) heading += " (subnet zero and the all-ones subnet not used)";
    heading += ", " + hosts + (ipv6 ? " addresses per subnet" : " usable hosts per subnet");

    const auto count = [&](const std::string& n) { return ipv6 ? JsonString(n) : n; };
    std::string figures = "\"block\":" + JsonString(plan.Whole().ToString()) +
                          ",\"new_prefix\":" + std::to_string(plan.NewPrefix()) + ",\"subnet_mask\":";
    figures += ipv6 ? std::string("null") : JsonString(first.Mask().ToString());
    figures += ",\"rfc950\":" + std::string(plan.Rfc950() ? "true" : "false") +
               ",\"subnets_available\":" + count(available) + ",\"subnets_listed\":" + count(listed) +
               ",\"usable_hosts_per_subnet\":" + count(hosts);
    writer.Begin(heading, figures);
    for (const auto& subnet : plan) {
        const NumberText number = Format(subnet.Number);
        writer.Subnet({number.View(), nullptr, subnet.Block});
    }
    writer.End();
}

void ListVlsm(const VlsmPlan& plan, PlanWriter& writer) {
    const std::string size = std::to_string(std::uint64_t{1} << plan.Whole().HostBits());
    const std::string heading = "Block " + plan.Whole().ToString() + ", " + std::to_string(plan.Size()) +
                                " subnets, " + std::to_string(plan.AddressesUsed()) + " of " + size +
                                " addresses used, " + std::to_string(plan.AddressesUnused()) + " unused";
    const std::string figures = "\"block\":" + JsonString(plan.Whole().ToString()) + ",\"addresses\":" + size +
                                ",\"addresses_used\":" + std::to_string(plan.AddressesUsed()) +
                                ",\"addresses_unused\":" + std::to_string(plan.AddressesUnused());
    writer.Begin(heading, figures);
    for (const VlsmSubnet& subnet : plan) {
        const NumberText number = Format(subnet.Number);
        writer.Subnet({number.View(), subnet.Name, subnet.Block});
    }
    writer.BeginUnused();
    for (RangeCover rest = plan.Unused(); !rest.Done();) writer.Unused({{}, nullptr, rest.Next()});
    writer.End();
}

// --- Arguments.

struct OutputFormat {
    bool json = false, csv = false;
};

std::unique_ptr<PlanWriter> WriterFor(const OutputFormat& format, ChunkWriter& out, const Layout& layout) {
    if (format.json) return std::make_unique<JsonWriter>(out, layout);
    if (format.csv) return std::make_unique<CsvWriter>(out, layout);
    return std::make_unique<TextWriter>(out, layout);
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
EqualSplit<Address> ReadSplit(const BasicBlock<Address>& block, const std::string& size, SplitOptions options) {
    if (!size.empty() && size[0] == '/') {
        bool tooLarge = false;
        const auto prefix = WholeNumber(std::string_view(size).substr(1), tooLarge);
        if (!prefix || tooLarge || size.size() > 4)
            Refuse("PREFIX", QuoteArgument(size) + ": expected a prefix length such as /30");
        const auto plan = EqualSplit<Address>::ByPrefix(block, static_cast<int>(prefix->Low()), options);
        if (!plan) Refuse("PREFIX", QuoteArgument(size) + ": " + plan.Error());
        return *plan;
    }
    bool tooLarge = false;
    const auto count = WholeNumber(size, tooLarge);
    if (!count) Refuse("COUNT", QuoteArgument(size) + ": expected a number of subnets such as 6, or a prefix such as /30");
    const auto plan = EqualSplit<Address>::ByCount(block, tooLarge ? UInt128::Max() : *count, options);
    if (!plan) Refuse("COUNT", QuoteArgument(size) + ": " + plan.Error());
    return *plan;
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

}  // namespace

bool IsClasslessCommand(std::string_view word) noexcept { return word == "split" || word == "vlsm"; }

int RunClasslessTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Plans subnets of a CIDR block.", kProgram};
    app.require_subcommand(1);
    OutputFormat format;
    SplitOptions options;
    std::string blockText, sizeText;
    std::vector<std::string> requestTexts;
    const auto formats = [&](CLI::App* command) {
        auto* json = command->add_flag("--json", format.json, "print one JSON object, streamed as it is produced");
        auto* csv = command->add_flag("--csv", format.csv, "print CSV (RFC 4180) with a header row");
        json->excludes(csv);
    };
    CLI::App* split = app.add_subcommand("split", "Split a block into equal subnets by a count or a new prefix.");
    split->add_option("BLOCK", blockText, "a.b.c.d/n, a.b.c.d/mask, a.b.c.d (its class's prefix) or IPv6 x:x::/n")
        ->required();
    split->add_option("SIZE", sizeText, "COUNT (a number of subnets) or /PREFIX")->required();
    split->add_flag("--rfc950", options.Rfc950, "leave out subnet zero and the all-ones subnet");
    split->add_flag("--all", options.All, "list every subnet of the new prefix, not only COUNT");
    split->footer(kSplitExamples);
    formats(split);
    CLI::App* vlsm = app.add_subcommand("vlsm", "Give each request the smallest subnet for its hosts (IPv4).");
    vlsm->add_option("BLOCK", blockText, "a.b.c.d/n, a.b.c.d/mask or a.b.c.d (its class's prefix)")->required();
    vlsm->add_option("REQUEST", requestTexts, "HOSTS or NAME=HOSTS, such as 500 or sales=500")->required();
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
        Layout layout{std::holds_alternative<Ipv6Block>(block), vlsm->parsed(), 1, 4};
        // Every operand is checked before anything is written.
        std::optional<EqualSplit<Ipv4Address>> split4;
        std::optional<EqualSplit<Ipv6Address>> split6;
        std::optional<Parsed<VlsmPlan>> plan;  // kept where it was placed: it holds every request
        if (split->parsed()) {
            if (const auto* b4 = std::get_if<Ipv4Block>(&block)) {
                split4 = ReadSplit(*b4, sizeText, options);
                layout.numberWidth = Format(split4->Size()).size;
            } else {
                split6 = ReadSplit(std::get<Ipv6Block>(block), sizeText, options);
                layout.numberWidth = Format(split6->Size()).size;
            }
        } else {
            const auto* b4 = std::get_if<Ipv4Block>(&block);
            if (!b4) Refuse("BLOCK", QuoteArgument(blockText) + ": vlsm plans IPv4 blocks; expected a block such as 10.0.0.0/16");
            std::vector<HostRequest> requests;
            requests.reserve(requestTexts.size());
            for (const std::string& text : requestTexts) {
                requests.push_back(ReadRequest(text));
                layout.nameWidth = std::max(layout.nameWidth, DisplayWidth(requests.back().Name));
            }
            plan.emplace(VlsmPlan::Place(*b4, std::move(requests)));
            if (!*plan) Refuse("BLOCK", QuoteArgument(blockText) + ": " + plan->Error());
            layout.numberWidth = Format((*plan)->Size()).size;
        }
        err << HostBitsNote(blockText, block) << std::flush;

        ChunkWriter writer(*out.rdbuf());
        const auto listing = WriterFor(format, writer, layout);
        if (split4) ListSplit(*split4, *listing);
        if (split6) ListSplit(*split6, *listing);
        if (plan) ListVlsm(**plan, *listing);
        writer.Flush();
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
