// Asking the system to start writing a file's pages to disk while more is
// still being written, so that the flush a save ends with has little left
// to wait for.
#pragma once

#include <cstdint>

namespace maskcraft {

// Starts writing back `length` bytes from `offset` of the open file `handle`
// without waiting for them. Does nothing where the system has no such call.
void StartWriteback(int handle, std::int64_t offset, std::int64_t length) noexcept;

}  // namespace maskcraft
