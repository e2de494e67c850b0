// Runs the companion in this process, as its main() would: the arguments
// after the program's name, and what it wrote to each stream.
#pragma once

#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "report_cli.h"

namespace maskcraft {

struct ToolRun {
    int code;
    std::string out, err;
};

// Standard output goes to `out`; the run's `out` stays empty.
inline ToolRun RunTool(std::vector<std::string> args, std::ostream& out) {
    args.insert(args.begin(), "maskcraft-report");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream err;
    const int code = RunReportTool(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, "", err.str()};
}

// `sink`, when given, takes standard output instead (out stays empty).
inline ToolRun RunTool(std::vector<std::string> args, std::streambuf* sink = nullptr) {
    std::ostringstream text;
    std::ostream out(sink ? sink : text.rdbuf());
    ToolRun run = RunTool(std::move(args), out);
    run.out = text.str();
    return run;
}

}  // namespace maskcraft
