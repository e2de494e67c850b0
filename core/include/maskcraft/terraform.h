// A plan's subnets as Terraform configuration: one resource a subnet, of
// the type its provider's Terraform provider has (aws_subnet, azurerm_subnet,
// google_compute_subnetwork, oci_core_subnet), referring to the network
// through declared variables. Taken blocks and free space are no resources;
// a subnet that holds a plan is named in a comment and its plan's subnets
// follow. The same plan gives the same bytes: resources in address order,
// no dates.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "maskcraft/listing.h"
#include "maskcraft/output_buffer.h"
#include "maskcraft/plan_tree.h"

namespace maskcraft {

class SubnetWalk;

inline constexpr const char* kTerraformExtension = "tf";

// Why the plan cannot be written as Terraform, saying what to choose where
// (`chooser`: "--provider", "Provider"): a plan under the standard rules, or
// of IPv6 for a provider that gives subnets their IPv6 range itself.
// Nothing when it can be.
std::optional<std::string> TerraformRefused(const PlanTree& tree, std::string_view chooser, const NodePath& from = {},
                                            std::size_t depth = kMostTreeDepth);
std::optional<std::string> TerraformRefused(const PlanListing& listing, std::string_view chooser);

// A quoted HCL string: quotes, backslashes, control characters and the
// template openings "${" and "%{" escaped, so no text ends it early or is
// read as an expression.
std::string HclString(std::string_view text);

// A resource name made of a subnet's name: lower-case letters, digits and
// hyphens, a letter first, at most 63 (a GCP name's rule, which the others
// take too); "subnet-10-0-1-0-24" for a subnet without a usable name.
std::string TerraformName(std::string_view name, const AnyBlock& block);

// Writes a part at a time, so that a caller can stop between parts or say
// how far it got. Names given twice are told apart by their blocks, so
// only the names are counted before writing: the subnets are not held.
class TerraformWriter {
public:
    // The tree from a node down, `depth` levels of plans below it, or a plan
    // alone (which must outlive the writer).
    explicit TerraformWriter(PlanTree tree, NodePath from = {}, std::size_t depth = kMostTreeDepth);
    explicit TerraformWriter(const PlanListing& listing);
    ~TerraformWriter();
    TerraformWriter(const TerraformWriter&) = delete;
    TerraformWriter& operator=(const TerraformWriter&) = delete;

    // Writes up to `rows` more rows of the plans. True while there is more.
    bool WriteSome(OutputBuffer& out, std::uint64_t rows);
    void WriteAll(OutputBuffer& out);

private:
    struct Names;
    void Begin(OutputBuffer& out);
    PlanTree tree_;
    const PlanListing* listing_ = nullptr;
    NodePath from_;
    std::size_t depth_ = kMostTreeDepth;  // levels of plans below from_
    bool begun_ = false;
    std::unique_ptr<Names> names_;
    std::unique_ptr<SubnetWalk> walk_;
};

}  // namespace maskcraft
