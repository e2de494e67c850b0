#include "completion.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"

namespace maskcraft {
namespace {

struct Option {
    std::vector<std::string> words;  // "-o", "--output"
    std::string description;
    bool file = false;  // takes a file name
};

struct Command {
    std::string name, description;  // no name: the classful form
    std::vector<Option> options;
    bool fileOperand = false;
};

Command Read(const CLI::App& app) {
    Command command{app.get_name(), app.get_description(), {}, false};
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional()) {
            command.fileOperand = command.fileOperand || option->get_name() == "FILE";
            continue;
        }
        if (option->get_group().empty()) continue;  // hidden
        // A file name where the value is one: --taken takes a block.
        Option read{{}, option->get_description(), option->get_expected_max() != 0 && option->get_type_name() == "FILE"};
        for (const std::string& s : option->get_snames()) read.words.push_back("-" + s);
        for (const std::string& l : option->get_lnames()) read.words.push_back("--" + l);
        command.options.push_back(std::move(read));
    }
    return command;
}

// The classful form, then each subcommand, as the program parses them.
std::vector<Command> Commands() {
    CLI::App classful{"", kProgram};
    ClassfulArguments classfulArgs;
    DescribeClassful(classful, classfulArgs);
    CLI::App classless{"", kProgram};
    ClasslessArguments classlessArgs;
    DescribeClassless(classless, classlessArgs);
    CLI::App space{"", kProgram};
    SpaceArguments spaceArgs;
    DescribeSpace(space, spaceArgs);
    std::vector<Command> commands{Read(classful)};
    for (const CLI::App* app : {&classless, &space})
        for (const CLI::App* sub : app->get_subcommands({})) commands.push_back(Read(*sub));
    return commands;
}

// In single quotes for the shell: bash and zsh close and reopen them around
// a quote, fish escapes it.
std::string ShellQuoted(const std::string& text, bool fish = false) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += fish ? "\\'" : "'\\''";
        else if (fish && c == '\\') quoted += "\\\\";
        else quoted += c;
    }
    return quoted + "'";
}

std::string Joined(bool (*take)(const Option&), const Command& command) {
    std::string words;
    for (const Option& option : command.options)
        if (take(option))
            for (const std::string& word : option.words) words += (words.empty() ? "" : " ") + word;
    return words;
}

bool Any(const Option&) { return true; }
bool File(const Option& option) { return option.file; }

void Bash(const std::vector<Command>& commands, std::ostream& out) {
    std::string names;
    for (std::size_t i = 1; i < commands.size(); ++i) names += (i > 1 ? " " : "") + commands[i].name;
    out << "# bash completion for maskcraft-report; generated from its command line, do not edit\n"
           "_maskcraft_report() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local options files file_operand=\n"
           "    local command=${COMP_WORDS[1]}\n"
           "    ((COMP_CWORD > 1)) || command=\n"
           "    case $command in\n";
    for (std::size_t i = 1; i < commands.size(); ++i)
        out << "    " << commands[i].name << ")\n        options=" << ShellQuoted(Joined(Any, commands[i]))
            << "\n        files=" << ShellQuoted(Joined(File, commands[i]))
            << (commands[i].fileOperand ? "\n        file_operand=1" : "") << " ;;\n";
    out << "    *)\n        options=" << ShellQuoted(Joined(Any, commands[0]))
        << "\n        files=" << ShellQuoted(Joined(File, commands[0])) << " ;;\n"
        << "    esac\n"
           "    if [[ \" $files \" == *\" $prev \"* ]]; then\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "    elif [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    elif ((COMP_CWORD == 1)); then\n"
           "        COMPREPLY=($(compgen -W "
        << ShellQuoted(names)
        << " -- \"$cur\"))\n"
           "    elif [[ $file_operand ]]; then\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "    else\n"
           "        COMPREPLY=()\n"
           "    fi\n"
           "}\n"
           "complete -F _maskcraft_report maskcraft-report\n";
}

// zsh's _describe takes "word:description"; no word of ours holds a colon.
std::string Described(const std::string& word, const std::string& description) {
    return ShellQuoted(word + ":" + description);
}

void Zsh(const std::vector<Command>& commands, std::ostream& out) {
    out << "#compdef maskcraft-report\n"
           "# zsh completion for maskcraft-report; generated from its command line, do not edit\n"
           "_maskcraft-report() {\n"
           "    local -a options files commands\n"
           "    local command= file_operand=\n"
           "    ((CURRENT > 2)) && command=${words[2]}\n"
           "    case $command in\n";
    const auto arrays = [&](const Command& command) {
        out << "        options=(";
        for (const Option& option : command.options)
            for (const std::string& word : option.words) out << " " << Described(word, option.description);
        out << " )\n        files=(";
        for (const Option& option : command.options)
            if (option.file)
                for (const std::string& word : option.words) out << " " << word;
        out << " )\n";
        if (command.fileOperand) out << "        file_operand=1\n";
        out << "        ;;\n";
    };
    for (std::size_t i = 1; i < commands.size(); ++i) {
        out << "    (" << commands[i].name << ")\n";
        arrays(commands[i]);
    }
    out << "    (*)\n";
    arrays(commands[0]);
    out << "    esac\n"
           "    commands=(";
    for (std::size_t i = 1; i < commands.size(); ++i) out << " " << Described(commands[i].name, commands[i].description);
    out << " )\n"
           "    if ((${files[(Ie)${words[CURRENT-1]}]})); then\n"
           "        _files\n"
           "    elif [[ ${words[CURRENT]} == -* ]]; then\n"
           "        _describe -t options option options\n"
           "    elif ((CURRENT == 2)); then\n"
           "        _describe -t commands command commands\n"
           "    elif [[ -n $file_operand ]]; then\n"
           "        _files\n"
           "    fi\n"
           "}\n"
           "_maskcraft-report \"$@\"\n";
}

void Fish(const std::vector<Command>& commands, std::ostream& out) {
    std::string names;
    for (std::size_t i = 1; i < commands.size(); ++i) names += " " + commands[i].name;
    out << "# fish completion for maskcraft-report; generated from its command line, do not edit\n"
           "complete -c maskcraft-report -f\n";
    for (std::size_t i = 1; i < commands.size(); ++i)
        out << "complete -c maskcraft-report -n '__fish_use_subcommand' -a " << commands[i].name << " -d "
            << ShellQuoted(commands[i].description, true) << "\n";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& command = commands[i];
        const std::string when = i == 0 ? "not __fish_seen_subcommand_from" + names
                                        : "__fish_seen_subcommand_from " + command.name;
        for (const Option& option : command.options) {
            out << "complete -c maskcraft-report -n " << ShellQuoted(when, true);
            for (const std::string& word : option.words)
                out << (word.size() == 2 ? " -s " + word.substr(1) : " -l " + word.substr(2));
            out << (option.file ? " -r -F" : "") << " -d " << ShellQuoted(option.description, true) << "\n";
        }
        if (command.fileOperand) out << "complete -c maskcraft-report -n " << ShellQuoted(when, true) << " -F\n";
    }
}

}  // namespace

bool WriteCompletion(std::string_view shell, std::ostream& out) {
    const std::vector<Command> commands = Commands();
    if (shell == "bash") Bash(commands, out);
    else if (shell == "zsh") Zsh(commands, out);
    else if (shell == "fish") Fish(commands, out);
    else return false;
    return true;
}

}  // namespace maskcraft
