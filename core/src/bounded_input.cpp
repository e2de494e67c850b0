#include "maskcraft/bounded_input.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace maskcraft {

Parsed<std::string> ReadAtMost(std::streambuf& in, std::size_t most, const std::function<bool(std::size_t)>& going) {
    std::string text;
    char piece[1 << 16];
    for (;;) {
        errno = 0;
        std::streamsize got = 0;
        try {
            got = in.sgetn(piece, sizeof piece);
        } catch (const std::exception&) {
            // A file buffer throws on a failed read; errno says why.
            if (errno == 0) errno = EIO;
        }
        if (got <= 0) {
            // A stream buffer tells an error only by the errno its read left.
            if (errno != 0 && errno != EAGAIN) return Parsed<std::string>::Refused(std::strerror(errno));
            return text;
        }
        // A file that grows while it is read (a device, a pipe) stops at the limit too.
        if (text.size() + static_cast<std::size_t>(got) > most)
            return Parsed<std::string>::Refused("more than " + std::to_string(most) +
                                                " bytes; an input file holds at most that");
        text.append(piece, static_cast<std::size_t>(got));
        if (going && !going(text.size())) return Parsed<std::string>::Refused("cancelled");
    }
}

Parsed<std::string> ReadInputFile(const std::string& path, std::size_t most, const std::function<bool(std::size_t)>& going) {
    std::filebuf file;
    errno = 0;
    if (!file.open(path, std::ios::in | std::ios::binary))
        return Parsed<std::string>::Refused(errno != 0 ? std::strerror(errno) : "it could not be opened");
    return ReadAtMost(file, most, going);
}

}  // namespace maskcraft
