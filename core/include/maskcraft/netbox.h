// A plan's subnets as a NetBox prefix import (CSV with the header
// prefix,status,description): one row a subnet in address order, a subnet
// that holds a plan as a "container" followed by its plan's subnets, the
// others "active". Taken blocks and unused space are not listed. The
// description is the name and note, cut to the 200 characters NetBox keeps.
#pragma once

#include <cstdint>
#include <memory>

#include "maskcraft/listing.h"
#include "maskcraft/output_buffer.h"
#include "maskcraft/plan_tree.h"

namespace maskcraft {

class SubnetWalk;

class NetBoxWriter {
public:
    // The tree from a node down, `depth` levels of plans below it, or a plan
    // alone (which must outlive the writer).
    explicit NetBoxWriter(PlanTree tree, NodePath from = {}, std::size_t depth = kMostTreeDepth);
    explicit NetBoxWriter(const PlanListing& listing);
    ~NetBoxWriter();
    NetBoxWriter(const NetBoxWriter&) = delete;
    NetBoxWriter& operator=(const NetBoxWriter&) = delete;

    // Writes up to `rows` more rows of the plans. True while there is more.
    bool WriteSome(OutputBuffer& out, std::uint64_t rows);
    void WriteAll(OutputBuffer& out);

private:
    PlanTree tree_;
    std::unique_ptr<SubnetWalk> walk_;
    bool begun_ = false;
};

}  // namespace maskcraft
