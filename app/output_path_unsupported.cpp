// Without POSIX links and file types, a path is what it says.
#include "output_path.h"

namespace maskcraft {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

OutputPath ResolveOutputPath(const std::string& given) { return {given}; }

}  // namespace maskcraft
