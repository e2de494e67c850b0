#include "platform/file_sync.h"

#ifdef __linux__
#include <fcntl.h>
#endif

namespace maskcraft {

void StartWriteback(int handle, std::int64_t offset, std::int64_t length) noexcept {
#ifdef __linux__
    // A hint: a failure here shows again, and for real, in the final flush.
    (void)::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)offset;
    (void)length;
#endif
}

}  // namespace maskcraft
