// ReplacingFile where there is no POSIX: -o is refused with a reason rather
// than written without the guarantees it promises.
#include "replacing_file.h"

#include <sstream>

namespace maskcraft {

struct ReplacingFile::System {
    std::stringbuf unused;
};

ReplacingFile::ReplacingFile(std::string) : system_(std::make_unique<System>()) {}
ReplacingFile::~ReplacingFile() = default;
Checked ReplacingFile::Open() { return Refusal("writing to a file is not supported on this system; use > FILE"); }
std::streambuf& ReplacingFile::Buffer() { return system_->unused; }
Checked ReplacingFile::Commit() { return Open(); }

}  // namespace maskcraft
