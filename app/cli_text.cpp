#include "cli_text.h"

#include <algorithm>

namespace maskcraft {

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
