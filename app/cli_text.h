// The option words a command-line parser would misread, shared by every form
// of the report companion. Quoting and escaping of arguments is the core's
// (maskcraft/text.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maskcraft/text.h"

namespace maskcraft {

// The option words of a command: `flags` take no value, `valued` take one.
struct OptionNames {
    std::vector<std::string> flags, valued;
};

// What becomes of a word that looks like an option and is none of them.
enum class UnknownOptions {
    Refused,       // the parser would take it for an option: "-x", "-.5", "---json"
    LeftToParser,  // the parser says so itself
};

// Looks at the words before the first "--" as the command-line parser will
// see them. Returns the refusal for a flag given a value ("--json=no", which
// the parser would read as off) and, where `unknown` says so, for the first
// word the parser would take for an option although it is none (an operand
// such as "-x", "-.5" or "-inf" given without "--", or a mistyped option
// such as "---json"). A word such as "-5" is an operand to the parser and
// passes. The word after a valued option ("-o") is its value, and
// "--output=FILE" and "-oFILE" are taken.
std::optional<std::string> MisreadOption(std::span<const char* const> words, const OptionNames& options,
                                         UnknownOptions unknown);

}  // namespace maskcraft
