#include "maskcraft/span_list.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "maskcraft/text.h"

namespace maskcraft {
namespace {

// Takes the first cell off `rest`, unquoted into `scratch` when it is
// quoted, blanks around it trimmed; `rest` is left after its separator, or
// empty with `more` false after the last cell.
std::string_view NextCell(std::string_view& rest, char separator, bool& more, std::string& scratch) {
    std::string_view cell = Trimmed(rest.substr(0, rest.find(separator)));
    if (!cell.empty() && cell.front() == '"') {
        // A quoted cell may hold the separator: find its closing quote first.
        const std::size_t open = rest.find('"');
        scratch.clear();
        std::size_t i = open + 1;
        for (; i < rest.size(); ++i) {
            if (rest[i] != '"') scratch += rest[i];
            else if (i + 1 < rest.size() && rest[i + 1] == '"') scratch += rest[++i];
            else break;
        }
        rest.remove_prefix(std::min(i + 1, rest.size()));
        cell = Trimmed(scratch);
    }
    const std::size_t next = rest.find(separator);
    more = next != std::string_view::npos;
    rest.remove_prefix(more ? next + 1 : rest.size());
    return cell;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A column beside the address giving its mask or prefix length, as
// Infoblox ("netmask"), phpIPAM ("mask") and our own CSV ("prefix_length") name it.
bool IsMaskColumn(std::string_view lower) {
    for (std::string_view name : {"netmask", "mask", "subnet mask", "subnet_mask", "prefix length", "prefix_length",
                                  "prefixlen", "bits", "mask bits"})
        if (lower == name) return true;
    return false;
}

// The row a quoted cell opened in, as a message names it: its first line, cut short.
std::string Opening(std::string_view row) {
    std::string_view first = Trimmed(row.substr(0, row.find('\n')));
    if (first.size() <= 60) return QuoteArgument(first);
    std::size_t cut = 60;
    while (cut > 0 && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80) --cut;
    return QuoteArgument(std::string(first.substr(0, cut)) + "...");
}

}  // namespace

Parsed<std::optional<std::string_view>> SpanListReader::Entry(std::string_view line) {
    using Result = Parsed<std::optional<std::string_view>>;
    if (line.size() > Longest())
        return Result::Refused("the line is longer than " + std::to_string(Longest()) + " characters");
    if (kind_ == Kind::Lines) return std::optional<std::string_view>(line);
    if (kind_ == Kind::Unknown && pending_.empty()) {
        line = WithoutByteOrderMark(line);
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#') return std::optional<std::string_view>();
        if (ParseSpanLine(text)) {
            kind_ = Kind::Lines;
            return std::optional<std::string_view>(line);
        }
        // Copied from a spreadsheet, cells are split by tabs.
        separator_ = text.find(',') == std::string_view::npos && text.find('\t') != std::string_view::npos ? '\t' : ',';
    }
    const auto whole = [this](std::string_view row) { return kind_ == Kind::Table ? Row(row) : Header(row); };
    if (pending_.empty() && line.find('"') == std::string_view::npos) return whole(line);
    const bool open = Scan(line);
    if (!pending_.empty()) pending_ += '\n';
    pending_.append(line);
    if (open) {
        if (pending_.size() > kLongestRow)
            return Result::Refused(Opening(pending_) + ": its quoted cell runs on past " + std::to_string(kLongestRow) +
                                   " characters");
        return std::optional<std::string_view>();
    }
    const std::string row = std::move(pending_);
    pending_.clear();
    cellStart_ = true;
    Result entry = whole(row);
    // The cell may be `row`'s own text, which is going away.
    if (entry && *entry && !(*entry)->empty() && (*entry)->data() != cell_.data()) {
        cell_.assign(**entry);
        return std::optional<std::string_view>(cell_);
    }
    return entry;
}

bool SpanListReader::Scan(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted_) {
            if (c != '"') continue;
            if (i + 1 < line.size() && line[i + 1] == '"') ++i;
            else quoted_ = false;
        } else if (c == separator_) {
            cellStart_ = true;
        } else if (cellStart_ && c == '"') {
            // Only as the cell's first character: 5" rack is a cell of its own.
            quoted_ = true;
            cellStart_ = false;
        } else if (c != ' ' && c != '\t') {
            cellStart_ = false;
        }
    }
    return quoted_;
}

Parsed<std::optional<std::string_view>> SpanListReader::Header(std::string_view line) {
    using Result = Parsed<std::optional<std::string_view>>;
    const std::string_view text = Trimmed(line);
    std::vector<std::string> names;
    std::string scratch;
    for (std::string_view rest = text;;) {
        bool more = false;
        names.emplace_back(NextCell(rest, separator_, more, scratch));
        if (!more) break;
    }
    std::optional<std::size_t> network, mask, named, address;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = Lower(names[i]);
        // Infoblox marks the columns an import requires: "address*", "netmask*".
        if (name.ends_with('*')) name.pop_back();
        if (name == "network" && !network) network = i;
        if (name == "address" && !address) address = i;
        if (IsMaskColumn(name) && !mask) mask = i;
        if ((name == "prefix" || name == "network" || name == "cidr" || name == "subnet") && !named) named = i;
    }
    // An address column is a network's only with its mask beside it; alone it
    // may be a host's, as in an export of addresses.
    if (!named && address && mask) named = address;
    if (!named) {
        if (names.size() < 2) return Result::Refused(ParseSpanLine(text).Error());
        return Result::Refused(QuoteArgument(text) + ": neither a block nor a header row naming a column " +
                               std::string(kSpanColumns));
    }
    kind_ = Kind::Table;
    column_ = network && mask ? *network : *named;
    mask_ = mask;
    name_ = names[column_];
    if (mask_) maskName_ = names[*mask_];
    return std::optional<std::string_view>();
}

Parsed<std::optional<std::string_view>> SpanListReader::Row(std::string_view row) {
    using Result = Parsed<std::optional<std::string_view>>;
    // Spreadsheets end their tables with rows of empty cells.
    if (Trimmed(row).find_first_not_of(std::string{separator_, ' ', '\t', '"'}) == std::string_view::npos)
        return std::optional<std::string_view>();
    const std::size_t last = std::max(column_, mask_.value_or(0));
    std::optional<std::string_view> cell, mask;
    std::string scratch;
    bool more = true;
    std::string_view rest = row;
    for (std::size_t i = 0; more && i <= last; ++i) {
        const std::string_view got = NextCell(rest, separator_, more, i == column_ ? cell_ : scratch);
        if (i == column_) cell = got;
        if (mask_ && i == *mask_) mask = maskCell_.assign(got);
    }
    const auto refused = [&](const std::string& why) { return Result::Refused(QuoteArgument(Trimmed(row)) + ": " + why); };
    if (!cell) return refused("the row has no " + QuoteArgument(name_) + " cell");
    if (cell->empty()) return refused("its " + QuoteArgument(name_) + " cell is empty");
    // The mask beside an address that has none; a cell with its own length keeps it.
    if (!mask_ || cell->find_first_of("/-") != std::string_view::npos) return cell;
    if (!mask) return refused("the row has no " + QuoteArgument(maskName_) + " cell");
    if (mask->empty()) return refused("its " + QuoteArgument(maskName_) + " cell is empty");
    if (mask->front() == '/') mask->remove_prefix(1);
    cell_ = std::string(*cell) + "/" + std::string(*mask);
    return std::optional<std::string_view>(cell_);
}

Parsed<std::optional<Span>> SpanListReader::Read(std::string_view line) {
    const auto entry = Entry(line);
    if (!entry) return Parsed<std::optional<Span>>::Refused(entry.Error());
    if (!*entry) return std::optional<Span>();
    return ParseSpanLine(**entry);
}

Checked SpanListReader::End() const {
    if (!pending_.empty()) return Refusal(Opening(pending_) + ": its quoted cell never closes");
    return kDone;
}

Parsed<SpanListTexts> SplitSpanList(std::string_view text, bool* table) {
    SpanListReader reader;
    SpanListTexts texts;
    std::size_t number = 0;
    const auto refused = [&](const std::string& why) {
        if (table) *table = reader.Table();
        return Parsed<SpanListTexts>::Refused("line " + std::to_string(number) + ": " + why);
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        const auto entry = reader.Entry(line);
        if (!entry) return refused(entry.Error());
        if (*entry) texts.Entries.emplace_back(Trimmed(WithoutByteOrderMark(**entry)));
    }
    if (const Checked ended = reader.End(); !ended) return refused(ended.Error());
    texts.Table = reader.Table();
    if (table) *table = texts.Table;
    return texts;
}

}  // namespace maskcraft
