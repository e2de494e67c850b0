// A file written whole or not at all: the bytes go to a temporary file beside
// it, which is renamed over it once complete and on disk. Until then the old
// file stays as it was, and the temporary is removed on every way out: an
// error, an exception, or SIGINT, SIGTERM or SIGHUP, whose handler removes it
// before the signal takes its usual course. The path is taken as the shell's
// > takes it: a link is followed and its target replaced (the link stays),
// the file keeps its permissions, and what is no regular file (a FIFO, a
// device, /dev/stdout) is opened and written through.
#pragma once

#include <memory>
#include <streambuf>
#include <string>

#include "maskcraft/address.h"

namespace maskcraft {

class ReplacingFile {
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();  // removes the temporary unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary (with the user's umask), or says why it cannot:
    // the system's reason, "Permission denied".
    Checked Open();
    // Where the bytes go; a failed write sets errno and takes less than given.
    std::streambuf& Buffer();
    // Flushes, syncs to disk and renames over the path, or says why not (and
    // removes the temporary).
    Checked Commit();

private:
    struct System;
    std::unique_ptr<System> system_;
};

}  // namespace maskcraft
