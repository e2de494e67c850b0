// The report companion on arbitrary argument lists, classful and classless:
// exit status, streams, and JSON that parses. Input: the words after the
// program name, separated by NUL bytes.
#include <algorithm>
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

// Keeps the first MiB and refuses the rest, as a full disk would: a classless
// plan may run to billions of lines, and a refused write must end the run.
class CappedBuffer : public std::stringbuf {
protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        const std::streamsize room = kCap - static_cast<std::streamsize>(str().size());
        return std::stringbuf::xsputn(text, std::min(size, std::max<std::streamsize>(room, 0)));
    }
    int_type overflow(int_type c) override {
        return static_cast<std::streamsize>(str().size()) >= kCap ? traits_type::eof() : std::stringbuf::overflow(c);
    }

private:
    static constexpr std::streamsize kCap = 1 << 20;
};

// True when the words would touch files: -o/--output writes one, plan and
// --requests read one (or standard input, which would wait).
bool TouchesFiles(const std::vector<std::string>& words) {
    if (!words.empty() && words[0] == "plan") return true;
    for (const std::string& word : words) {
        if (word == "--") break;
        const bool shortFlags = word.size() > 1 && word[0] == '-' && word[1] != '-';
        if ((shortFlags && word.find('o') != std::string::npos) || word.rfind("--output", 0) == 0 ||
            word.rfind("--requests", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace
}  // namespace maskcraft::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using maskcraft::fuzz::Require;
    const std::vector<std::string> words = maskcraft::fuzz::Split(maskcraft::fuzz::AsText(data, size), '\0');
    if (maskcraft::fuzz::TouchesFiles(words)) return 0;
    std::vector<const char*> argv{"maskcraft-report"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);

    maskcraft::fuzz::CappedBuffer sink;
    std::ostream out(&sink);
    std::ostringstream err;
    const int status = maskcraft::RunReportTool(static_cast<int>(argv.size() - 1), argv.data(), out, err);
    Require(status == 0 || status == 1 || status == 2, "exit status other than 0, 1 or 2");
    if (status == 1) {
        // Notes on the operands may come first; the failure is the last line, once.
        const std::string message = err.str();
        const std::string failure = "maskcraft-report: could not write the output";
        const std::size_t last = message.rfind('\n', message.size() - 2);
        Require(!message.empty() && message.back() == '\n', "a failed write said nothing");
        Require(message.compare(last == std::string::npos ? 0 : last + 1, failure.size(), failure) == 0,
                "a failed write did not end with its one line");
        Require(message.find(failure) == message.rfind(failure), "a failed write was reported twice");
    }
    if (status == 2) {
        const std::string message = err.str();
        Require(sink.str().empty(), "a refusal wrote to stdout");
        Require(message.rfind("maskcraft-report: ", 0) == 0, "a refusal without the program name");
        Require(message.find('\n') == message.size() - 1, "a refusal is not exactly one line");
    }
    const std::string messages = err.str();
    // Arguments reach stderr quoted escaped: its only control character is the line end.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const auto c = static_cast<unsigned char>(messages[i]);
        Require(c == '\n' ? i + 1 == messages.size() || messages[i + 1] != '\n' : c >= 0x20 && c != 0x7f,
                "a message carries a raw control character or an empty line");
    }
    if (status == 0 && maskcraft::fuzz::AsksForJson(words))
        Require(nlohmann::json::accept(sink.str()), "--json printed something that is not JSON");
    return 0;
}
