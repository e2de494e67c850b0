// Plan files from arbitrary bytes: read or refused with one line naming the
// key or the place; what is read writes back to a file that reads the same,
// and plans (or is refused) without fault.
#include "fuzz_check.h"
#include "maskcraft/plan_file.h"
#include "maskcraft/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    const auto inputs = ReadPlanFile(fuzz::AsText(data, size));
    if (!inputs) {
        Require(!inputs.Error().empty(), "a refusal without a reason");
        Require(EscapeControls(inputs.Error()).find('\n') == std::string::npos, "a refusal of two lines");
        return 0;
    }
    const auto again = ReadPlanFile(WritePlanFile(*inputs));
    Require(again && *again == *inputs, "a written plan file reads back otherwise");
    const auto plan = PlanFromInputs(*inputs);
    if (!plan) return 0;
    // The first rows: a plan may hold 2^127.
    StringOutput out;
    ListingWriter(*plan, ListingFormat::Csv).WriteSome(out, 16);
    Require(!out.Text().empty(), "a plan with no listing");
    return 0;
}
