// Output gathered into large chunks before it reaches the stream, so that a
// listing of millions of lines costs one write per 64 KiB and a failed write
// stops the run at once.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>
#include <string_view>

namespace maskcraft {

// Thrown when the sink takes less than it was given (a full disk, a closed
// pipe); `error` is errno at that moment, 0 when the sink set none.
struct WriteFailed {
    int error = 0;
};

class ChunkWriter {
public:
    static constexpr std::size_t kCapacity = std::size_t{1} << 16;

    explicit ChunkWriter(std::streambuf& sink) noexcept : sink_(sink) {}
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // Room for `size` bytes (at most kCapacity) at the returned pointer;
    // Commit(end) then keeps what was written up to `end`.
    char* Room(std::size_t size) {
        if (static_cast<std::size_t>(buffer_.data() + buffer_.size() - next_) < size) Drain();
        return next_;
    }
    void Commit(char* end) noexcept { next_ = end; }

    void Write(std::string_view text);
    // Hands everything gathered to the sink and has it written through.
    void Flush();

private:
    void Drain();
    std::streambuf& sink_;
    std::array<char, kCapacity> buffer_;
    char* next_ = buffer_.data();
};

}  // namespace maskcraft
