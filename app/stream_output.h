// A listing's output buffer that hands its chunks to a stream: one write per
// chunk, and a failed write (a full disk, a closed pipe) stops the run at once.
#pragma once

#include <functional>
#include <iosfwd>
#include <streambuf>
#include <string>

#include "maskcraft/output_buffer.h"

namespace maskcraft {

// Thrown when the stream takes less than it was given; `error` is errno at
// that moment, 0 when the stream set none.
struct WriteFailed {
    int error = 0;
};

// Hands all of `bytes` to `sink`, or throws WriteFailed.
void PutAll(std::streambuf& sink, std::string_view bytes);

class StreamOutput final : public OutputBuffer {
public:
    explicit StreamOutput(std::streambuf& sink) noexcept : sink_(sink) {}

protected:
    void Take(std::string_view bytes) override;
    void Sync() override;

private:
    std::streambuf& sink_;
};

}  // namespace maskcraft

namespace maskcraft {

// Runs `write` on standard output's buffer (no path, or "-"), or on a file that
// replaces the path once complete (the old file stays otherwise). Exit
// status 0, or 1 with one line on `err` naming the file and the system's
// reason. `write` throws WriteFailed when its sink refuses bytes.
int Deliver(const std::string& path, std::streambuf& standardOutput, std::ostream& err,
            const std::function<void(std::streambuf&)>& write);

}  // namespace maskcraft
