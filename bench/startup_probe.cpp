// Maskcraft's own start-up, as app/main.cpp does it: prints when the splash
// and then the main frame first paint, and the resident memory at that
// point, then quits. The runner takes the splash's fixed second off.
#include <QIcon>
#include <QTimer>

#include "frm_startup.h"
#include "maskcraft/plan.h"
#include "mdiform1.h"
#include "paint_probe.h"
#include "platform/display.h"

using namespace maskcraft;
using namespace maskcraft::bench;

int main(int argc, char* argv[]) {
    DisplayOpening opening(QStringLiteral("startup_probe"), QString());
    QApplication app(argc, argv);
    if (!opening.Opened()) return 1;
    QApplication::setApplicationName(QStringLiteral("Maskcraft"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.maskcraft.Maskcraft"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maskcraft/maskcraft.svg")));

    NetworkPlan plan;
    auto* splash = new frm_Startup(plan);
    long long splashPainted = 0;
    FirstPaint splashPaint([splash](QWidget* w) { return w == splash; }, [&] { splashPainted = MonotonicNs(); });
    FirstPaint framePaint([](QWidget* w) { return qobject_cast<MDIForm1*>(w) != nullptr; },
                          [&] {
                              std::printf("splash_ns=%lld frame_ns=%lld rss_kib=%ld\n", splashPainted,
                                          MonotonicNs(), ResidentKiB());
                              std::fflush(stdout);
                              QTimer::singleShot(0, &app, &QCoreApplication::quit);
                          });
    app.installEventFilter(&splashPaint);
    app.installEventFilter(&framePaint);
    splash->show();
    return QApplication::exec();
}
