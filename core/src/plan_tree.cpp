#include "maskcraft/plan_tree.h"

#include <algorithm>

#include "maskcraft/address_set.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"

namespace maskcraft {

bool operator==(const SubnetInfo& a, const SubnetInfo& b) {
    if (a.Name != b.Name || a.Note != b.Note || a.Vlan != b.Vlan || !a.Child != !b.Child) return false;
    return !a.Child || *a.Child == *b.Child;
}

bool BlockOrder::operator()(const AnyBlock& a, const AnyBlock& b) const noexcept {
    if (a.index() != b.index()) return a.index() < b.index();
    return std::visit(
        [&b](const auto& x) {
            const auto& y = std::get<std::decay_t<decltype(x)>>(b);
            return x.Network != y.Network ? x.Network < y.Network : x.Prefix < y.Prefix;
        },
        a);
}

namespace {

bool IsVlsm(const PlanNode& node) { return !node.ByHand() && node.Inputs().By == PlanBy::Hosts; }

// The inputs a by-hand node keeps: its block and its taken space.
PlanInputs HandInputs(const PlanInputs& inputs) {
    PlanInputs kept;
    kept.Block = inputs.Block;
    kept.Taken = inputs.Taken;
    return kept;
}

// A by-hand node's blocks as requests kept where they are, so that its
// rows list as a VLSM plan's.
PlanInputs AsKeptRequests(const PlanInputs& inputs, const std::vector<AnyBlock>& hand, const SubnetInfos& infos) {
    PlanInputs planned = inputs;
    planned.By = PlanBy::Hosts;
    planned.Requests.reserve(hand.size());
    for (const AnyBlock& block : hand) {
        const auto info = infos.find(block);
        const int prefix = std::visit([](const auto& b) { return b.Prefix; }, block);
        planned.Requests.push_back({info == infos.end() ? std::string() : info->second.Name, 0, prefix, block});
    }
    return planned;
}

template <class Address>
BasicBlock<Address> Half(const BasicBlock<Address>& block, bool upper) {
    using Value = typename Address::Value;
    const Value bit = LowOnes(Value{}, block.HostBits() - 1) + Value{1};
    return BasicBlock<Address>::Of(Address(upper ? block.Network.ToValue() | bit : block.Network.ToValue()),
                                   block.Prefix + 1);
}

// The other half of the block one prefix shorter: the buddy a join needs.
template <class Address>
BasicBlock<Address> Buddy(const BasicBlock<Address>& block) {
    using Value = typename Address::Value;
    const Value bit = LowOnes(Value{}, block.HostBits()) + Value{1};
    const Value network = block.Network.ToValue();
    return BasicBlock<Address>::Of(Address((network & bit) == Value{} ? network | bit : network & ~bit), block.Prefix);
}

int PrefixOf(const AnyBlock& block) {
    return std::visit([](const auto& b) { return b.Prefix; }, block);
}

}  // namespace

// --- Nodes.

PlanNode PlanNode::Of(PlanInputs inputs, std::optional<std::vector<AnyBlock>> hand, SubnetInfos subnets,
                      SubnetInfos detached) {
    PlanNode node;
    if (hand) {
        std::sort(hand->begin(), hand->end(), BlockOrder());
        node.hand_ = std::make_shared<const std::vector<AnyBlock>>(std::move(*hand));
        inputs = HandInputs(inputs);
    }
    node.inputs_ = std::move(inputs);
    node.subnets_ = std::move(subnets);
    node.detached_ = std::move(detached);
    node.Settle(nullptr, nullptr);
    return node;
}

const std::vector<AnyBlock>& PlanNode::Hand() const noexcept {
    static const std::vector<AnyBlock> kNone;
    return hand_ ? *hand_ : kNone;
}

void PlanNode::Settle(std::vector<AnyBlock>* detached, std::vector<AnyBlock>* reattached) {
    const auto block = ParseBlock(inputs_.Block);
    block_ = block ? std::optional<AnyBlock>(*block) : std::nullopt;
    listing_ = std::make_shared<const Parsed<PlanListing>>(
        PlanFromInputs(hand_ ? AsKeptRequests(inputs_, *hand_, subnets_) : inputs_));
    for (auto it = subnets_.begin(); it != subnets_.end();) {
        if (!it->second.Empty() && HasSubnet(it->first)) {
            ++it;
            continue;
        }
        if (!it->second.Empty()) {
            if (detached) detached->push_back(it->first);
            detached_[it->first] = std::move(it->second);
        }
        it = subnets_.erase(it);
    }
    for (auto it = detached_.begin(); it != detached_.end();) {
        if (!HasSubnet(it->first) || subnets_.contains(it->first)) {
            ++it;
            continue;
        }
        if (reattached) reattached->push_back(it->first);
        subnets_[it->first] = std::move(it->second);
        it = detached_.erase(it);
    }
    // A by-hand node's names are in its listing: one that came back shows.
    if (hand_ && reattached && !reattached->empty())
        listing_ = std::make_shared<const Parsed<PlanListing>>(PlanFromInputs(AsKeptRequests(inputs_, *hand_, subnets_)));
}

bool PlanNode::HasSubnet(const AnyBlock& subnet) const {
    return *listing_ && (*listing_)->SubnetRow(subnet).has_value();
}

const SubnetInfo* PlanNode::Info(const AnyBlock& subnet) const {
    const auto it = subnets_.find(subnet);
    return it == subnets_.end() ? nullptr : &it->second;
}

const std::string* PlanNode::NameOf(const PlanListing::Row& row) const {
    if (row.Name || row.Kind != PlanListing::RowKind::Subnet) return row.Name;
    const SubnetInfo* info = Info(row.Block);
    return info && !info->Name.empty() ? &info->Name : nullptr;
}

bool PlanNode::Flat() const {
    return !hand_ && subnets_.empty() && detached_.empty() &&
           std::none_of(inputs_.Requests.begin(), inputs_.Requests.end(),
                        [](const HostRequest& r) { return r.At.has_value(); });
}

void PlanNode::MakeHand(std::vector<AnyBlock> rows, TreeEdit& outcome) {
    outcome.MadeByHand = !ByHand();
    // A VLSM subnet's name goes from its request to the subnet.
    if (IsVlsm(*this) && Listing()) {
        const PlanListing& listing = *Listing();
        for (UInt128 i; i < listing.RowCount(); i += UInt128{1}) {
            const PlanListing::Row row = listing.RowAt(i);
            if (row.Kind == PlanListing::RowKind::Subnet && row.Name && !row.Name->empty())
                subnets_[row.Block].Name = *row.Name;
        }
    }
    inputs_ = HandInputs(inputs_);
    hand_ = std::make_shared<const std::vector<AnyBlock>>(std::move(rows));
    Settle(&outcome.Detached, &outcome.Reattached);
}

bool operator==(const PlanNode& a, const PlanNode& b) {
    if (!(a.inputs_ == b.inputs_) || a.ByHand() != b.ByHand()) return false;
    return a.Hand() == b.Hand() && a.subnets_ == b.subnets_ && a.detached_ == b.detached_;
}

// --- Edits.

namespace {

// A node's rows as by-hand blocks: its subnets wholly free, and the fewest
// aligned blocks for the rest of its block that is not taken.
Parsed<std::vector<AnyBlock>> HandRows(const PlanNode& node) {
    if (node.ByHand()) return node.Hand();
    const Parsed<PlanListing>& listing = node.Listing();
    const std::string block = node.Block() ? BlockText(*node.Block()) : QuoteArgument(node.Inputs().Block);
    if (!listing) return Refusal("the plan of " + block + " is refused (" + listing.Error() + "), so it has no rows");
    if (listing->SubnetCount() > UInt128{kMostHandSubnets})
        return Refusal(block + " has " + Decimal(listing->SubnetCount()) + " subnets; a plan by hand holds at most " +
                       std::to_string(kMostHandSubnets));
    return std::visit(
        [&](const auto& whole) -> Parsed<std::vector<AnyBlock>> {
            using Block = std::decay_t<decltype(whole)>;
            using Address = decltype(whole.Network);
            using Set = AddressSet<Address>;
            std::vector<AnyBlock> rows;
            std::vector<typename Set::Range> kept;
            for (UInt128 i; i < listing->RowCount(); i += UInt128{1}) {
                const PlanListing::Row row = listing->RowAt(i);
                const bool free = row.Status == SubnetStatus::None || row.Status == SubnetStatus::Free ||
                                  row.Status == SubnetStatus::Allocated;
                if (row.Kind != PlanListing::RowKind::Subnet || !free) continue;
                rows.push_back(row.Block);
                kept.push_back(Set::Range::Of(std::get<Block>(row.Block)));
            }
            Set taken;
            if (!node.Inputs().Taken.empty()) {
                std::vector<Block> blocks;
                for (const std::string& text : node.Inputs().Taken)
                    if (const auto read = ParseBlockListLine(text); read && *read)
                        if (const auto* b = std::get_if<Block>(&**read)) blocks.push_back(*b);
                taken = Set::Of(blocks);
            }
            const Set rest = Difference(Difference(Set({Set::Range::Of(whole)}), taken), Set(std::move(kept)));
            for (const Block& b : rest.Cover()) rows.push_back(b);
            std::sort(rows.begin(), rows.end(), BlockOrder());
            return rows;
        },
        *node.Block());
}

std::vector<AnyBlock>::const_iterator RowOf(const std::vector<AnyBlock>& rows, const AnyBlock& subnet) {
    const auto it = std::lower_bound(rows.begin(), rows.end(), subnet, BlockOrder());
    return it != rows.end() && *it == subnet ? it : rows.end();
}

std::string NotASubnet(const AnyBlock& subnet, const PlanNode& node) {
    return BlockText(subnet) + " is not a subnet of the plan of " +
           (node.Block() ? BlockText(*node.Block()) : QuoteArgument(node.Inputs().Block));
}

}  // namespace

template <class Edit>
Parsed<TreeEdit> PlanTree::Edited(const NodePath& path, Edit edit) const {
    std::vector<const PlanNode*> nodes{root_.get()};
    for (const AnyBlock& step : path) {
        const SubnetInfo* info = nodes.back()->Info(step);
        if (!info || !info->Child) return Refusal("there is no plan inside " + BlockText(step));
        nodes.push_back(info->Child.get());
    }
    TreeEdit outcome;
    PlanNode changed = *nodes.back();
    if (const Checked done = edit(changed, outcome); !done) return Refusal(done.Error());
    auto node = std::make_shared<const PlanNode>(std::move(changed));
    for (std::size_t i = path.size(); i-- > 0;) {
        PlanNode parent = *nodes[i];
        parent.subnets_[path[i]].Child = std::move(node);
        node = std::make_shared<const PlanNode>(std::move(parent));
    }
    outcome.Tree = PlanTree(std::move(node));
    return outcome;
}

const PlanNode* PlanTree::Find(const NodePath& path) const {
    const PlanNode* node = root_.get();
    for (const AnyBlock& step : path) {
        const SubnetInfo* info = node->Info(step);
        if (!info || !info->Child) return nullptr;
        node = info->Child.get();
    }
    return node;
}

namespace {

bool FindFrom(const PlanNode& node, const AnyBlock& block, NodePath& path) {
    if (node.Block() == block) return true;
    for (const auto& [subnet, info] : node.Subnets()) {
        if (!info.Child) continue;
        path.push_back(subnet);
        if (FindFrom(*info.Child, block, path)) return true;
        path.pop_back();
    }
    return false;
}

}  // namespace

std::optional<NodePath> PlanTree::FindBlock(const AnyBlock& block) const {
    NodePath path;
    if (FindFrom(*root_, block, path)) return path;
    return std::nullopt;
}

Parsed<TreeEdit> PlanTree::Replan(const NodePath& path, PlanInputs inputs) const {
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        if (!path.empty()) inputs.Block = node.inputs_.Block;
        node.inputs_ = std::move(inputs);
        node.hand_ = nullptr;
        node.Settle(&outcome.Detached, &outcome.Reattached);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::MakeByHand(const NodePath& path) const {
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        auto rows = HandRows(node);
        if (!rows) return Refusal(rows.Error());
        node.MakeHand(std::move(*rows), outcome);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::Split(const NodePath& path, const AnyBlock& subnet) const {
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        auto rows = HandRows(node);
        if (!rows) return Refusal(rows.Error());
        const auto at = RowOf(*rows, subnet);
        if (at == rows->end()) return Refusal(NotASubnet(subnet, node));
        const bool single = std::visit([](const auto& b) { return b.HostBits() == 0; }, subnet);
        if (single) return Refusal(BlockText(subnet) + " is a single address; it has no halves");
        const auto index = at - rows->cbegin();
        std::visit(
            [&](const auto& b) {
                std::vector<AnyBlock>& list = *rows;
                list[static_cast<std::size_t>(index)] = Half(b, false);
                list.insert(list.begin() + index + 1, Half(b, true));
            },
            subnet);
        node.MakeHand(std::move(*rows), outcome);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::Join(const NodePath& path, const AnyBlock& subnet) const {
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        auto rows = HandRows(node);
        if (!rows) return Refusal(rows.Error());
        if (RowOf(*rows, subnet) == rows->end()) return Refusal(NotASubnet(subnet, node));
        if (node.block_ && PrefixOf(subnet) <= PrefixOf(*node.block_))
            return Refusal(BlockText(subnet) + " is the whole block; it has no other half to join");
        const AnyBlock buddy = std::visit([](const auto& b) -> AnyBlock { return Buddy(b); }, subnet);
        const auto other = RowOf(*rows, buddy);
        if (other == rows->end())
            return Refusal(BlockText(subnet) + " cannot be joined: its other half " + BlockText(buddy) +
                           " is not a subnet of the plan (it is split, or taken)");
        const AnyBlock whole = std::visit(
            [](const auto& b) -> AnyBlock {
                using Block = std::decay_t<decltype(b)>;
                return Block::Containing(b.Network, b.Prefix - 1);
            },
            subnet);
        const auto first = std::min(RowOf(*rows, subnet), other);
        const auto index = first - rows->cbegin();
        std::vector<AnyBlock>& list = *rows;
        list.erase(list.begin() + index + 1);
        list[static_cast<std::size_t>(index)] = whole;
        node.MakeHand(std::move(*rows), outcome);
        return kDone;
    });
}

namespace {

// The request a VLSM node's subnet was placed for.
std::optional<std::size_t> RequestOf(const PlanNode& node, const AnyBlock& subnet) {
    if (!IsVlsm(node) || !node.Listing()) return std::nullopt;
    const auto row = node.Listing()->SubnetRow(subnet);
    if (!row) return std::nullopt;
    return node.Listing()->RowAt(*row).Request;
}

}  // namespace

Parsed<TreeEdit> PlanTree::SetName(const NodePath& path, const AnyBlock& subnet, std::string name) const {
    if (auto problem = NameProblem(name)) return Refusal("the name " + *problem);
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        if (!node.HasSubnet(subnet)) return Refusal(NotASubnet(subnet, node));
        if (const auto request = RequestOf(node, subnet)) {
            node.inputs_.Requests[*request].Name = std::move(name);
        } else {
            node.subnets_[subnet].Name = std::move(name);
            if (node.subnets_[subnet].Empty()) node.subnets_.erase(subnet);
            if (!node.ByHand()) return kDone;
        }
        node.Settle(&outcome.Detached, &outcome.Reattached);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::SetNote(const NodePath& path, const AnyBlock& subnet, std::string note) const {
    if (auto problem = NoteProblem(note)) return Refusal("the note " + *problem);
    return Edited(path, [&](PlanNode& node, TreeEdit&) -> Checked {
        if (!node.HasSubnet(subnet)) return Refusal(NotASubnet(subnet, node));
        node.subnets_[subnet].Note = std::move(note);
        if (node.subnets_[subnet].Empty()) node.subnets_.erase(subnet);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::SetVlan(const NodePath& path, const AnyBlock& subnet, int vlan) const {
    if (vlan < 0 || vlan > kMostVlan)
        return Refusal("VLAN " + std::to_string(vlan) + " is outside 1 to " + std::to_string(kMostVlan));
    return Edited(path, [&](PlanNode& node, TreeEdit&) -> Checked {
        if (!node.HasSubnet(subnet)) return Refusal(NotASubnet(subnet, node));
        node.subnets_[subnet].Vlan = vlan;
        if (node.subnets_[subnet].Empty()) node.subnets_.erase(subnet);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::SetKept(const NodePath& path, const AnyBlock& subnet, bool kept) const {
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        const auto request = RequestOf(node, subnet);
        if (!request) {
            if (!node.HasSubnet(subnet)) return Refusal(NotASubnet(subnet, node));
            return Refusal(BlockText(subnet) + " is not planned for a request; only a VLSM plan keeps its subnets");
        }
        node.inputs_.Requests[*request].At = kept ? std::optional<AnyBlock>(subnet) : std::nullopt;
        node.Settle(&outcome.Detached, &outcome.Reattached);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::PlanInside(const NodePath& path, const AnyBlock& subnet, PlanInputs inputs) const {
    return Edited(path, [&](PlanNode& node, TreeEdit&) -> Checked {
        if (!node.HasSubnet(subnet)) return Refusal(NotASubnet(subnet, node));
        SubnetInfo& info = node.subnets_[subnet];
        if (info.Child) return Refusal(BlockText(subnet) + " already holds a plan");
        inputs.Block = BlockText(subnet);
        info.Child = std::make_shared<const PlanNode>(PlanNode::Of(std::move(inputs)));
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::RemovePlan(const NodePath& path, const AnyBlock& subnet) const {
    return Edited(path, [&](PlanNode& node, TreeEdit&) -> Checked {
        const auto it = node.subnets_.find(subnet);
        if (it == node.subnets_.end() || !it->second.Child) return Refusal(BlockText(subnet) + " holds no plan");
        it->second.Child = nullptr;
        if (it->second.Empty()) node.subnets_.erase(it);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::DropDetached(const NodePath& path, const AnyBlock& subnet) const {
    return Edited(path, [&](PlanNode& node, TreeEdit&) -> Checked {
        if (node.detached_.erase(subnet) == 0) return Refusal(BlockText(subnet) + " is not detached");
        return kDone;
    });
}

// --- Printing.

namespace {

// "Europe 10.16.0.0/12", or the block alone.
std::string Step(const std::string* name, const AnyBlock& block) {
    return name && !name->empty() ? IsolatedName(*name) + " " + BlockText(block) : BlockText(block);
}

class NodeRows final : public TreeRows {
public:
    NodeRows(const PlanNode& node, ListingFormat format, std::size_t depth, std::size_t left, std::string path)
        : node_(node), format_(format), left_(left), path_(std::move(path)) {
        Depth = depth;
        Parent = node.Block() ? BlockText(*node.Block()) : std::string();
        for (const auto& [block, info] : node.Subnets()) NameWidth = std::max(NameWidth, DisplayWidth(info.Name));
    }

    Added For(const PlanListing::Row& row) const override {
        Added added;
        const SubnetInfo* info = node_.Info(row.Block);
        if (!info) return added;
        added.Name = node_.NameOf(row);
        if (!info->Note.empty()) added.Note = &info->Note;
        added.Vlan = info->Vlan;
        added.Child = info->Child && left_ > 0;
        return added;
    }

    void WriteChild(const PlanListing::Row& row, OutputBuffer& out) override {
        Write(*node_.Info(row.Block)->Child, format_, out, Depth + 1, left_ - 1,
              path_ + " > " + Step(node_.NameOf(row), row.Block), true);
    }

    // The node's listing, and in the text its plans after it.
    static void Write(const PlanNode& node, ListingFormat format, OutputBuffer& out, std::size_t depth,
                      std::size_t left, const std::string& path, bool nested) {
        const std::string indent(2 * depth, ' ');
        if (format == ListingFormat::Text) out.Write(indent + path + "\n");
        if (!node.Listing()) {
            if (format == ListingFormat::Text) out.Write(indent + "No plan: " + EscapeControls(node.Listing().Error()) + "\n");
            if (format == ListingFormat::Json) out.Write("null");
            return;
        }
        NodeRows rows(node, format, depth, left, path);
        rows.Nested = nested;
        ListingWriter(*node.Listing(), format, &rows).WriteAll(out);
        if (format != ListingFormat::Text || left == 0) return;
        for (const auto& [block, info] : node.Subnets()) {
            if (!info.Child) continue;
            const auto row = node.Listing()->SubnetRow(block);
            const std::string* name = row ? node.NameOf(node.Listing()->RowAt(*row)) : nullptr;
            out.Write("\n");
            Write(*info.Child, format, out, depth + 1, left - 1, path + " > " + Step(name, block), true);
        }
    }

private:
    const PlanNode& node_;
    ListingFormat format_;
    std::size_t left_;
    std::string path_;
};

}  // namespace

void WriteTree(const PlanTree& tree, ListingFormat format, OutputBuffer& out, const TreePrinting& printing) {
    const PlanNode* node = &tree.Root();
    std::string path = node->Block() ? BlockText(*node->Block()) : node->Inputs().Block;
    for (const AnyBlock& step : printing.From) {
        const SubnetInfo* info = node->Info(step);
        if (!info || !info->Child) return;
        const auto row = node->Listing() ? node->Listing()->SubnetRow(step) : std::nullopt;
        path += " > " + Step(row ? node->NameOf(node->Listing()->RowAt(*row)) : nullptr, step);
        node = info->Child.get();
    }
    if (format == ListingFormat::Csv)
        out.Write(TreeCsvHeader(node->Block() && std::holds_alternative<Ipv6Block>(*node->Block())));
    NodeRows::Write(*node, format, out, printing.From.size(), std::min(printing.Depth, kMostTreeDepth), path, false);
}

}  // namespace maskcraft
