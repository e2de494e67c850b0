// Plan files from arbitrary bytes: read or refused with one line naming the
// key or the place; what is read writes back to a file that reads the same,
// and plans (or is refused) without fault. The same bytes as a tree of
// plans (version 2): read or refused in one line, written back the same,
// and printed a few rows a node.
#include "fuzz_check.h"
#include "maskcraft/plan_file.h"
#include "maskcraft/plan_tree.h"
#include "maskcraft/text.h"

namespace {

void RequireOneLine(const std::string& refusal) {
    using maskcraft::fuzz::Require;
    Require(!refusal.empty(), "a refusal without a reason");
    Require(maskcraft::EscapeControls(refusal).find('\n') == std::string::npos, "a refusal of two lines");
}

void Tree(std::string_view text) {
    using namespace maskcraft;
    using fuzz::Require;
    const auto tree = ReadPlanTree(text);
    if (!tree) return RequireOneLine(tree.Error());
    const auto again = ReadPlanTree(WritePlanTree(*tree));
    Require(again && *again == *tree, "a written plan tree reads back otherwise");
    // Text lists a node's plans after its table; a shallow print keeps a
    // plan of 2^127 rows from being listed whole.
    if (tree->Root().Listing()->RowCount() > UInt128{4096}) return;
    StringOutput out;
    WriteTree(*tree, ListingFormat::Json, out, {2, {}});
    Require(!out.Text().empty(), "a plan tree with no listing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    Tree(fuzz::AsText(data, size));
    const auto inputs = ReadPlanFile(fuzz::AsText(data, size));
    if (!inputs) {
        RequireOneLine(inputs.Error());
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
