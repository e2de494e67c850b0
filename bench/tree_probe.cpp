// The planner on trees of plans at their largest. The large tree is
// 0.0.0.0/0 into /16 (65,536 subnets), 10,000 of whose subnets hold a plan
// of about 93 subnets (an equal split by count, a VLSM plan by hosts, or
// one by hand), with names, notes and VLANs on some: 10,001 plans and about
// a million subnets, the same every run. The lazy tree holds 2001:db8::/32
// into /64 as the plan of a subnet.
//
// usage: tree_probe write FILE       the large tree as a plan file
//        tree_probe write-v6 FILE    the lazy tree as a plan file
//        tree_probe open FILE        prints read_ns= parse_ns= shown_ns= open_ns= rss_kib= nodes=
//        tree_probe open-v6 FILE     opens it, shows the /64 split and scrolls to its last row:
//                                    prints open_ns= last_row=
//        tree_probe use FILE ROUNDS [PART]
//                                    the large tree opened, then one line a sample: "WHAT NS";
//                                    PART (select, root-keys, inner-keys, undo,
//                                    recovery) runs that part alone,
//                                    for a profiler
//
// Each time runs from the action (a key, a selection, an undo) to the end
// of the paints that follow, offscreen.
#include <QAbstractItemModel>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>
#include <QUndoStack>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "paint_probe.h"
#include "planner/address_map.h"
#include "planner/blockplan.h"
#include "planner/plan_recovery.h"
#include "planner/plan_scroll.h"
#include "planner/subnet_table_model.h"

using namespace maskcraft;
using namespace maskcraft::bench;

namespace {

constexpr int kPlansInside = 10000;
constexpr int kChildSubnets = 93;

AnyBlock Block(const std::string& text) { return *ParseBlock(text); }

std::string Slash16(std::uint32_t i) { return std::to_string(i >> 8) + "." + std::to_string(i & 255) + ".0.0/16"; }

std::vector<AnyBlock> SubnetsOf(const PlanNode& node) {
    std::vector<AnyBlock> subnets;
    const PlanListing& listing = *node.Listing();
    for (UInt128 i; i < listing.RowCount(); i = i + UInt128{1})
        if (const auto row = listing.RowAt(i); row.Kind == PlanListing::RowKind::Subnet) subnets.push_back(row.Block);
    return subnets;
}

// A name, note or VLAN on about a tenth of a plan's subnets.
SubnetInfos Carried(const PlanNode& node, bool named, std::mt19937& random) {
    SubnetInfos infos;
    for (const AnyBlock& subnet : SubnetsOf(node)) {
        if (random() % 10 != 0) continue;
        SubnetInfo& info = infos[subnet];
        if (named) info.Name = "net-" + std::to_string(random() % 100000);
        if (random() % 2) info.Note = "rack " + std::to_string(random() % 400);
        if (random() % 2) info.Vlan = 1 + static_cast<int>(random() % kMostVlan);
        if (info.Empty()) info.Vlan = 10;
    }
    return infos;
}

std::shared_ptr<const PlanNode> Inside(std::uint32_t index, std::mt19937& random) {
    const std::string block = Slash16(index);
    PlanInputs inputs;
    inputs.Block = block;
    std::optional<std::vector<AnyBlock>> hand;
    switch (index % 3) {
    case 0:
        inputs.By = PlanBy::Count;
        inputs.Count = UInt128{kChildSubnets};
        break;
    case 1:
        inputs.By = PlanBy::Hosts;
        for (int i = 0; i < kChildSubnets; ++i)
            inputs.Requests.push_back({"lan-" + std::to_string(i), 2 + random() % 499, -1});
        break;
    default: {
        // 35 /22 and 58 /23 cover the /16: 93 blocks.
        std::vector<int> quarters(64);
        for (int i = 0; i < 64; ++i) quarters[static_cast<std::size_t>(i)] = i;
        std::shuffle(quarters.begin(), quarters.end(), random);
        hand.emplace();
        const std::uint32_t base = index << 16;
        for (std::size_t i = 0; i < quarters.size(); ++i) {
            const std::uint32_t at = base + static_cast<std::uint32_t>(quarters[i]) * 1024;
            const auto text = [](std::uint32_t a, int prefix) {
                return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                       std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255) + "/" + std::to_string(prefix);
            };
            if (i < 29) {
                hand->push_back(Block(text(at, 23)));
                hand->push_back(Block(text(at + 512, 23)));
            } else {
                hand->push_back(Block(text(at, 22)));
            }
        }
    }
    }
    const PlanNode bare = PlanNode::Of(inputs, hand);
    if (!bare.Listing()) {
        std::fprintf(stderr, "%s: %s\n", block.c_str(), bare.Listing().Error().c_str());
        std::exit(1);
    }
    return std::make_shared<const PlanNode>(PlanNode::Of(inputs, hand, Carried(bare, index % 3 != 1, random)));
}

PlanTree LargeTree() {
    std::mt19937 random(20261218);
    PlanInputs inputs;
    inputs.Block = "0.0.0.0/0";
    inputs.By = PlanBy::Prefix;
    inputs.Prefix = 16;
    std::vector<std::uint32_t> indices(65536);
    for (std::uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
    std::shuffle(indices.begin(), indices.end(), random);
    SubnetInfos subnets;
    for (std::size_t i = 0; i < indices.size() && i < kPlansInside + 5000; ++i) {
        SubnetInfo& info = subnets[Block(Slash16(indices[i]))];
        info.Name = "site-" + std::to_string(indices[i]);
        if (i % 5 == 0) info.Note = "leased line " + std::to_string(random() % 1000);
        if (i % 3 == 0) info.Vlan = 1 + static_cast<int>(random() % kMostVlan);
        if (i < kPlansInside) info.Child = Inside(indices[i], random);
    }
    return PlanTree(PlanNode::Of(inputs, std::nullopt, std::move(subnets)));
}

PlanTree LazyTree() {
    PlanInputs root;
    root.Block = "2001:db8::/31";
    root.By = PlanBy::Prefix;
    root.Prefix = 32;
    PlanInputs inside;
    inside.Block = "2001:db8::/32";
    inside.By = PlanBy::Prefix;
    inside.Prefix = 64;
    PlanInputs sibling;
    sibling.Block = "2001:db9::/32";
    sibling.By = PlanBy::Count;
    sibling.Count = UInt128{16};
    SubnetInfos subnets;
    subnets[Block("2001:db8::/32")] = {"core", "every /64 of the site", 100,
                                       std::make_shared<const PlanNode>(PlanNode::Of(inside))};
    subnets[Block("2001:db9::/32")] = {"lab", {}, 0, std::make_shared<const PlanNode>(PlanNode::Of(sibling))};
    return PlanTree(PlanNode::Of(root, std::nullopt, std::move(subnets)));
}

void Count(const PlanNode& node, std::size_t& nodes, UInt128& subnets) {
    ++nodes;
    subnets = subnets + node.Listing()->SubnetCount();
    for (const auto& [subnet, info] : node.Subnets())
        if (info.Child) Count(*info.Child, nodes, subnets);
}

int Write(const PlanTree& tree, const char* path) {
    const std::string text = WritePlanTree(tree);
    std::ofstream(path, std::ios::binary) << text;
    std::size_t nodes = 0;
    UInt128 subnets;
    Count(tree.Root(), nodes, subnets);
    std::printf("nodes=%zu subnets=%s bytes=%zu\n", nodes, subnets.ToDecimal().c_str(), text.size());
    return 0;
}

struct Opened {
    long long read, parsed, shown;
};

// The file read and checked as the window's job does, then shown.
Opened Open(BlockPlan& plan, const char* path) {
    const long long start = MonotonicNs();
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) std::exit(1);
    const QByteArray bytes = file.readAll();
    const long long read = MonotonicNs();
    QString why;
    const auto tree =
        BlockPlan::Plannable(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &why);
    if (!tree) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::exit(1);
    }
    const long long parsed = MonotonicNs();
    plan.setPlan(*tree, QString::fromLocal8Bit(path));
    plan.show();
    Paint();
    return {read - start, parsed - read, MonotonicNs() - parsed};
}

template <class T>
T* Widget(const BlockPlan& plan, const char* name) {
    T* found = plan.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "no %s\n", name);
        std::exit(1);
    }
    return found;
}

void Print(const char* what, long long ns) { std::printf("%s %lld\n", what, ns); }

// The window's own work, whatever else the machine runs.
long long ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Times `action` to the end of its paints.
long long Timed(const std::function<void()>& action) {
    const long long start = MonotonicNs();
    action();
    Paint();
    return MonotonicNs() - start;
}

void Fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

// Backspace, then the character it took typed back, in turn.
void Keys(QLineEdit* field, int rounds, const char* what) {
    field->setFocus(Qt::OtherFocusReason);
    Paint();
    const QString was = field->text();
    const QString last = was.right(1);
    for (int i = 0; i < rounds; ++i)
        Print(what, Timed([&] {
                  if (i % 2 == 0) Key(field, Qt::Key_Backspace, {});
                  else Key(field, last.at(0).unicode(), last);
              }));
    if (field->text() != was) Fail("a field did not come back to its text");
}

std::vector<QModelIndex> Indexes(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    std::vector<QModelIndex> all;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        all.push_back(index);
        for (const QModelIndex& below : Indexes(model, index)) all.push_back(below);
    }
    return all;
}

int Use(const char* path, int rounds, const std::string& part) {
    const auto runs = [&](const char* name) { return part.empty() || part == name; };
    BlockPlan plan;
    plan.resize(1000, 700);
    Open(plan, path);
    auto* outline = Widget<QTreeView>(plan, "outline");
    auto* map = Widget<AddressMap>(plan, "addressMap");
    auto* undo = plan.findChild<QUndoStack*>();
    auto* recovery = plan.findChild<PlanRecovery*>();
    auto* scroll = plan.findChild<PlanScroll*>();
    if (!undo || !recovery || !scroll) Fail("no undo stack, recovery or table scroll");
    const PlanTree opened = plan.tree();
    std::mt19937 random(7);

    // A node chosen in the outline, any of them, and the map's paint of it.
    const std::vector<QModelIndex> nodes = Indexes(*outline->model());
    if (nodes.size() != kPlansInside + 1) Fail("the outline does not list every plan");
    for (int i = 0; i < rounds && runs("select"); ++i) {
        const QModelIndex index = i % 10 == 0 ? nodes.front() : nodes[random() % nodes.size()];
        if (index == outline->currentIndex()) continue;
        Print("select", Timed([&] {
                  outline->setCurrentIndex(index);
                  outline->scrollTo(index);
              }));
        const char* const shown = plan.node().empty() ? "map_root" : "map_child";
        for (int j = 0; j < 3; ++j) Print(shown, Timed([&] { map->repaint(); }));
    }

    // The top plan's map zoomed by keys about a /16 that holds a plan, to 64
    // of its /16s or to 4, where the plans inside are drawn and named: the
    // plans in view are asked for as the map paints.
    std::vector<UInt128> holding;
    for (const auto& [subnet, info] : opened.Root().Subnets())
        if (info.Child) holding.push_back(std::visit([](const auto& b) { return UInt128{b.Network.ToValue()}; }, subnet));
    if (runs("select")) plan.showNode({});
    for (int i = 0; i < rounds && runs("select"); ++i) {
        map->zoomWhole();
        Paint();
        const UInt128 at = holding[random() % holding.size()];
        Print("map_zoomed", Timed([&] {
                  for (int step = 0; step < (i % 2 ? 7 : 5); ++step) map->zoomIn(at);
                  map->repaint();
              }));
    }
    map->zoomWhole();

    // Keys in the root's block and in an equal split's size. The steps that
    // set aside every plan inside come last: the window keeps the width of
    // the note that lists them, which slows every later paint.
    plan.showNode({});
    Paint();
    if (runs("root-keys")) Keys(Widget<QLineEdit>(plan, "blockEdit"), rounds, "key_root_block");
    NodePath split;
    for (const auto& [subnet, info] : plan.tree().Root().Subnets())
        if (info.Child && !info.Child->ByHand() && info.Child->Inputs().By == PlanBy::Count) {
            split = {subnet};
            break;
        }
    plan.showNode(split);
    Paint();
    if (runs("inner-keys")) Keys(Widget<QLineEdit>(plan, "sizeEdit"), rounds, "key_child_size");

    // Keys in an equal split's size while a recovery write of the whole tree
    // runs, and while none does, in blocks of ten in random order, with the
    // window thread's own CPU time. A write starts as the window's timer
    // starts it; the wait for the last one to end is not timed.
    plan.showNode(split);
    Paint();
    auto* size = Widget<QLineEdit>(plan, "sizeEdit");
    size->setFocus(Qt::OtherFocusReason);
    const QString last = size->text().right(1);
    std::vector<bool> blocks(runs("recovery") ? static_cast<std::size_t>(std::max(2, rounds / 10)) : 0);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = i % 2 == 0;
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (const bool writing : blocks) {
        recovery->flush();
        PlanRecovery::FinishWrites();
        Key(size, Qt::Key_Backspace, {});  // something to write
        Paint();
        if (writing) Print("recovery_start", Timed([&] { recovery->flush(); }));
        for (int i = 0; i < 10; ++i) {
            const long long cpu = ThreadCpuNs();
            Print(writing ? "key_writing" : "key_not_writing", Timed([&] {
                      if (i % 2 == 0) Key(size, last.at(0).unicode(), last);
                      else Key(size, Qt::Key_Backspace, {});
                  }));
            Print(writing ? "cpu_writing" : "cpu_not_writing", ThreadCpuNs() - cpu);
        }
        if (writing) {
            const long long start = MonotonicNs();
            PlanRecovery::FinishWrites();
            Print("recovery_left", MonotonicNs() - start);
        }
        Key(size, last.at(0).unicode(), last);
        Paint();
    }

    // Each step taken back.
    const auto undone = [&](const char* what, const std::function<void()>& step) {
        for (int i = 0; i < std::max(1, rounds / 10) && runs("undo"); ++i) {
            const PlanTree before = plan.tree();
            const NodePath at = plan.node();
            step();
            Paint();
            if (plan.tree() == before) Fail(what);
            Print(what, Timed([&] { undo->undo(); }));
            if (!(plan.tree() == before)) Fail("an undo did not give the tree back");
            plan.showNode(at);
            Paint();
        }
    };
    const auto onRow = [&](const AnyBlock& subnet) {
        scroll->showRow(*plan.model().listing().SubnetRow(subnet));
        Paint();
    };
    const auto typed = [&](QLineEdit* field) {
        field->setFocus(Qt::OtherFocusReason);
        Key(field, Qt::Key_Backspace, {});
    };
    plan.showNode(split);
    Paint();
    undone("undo_key_child", [&] { typed(Widget<QLineEdit>(plan, "sizeEdit")); });
    const AnyBlock firstOfSplit = SubnetsOf(*plan.tree().Find(split)).front();
    undone("undo_split_child", [&] {
        onRow(firstOfSplit);
        plan.splitSubnet();
    });
    plan.showNode({});
    Paint();
    AnyBlock empty = Block("0.0.0.0/16");
    for (std::uint32_t i = 0; plan.tree().Root().Info(empty) && plan.tree().Root().Info(empty)->Child; ++i)
        empty = Block(Slash16(i));
    undone("undo_plan_inside", [&] {
        onRow(empty);
        plan.planInside();
    });
    undone("undo_split_root", [&] {
        onRow(empty);
        plan.splitSubnet();
    });
    undone("undo_key_root", [&] { typed(Widget<QLineEdit>(plan, "sizeEdit")); });

    // Last, keys in the root's size.
    plan.showNode({});
    Paint();
    if (runs("root-keys")) Keys(Widget<QLineEdit>(plan, "sizeEdit"), rounds, "key_root_size");
    if (!(plan.tree() == opened)) Fail("typing back did not give the tree back");
    recovery->flush();
    PlanRecovery::FinishWrites();
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "write") return Write(LargeTree(), argv[2]);
    if (mode == "write-v6") return Write(LazyTree(), argv[2]);
    // Qt's own start-up is not the planner's.
    QWidget warmUp;
    warmUp.show();
    Paint();
    if (mode == "open") {
        const long long start = MonotonicNs();
        BlockPlan plan;
        plan.resize(1000, 700);
        const Opened opened = Open(plan, argv[2]);
        const long long end = MonotonicNs();
        std::size_t nodes = 0;
        UInt128 subnets;
        Count(plan.tree().Root(), nodes, subnets);
        std::printf("read_ns=%lld parse_ns=%lld shown_ns=%lld open_ns=%lld rss_kib=%ld nodes=%zu\n", opened.read,
                    opened.parsed, opened.shown, end - start, ResidentKiB(), nodes);
        return 0;
    }
    if (mode == "open-v6") {
        const long long start = MonotonicNs();
        BlockPlan plan;
        plan.resize(1000, 700);
        Open(plan, argv[2]);
        plan.showNode({Block("2001:db8::/32")});
        auto* table = Widget<QTableView>(plan, "subnetTable");
        Key(table, Qt::Key_End, {}, Qt::ControlModifier);
        Paint();
        const long long end = MonotonicNs();
        const SubnetTableModel& model = plan.model();
        const QString lastRow = model.data(model.index(model.rowCount() - 1, PlanListing::NetworkColumn)).toString();
        std::printf("open_ns=%lld last_row=%s\n", end - start, qPrintable(lastRow));
        return 0;
    }
    if (mode == "use" && (argc == 4 || argc == 5)) return Use(argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : "");
    std::fprintf(stderr, "usage: tree_probe write|write-v6|open|open-v6 FILE, or tree_probe use FILE ROUNDS [PART]\n");
    return 2;
}
