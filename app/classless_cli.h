// The companion's classless subcommands, `split`, `vlsm` and `plan`: strict
// operands, and a listing streamed as it is produced, in any of three
// formats.
#pragma once

#include <iosfwd>
#include <string_view>

namespace maskcraft {

// True for the words that start a classless command line.
bool IsClasslessCommand(std::string_view word) noexcept;

// argv[1] is the subcommand. Exit status 0 on success, 2 for a refused
// operand (one line on `err`, nothing on `out`), 1 when `out` cannot be
// written (one line on `err`).
int RunClasslessTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace maskcraft
