#include "maskcraft/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace maskcraft {
namespace {

struct Range {
    char32_t First, Last;
};

// Unicode's format characters (general category Cf) less the two joiners,
// and the line and paragraph separators, which break a line where no line
// end is.
constexpr Range kFormat[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200B},   {0x200E, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// Blocks of the right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, NKo,
// Samaritan, Mandaic and their presentation forms; the historic ones above
// U+10800). A few characters in them are neutral; isolating those too costs
// nothing.
constexpr Range kRightToLeft[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFE}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF},
};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) noexcept {
    const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                      [](char32_t value, const Range& r) { return value < r.First; });
    return it != std::begin(ranges) && c <= std::prev(it)->Last;
}

constexpr std::string_view kFirstStrongIsolate = "\u2068", kPopDirectionalIsolate = "\u2069";

std::string CodePoint(char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "U+";
    const int digits = c > 0xFFFF ? 6 : 4;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kHex[c >> shift & 15];
    return text;
}

void AppendEscaped(std::string& out, char c) {
    switch (c) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\v': out += "\\v"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<std::uint8_t>(c);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Escapes `text`; with `quoted`, also its quotes and backslashes, and cuts
// it after `most` characters.
std::string Escape(std::string_view text, bool quoted, std::size_t most) {
    std::string out;
    out.reserve(std::min(text.size(), std::size_t{4096}) + 2);
    if (quoted) out += '"';
    std::size_t characters = 0, i = 0;
    for (; i < text.size() && characters < most; ++characters) {
        const Utf8Character c = DecodeUtf8(text.substr(i));
        if (c.Length == 0 || IsControl(c.Code)) {
            // A C1 control is two bytes in UTF-8; each is escaped.
            for (std::size_t k = 0; k < std::max<std::size_t>(c.Length, 1); ++k) AppendEscaped(out, text[i + k]);
            i += std::max<std::size_t>(c.Length, 1);
            continue;
        }
        if (quoted && (text[i] == '"' || text[i] == '\\')) out += '\\';
        out.append(text.substr(i, c.Length));
        i += c.Length;
    }
    if (quoted) {
        if (i < text.size()) return out + "...\" (" + std::to_string(text.size()) + " bytes)";
        out += '"';
    }
    return out;
}

}  // namespace

Utf8Character DecodeUtf8(std::string_view text) noexcept {
    if (text.empty()) return {};
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {};
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

bool IsFormatCharacter(char32_t c) noexcept { return InRanges(kFormat, c); }

bool IsRightToLeft(char32_t c) noexcept { return InRanges(kRightToLeft, c); }

namespace {

// The rule names and notes share, with its own limit in bytes.
std::optional<std::string> LineTextProblem(std::string_view name, std::size_t most) {
    if (name.size() > most)
        return "is " + std::to_string(name.size()) + " bytes long; at most " + std::to_string(most) + " are taken";
    for (std::size_t i = 0; i < name.size();) {
        const Utf8Character c = DecodeUtf8(name.substr(i));
        if (c.Length == 0) return std::string("is not valid UTF-8 text");
        if (IsControl(c.Code)) return "holds a control character (" + CodePoint(c.Code) + ")";
        if (IsFormatCharacter(c.Code))
            return "holds an invisible format character (" + CodePoint(c.Code) + "), which can hide or reorder text";
        i += c.Length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> NameProblem(std::string_view name) { return LineTextProblem(name, kMaxNameBytes); }

std::optional<std::string> NoteProblem(std::string_view note) { return LineTextProblem(note, kMaxNoteBytes); }

std::size_t DisplayWidth(std::string_view text) noexcept {
    // Lead bytes start characters; the isolates around a name take no column.
    std::size_t width = 0, isolates = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        width += (byte >> 6) != 2;
        if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x81 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
            ++isolates;
    }
    return width - isolates;
}

bool NeedsIsolation(std::string_view name) noexcept {
    for (std::size_t i = 0; i < name.size();) {
        const Utf8Character c = DecodeUtf8(name.substr(i));
        if (c.Length == 0) return false;
        if (IsRightToLeft(c.Code)) return true;
        i += c.Length;
    }
    return false;
}

std::string IsolatedName(std::string_view name) {
    if (!NeedsIsolation(name)) return std::string(name);
    std::string text;
    text.reserve(name.size() + kFirstStrongIsolate.size() + kPopDirectionalIsolate.size());
    return text.append(kFirstStrongIsolate).append(name).append(kPopDirectionalIsolate);
}

std::string EscapeControls(std::string_view text) { return Escape(text, false, text.size()); }

bool PrintableText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Character c = DecodeUtf8(text.substr(i));
        if (c.Length == 0 || IsControl(c.Code)) return false;
        i += c.Length;
    }
    return true;
}

std::string QuoteArgument(std::string_view text) { return Escape(text, true, kQuotedCharacters); }

std::string QuotePath(std::string_view path) { return Escape(path, true, std::string_view::npos); }

std::string Counted(std::string_view count, std::string_view singular, std::string_view plural) {
    std::string text(count);
    text += ' ';
    text += count == "1" ? singular : plural;
    return text;
}

std::string_view WithoutByteOrderMark(std::string_view text) noexcept {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    return text;
}

std::string_view Trimmed(std::string_view text) noexcept {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace maskcraft
