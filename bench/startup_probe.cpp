// Maskcraft's own start-up, as app/main.cpp does it: prints when the splash
// and then the main frame first paint, and the resident memory at that
// point, then quits. The runner takes the splash's fixed second off.
// With --frame-only it builds and shows the main frame at once, with no
// splash, so the frame's own cost shows instead of hiding in the splash's
// second; splash_ns is then the frame's paint too.
#include <QIcon>
#include <QTimer>
#include <cstring>

#include "classful/frm_startup.h"
#include "maskcraft/plan.h"
#include "classful/mdiform1.h"
#include "paint_probe.h"
#include "platform/display.h"

using namespace maskcraft;
using namespace maskcraft::bench;

int main(int argc, char* argv[]) {
    const bool frameOnly = argc > 1 && std::strcmp(argv[1], "--frame-only") == 0;
    DisplayOpening opening(QStringLiteral("startup_probe"), QString());
    QApplication app(argc, argv);
    if (!opening.opened()) return 1;
    QApplication::setApplicationName(QStringLiteral("Maskcraft"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.maskcraft.Maskcraft"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maskcraft/maskcraft.svg")));

    NetworkPlan plan;
    long long splashPainted = 0;
    FirstPaint framePaint([](QWidget* w) { return qobject_cast<MDIForm1*>(w) != nullptr; },
                          [&] {
                              const long long now = MonotonicNs();
                              std::printf("splash_ns=%lld frame_ns=%lld rss_kib=%ld\n",
                                          frameOnly ? now : splashPainted, now, ResidentKiB());
                              std::fflush(stdout);
                              QTimer::singleShot(0, &app, &QCoreApplication::quit);
                          });
    app.installEventFilter(&framePaint);
    if (frameOnly) {
        auto* frame = new MDIForm1(plan);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        return QApplication::exec();
    }
    auto* splash = new frm_Startup(plan);
    FirstPaint splashPaint([splash](QWidget* w) { return w == splash; }, [&] { splashPainted = MonotonicNs(); });
    app.installEventFilter(&splashPaint);
    splash->show();
    return QApplication::exec();
}
