#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output_path.h"

namespace maskcraft {
namespace {

// A link in /proc names an open descriptor (/dev/stdout, /dev/fd/1): what it
// stands for may be a pipe or a terminal, so it is written through.
bool InProc(const std::string& directory) {
    char resolved[PATH_MAX];
    return ::realpath(directory.c_str(), resolved) && std::strncmp(resolved, "/proc/", 6) == 0;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

OutputPath ResolveOutputPath(const std::string& given) {
    std::string path = given;
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return {path, false, false, 0, 0};
            return {path, false, false, 0, errno};
        }
        if (S_ISREG(st.st_mode)) return {path, false, true, static_cast<unsigned>(st.st_mode & 07777), 0};
        if (!S_ISLNK(st.st_mode)) return {given, true, true, 0, 0};
        const std::string directory = DirectoryOf(path);
        if (InProc(directory)) return {given, true, true, 0, 0};
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) return {path, false, false, 0, length < 0 ? errno : ENOENT};
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : directory + "/" + next;
    }
    return {given, false, false, 0, ELOOP};
}

}  // namespace maskcraft
