// Text that reaches a terminal, a file or a page from outside: UTF-8 read one
// character at a time, the rule for the names of subnets, and quoting for
// messages, so that nothing a user typed can break a line, reorder a row or
// act on a terminal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace maskcraft {

// The character at the start of `text` and its length in bytes; a length of
// 0 when the bytes there are not valid UTF-8 (overlong, surrogate, cut
// short, beyond U+10FFFF).
struct Utf8Character {
    char32_t Code = 0;
    std::size_t Length = 0;
};
Utf8Character DecodeUtf8(std::string_view text) noexcept;

// C0 and C1 controls and DEL: each acts on some terminal as a command.
constexpr bool IsControl(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Invisible characters that format text rather than show: bidi overrides,
// embeddings and isolates, zero-width spaces, the soft hyphen, line and
// paragraph separators. The two joiners (U+200C, U+200D) are not among them:
// Persian and Indic words and emoji sequences need them, and they move
// nothing.
bool IsFormatCharacter(char32_t c) noexcept;

// True for a character of a right-to-left script, which reorders the
// neighbouring text unless isolated.
bool IsRightToLeft(char32_t c) noexcept;

inline constexpr std::size_t kMaxNameBytes = 256;

// Why `name` cannot name a subnet, or nothing when it can: printable UTF-8
// of at most kMaxNameBytes bytes, with no control or format character. The
// reason reads after "the name ": "holds a control character (U+001B)".
std::optional<std::string> NameProblem(std::string_view name);

// A subnet's note is one line of free text under the same rule, longer.
inline constexpr std::size_t kMaxNoteBytes = 1024;
std::optional<std::string> NoteProblem(std::string_view note);

// Columns a text takes in a fixed-pitch line: one a character, none for the
// isolates IsolatedName puts around a name.
std::size_t DisplayWidth(std::string_view text) noexcept;

// The name as a line of text shows it: a name with right-to-left characters
// between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, so that it can
// never reorder the addresses around it; any other name as it is.
std::string IsolatedName(std::string_view name);
bool NeedsIsolation(std::string_view name) noexcept;

// The text with every control character, and every byte that is not part of
// valid UTF-8, written as a C escape (\n, \t, \x1b...), so that a message
// stays on one line and nothing in it reaches the terminal as a command.
std::string EscapeControls(std::string_view text);

// True when EscapeControls would leave `text` as it is: valid UTF-8 with no
// control character.
bool PrintableText(std::string_view text) noexcept;

// A text as messages quote it: in double quotes, escaped as above, with
// quotes and backslashes inside escaped too. A text of more than
// kQuotedCharacters characters is cut there and its size given:
// "aaaa..." (262144 bytes).
inline constexpr std::size_t kQuotedCharacters = 60;
std::string QuoteArgument(std::string_view text);
// A file's path quoted as QuoteArgument quotes, but whole however long: it
// says which file a message is about.
std::string QuotePath(std::string_view path);

// `text` without the blanks, tabs and CRs around it.
std::string_view Trimmed(std::string_view text) noexcept;

// `text` without a UTF-8 byte-order mark at its start, which editors on
// Windows write at the head of a file and which reaches an operand with the
// file's first line.
std::string_view WithoutByteOrderMark(std::string_view text) noexcept;

// "1 subnet", "2 subnets": `count` in decimal, then the noun, plural unless
// the count is 1.
std::string Counted(std::string_view count, std::string_view singular, std::string_view plural);

}  // namespace maskcraft
