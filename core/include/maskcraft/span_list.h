// Lists of address space as administrators have them: one block, range or
// address a line with # comments, or a table whose header row names the
// column that holds them, as IPAM exports and spreadsheets are: "prefix",
// "network", "cidr" or "subnet", with the mask or prefix length beside it
// where the address column has none ("netmask", "mask", "prefix_length",
// "bits"), or Infoblox's "address*" with "netmask*". A table is CSV (RFC
// 4180 quoting: a quote opens a quoted cell only as the cell's first
// character), or tab-separated as a spreadsheet copies its cells.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maskcraft/address_set.h"

namespace maskcraft {

// The names a table's address column may have, for messages and help.
inline constexpr std::string_view kSpanColumns = "prefix, network, cidr or subnet";

class SpanListReader {
public:
    // Far longer than any block with blanks around it: a longer line is no
    // list. A table's row may hold long notes beside its address.
    static constexpr std::size_t kLongestLine = 4096, kLongestRow = std::size_t{1} << 20;
    // The longest line the reader takes now.
    std::size_t Longest() const noexcept { return kind_ == Kind::Table ? kLongestRow : kLongestLine; }

    // What the next line (without its line feed) holds: the text of one
    // entry, for ParseSpanLine; nothing for a table's header, an empty row
    // or a row whose quoted cell goes on in the next line; or why the row
    // cannot be read. The text lives until the next call.
    Parsed<std::optional<std::string_view>> Entry(std::string_view line);
    // The entry's span, as ParseSpanLine reads it.
    Parsed<std::optional<Span>> Read(std::string_view line);
    // Refused when the list ended inside a quoted cell.
    Checked End() const;
    // Whether the lines so far began with a table's header row.
    bool Table() const noexcept { return kind_ == Kind::Table; }

private:
    enum class Kind { Unknown, Lines, Table };
    Parsed<std::optional<std::string_view>> Header(std::string_view line);
    Parsed<std::optional<std::string_view>> Row(std::string_view row);
    // Follows the quotes of one more line of a row: whether a quoted cell
    // is still open at its end.
    bool Scan(std::string_view line);

    Kind kind_ = Kind::Unknown;
    char separator_ = ',';
    std::size_t column_ = 0;
    std::optional<std::size_t> mask_;  // the mask or prefix-length column beside the address
    std::string name_, maskName_;     // as the header has them, for messages
    std::string pending_;             // a row whose quoted cell is still open
    bool quoted_ = false, cellStart_ = true;  // where Scan left the row
    std::string cell_, maskCell_;     // unquoted cells
};

// The entries of a whole list as their texts, each for ParseSpanLine and
// not yet read by it; or the first line that cannot be taken apart, by its
// number ("line 1: ..."). A table's address column alone is kept.
struct SpanListTexts {
    bool Table = false;
    std::vector<std::string> Entries;
};
// `table`, when given, tells whether the text began with a table's header
// row, refused or not: a refused table is no list to take line by line.
Parsed<SpanListTexts> SplitSpanList(std::string_view text, bool* table = nullptr);

}  // namespace maskcraft
