#include "cli_text.h"

#include <algorithm>

namespace maskcraft {

std::optional<std::string> MisreadOption(std::span<const char* const> words, const OptionNames& options,
                                         UnknownOptions unknown) {
    const auto among = [](const std::vector<std::string>& names, std::string_view word) {
        return std::find(names.begin(), names.end(), word) != names.end();
    };
    const std::vector<std::string>&flags = options.flags, &valued = options.valued;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "--") break;
        if (among(valued, word)) {
            ++i;
            continue;
        }
        // "-" alone is an operand; so is a word the parser reads as a negative number.
        if (word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) continue;
        if (among(flags, word)) continue;
        const std::string_view name = word.substr(0, word.find('='));
        if (name.size() < word.size() && name.starts_with("--") && among(valued, name)) continue;
        // "-oFILE": a short option with its value attached.
        if (word[1] != '-' && among(valued, word.substr(0, 2))) continue;
        if (name.size() < word.size() && among(flags, name))
            return std::string(name) + " takes no value, but was given one in " + QuoteArgument(word);
        if (unknown == UnknownOptions::LeftToParser) continue;
        return QuoteArgument(word) + " was taken for an option, and there is no such option; put -- before an "
                                     "operand that begins with \"-\"";
    }
    return std::nullopt;
}

}  // namespace maskcraft
