// The planner with a large plan: opens it on BLOCK into PREFIX, scrolls to
// the last row and paints, then times keystrokes in the block field to the
// repainted results. The clocks run from the window's construction and from
// each key, to the end of the paints that follow.
//
// usage: planner_probe BLOCK PREFIX KEYSTROKES
// prints: open_ns=... rss_kib=... last_row=... then one keystroke time in
// nanoseconds a line. The keys alternate: Backspace takes the block's last
// digit, which leaves another plan (10.0.0.0/2 plans its network 0.0.0.0/2)
// or an input that cannot be planned (10.0.0.0/), and typing it back plans
// the whole block again, so both ways are timed.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>
#include <vector>

#include "planner/blockplan.h"
#include "paint_probe.h"
#include "planner_setup.h"
#include "planner/subnet_table_model.h"

using namespace maskcraft;
using namespace maskcraft::bench;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: planner_probe BLOCK PREFIX KEYSTROKES\n");
        return 2;
    }
    const QString block = QString::fromLocal8Bit(argv[1]);
    const int keystrokes = std::atoi(argv[3]);
    // Qt's own start-up is not the planner's.
    QWidget warmUp;
    warmUp.show();
    QApplication::processEvents();

    const long long start = MonotonicNs();
    BlockPlan plan;
    QLineEdit* blockEdit = PlanByPrefix(plan, block, QString::fromLocal8Bit(argv[2]));
    plan.show();
    QApplication::processEvents();
    auto* table = plan.findChild<QTableView*>(QStringLiteral("subnetTable"));
    Key(table, Qt::Key_End, {}, Qt::ControlModifier);
    Paint();
    const long long opened = MonotonicNs();

    const SubnetTableModel& model = plan.model();
    const QString lastRow =
        model.data(model.index(model.rowCount() - 2, PlanListing::NetworkColumn)).toString() + QLatin1Char('|') +
        model.data(model.index(model.rowCount() - 1, PlanListing::NetworkColumn)).toString();
    std::printf("open_ns=%lld rss_kib=%ld last_row=%s\n", opened - start, ResidentKiB(), qPrintable(lastRow));

    const QString digit = block.right(1);
    std::vector<long long> times;
    times.reserve(static_cast<std::size_t>(keystrokes));
    for (int i = 0; i < keystrokes; ++i) {
        const long long t = MonotonicNs();
        if (i % 2 == 0) Key(blockEdit, Qt::Key_Backspace, {});
        else Key(blockEdit, digit.at(0).unicode(), digit);
        Paint();
        times.push_back(MonotonicNs() - t);
    }
    if (blockEdit->text() != block && blockEdit->text() != block.chopped(1)) {
        std::fprintf(stderr, "the block field holds \"%s\"\n", qPrintable(blockEdit->text()));
        return 1;
    }
    for (long long t : times) std::printf("%lld\n", t);
    return 0;
}
