// The outline of a plan tree kept up to date edit by edit, plans made,
// removed, set aside and brought back, undone at random: it must show what
// an outline made afresh from the same tree shows, and tell its views of
// every change as Qt's models must.
#include <QAbstractItemModelTester>
#include <QTest>
#include <functional>
#include <random>

#include "planner/plan_outline.h"

using maskcraft::AnyBlock;
using maskcraft::NodePath;
using maskcraft::PlanInputs;
using maskcraft::PlanOutline;
using maskcraft::PlanTree;

namespace {

// "depth label greyed" lines, depth first.
QStringList Lines(const PlanOutline& outline) {
    QStringList lines;
    const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < outline.rowCount(parent); ++row) {
            const QModelIndex item = outline.index(row, 0, parent);
            const bool greyed = !(outline.flags(item) & Qt::ItemIsEnabled);
            lines << QString::number(depth) + " " + item.data().toString() + (greyed ? " (greyed)" : "");
            walk(item, depth + 1);
        }
    };
    walk({}, 0);
    return lines;
}

PlanInputs Count(const char* block, int count) {
    PlanInputs inputs;
    inputs.Block = block;
    inputs.Count = maskcraft::UInt128{static_cast<std::uint64_t>(count)};
    return inputs;
}

// The subnets of the node at `path`.
std::vector<AnyBlock> Subnets(const PlanTree& tree, const NodePath& path) {
    std::vector<AnyBlock> subnets;
    const auto& listing = *tree.Find(path)->Listing();
    for (maskcraft::UInt128 i; i < listing.RowCount(); i += maskcraft::UInt128{1})
        if (const auto row = listing.RowAt(i); row.Kind == maskcraft::PlanListing::RowKind::Subnet)
            subnets.push_back(row.Block);
    return subnets;
}

}  // namespace

class PlanOutlineTest : public QObject {
    Q_OBJECT

private slots:
    void followsEditsAsAnOutlineMadeAfresh();
};

void PlanOutlineTest::followsEditsAsAnOutlineMadeAfresh() {
    std::mt19937 random(5);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    PlanTree tree(maskcraft::PlanNode::Of(Count("10.0.0.0/16", 8)));
    std::vector<PlanTree> history{tree};
    PlanOutline outline;
    QAbstractItemModelTester tester(&outline, QAbstractItemModelTester::FailureReportingMode::QtTest);
    outline.setTree(tree);
    for (int step = 0; step < 400; ++step) {
        // A node at random, found by walking down from the top.
        NodePath path;
        while (random() % 3 != 0) {
            std::vector<AnyBlock> held;
            for (const auto& [subnet, info] : tree.Find(path)->Subnets())
                if (info.Child) held.push_back(subnet);
            if (held.empty()) break;
            path.push_back(held[pick(held.size())]);
        }
        const std::vector<AnyBlock> subnets = Subnets(tree, path);
        const AnyBlock subnet = subnets[pick(subnets.size())];
        maskcraft::Parsed<maskcraft::TreeEdit> edit = maskcraft::Refusal(std::string("none"));
        switch (random() % 6) {
        case 0:
        case 1: edit = tree.PlanInside(path, subnet, Count("", 2 + static_cast<int>(pick(3)))); break;
        case 2: edit = tree.RemovePlan(path, subnet); break;
        // A new count sets plans aside or brings them back.
        case 3: edit = tree.Replan(path, Count("10.0.0.0/16", 2 + static_cast<int>(pick(7)))); break;
        case 4: edit = tree.SetName(path, subnet, "site " + std::to_string(step)); break;
        case 5:
            tree = history[pick(history.size())];  // as Undo and Redo do
            break;
        }
        if (edit) tree = edit->Tree;
        history.push_back(tree);
        outline.setTree(tree);
        PlanOutline afresh;
        afresh.setTree(tree);
        QCOMPARE(Lines(outline), Lines(afresh));
        // A plan's row leads back to it.
        const QModelIndex row = outline.indexOf(path);
        QCOMPARE(row.isValid(), tree.Find(path) != nullptr);
        if (row.isValid()) QCOMPARE(*outline.pathOf(row), path);
    }
    QVERIFY(Lines(outline).join('\n').contains("set aside"));
}

QTEST_MAIN(PlanOutlineTest)
#include "plan_outline_test.moc"
