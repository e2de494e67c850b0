// Shell completion scripts for the companion, written from the parser the
// program itself uses (command_line.h), so that they offer what --help lists.
#pragma once

#include <iosfwd>
#include <string_view>

namespace maskcraft {

// Writes the script for `shell` ("bash", "zsh" or "fish"); false for any other.
bool WriteCompletion(std::string_view shell, std::ostream& out);

}  // namespace maskcraft
