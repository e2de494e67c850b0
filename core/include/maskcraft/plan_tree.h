// A network's plan as a tree: a node plans a block (an equal split, VLSM,
// or by hand) and each of its subnets may carry a name, a note, a VLAN and
// a plan of its own, to any depth. Nodes are immutable and shared: an edit
// returns a new tree that shares every node off the edited path, so keeping
// the tree before an edit is how it is undone. A subnet that disappears in
// an edit keeps what it carried beside its node, detached, and gets it back
// when its block comes back.
#pragma once

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maskcraft/listing.h"
#include "maskcraft/output_buffer.h"
#include "maskcraft/plan_file.h"

namespace maskcraft {

class PlanNode;
struct TreeEdit;

inline constexpr int kMostVlan = 4094;
// A by-hand node holds its subnets one by one; a split of more is refused.
inline constexpr std::size_t kMostHandSubnets = std::size_t{1} << 22;
// Plan files and printed trees stop here, so that a file cannot nest
// deeper than a reader's stack.
inline constexpr std::size_t kMostTreeDepth = 256;

// What a subnet carries besides its block. A VLSM subnet's name is its
// request's; Name is for the other ways, and for a VLSM subnet whose request
// has none (one a file gave, or one kept from a plan by hand).
struct SubnetInfo {
    std::string Name, Note;
    int Vlan = 0;  // 1 to kMostVlan; 0 for none
    std::shared_ptr<const PlanNode> Child;
    bool Empty() const noexcept { return Name.empty() && Note.empty() && Vlan == 0 && !Child; }
    // Children by what they hold, not where.
    friend bool operator==(const SubnetInfo& a, const SubnetInfo& b);
};

// Blocks in address order, the larger first where they start alike.
struct BlockOrder {
    bool operator()(const AnyBlock& a, const AnyBlock& b) const noexcept;
};

// What a node's subnets carry, in block order. Entries are held in runs
// shared between copies, so that an edit deep in a tree copies a pointer a
// run of each node above it rather than every entry; a run is copied only
// when changed while shared.
class SubnetInfos {
public:
    using value_type = std::pair<AnyBlock, SubnetInfo>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SubnetInfos::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;
        const_iterator() = default;
        reference operator*() const { return (*(*runs_)[run_])[at_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.run_ == b.run_ && a.at_ == b.at_;
        }

    private:
        friend class SubnetInfos;
        using Runs = std::vector<std::shared_ptr<std::vector<value_type>>>;
        const_iterator(const Runs* runs, std::size_t run, std::size_t at) : runs_(runs), run_(run), at_(at) {}
        const Runs* runs_ = nullptr;
        std::size_t run_ = 0, at_ = 0;
    };

    const_iterator begin() const { return {&runs_, 0, 0}; }
    const_iterator end() const { return {&runs_, runs_.size(), 0}; }
    const_iterator find(const AnyBlock& block) const;
    bool contains(const AnyBlock& block) const { return find(block) != end(); }
    const SubnetInfo& at(const AnyBlock& block) const;
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // Entries in block order, each block once.
    static SubnetInfos Sorted(std::vector<value_type> entries);

    // The entry of `block`, made empty when there was none.
    SubnetInfo& operator[](const AnyBlock& block);
    // False, and nothing changed, when `block` has an entry already.
    bool emplace(const AnyBlock& block, SubnetInfo info);
    std::size_t erase(const AnyBlock& block);

    friend bool operator==(const SubnetInfos& a, const SubnetInfos& b);

private:
    using Run = std::vector<value_type>;
    // The run that holds `block` or would: the first whose last entry is not before it.
    std::size_t RunFor(const AnyBlock& block) const;
    Run& Owned(std::size_t run);

    const_iterator::Runs runs_;
    std::size_t size_ = 0;
};

class PlanNode {
public:
    // A node planned by `inputs` (Block as typed; a child's is its subnet),
    // or by hand into `hand` when given, with what its subnets carry: an
    // entry whose block is no subnet of the plan goes to the detached, and
    // a detached one whose block is comes back. The plan may be refused;
    // Listing() says why.
    static PlanNode Of(PlanInputs inputs, std::optional<std::vector<AnyBlock>> hand = std::nullopt,
                       SubnetInfos subnets = {}, SubnetInfos detached = {});

    const PlanInputs& Inputs() const noexcept { return inputs_; }
    // Nothing while the block as typed is not one.
    const std::optional<AnyBlock>& Block() const noexcept { return block_; }
    bool ByHand() const noexcept { return hand_ != nullptr; }
    // By hand: the subnets in address order.
    const std::vector<AnyBlock>& Hand() const noexcept;
    // The rows (a by-hand node's as a VLSM listing of its blocks), or why
    // the inputs make none.
    const Parsed<PlanListing>& Listing() const noexcept { return *listing_; }
    bool HasSubnet(const AnyBlock& subnet) const;
    const SubnetInfos& Subnets() const noexcept { return subnets_; }
    // Whether a subnet, held or set aside, holds a plan.
    bool HoldsPlans() const noexcept { return holdsPlans_; }
    const SubnetInfos& Detached() const noexcept { return detached_; }
    const SubnetInfo* Info(const AnyBlock& subnet) const;
    // The name a row shows: its request's, or else what its subnet carries.
    const std::string* NameOf(const PlanListing::Row& row) const;
    // Nothing new to version 1 files: not by hand, no kept request, and
    // nothing carried by a subnet.
    bool Flat() const;

    friend bool operator==(const PlanNode& a, const PlanNode& b);

private:
    friend class PlanTree;
    PlanNode() = default;
    // Plans again and moves entries between the subnets and the detached.
    void Settle(std::vector<AnyBlock>* detached, std::vector<AnyBlock>* reattached);
    // The listing from the inputs, or from the hand and its subnets' names.
    void List();
    // HoldsPlans() from what the subnets carry.
    void CountPlans();
    // By hand into `rows`, planned again.
    void MakeHand(std::vector<AnyBlock> rows, TreeEdit& outcome);
    // `change` made to what `subnet` carries, forgotten once it carries nothing.
    template <class Change>
    void Carry(const AnyBlock& subnet, Change change);

    PlanInputs inputs_;
    std::optional<AnyBlock> block_;
    std::shared_ptr<const std::vector<AnyBlock>> hand_;
    std::shared_ptr<const Parsed<PlanListing>> listing_;
    SubnetInfos subnets_, detached_;
    bool holdsPlans_ = false;
};

// The subnets from the root down to a node; empty for the root.
using NodePath = std::vector<AnyBlock>;

class PlanTree {
public:
    PlanTree() : PlanTree(PlanNode::Of({})) {}
    explicit PlanTree(PlanNode root) : root_(std::make_shared<const PlanNode>(std::move(root))) {}

    const PlanNode& Root() const noexcept { return *root_; }
    // Null when the path leads nowhere.
    const PlanNode* Find(const NodePath& path) const;
    // The first node of `block`, depth first in address order.
    std::optional<NodePath> FindBlock(const AnyBlock& block) const;

    // Each edit leaves this tree as it was. A path that leads nowhere, or a
    // subnet that is not one of the node's, is refused.
    // The node planned anew; a child keeps its block whatever `inputs` say.
    // A new provider goes to the plans inside that followed the node's.
    Parsed<TreeEdit> Replan(const NodePath& node, PlanInputs inputs) const;
    // The node by hand, holding the rows it has.
    Parsed<TreeEdit> MakeByHand(const NodePath& node) const;
    // A subnet into its two halves; two halves (`subnet` and its buddy)
    // into one. Either turns the node by hand first.
    Parsed<TreeEdit> Split(const NodePath& node, const AnyBlock& subnet) const;
    Parsed<TreeEdit> Join(const NodePath& node, const AnyBlock& subnet) const;
    // A VLSM subnet's name is its request's.
    Parsed<TreeEdit> SetName(const NodePath& node, const AnyBlock& subnet, std::string name) const;
    Parsed<TreeEdit> SetNote(const NodePath& node, const AnyBlock& subnet, std::string note) const;
    Parsed<TreeEdit> SetVlan(const NodePath& node, const AnyBlock& subnet, int vlan) const;  // 0 clears
    // A VLSM subnet's request kept at its block, or let go.
    Parsed<TreeEdit> SetKept(const NodePath& node, const AnyBlock& subnet, bool kept) const;
    // The rules the node's subnets follow, and those of each plan inside it
    // that followed the node's: a plan given its own keeps them.
    Parsed<TreeEdit> SetProvider(const NodePath& node, Provider provider) const;
    // A plan inside a subnet that holds none, with the node's provider, and its removal.
    Parsed<TreeEdit> PlanInside(const NodePath& node, const AnyBlock& subnet, PlanInputs inputs) const;
    Parsed<TreeEdit> RemovePlan(const NodePath& node, const AnyBlock& subnet) const;
    // What a detached subnet carried, let go.
    Parsed<TreeEdit> DropDetached(const NodePath& node, const AnyBlock& subnet) const;

    friend bool operator==(const PlanTree& a, const PlanTree& b) { return *a.root_ == *b.root_; }

private:
    explicit PlanTree(std::shared_ptr<const PlanNode> root) : root_(std::move(root)) {}
    template <class Edit>
    Parsed<TreeEdit> Edited(const NodePath& path, Edit edit) const;
    // The plans inside `node` that follow `from`, made to follow `to`.
    static void RuleInside(PlanNode& node, Provider from, Provider to);
    // The node by hand, its rows (as HandRows gives them) changed by `change`.
    template <class Change>
    Parsed<TreeEdit> EditedByHand(const NodePath& path, Change change) const;
    std::shared_ptr<const PlanNode> root_;
};

// An edit's outcome: the tree it makes, and what a window tells of it.
struct TreeEdit {
    PlanTree Tree;
    bool MadeByHand = false;  // a split or join turned the node by hand
    std::vector<AnyBlock> Detached, Reattached;
};

// --- Files.

// A plan file of either version as a tree, or the refusal naming the path
// of what is wrong: "\"subnets[\"10.32.0.0/12\"].plan.blocks[2]\": ...".
// Every node's plan must plan.
Parsed<PlanTree> ReadPlanTree(std::string_view text);
// Version 1 when the tree is its root alone and Flat(), as WritePlanFile
// writes it; version 2 otherwise.
std::string WritePlanTree(const PlanTree& tree);

// --- Printing.

struct TreePrinting {
    std::size_t Depth = kMostTreeDepth;  // levels below the first node printed
    NodePath From;                       // the node printed with what is under it
    bool ReverseZones = false;           // each row's reverse zones, a last column
};

// The tree from a node down, depth first in address order, each node's rows
// listed as it goes. Text: each node's table under its path, indented two
// blanks a depth, its plans after it. CSV: one header, each row led by its
// node's depth and block. JSON: the node's listing, a row's plan nested in
// it as "plan".
void WriteTree(const PlanTree& tree, ListingFormat format, OutputBuffer& out, const TreePrinting& printing = {});

// Whether the tree prints as its root's listing alone, as a plan without
// plans inside always has.
bool PrintsFlat(const PlanTree& tree, const TreePrinting& printing = {});

// Writes the tree as WriteTree does, a part at a time, so that a caller can
// stop between parts or say how far it got: the positions of the nodes
// under way are kept on a stack.
class TreeWriter {
public:
    TreeWriter(PlanTree tree, ListingFormat format, TreePrinting printing = {});
    ~TreeWriter();
    TreeWriter(const TreeWriter&) = delete;
    TreeWriter& operator=(const TreeWriter&) = delete;

    // Writes up to `rows` more rows of any nodes. True while there is more.
    bool WriteSome(OutputBuffer& out, std::uint64_t rows);
    void WriteAll(OutputBuffer& out);

private:
    struct Frame;
    void Push(const PlanNode& node, std::string path, std::size_t left);
    PlanTree tree_;
    ListingFormat format_;
    TreePrinting printing_;
    bool begun_ = false;
    std::vector<std::unique_ptr<Frame>> stack_;
};

// The nodes a printing of the tree lists, in the order of its text, with
// what a report needs of them without writing them: their rows, their size
// and the text a line at a time.
class PrintedTree {
public:
    explicit PrintedTree(PlanTree tree, TreePrinting printing = {});
    ~PrintedTree();
    PrintedTree(const PrintedTree&) = delete;
    PrintedTree& operator=(const PrintedTree&) = delete;

    // The first node printed; null when the path leads nowhere.
    const PlanNode* First() const noexcept;
    // The rows of every node printed.
    UInt128 RowCount() const;
    // About how many bytes WriteTree writes.
    double EstimatedBytes(ListingFormat format) const;
    // The text WriteTree writes, line by line without line ends.
    UInt128 TextLineCount() const;
    std::string TextLine(const UInt128& i) const;
    std::size_t WidestTextLine() const;

private:
    struct Entry;
    void Add(const PlanNode& node, std::string path, std::size_t depth, std::size_t left, bool blank);
    PlanTree tree_;
    std::vector<std::unique_ptr<Entry>> entries_;  // in text order
    std::vector<UInt128> firstLines_;              // each entry's first line
    UInt128 lines_;
};

// How a node plans, in a few words: "4 subnets", "/26 subnets",
// "VLSM, 3 requests", "by hand, 5 subnets".
std::string PlanWay(const PlanNode& node);

}  // namespace maskcraft
