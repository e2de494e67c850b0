#include "cli_text.h"

#include <algorithm>
#include <cstdint>

namespace maskcraft {
namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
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
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // C1 controls (U+0080 to U+009F) act on some terminals as escape sequences do.
    if (code <= 0x9F) return 0;
    return length;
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

std::string Escape(std::string_view text, bool quoted) {
    std::string out;
    out.reserve(text.size() + 2);
    if (quoted) out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = Utf8Length(text.substr(i));
        if (length == 0 || static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) {
            AppendEscaped(out, c);
            ++i;
            continue;
        }
        if (quoted && (c == '"' || c == '\\')) out += '\\';
        out.append(text.substr(i, length));
        i += length;
    }
    if (quoted) out += '"';
    return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) { return Escape(text, false); }

bool PrintableText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text.substr(i));
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (length == 0 || c < 0x20 || c == 0x7F) return false;
        i += length;
    }
    return true;
}

std::string QuoteArgument(std::string_view text) { return Escape(text, true); }

std::optional<std::string> MisreadOption(std::span<const char* const> words, std::span<const std::string_view> flags) {
    for (const char* const raw : words) {
        const std::string_view word = raw;
        if (word == "--") break;
        // "-" alone is an operand; so is a word the parser reads as a negative number.
        if (word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) continue;
        if (std::find(flags.begin(), flags.end(), word) != flags.end()) continue;
        const std::string_view name = word.substr(0, word.find('='));
        if (name.size() < word.size() && std::find(flags.begin(), flags.end(), name) != flags.end())
            return std::string(name) + " takes no value, but was given one in " + QuoteArgument(word);
        return QuoteArgument(word) + " was taken for an option, and there is no such option; put -- before an "
                                     "operand that begins with \"-\"";
    }
    return std::nullopt;
}

}  // namespace maskcraft
