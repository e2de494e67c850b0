// Where output to a path lands, as the shell's > takes it: a regular file, or
// a missing one, is replaced whole; a link is followed and its target
// replaced (the link stays); anything else (a FIFO, a device, a descriptor's
// link such as /dev/stdout) is opened and written through. The companion's -o
// and the window's saving both ask here.
#pragma once

#include <string>

namespace maskcraft {

struct OutputPath {
    std::string path;      // the file to replace, or to write through
    bool direct = false;   // not a regular file: written through, as > writes
    bool existed = false;
    unsigned mode = 0;     // an existing file's permissions, to keep
    int error = 0;         // errno of a path that leads nowhere (a link loop)
};

OutputPath ResolveOutputPath(const std::string& given);

// The folder a path's file is in: "." for a bare name, "/" at the root.
std::string DirectoryOf(const std::string& path);

}  // namespace maskcraft
