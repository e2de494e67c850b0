#include "stream_output.h"

#include <cerrno>

namespace maskcraft {

void StreamOutput::Take(std::string_view bytes) {
    errno = 0;
    const auto size = static_cast<std::streamsize>(bytes.size());
    if (sink_.sputn(bytes.data(), size) != size) throw WriteFailed{errno};
}

void StreamOutput::Sync() {
    errno = 0;
    if (sink_.pubsync() != 0) throw WriteFailed{errno};
}

}  // namespace maskcraft
