// Output gathered into large chunks before it goes anywhere, so that a
// listing of millions of lines costs one write per chunk and a failed write
// stops at once. Where the chunks go (a stream, a file, a string) is the
// owner's: it derives and says how to take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace maskcraft {

class OutputBuffer {
public:
    static constexpr std::size_t kCapacity = std::size_t{1} << 16;

    OutputBuffer() : buffer_(new char[kCapacity]), next_(buffer_.get()) {}
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    virtual ~OutputBuffer() = default;

    // Room for `size` bytes (at most kCapacity) at the returned pointer;
    // Commit(end) then keeps what was written up to `end`.
    char* Room(std::size_t size) {
        if (static_cast<std::size_t>(buffer_.get() + kCapacity - next_) < size) Drain();
        return next_;
    }
    void Commit(char* end) noexcept { next_ = end; }

    void Write(std::string_view text);
    // Hands over everything gathered, then has the owner write it through.
    void Flush();

protected:
    // Takes all of `bytes`, or throws.
    virtual void Take(std::string_view bytes) = 0;
    virtual void Sync() {}

private:
    void Drain();
    std::unique_ptr<char[]> buffer_;
    char* next_;
};

// Gathers everything into a string: for tests and for single lines.
class StringOutput final : public OutputBuffer {
public:
    ~StringOutput() override = default;
    const std::string& Text() {
        Flush();
        return text_;
    }

protected:
    void Take(std::string_view bytes) override { text_.append(bytes); }

private:
    std::string text_;
};

}  // namespace maskcraft
