#include "maskcraft/terraform.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "maskcraft/text.h"
#include "subnet_walk.h"

namespace maskcraft {
namespace {

constexpr std::size_t kLongestName = 63;

struct Variable {
    std::string_view Name, Description;
};

// What each provider's Terraform provider calls a subnet, and the
// variables that say which network it belongs to.
struct Flavour {
    std::string_view Resource;
    std::vector<Variable> Variables;
};

const Flavour& FlavourOf(Provider provider) {
    static const std::array<Flavour, 5> flavours = {{
        {},
        {"aws_subnet", {{"vpc_id", "The VPC the subnets belong to"}}},
        {"azurerm_subnet",
         {{"resource_group_name", "The resource group of the virtual network"},
          {"virtual_network_name", "The virtual network the subnets belong to"}}},
        {"google_compute_subnetwork",
         {{"network", "The VPC network the subnets belong to, by name or self link"},
          {"region", "The region the subnets are in"}}},
        {"oci_core_subnet",
         {{"compartment_id", "The compartment the subnets are made in"}, {"vcn_id", "The VCN the subnets belong to"}}},
    }};
    return flavours[static_cast<std::size_t>(provider)];
}

bool IsIpv6(const AnyBlock& block) { return std::holds_alternative<Ipv6Block>(block); }

// Why one plan cannot be written; `where` names it in a tree.
std::optional<std::string> PlanRefused(Provider provider, const AnyBlock& block, const std::string& where,
                                       std::string_view chooser) {
    if (provider == Provider::Standard)
        return where + "follows the standard rules, and Terraform needs a cloud provider's: choose AWS, Azure, GCP or OCI (" +
               std::string(chooser) + ")";
    if (provider == Provider::Gcp && IsIpv6(block))
        return where + "is IPv6, and GCP gives each subnet its IPv6 range itself; plan the subnets' IPv4 ranges";
    return std::nullopt;
}

std::string NodeWhere(const PlanNode& node, bool root) {
    return root ? "the plan " : "the plan of " + node.Inputs().Block + " ";
}

// Down `levels` levels of plans inside subnets: those below are not written.
std::optional<std::string> TreeRefused(const PlanNode& node, bool root, std::string_view chooser, std::size_t levels) {
    if (!node.Listing()) return NodeWhere(node, root) + "makes no plan yet: " + node.Listing().Error();
    if (auto why = PlanRefused(node.Inputs().Provider, node.Listing()->Whole(), NodeWhere(node, root), chooser))
        return why;
    if (!node.HoldsPlans() || levels == 0) return std::nullopt;
    for (const auto& [block, info] : node.Subnets())
        if (info.Child)
            if (auto why = TreeRefused(*info.Child, false, chooser, levels - 1)) return why;
    return std::nullopt;
}

// Lower-case letters, digits and single hyphens; nothing for a name with none.
std::string Slug(std::string_view name) {
    std::string slug;
    for (const char c : name) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) slug += lower;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug;
}

std::string Cut(std::string text, std::size_t most) {
    if (text.size() > most) text.resize(most);
    while (!text.empty() && text.back() == '-') text.pop_back();
    return text;
}

std::string BlockSlug(const AnyBlock& block) {
    std::string slug = BlockText(block);
    std::replace_if(slug.begin(), slug.end(), [](char c) { return c == '.' || c == ':' || c == '/'; }, '-');
    return slug;
}

// The name before it is told apart from others: a letter first, at most 63.
std::string BaseName(std::string_view name) {
    std::string slug = Slug(name);
    if (slug.empty()) return {};
    if (slug[0] < 'a') slug = "subnet-" + slug;
    return Cut(std::move(slug), kLongestName);
}

// A name such as those made of blocks alone, which a block's could repeat.
bool LooksMadeOfABlock(std::string_view base) {
    return base.starts_with("subnet-") &&
           base.substr(7).find_first_not_of("0123456789abcdef-") == std::string_view::npos;
}

std::string Comment(std::string_view text) {
    std::string line = "# ";
    for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return line + "\n";
}

// key = value lines with their signs aligned, as terraform fmt lays them.
void PutAttributes(std::string& out, const std::vector<std::pair<std::string_view, std::string>>& attributes,
                   std::size_t indent) {
    std::size_t widest = 0;
    for (const auto& [key, value] : attributes) widest = std::max(widest, key.size());
    for (const auto& [key, value] : attributes) {
        out.append(indent, ' ');
        out += key;
        out.append(widest - key.size(), ' ');
        out += " = ";
        out += value;
        out += '\n';
    }
}

}  // namespace

std::string HclString(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool opens = i + 1 < text.size() && text[i + 1] == '{';
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        case '$': quoted += opens ? "$$" : "$"; break;
        case '%': quoted += opens ? "%%" : "%"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                quoted += "\\u00";
                quoted += kHex[(c >> 4) & 0xf];
                quoted += kHex[c & 0xf];
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

std::string TerraformName(std::string_view name, const AnyBlock& block) {
    const std::string base = BaseName(name);
    return base.empty() ? "subnet-" + BlockSlug(block) : base;
}

std::optional<std::string> TerraformRefused(const PlanTree& tree, std::string_view chooser, const NodePath& from,
                                            std::size_t depth) {
    const PlanNode* node = tree.Find(from);
    if (!node) return "the tree holds no such plan";
    return TreeRefused(*node, from.empty(), chooser, depth);
}

std::optional<std::string> TerraformRefused(const PlanListing& listing, std::string_view chooser) {
    if (listing.Empty()) return "there is no plan to write";
    return PlanRefused(listing.Rules(), listing.Whole(), "the plan ", chooser);
}

// How often each base name is given, and the providers the plans follow.
struct TerraformWriter::Names {
    std::unordered_map<std::string, std::size_t> Given;
    std::vector<Provider> Providers;
    void Count(std::string_view name) {
        if (const std::string base = BaseName(name); !base.empty()) ++Given[base];
    }
    // The plans written: `levels` levels of plans inside subnets below `node`.
    void Gather(const PlanNode& node, std::size_t levels) {
        if (std::find(Providers.begin(), Providers.end(), node.Inputs().Provider) == Providers.end())
            Providers.push_back(node.Inputs().Provider);
        for (const HostRequest& request : node.Inputs().Requests) Count(request.Name);
        for (const auto& [block, info] : node.Subnets()) {
            Count(info.Name);
            if (info.Child && levels > 0) Gather(*info.Child, levels - 1);
        }
    }
    // The resource's name: its base, told apart by its block when another has it too.
    std::string For(std::string_view name, const AnyBlock& block) const {
        const std::string base = BaseName(name);
        if (base.empty()) return TerraformName(name, block);
        const auto given = Given.find(base);
        if ((given == Given.end() || given->second < 2) && !LooksMadeOfABlock(base)) return base;
        const std::string suffix = BlockSlug(block);
        return Cut(base, kLongestName - suffix.size() - 1) + "-" + suffix;
    }
};

TerraformWriter::TerraformWriter(PlanTree tree, NodePath from, std::size_t depth)
    : tree_(std::move(tree)), from_(std::move(from)), depth_(depth), names_(std::make_unique<Names>()),
      walk_(std::make_unique<SubnetWalk>()) {}

TerraformWriter::TerraformWriter(const PlanListing& listing)
    : listing_(&listing), names_(std::make_unique<Names>()), walk_(std::make_unique<SubnetWalk>()) {}

TerraformWriter::~TerraformWriter() = default;

void TerraformWriter::Begin(OutputBuffer& out) {
    AnyBlock whole;
    if (listing_) {
        names_->Providers.push_back(listing_->Rules());
        // Only a VLSM plan's rows have names, as many as its requests.
        if (listing_->Vlsm())
            for (UInt128 i; i < listing_->SubnetCount(); i += UInt128{1})
                if (const auto row = listing_->RowAt(i); row.Name) names_->Count(*row.Name);
        whole = listing_->Whole();
        walk_->Push(*listing_, nullptr);
    } else if (const PlanNode* node = tree_.Find(from_)) {
        names_->Gather(*node, depth_);
        whole = node->Listing()->Whole();
        walk_->Push(*node->Listing(), node, depth_);
    }
    std::string head = Comment("Subnets of " + BlockText(whole) + ", planned with Maskcraft.") +
                       Comment("Taken blocks and free space are not resources.");
    std::sort(names_->Providers.begin(), names_->Providers.end());
    for (const Provider provider : names_->Providers) {
        for (const Variable& variable : FlavourOf(provider).Variables) {
            head += "\nvariable \"" + std::string(variable.Name) + "\" {\n";
            PutAttributes(head, {{"description", HclString(variable.Description)}, {"type", "string"}}, 2);
            head += "}\n";
        }
    }
    out.Write(head);
}

bool TerraformWriter::WriteSome(OutputBuffer& out, std::uint64_t rows) {
    if (!begun_) {
        begun_ = true;
        Begin(out);
    }
    std::string text;
    for (const std::uint64_t until = walk_->Looked() + rows; walk_->Looked() < until && !walk_->Done();) {
        const auto subnet = walk_->Next();
        if (!subnet) continue;
        const PlanListing::Row& row = subnet->Row;
        const SubnetInfo* info = subnet->Info;
        const std::string_view name = subnet->Name;
        const std::string cidr = BlockText(row.Block);
        text.clear();
        if (subnet->Descends) {
            // Appended, not added: GCC 12 at -O3 warns falsely of an overlap in "\n" + string.
            text += '\n';
            text += Comment(cidr + (name.empty() ? "" : " (" + HclString(name) + ")") +
                            " holds a plan of its own; its subnets follow.");
            out.Write(text);
            continue;
        }
        const Provider provider = subnet->Listing->Rules();
        const std::string label = names_->For(name, row.Block);
        const std::string note = info ? info->Note : std::string();
        const int vlan = info ? info->Vlan : 0;
        const bool v6 = IsIpv6(row.Block);
        text += "\nresource \"" + std::string(FlavourOf(provider).Resource) + "\" " + HclString(label) + " {\n";
        std::vector<std::pair<std::string_view, std::string>> attributes;
        std::vector<std::pair<std::string_view, std::string>> tags;
        const std::string shown = HclString(name.empty() ? std::string_view(label) : name);
        if (!note.empty()) tags.emplace_back("Note", HclString(note));
        if (vlan != 0) tags.emplace_back("VLAN", HclString(std::to_string(vlan)));
        switch (provider) {
        case Provider::Aws:
            attributes = {{"vpc_id", "var.vpc_id"}};
            if (v6) {
                attributes.emplace_back("ipv6_cidr_block", HclString(cidr));
                attributes.emplace_back("ipv6_native", "true");
                attributes.emplace_back("assign_ipv6_address_on_creation", "true");
            } else {
                attributes.emplace_back("cidr_block", HclString(cidr));
            }
            tags.insert(tags.begin(), {"Name", shown});
            break;
        case Provider::Azure:
            // Azure's subnets have a name and nothing else to say more with.
            if (!note.empty() || vlan != 0 || (!name.empty() && name != label))
                text += "  " + Comment(std::string(name) + (note.empty() ? "" : (name.empty() ? "" : ": ") + note) +
                                       (vlan != 0 ? " (VLAN " + std::to_string(vlan) + ")" : ""));
            attributes = {{"name", HclString(label)},
                          {"resource_group_name", "var.resource_group_name"},
                          {"virtual_network_name", "var.virtual_network_name"},
                          {"address_prefixes", "[" + HclString(cidr) + "]"}};
            tags.clear();
            break;
        case Provider::Gcp: {
            attributes = {{"name", HclString(label)},
                          {"ip_cidr_range", HclString(cidr)},
                          {"network", "var.network"},
                          {"region", "var.region"}};
            std::string description = name != label ? std::string(name) : std::string();
            for (const std::string& part : {note, vlan != 0 ? "VLAN " + std::to_string(vlan) : std::string()})
                if (!part.empty()) description += (description.empty() ? "" : "; ") + part;
            if (!description.empty()) attributes.emplace_back("description", HclString(description));
            tags.clear();
            break;
        }
        case Provider::Oci:
            attributes = {{"compartment_id", "var.compartment_id"}, {"vcn_id", "var.vcn_id"}};
            if (v6) attributes.emplace_back("ipv6cidr_blocks", "[" + HclString(cidr) + "]");
            else attributes.emplace_back("cidr_block", HclString(cidr));
            attributes.emplace_back("display_name", shown);
            break;
        case Provider::Standard: break;
        }
        PutAttributes(text, attributes, 2);
        if (!tags.empty()) {
            text += std::string(provider == Provider::Oci ? "  freeform_tags = {\n" : "  tags = {\n");
            PutAttributes(text, tags, 4);
            text += "  }\n";
        }
        text += "}\n";
        out.Write(text);
    }
    return !walk_->Done();
}

void TerraformWriter::WriteAll(OutputBuffer& out) {
    while (WriteSome(out, 4096)) {
    }
}

}  // namespace maskcraft
