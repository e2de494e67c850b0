// The planner importing a large IPAM export as taken space: the longest the
// window's thread goes without answering, from the import's start to the
// plan around the imported rows shown, and the whole time.
//
// usage: import_probe FILE BLOCK
// prints: rows=... total_ns=... longest_stall_ns=...
#include <QTimer>
#include <cstdio>

#include "paint_probe.h"
#include "planner/blockplan.h"
#include "planner_setup.h"
#include "planner/taken_list_model.h"

using namespace maskcraft;
using namespace maskcraft::bench;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_probe FILE BLOCK\n");
        return 2;
    }
    BlockPlan plan;
    PlanByPrefix(plan, QString::fromLocal8Bit(argv[2]), QStringLiteral("/24"));
    plan.show();
    Paint();

    // A tick every millisecond: the gap between two is how long the thread was held.
    long long last = MonotonicNs(), longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const long long now = MonotonicNs();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    const long long start = MonotonicNs();
    last = start;
    plan.importTakenFile(QString::fromLocal8Bit(argv[1]));
    const int before = plan.taken().rowCount();
    while (plan.taken().rowCount() <= before + 1) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Paint();  // the re-plan the rows set off, and its paint
    const long long shown = MonotonicNs() - start;
    // What follows (the recovery file) still counts against the thread.
    const long long settle = MonotonicNs() + 1'000'000'000LL;
    while (MonotonicNs() < settle) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("rows=%d total_ns=%lld longest_stall_ns=%lld\n", plan.taken().rowCount(), shown, longest);
    return 0;
}
