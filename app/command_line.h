// The companion's command line, described once: the program and the
// completion scripts build their parsers from these functions, so the words
// a shell offers are the ones --help lists.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "maskcraft/split.h"

namespace maskcraft {

inline constexpr const char* kProgram = "maskcraft-report";

struct ClassfulArguments {
    bool json = false, crlf = false;
    std::string address, count, output;
};
// The classful form's options and operands on `app`.
void DescribeClassful(CLI::App& app, ClassfulArguments& args);

struct ClasslessArguments {
    bool json = false, csv = false;
    SplitOptions options;
    std::string block, size, planFile, requestsFile, output;
    std::vector<std::string> requests;
};
// The subcommands split, vlsm and plan on `app`.
void DescribeClassless(CLI::App& app, ClasslessArguments& args);

// The option that names a file to write instead of standard output ("-").
CLI::Option* AddOutputOption(CLI::App& app, std::string& path);
// The refusal of an empty file name given to that option of `command`.
std::optional<std::string> OutputProblem(const CLI::App& command, const std::string& path);

// The words before "--" that give one of `command`'s flags a value
// ("--json=no"): the refusal for the first, which the parser would take.
std::optional<std::string> FlagGivenValue(const CLI::App& command, std::span<const char* const> words);

}  // namespace maskcraft
