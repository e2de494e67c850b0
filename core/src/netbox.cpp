/*
 * Writes a plan's subnets as CSV rows for import into NetBox. A constructor pushes the starting
 * listing onto a SubnetWalk, and WriteSome pulls subnets from it, so a caller can export in slices
 * while WriteAll loops to the end. The walk and begun_ keep the position between calls, so the
 * header is written once per writer.
 */
#include "maskcraft/netbox.h"

#include <algorithm>

#include "maskcraft/text.h"
#include "put.h"
#include "subnet_walk.h"

namespace maskcraft {

NetBoxWriter::NetBoxWriter(PlanTree tree, NodePath from, std::size_t depth)
    : tree_(std::move(tree)), walk_(std::make_unique<SubnetWalk>()) {
    // The lookup uses tree_ because the parameter has already been moved from. A path without a
    // node or listing pushes nothing.
    if (const PlanNode* node = tree_.Find(from); node && node->Listing()) walk_->Push(*node->Listing(), node, depth);
}

NetBoxWriter::NetBoxWriter(const PlanListing& listing) : walk_(std::make_unique<SubnetWalk>()) {
    if (!listing.Empty()) walk_->Push(listing, nullptr);
}

namespace {

// NetBox keeps at most 200 characters of a description and refuses a whole
// import over one longer: a longer name and note are cut, marked by "…".
constexpr std::size_t kLongestDescription = 200;

std::string Shortened(std::string description) {
    std::size_t characters = 0, at = 0, cut = 0;
    // Stepping at least one byte keeps the loop moving even if a decoded length is 0.
    for (; at < description.size(); at += std::max<std::size_t>(1, DecodeUtf8(std::string_view(description).substr(at)).Length)) {
        // Remembers the byte offset after 199 characters, so that the cut text plus the ellipsis
        // makes exactly 200.
        if (characters == kLongestDescription - 1) cut = at;
        if (++characters > kLongestDescription) break;
    }
    if (characters <= kLongestDescription) return description;
    description.resize(cut);
    return description + "\u2026";
}

}  // namespace

NetBoxWriter::~NetBoxWriter() = default;

bool NetBoxWriter::WriteSome(OutputBuffer& out, std::uint64_t rows) {
    if (!begun_) {
        begun_ = true;
        out.Write("prefix,status,description\r\n");
    }
    std::string line;
    // A step that yields no subnet still uses up one of the rows, so a call may write fewer than
    // asked.
    for (std::uint64_t left = rows; left > 0 && !walk_->Done(); --left) {
        const auto subnet = walk_->Next();
        if (!subnet) continue;
        const std::string_view note = subnet->Info ? std::string_view(subnet->Info->Note) : std::string_view();
        std::string description(subnet->Name);
        if (!note.empty()) description += (description.empty() ? "" : ": ") + std::string(note);
        description = Shortened(description);
        const std::string prefix = BlockText(subnet->Row.Block);
        // Leaves room for every description byte to be doubled, as CSV does with quotes, plus the
        // status, separators and line end.
        line.resize(prefix.size() + 2 * description.size() + 32);
        char* p = put::Put(line.data(), prefix);
        p = put::Put(p, subnet->HoldsPlan() ? ",container," : ",active,");
        p = put::Put(put::PutCsvField(p, description), "\r\n");
        out.Write(std::string_view(line.data(), static_cast<std::size_t>(p - line.data())));
    }
    return !walk_->Done();
}

void NetBoxWriter::WriteAll(OutputBuffer& out) {
    while (WriteSome(out, 4096)) {
    }
}

}  // namespace maskcraft
