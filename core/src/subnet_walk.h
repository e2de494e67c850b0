// The subnets of a plan, or of a tree from a node down, depth first: a
// subnet that holds a plan is followed by that plan's subnets. Outputs that
// make the subnets (Terraform, NetBox) skip taken space and unused blocks,
// which exist already or are nobody's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "maskcraft/plan_tree.h"

namespace maskcraft {

class SubnetWalk {
public:
    struct Subnet {
        PlanListing::Row Row;
        const PlanListing* Listing;  // the plan it is a subnet of
        const PlanNode* Node;     // null for a plan alone
        const SubnetInfo* Info;   // null when the subnet carries nothing
        std::string_view Name;
        bool Descends = false;  // its plan's subnets come next; not so below the levels walked
        bool HoldsPlan() const noexcept { return Info && Info->Child; }
    };

    // `levels`: how many levels of plans inside subnets are walked below this one.
    void Push(const PlanListing& listing, const PlanNode* node, std::size_t levels = kMostTreeDepth) {
        stack_.push_back({&listing, node, {}, levels});
    }
    bool Done() const noexcept { return stack_.empty(); }
    // Rows looked at so far, of every plan.
    std::uint64_t Looked() const noexcept { return looked_; }

    // Looks at the next row: the subnet there, or nothing for a row skipped
    // or the end of a plan. A subnet that holds a plan has its plan's rows
    // looked at next.
    std::optional<Subnet> Next() {
        if (stack_.empty()) return std::nullopt;
        Frame& frame = stack_.back();
        if (frame.Next >= frame.Listing->RowCount()) {
            stack_.pop_back();
            return std::nullopt;
        }
        const PlanListing::Row row = frame.Listing->RowAt(frame.Next);
        frame.Next += UInt128{1};
        ++looked_;
        if (row.Kind != PlanListing::RowKind::Subnet || row.Status == SubnetStatus::Taken ||
            row.Status == SubnetStatus::PartlyTaken)
            return std::nullopt;
        const PlanNode* node = frame.Node;
        const std::string* named = node ? node->NameOf(row) : row.Name;
        Subnet subnet{row, frame.Listing, node, node ? node->Info(row.Block) : nullptr, named ? std::string_view(*named) : std::string_view()};
        subnet.Descends = subnet.HoldsPlan() && frame.Levels > 0;
        if (subnet.Descends) Push(*subnet.Info->Child->Listing(), subnet.Info->Child.get(), frame.Levels - 1);
        return subnet;
    }

private:
    struct Frame {
        const PlanListing* Listing;
        const PlanNode* Node;
        UInt128 Next;
        std::size_t Levels;
    };
    std::vector<Frame> stack_;
    std::uint64_t looked_ = 0;
};

}  // namespace maskcraft
