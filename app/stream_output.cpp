#include "stream_output.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "command_line.h"
#include "maskcraft/text.h"
#include "replacing_file.h"

namespace maskcraft {

void PutAll(std::streambuf& sink, std::string_view bytes) {
    errno = 0;
    const auto size = static_cast<std::streamsize>(bytes.size());
    if (sink.sputn(bytes.data(), size) != size) throw WriteFailed{errno};
}

void StreamOutput::Take(std::string_view bytes) { PutAll(sink_, bytes); }

void StreamOutput::Sync() {
    errno = 0;
    if (sink_.pubsync() != 0) throw WriteFailed{errno};
}

int Deliver(const std::string& path, std::streambuf& standardOutput, std::ostream& err,
            const std::function<void(std::streambuf&)>& write) {
    const bool standard = path.empty() || path == "-";
    // The whole path, however long: it says which file the reason is about.
    const std::string what = standard ? "the output" : QuotePath(path);
    const auto failed = [&](const std::string& why) {
        return CannotWrite(err, "could not write " + what + (why.empty() ? "" : ": " + why));
    };
    try {
        if (standard) {
            write(standardOutput);
            return 0;
        }
        ReplacingFile file(path);
        if (const auto opened = file.Open(); !opened) return failed(opened.Error());
        write(file.Buffer());
        if (const auto committed = file.Commit(); !committed) return failed(committed.Error());
        return 0;
    } catch (const WriteFailed& failure) {
        return failed(failure.error != 0 ? std::strerror(failure.error) : "");
    }
}

}  // namespace maskcraft
