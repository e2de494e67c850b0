/*
 * Gathers written text in a fixed buffer and passes it to Take when the buffer is full or flushed.
 */
#include "maskcraft/output_buffer.h"

#include <cstring>

namespace maskcraft {

void OutputBuffer::Drain() {
    const std::size_t size = static_cast<std::size_t>(next_ - buffer_.get());
    if (size == 0) return;
    // Resetting before Take means that bytes are not handed over twice if Take throws.
    next_ = buffer_.get();
    Take({buffer_.get(), size});
}

void OutputBuffer::Write(std::string_view text) {
    while (!text.empty()) {
        const std::size_t room = static_cast<std::size_t>(buffer_.get() + kCapacity - next_);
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

void OutputBuffer::Flush() {
    Drain();
    Sync();
}

}  // namespace maskcraft
