// The report companion on arbitrary argument lists: exit status, streams,
// and JSON that parses. Input: the words after the program name, separated
// by NUL bytes.
#include <nlohmann/json.hpp>
#include <sstream>

#include "fuzz_check.h"
#include "report_cli.h"

namespace maskcraft::fuzz {
namespace {

// True when the words ask for JSON and for nothing printed instead of it:
// help ("-h" also inside a cluster such as "-hx"), the version, or an
// explicit value that may turn it off. Words after "--" are operands.
bool AsksForJson(const std::vector<std::string>& words) {
    bool json = false;
    for (const std::string& word : words) {
        if (word == "--") break;
        const bool shortFlags = word.size() > 1 && word[0] == '-' && word[1] != '-';
        if ((shortFlags && word.find('h') != std::string::npos) || word.rfind("--help", 0) == 0 ||
            word.rfind("--version", 0) == 0 || word.rfind("--json=", 0) == 0)
            return false;
        json = json || word == "--json";
    }
    return json;
}

}  // namespace
}  // namespace maskcraft::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using maskcraft::fuzz::Require;
    const std::vector<std::string> words = maskcraft::fuzz::Split(maskcraft::fuzz::AsText(data, size), '\0');
    std::vector<const char*> argv{"maskcraft-report"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);

    std::ostringstream out, err;
    const int status = maskcraft::RunReportTool(static_cast<int>(argv.size() - 1), argv.data(), out, err);
    Require(status == 0 || status == 1 || status == 2, "exit status other than 0, 1 or 2");
    const std::string messages = err.str();
    if (status == 2) {
        Require(out.str().empty(), "a refusal wrote to stdout");
        Require(messages.rfind("maskcraft-report: ", 0) == 0, "a refusal without the program name");
        Require(messages.find('\n') == messages.size() - 1, "a refusal is not exactly one line");
    }
    // Arguments reach stderr quoted escaped: its only control character is the line end.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const auto c = static_cast<unsigned char>(messages[i]);
        Require(c == '\n' ? i + 1 == messages.size() || messages[i + 1] != '\n' : c >= 0x20 && c != 0x7f,
                "a message carries a raw control character or an empty line");
    }
    if (status == 0 && maskcraft::fuzz::AsksForJson(words))
        Require(nlohmann::json::accept(out.str()), "--json printed something that is not JSON");
    return 0;
}
