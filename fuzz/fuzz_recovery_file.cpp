// Recovery files from arbitrary bytes: read or refused with one line; what
// is read writes back to a file that reads the same.
#include "fuzz_check.h"
#include "maskcraft/recovery_file.h"
#include "maskcraft/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    const auto inputs = ReadRecoveryFile(fuzz::AsText(data, size));
    if (!inputs) {
        Require(!inputs.Error().empty(), "a refusal without a reason");
        Require(EscapeControls(inputs.Error()).find('\n') == std::string::npos, "a refusal of two lines");
        return 0;
    }
    const auto again = ReadRecoveryFile(WriteRecoveryFile(*inputs));
    Require(again && *again == *inputs, "a written recovery file reads back otherwise");
    return 0;
}
