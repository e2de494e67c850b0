// The companion's whole behaviour, apart from the process: arguments in,
// output out, so it can be driven from tests and fuzzers. Its classful form
// prints the range report or its JSON plan; the subcommands hand over to
// classless_cli.h (split, vlsm, plan) and space_cli.h (free, aggregate).
// -o FILE writes through a file that replaces FILE only once complete.
#pragma once

#include <iosfwd>

namespace maskcraft {

// Exit status: 0 on success, 2 for usage errors and refused values. Nothing
// reaches `out` unless the run succeeds.
int RunReportTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace maskcraft
