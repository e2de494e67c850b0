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
    kept.Provider = inputs.Provider;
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
    node.CountPlans();
    return node;
}

const std::vector<AnyBlock>& PlanNode::Hand() const noexcept {
    static const std::vector<AnyBlock> kNone;
    return hand_ ? *hand_ : kNone;
}

void PlanNode::Settle(std::vector<AnyBlock>* detached, std::vector<AnyBlock>* reattached) {
    const auto block = ParseBlock(inputs_.Block);
    block_ = block ? std::optional<AnyBlock>(*block) : std::nullopt;
    List();
    // What leaves for the detached, and what comes back from them; nothing
    // is copied when nothing moves, as in most edits of a large plan.
    const auto held = [this](const SubnetInfos::value_type& entry) { return !entry.second.Empty() && HasSubnet(entry.first); };
    const auto back = [this](const SubnetInfos::value_type& entry) {
        return HasSubnet(entry.first) && !(Info(entry.first) && !Info(entry.first)->Empty());
    };
    if (std::all_of(subnets_.begin(), subnets_.end(), held) && std::none_of(detached_.begin(), detached_.end(), back))
        return;
    // Every entry one way, as when a new count sets aside every plan inside or
    // brings them all back: the map moves whole, sharing its runs.
    const auto every = [](const SubnetInfos& infos, std::vector<AnyBlock>* told) {
        if (told)
            for (const auto& entry : infos) told->push_back(entry.first);
        return infos;
    };
    const auto carried = [](const SubnetInfos::value_type& entry) { return !entry.second.Empty(); };
    if (detached_.empty() && std::none_of(subnets_.begin(), subnets_.end(), held) &&
        std::all_of(subnets_.begin(), subnets_.end(), carried)) {
        detached_ = every(std::exchange(subnets_, {}), detached);
        return;
    }
    if (subnets_.empty() && std::all_of(detached_.begin(), detached_.end(), back)) {
        subnets_ = every(std::exchange(detached_, {}), reattached);
        if (hand_) List();
        return;
    }
    std::vector<SubnetInfos::value_type> staying, leaving, returning, aside;
    for (const auto& entry : subnets_) {
        if (held(entry)) staying.push_back(entry);
        else if (!entry.second.Empty()) leaving.push_back(entry);
    }
    for (const auto& entry : detached_) (back(entry) ? returning : aside).push_back(entry);
    if (detached)
        for (const auto& entry : leaving) detached->push_back(entry.first);
    if (reattached)
        for (const auto& entry : returning) reattached->push_back(entry.first);
    // Both sorted; a block that leaves again takes the place of what it left before.
    const auto merged = [](std::vector<SubnetInfos::value_type> first, std::vector<SubnetInfos::value_type> second) {
        std::vector<SubnetInfos::value_type> all;
        all.reserve(first.size() + second.size());
        auto a = first.begin(), b = second.begin();
        while (a != first.end() || b != second.end()) {
            if (b == second.end() || (a != first.end() && BlockOrder()(a->first, b->first))) {
                all.push_back(std::move(*a++));
            } else {
                if (a != first.end() && a->first == b->first) ++a;
                all.push_back(std::move(*b++));
            }
        }
        return all;
    };
    const bool returned = !returning.empty();
    subnets_ = SubnetInfos::Sorted(merged(std::move(staying), std::move(returning)));
    detached_ = SubnetInfos::Sorted(merged(std::move(aside), std::move(leaving)));
    // A by-hand node's names are in its listing: one that came back shows.
    if (hand_ && returned) List();
}

void PlanNode::CountPlans() {
    const auto holds = [](const SubnetInfos::value_type& entry) { return entry.second.Child != nullptr; };
    holdsPlans_ = std::any_of(subnets_.begin(), subnets_.end(), holds) || std::any_of(detached_.begin(), detached_.end(), holds);
}

void PlanNode::List() {
    // A block by hand that the provider does not take is named as itself, not as a request.
    if (hand_ && inputs_.Provider != Provider::Standard)
        for (const AnyBlock& block : *hand_)
            if (auto refused = SizeRefused(block, inputs_.Provider)) {
                listing_ = std::make_shared<const Parsed<PlanListing>>(Parsed<PlanListing>::Refused(std::move(*refused)));
                return;
            }
    listing_ = std::make_shared<const Parsed<PlanListing>>(
        PlanFromInputs(hand_ ? AsKeptRequests(inputs_, *hand_, subnets_) : inputs_));
}

bool PlanNode::HasSubnet(const AnyBlock& subnet) const {
    return *listing_ && (*listing_)->SubnetRow(subnet).has_value();
}

const SubnetInfo* PlanNode::Info(const AnyBlock& subnet) const {
    const auto it = subnets_.find(subnet);
    return it == subnets_.end() ? nullptr : &it->second;
}

const std::string* PlanNode::NameOf(const PlanListing::Row& row) const {
    if ((row.Name && !row.Name->empty()) || row.Kind != PlanListing::RowKind::Subnet) return row.Name;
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

template <class Change>
void PlanNode::Carry(const AnyBlock& subnet, Change change) {
    SubnetInfo& info = subnets_[subnet];
    change(info);
    if (info.Empty()) subnets_.erase(subnet);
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
                std::vector<typename Set::Range> ranges;
                for (const std::string& text : node.Inputs().Taken)
                    if (const auto read = ParseSpanLine(text); read && *read)
                        if (const auto* r = std::get_if<typename Set::Range>(&(*read)->Range)) ranges.push_back(*r);
                taken = Set(std::move(ranges));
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
    changed.CountPlans();  // the nodes above hold plans still: this one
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
        if (inputs.Provider != node.inputs_.Provider) RuleInside(node, node.inputs_.Provider, inputs.Provider);
        node.inputs_ = std::move(inputs);
        node.hand_ = nullptr;
        node.Settle(&outcome.Detached, &outcome.Reattached);
        return kDone;
    });
}

void PlanTree::RuleInside(PlanNode& node, Provider from, Provider to) {
    for (SubnetInfos* infos : {&node.subnets_, &node.detached_}) {
        std::vector<AnyBlock> holding;
        for (const auto& [block, info] : *infos)
            if (info.Child) holding.push_back(block);
        for (const AnyBlock& block : holding) {
            std::shared_ptr<const PlanNode>& child = (*infos)[block].Child;
            if (child->inputs_.Provider != from) continue;  // a plan with its own keeps it
            PlanNode ruled = *child;
            ruled.inputs_.Provider = to;
            RuleInside(ruled, from, to);
            ruled.Settle(nullptr, nullptr);
            child = std::make_shared<const PlanNode>(std::move(ruled));
        }
    }
}

Parsed<TreeEdit> PlanTree::SetProvider(const NodePath& path, Provider provider) const {
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        const Provider was = node.inputs_.Provider;
        node.inputs_.Provider = provider;
        RuleInside(node, was, provider);
        node.Settle(&outcome.Detached, &outcome.Reattached);
        return kDone;
    });
}

template <class Change>
Parsed<TreeEdit> PlanTree::EditedByHand(const NodePath& path, Change change) const {
    return Edited(path, [&](PlanNode& node, TreeEdit& outcome) -> Checked {
        auto rows = HandRows(node);
        if (!rows) return Refusal(rows.Error());
        if (const Checked changed = change(node, *rows); !changed) return changed;
        node.MakeHand(std::move(*rows), outcome);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::MakeByHand(const NodePath& path) const {
    return EditedByHand(path, [](const PlanNode&, std::vector<AnyBlock>&) -> Checked { return kDone; });
}

Parsed<TreeEdit> PlanTree::Split(const NodePath& path, const AnyBlock& subnet) const {
    return EditedByHand(path, [&](const PlanNode& node, std::vector<AnyBlock>& rows) -> Checked {
        const auto at = RowOf(rows, subnet);
        if (at == rows.end()) return Refusal(NotASubnet(subnet, node));
        const bool single = std::visit([](const auto& b) { return b.HostBits() == 0; }, subnet);
        if (single) return Refusal(BlockText(subnet) + " is a single address; it has no halves");
        const auto index = at - rows.cbegin();
        const AnyBlock half = std::visit([](const auto& b) -> AnyBlock { return Half(b, false); }, subnet);
        if (auto refused = SizeRefused(half, node.Inputs().Provider)) return Refusal(std::move(*refused));
        std::visit(
            [&](const auto& b) {
                rows[static_cast<std::size_t>(index)] = Half(b, false);
                rows.insert(rows.begin() + index + 1, Half(b, true));
            },
            subnet);
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::Join(const NodePath& path, const AnyBlock& subnet) const {
    return EditedByHand(path, [&](const PlanNode& node, std::vector<AnyBlock>& rows) -> Checked {
        const auto at = RowOf(rows, subnet);
        if (at == rows.end()) return Refusal(NotASubnet(subnet, node));
        if (node.Block() && PrefixOf(subnet) <= PrefixOf(*node.Block()))
            return Refusal(BlockText(subnet) + " is the whole block; it has no other half to join");
        const AnyBlock buddy = std::visit([](const auto& b) -> AnyBlock { return Buddy(b); }, subnet);
        const auto other = RowOf(rows, buddy);
        if (other == rows.end())
            return Refusal(BlockText(subnet) + " cannot be joined: its other half " + BlockText(buddy) +
                           " is not a subnet of the plan (it is split, or taken)");
        const AnyBlock whole = std::visit(
            [](const auto& b) -> AnyBlock {
                using Block = std::decay_t<decltype(b)>;
                return Block::Containing(b.Network, b.Prefix - 1);
            },
            subnet);
        if (auto refused = SizeRefused(whole, node.Inputs().Provider)) return Refusal(std::move(*refused));
        const auto index = std::min(at, other) - rows.cbegin();
        rows.erase(rows.begin() + index + 1);
        rows[static_cast<std::size_t>(index)] = whole;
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
            node.Carry(subnet, [&](SubnetInfo& info) { info.Name = std::move(name); });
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
        node.Carry(subnet, [&](SubnetInfo& info) { info.Note = std::move(note); });
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::SetVlan(const NodePath& path, const AnyBlock& subnet, int vlan) const {
    if (vlan < 0 || vlan > kMostVlan)
        return Refusal("VLAN " + std::to_string(vlan) + " is outside 1 to " + std::to_string(kMostVlan));
    return Edited(path, [&](PlanNode& node, TreeEdit&) -> Checked {
        if (!node.HasSubnet(subnet)) return Refusal(NotASubnet(subnet, node));
        node.Carry(subnet, [&](SubnetInfo& info) { info.Vlan = vlan; });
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
        inputs.Provider = node.inputs_.Provider;
        info.Child = std::make_shared<const PlanNode>(PlanNode::Of(std::move(inputs)));
        return kDone;
    });
}

Parsed<TreeEdit> PlanTree::RemovePlan(const NodePath& path, const AnyBlock& subnet) const {
    return Edited(path, [&](PlanNode& node, TreeEdit&) -> Checked {
        const SubnetInfo* held = node.Info(subnet);
        if (!held || !held->Child) return Refusal(BlockText(subnet) + " holds no plan");
        node.Carry(subnet, [](SubnetInfo& info) { info.Child = nullptr; });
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

// What a node's rows carry, for its listing.
class NodeRows final : public TreeRows {
public:
    NodeRows(const PlanNode& node, std::size_t depth, std::size_t left) : node_(node), left_(left) {
        Depth = depth;
        Parent = node.Block() ? BlockText(*node.Block()) : std::string();
        for (const auto& [block, info] : node.Subnets()) {
            NameWidth = std::max(NameWidth, DisplayWidth(info.Name));
            NoteWidth = std::max(NoteWidth, DisplayWidth(info.Note));
        }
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

private:
    const PlanNode& node_;
    std::size_t left_;
};

// The path of the plan inside `subnet` of a node at `path`.
std::string ChildPath(const PlanNode& node, const std::string& path, const AnyBlock& subnet) {
    const auto row = node.Listing() ? node.Listing()->SubnetRow(subnet) : std::nullopt;
    return path + " > " + Step(row ? node.NameOf(node.Listing()->RowAt(*row)) : nullptr, subnet);
}

std::string NoPlanLine(const PlanNode& node) { return "No plan: " + EscapeControls(node.Listing().Error()); }

struct Start {
    const PlanNode* Node = nullptr;  // null when the path leads nowhere
    std::string Path;
};

Start StartOf(const PlanTree& tree, const NodePath& from) {
    Start start{&tree.Root(), tree.Root().Block() ? BlockText(*tree.Root().Block()) : tree.Root().Inputs().Block};
    for (const AnyBlock& step : from) {
        const SubnetInfo* info = start.Node->Info(step);
        if (!info || !info->Child) return {};
        start.Path = ChildPath(*start.Node, start.Path, step);
        start.Node = info->Child.get();
    }
    return start;
}

}  // namespace

void WriteTree(const PlanTree& tree, ListingFormat format, OutputBuffer& out, const TreePrinting& printing) {
    TreeWriter(tree, format, printing).WriteAll(out);
}

bool PrintsFlat(const PlanTree& tree, const TreePrinting& printing) {
    return printing.From.empty() && tree.Root().Flat() && tree.Root().Listing();
}

struct TreeWriter::Frame {
    Frame(const PlanNode& node, std::string path, std::size_t depth, std::size_t left)
        : Node(node), Path(std::move(path)), Depth(depth), Left(left) {}
    const PlanNode& Node;
    std::string Path;
    std::size_t Depth, Left;
    std::optional<NodeRows> Rows;
    std::optional<ListingWriter> Writer;
    bool Begun = false, Listed = false;
    SubnetInfos::const_iterator Next;  // the text's next plan after the table
};

TreeWriter::TreeWriter(PlanTree tree, ListingFormat format, TreePrinting printing)
    : tree_(std::move(tree)), format_(format), printing_(std::move(printing)) {}

TreeWriter::~TreeWriter() = default;

void TreeWriter::Push(const PlanNode& node, std::string path, std::size_t left) {
    stack_.push_back(std::make_unique<Frame>(node, std::move(path), printing_.From.size() + stack_.size(), left));
}

bool TreeWriter::WriteSome(OutputBuffer& out, std::uint64_t rows) {
    const bool text = format_ == ListingFormat::Text;
    if (!begun_) {
        begun_ = true;
        Start start = StartOf(tree_, printing_.From);
        if (!start.Node) return false;
        if (format_ == ListingFormat::Csv)
            out.Write(TreeCsvHeader(start.Node->Block() && std::holds_alternative<Ipv6Block>(*start.Node->Block()),
                                    printing_.ReverseZones));
        Push(*start.Node, std::move(start.Path), std::min(printing_.Depth, kMostTreeDepth));
    }
    while (!stack_.empty()) {
        Frame& frame = *stack_.back();
        const std::string indent(2 * frame.Depth, ' ');
        if (!frame.Begun) {
            frame.Begun = true;
            if (text) out.Write(indent + frame.Path + "\n");
            if (!frame.Node.Listing()) {
                if (text) out.Write(indent + NoPlanLine(frame.Node) + "\n");
                if (format_ == ListingFormat::Json) out.Write("null");
                stack_.pop_back();
                continue;
            }
            frame.Rows.emplace(frame.Node, frame.Depth, frame.Left);
            frame.Rows->Nested = stack_.size() > 1;
            frame.Writer.emplace(*frame.Node.Listing(), format_, &*frame.Rows);
            if (printing_.ReverseZones) frame.Writer->ShowReverseZones();
        }
        if (!frame.Listed) {
            if (rows == 0) return true;
            const UInt128 before = frame.Writer->Written();
            const bool more = frame.Writer->WriteSome(out, rows);
            rows -= (frame.Writer->Written() - before).Low();
            if (const auto& row = frame.Writer->ChildDue()) {
                Push(*frame.Node.Info(row->Block)->Child, ChildPath(frame.Node, frame.Path, row->Block), frame.Left - 1);
                continue;
            }
            if (more) return true;
            frame.Listed = true;
            if (!text || frame.Left == 0) {
                stack_.pop_back();
                continue;
            }
            frame.Next = frame.Node.Subnets().begin();
        }
        while (frame.Next != frame.Node.Subnets().end() && !frame.Next->second.Child) ++frame.Next;
        if (frame.Next == frame.Node.Subnets().end()) {
            stack_.pop_back();
            continue;
        }
        const auto& [block, info] = *frame.Next++;
        out.Write("\n");
        Push(*info.Child, ChildPath(frame.Node, frame.Path, block), frame.Left - 1);
    }
    return false;
}

void TreeWriter::WriteAll(OutputBuffer& out) {
    while (WriteSome(out, std::uint64_t{1} << 20)) {
    }
}

struct PrintedTree::Entry {
    Entry(const PlanNode& node, std::string path, std::size_t depth, bool blank)
        : Node(node), Path(std::move(path)), Depth(depth), Blank(blank) {}
    const PlanNode& Node;
    std::string Path;
    std::size_t Depth;
    bool Blank;  // a blank line before it, as before every plan inside another
    std::optional<NodeRows> Rows;
    std::optional<ListingWriter> Writer;  // with a listing
};

PrintedTree::PrintedTree(PlanTree tree, TreePrinting printing) : tree_(std::move(tree)) {
    Start start = StartOf(tree_, printing.From);
    if (start.Node) Add(*start.Node, std::move(start.Path), printing.From.size(), std::min(printing.Depth, kMostTreeDepth), false);
}

PrintedTree::~PrintedTree() = default;

void PrintedTree::Add(const PlanNode& node, std::string path, std::size_t depth, std::size_t left, bool blank) {
    auto& entry = *entries_.emplace_back(std::make_unique<Entry>(node, std::move(path), depth, blank));
    firstLines_.push_back(lines_);
    lines_ += UInt128{blank ? 2u : 1u};
    if (!node.Listing()) {
        lines_ += UInt128{1};
        return;
    }
    entry.Rows.emplace(node, depth, left);
    entry.Writer.emplace(*node.Listing(), ListingFormat::Text, &*entry.Rows);
    lines_ += node.Listing()->TextLineCount();
    if (left == 0) return;
    for (const auto& [block, info] : node.Subnets())
        if (info.Child) Add(*info.Child, ChildPath(node, entry.Path, block), depth + 1, left - 1, true);
}

const PlanNode* PrintedTree::First() const noexcept { return entries_.empty() ? nullptr : &entries_.front()->Node; }

UInt128 PrintedTree::RowCount() const {
    UInt128 rows;
    for (const auto& entry : entries_)
        if (entry->Writer) rows += entry->Node.Listing()->RowCount();
    return rows;
}

double PrintedTree::EstimatedBytes(ListingFormat format) const {
    double bytes = 0;
    for (const auto& entry : entries_) {
        bytes += static_cast<double>(entry->Path.size() + 2 * entry->Depth + 2);
        if (!entry->Writer) continue;
        const PlanListing& listing = *entry->Node.Listing();
        // What the tree adds to a row: the indent or the depth and block, and
        // the VLAN and note columns, notes taken as half their widest.
        const double added = format == ListingFormat::Csv    ? static_cast<double>(entry->Rows->Parent.size() + 8)
                             : format == ListingFormat::Json ? 24.0
                                                             : static_cast<double>(2 * entry->Depth + 8);
        bytes += listing.EstimatedBytes(format) +
                 (added + static_cast<double>(entry->Rows->NoteWidth) / 2) * listing.RowCount().ToDouble();
    }
    return bytes;
}

UInt128 PrintedTree::TextLineCount() const { return lines_; }

std::string PrintedTree::TextLine(const UInt128& i) const {
    const auto at = std::upper_bound(firstLines_.begin(), firstLines_.end(), i);
    if (at == firstLines_.begin() || i >= lines_) return {};
    const Entry& entry = *entries_[static_cast<std::size_t>(at - firstLines_.begin()) - 1];
    UInt128 line = i - *(at - 1);
    if (entry.Blank) {
        if (line == UInt128{}) return {};
        line = line - UInt128{1};
    }
    const std::string indent(2 * entry.Depth, ' ');
    if (line == UInt128{}) return indent + entry.Path;
    if (!entry.Writer) return indent + NoPlanLine(entry.Node);
    return entry.Writer->TextLine(line - UInt128{1});
}

std::size_t PrintedTree::WidestTextLine() const {
    std::size_t widest = 0;
    for (const auto& entry : entries_) {
        const std::size_t indent = 2 * entry->Depth;
        widest = std::max({widest, indent + DisplayWidth(entry->Path),
                           entry->Writer ? entry->Writer->WidestTextLine() : indent + DisplayWidth(NoPlanLine(entry->Node))});
    }
    return widest;
}

std::string PlanWay(const PlanNode& node) {
    const auto count = [](const UInt128& n, const std::string& what) {
        return n.ToDecimal() + " " + what + (n == UInt128{1} ? "" : "s");
    };
    if (node.ByHand()) return "by hand, " + count(UInt128{node.Hand().size()}, "subnet");
    switch (node.Inputs().By) {
    case PlanBy::Count: return count(node.Inputs().Count, "subnet");
    case PlanBy::Prefix: return "/" + std::to_string(node.Inputs().Prefix) + " subnets";
    case PlanBy::Hosts: return "VLSM, " + count(UInt128{node.Inputs().Requests.size()}, "request");
    }
    return {};
}

}  // namespace maskcraft
