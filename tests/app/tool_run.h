// What the companion's tests share: a run of the companion in this process,
// as its main() would run it, a sink that fills up, and files of a test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "report_cli.h"

namespace maskcraft {

// A command line the companion refuses, and what it says after its name.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // the whole line after the program's name
    bool whole = true;    // false: a part of it, where the parser words the rest
};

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

// A file of this test's own, so that tests run side by side do not share one.
inline std::string OwnFile(const char* what) {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    return testing::TempDir() + name + "_" + what;
}

// Takes `room` bytes, then refuses everything, as a full disk does, with
// `error` as errno; `synced` false makes a flush fail too.
class FullSink : public std::streambuf {
public:
    explicit FullSink(std::size_t room, int error = 0, bool synced = true)
        : room_(room), error_(error), synced_(synced) {}
    std::size_t calls = 0;
    std::string taken;

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize n) override {
        ++calls;
        const auto size = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(size);
        taken.append(bytes, static_cast<std::size_t>(size));
        if (size < n) errno = error_;
        return size;
    }
    int_type overflow(int_type) override {
        errno = error_;
        return traits_type::eof();
    }
    int sync() override {
        if (synced_) return 0;
        errno = error_;
        return -1;
    }

private:
    std::size_t room_;
    int error_;
    bool synced_;
};

}  // namespace maskcraft
