// The option words a command-line parser would misread, shared by every form
// of the report companion. Quoting and escaping of arguments is the core's
// (maskcraft/text.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "maskcraft/text.h"

namespace maskcraft {

// Looks at the words before the first "--" as the command-line parser will
// see them, where every option is one of `flags`, which take no value.
// Returns the refusal for the first word the parser would take for an
// option although it is none of them (an operand such as "-x", "-.5" or
// "-inf" given without "--", or a mistyped option such as "---json"), or
// for a flag given a value ("--json=no"). A word such as "-5" is an operand
// to the parser and passes. The word after one of `valued` (options that
// take a value, "-o") is that value, and "--output=FILE" and "-oFILE" are
// taken.
std::optional<std::string> MisreadOption(std::span<const char* const> words, std::span<const std::string_view> flags,
                                         std::span<const std::string_view> valued = {});

}  // namespace maskcraft
