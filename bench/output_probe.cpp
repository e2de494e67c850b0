// The planner's outputs at their largest, timed as the window does them.
//
// usage: output_probe save BLOCK PREFIX csv|text PATH
//          prints elapsed_ns: the save job from its start to its end
//        output_probe preview BLOCK PREFIX
//          prints first_page_ns rss_before_kib rss_open_kib rss_closed_kib:
//          the preview from its construction to its first page painted, and
//          resident memory before, while open and after it is closed
//        output_probe hosts ROWS KEYSTROKES
//          prints paste_ns clear_ns, then one keystroke time in the block
//          field a line, with ROWS requests in the list
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>
#include <cstring>
#include <malloc.h>

#include "planner/blockplan.h"
#include "planner/host_list_model.h"
#include "maskcraft/plan_input.h"
#include "paint_probe.h"
#include "output/print_preview.h"
#include "output/saving.h"

using namespace maskcraft;
using namespace maskcraft::bench;

namespace {

// The parsed block is a variant over the address families, so the generic lambda splits whichever
// one it holds. Both cases must return the same pointer type, as std::visit requires.
DocumentContent Plan(const char* block, const char* prefix) {
    const auto parsed = ParseBlock(block);
    return PlanContent(std::visit(
        [&](const auto& b) { return std::make_shared<const PlanListing>(*ParseSplitSize(b, prefix, {})); }, *parsed));
}


// Times one save job, with the event loop running until the job reports its end. The job's lambdas
// capture locals by reference, which holds because this function stays in loop.exec() until then.
// The end must be reported from within the loop, since a quit() before exec() has no effect.
int Save(const char* block, const char* prefix, const char* format, const char* path) {
    const DocumentContent content = Plan(block, prefix);
    QWidget window;
    QEventLoop loop;
    const long long start = MonotonicNs();
    StartJob(
        &window, {QStringLiteral("Saving"), content.Unit},
        [&](JobControl& control) {
            return WriteDocument(QString::fromLocal8Bit(path),
                               std::strcmp(format, "csv") == 0 ? SaveFormat::Csv : SaveFormat::Text, content, control);
        },
        [&](const JobResult&) { loop.quit(); });
    loop.exec();
    std::printf("elapsed_ns=%lld\n", MonotonicNs() - start);
    return 0;
}

int Preview(const char* block, const char* prefix) {
    const DocumentContent content = Plan(block, prefix);
    // Hands freed heap pages back to the system, so memory left over from building the plan does
    // not raise the baseline. The content itself lives through all three readings and so cancels
    // out of their differences.
    malloc_trim(0);
    const long before = ResidentKiB();
    long long painted = 0;
    long open = 0;
    const long long start = MonotonicNs();
    {
        PrintPreview preview(content);
        FirstPaint first([](QWidget* w) { return w->objectName() == QLatin1String("printPreview"); },
                         [&] { painted = MonotonicNs(); });
        // Installed before show(), so the first paint cannot slip by unseen. The filter's callback
        // sets painted, and the loop below waits for it to leave zero.
        qApp->installEventFilter(&first);
        preview.resize(800, 900);
        preview.show();
        while (painted == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Paint();
        // Read inside the block, while the preview is still alive. The closing brace destroys it,
        // so the last reading is of memory after it is closed.
        open = ResidentKiB();
        qApp->removeEventFilter(&first);
    }
    Paint();
    // Trimmed as before the first reading; otherwise pages the allocator keeps after the preview
    // is gone would count as still in use.
    malloc_trim(0);
    std::printf("first_page_ns=%lld rss_before_kib=%ld rss_open_kib=%ld rss_closed_kib=%ld\n", painted - start, before,
                open, ResidentKiB());
    return 0;
}

// Drives a real planner window through a paste, the keystrokes and a clear, in that order, so each
// keystroke is timed with the pasted requests in the list.
int Hosts(int rows, int keystrokes) {
    BlockPlan plan;
    plan.resize(1000, 700);
    plan.show();
    // The widgets are found by object name. findChild gives null when no child has that name and
    // type, so renaming one in the planner means renaming it here.
    plan.findChild<QComboBox*>(QStringLiteral("planBy"))->setCurrentIndex(int(BlockPlan::PlanBy::Hosts));
    auto* blockEdit = plan.findChild<QLineEdit*>(QStringLiteral("blockEdit"));
    blockEdit->setText(QStringLiteral("10.0.0.0/8"));
    Paint();
    QString lines;
    // Names are unique and sizes cycle from 1 to 30: row 0 is n0=1, row 29 is n29=30 and row 30 is
    // n30=1 again.
    for (int i = 0; i < rows; ++i) lines += QStringLiteral("n%1=%2\n").arg(i).arg(i % 30 + 1);
    auto* list = plan.findChild<QTableView*>(QStringLiteral("hostsList"));
    list->setFocus();
    long long t = MonotonicNs();
    plan.pasteHosts(lines);
    Paint();
    const long long paste = MonotonicNs() - t;
    std::vector<long long> times;
    for (int i = 0; i < keystrokes; ++i) {
        t = MonotonicNs();
        if (i % 2 == 0) Key(blockEdit, Qt::Key_Backspace, {});
        else Key(blockEdit, '8', QStringLiteral("8"));
        Paint();
        times.push_back(MonotonicNs() - t);
    }
    t = MonotonicNs();
    Key(list, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    Key(list, Qt::Key_Delete, {});
    Paint();
    const long long clear = MonotonicNs() - t;
    // The emptied list still has one row. Any other count means the keys did not clear it, and the
    // run fails before printing figures.
    if (plan.hosts().rowCount() != 1) {
        std::fprintf(stderr, "the list holds %d rows after Ctrl+A, Delete\n", plan.hosts().rowCount());
        return 1;
    }
    std::printf("paste_ns=%lld clear_ns=%lld\n", paste, clear);
    // Printed only after all the timing, so no output is written between samples.
    for (long long k : times) std::printf("%lld\n", k);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The counts include the program's name and the mode word, so save's four arguments make 6.
    // QApplication has by now removed the options it recognises from argc and argv. A wrong word
    // or count falls through to the usage text and status 2.
    if (argc == 6 && std::strcmp(argv[1], "save") == 0) return Save(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 4 && std::strcmp(argv[1], "preview") == 0) return Preview(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "hosts") == 0) return Hosts(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: output_probe save BLOCK PREFIX csv|text PATH | preview BLOCK PREFIX | hosts ROWS KEYS\n");
    return 2;
}
