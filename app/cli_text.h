// Argument text in messages, and the option words a parser would misread,
// shared by every form of the report companion.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace maskcraft {

// The text with every control character, and every byte that is not part of
// valid UTF-8, written as a C escape (\n, \t, \x1b...), so that a message
// stays on one line and nothing in it reaches the terminal as a command.
std::string EscapeControls(std::string_view text);

// True when EscapeControls would leave `text` as it is: valid UTF-8 with no
// control character.
bool PrintableText(std::string_view text);

// An argument as messages quote it: in double quotes, escaped as above, with
// quotes and backslashes inside escaped too.
std::string QuoteArgument(std::string_view text);

// Looks at the words before the first "--" as the command-line parser will
// see them, where every option is one of `flags`, which take no value.
// Returns the refusal for the first word the parser would take for an
// option although it is none of them (an operand such as "-x", "-.5" or
// "-inf" given without "--", or a mistyped option such as "---json"), or
// for a flag given a value ("--json=no"). A word such as "-5" is an operand
// to the parser and passes.
std::optional<std::string> MisreadOption(std::span<const char* const> words, std::span<const std::string_view> flags);

}  // namespace maskcraft
