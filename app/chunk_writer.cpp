#include "chunk_writer.h"

#include <cerrno>
#include <cstring>

namespace maskcraft {

void ChunkWriter::Drain() {
    const std::streamsize size = next_ - buffer_.data();
    if (size == 0) return;
    errno = 0;
    const std::streamsize written = sink_.sputn(buffer_.data(), size);
    next_ = buffer_.data();
    if (written != size) throw WriteFailed{errno};
}

void ChunkWriter::Write(std::string_view text) {
    while (!text.empty()) {
        const std::size_t room = static_cast<std::size_t>(buffer_.data() + buffer_.size() - next_);
        if (room == 0) {
            Drain();
            continue;
        }
        const std::size_t part = text.size() < room ? text.size() : room;
        std::memcpy(next_, text.data(), part);
        next_ += part;
        text.remove_prefix(part);
    }
}

void ChunkWriter::Flush() {
    Drain();
    errno = 0;
    if (sink_.pubsync() != 0) throw WriteFailed{errno};
}

}  // namespace maskcraft
