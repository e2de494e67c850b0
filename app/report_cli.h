// The report companion's whole behaviour, apart from the process: arguments
// in, report or JSON plan out, so it can be driven from tests and fuzzers.
#pragma once

#include <iosfwd>

namespace maskcraft {

// Exit status: 0 on success, 2 for usage errors and refused values. Nothing
// reaches `out` unless the run succeeds.
int RunReportTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace maskcraft
