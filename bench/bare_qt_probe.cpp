// The floor for start-up: a bare Qt program with what the main frame holds
// (a main window, an MDI area, a few fields and labels, a hidden text view)
// and the program's window icon, which under X is drawn at four sizes for
// the window manager, and nothing else of Maskcraft, quitting after its
// first paint.
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include "paint_probe.h"

using namespace maskcraft::bench;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(MASKCRAFT_ICON_FILE)));
    QMainWindow frame;
    frame.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    auto* fields = new QWidget;
    for (int i = 0; i < 5; ++i) (new QLineEdit(fields))->setGeometry(120 + 40 * i, 8, 33, 19);
    for (int i = 0; i < 8; ++i) (new QLabel(QStringLiteral("Label"), fields))->setGeometry(16, 40 + 20 * i, 90, 17);
    auto* report = new QPlainTextEdit;
    area->addSubWindow(report)->hide();
    area->addSubWindow(fields)->showMaximized();
    frame.resize(515, 281);

    FirstPaint painted([&frame](QWidget* w) { return w == &frame; },
                       [&] {
                           const long long now = MonotonicNs();
                           std::printf("splash_ns=%lld frame_ns=%lld rss_kib=%ld\n", now, now, ResidentKiB());
                           std::fflush(stdout);
                           QTimer::singleShot(0, &app, &QCoreApplication::quit);
                       });
    app.installEventFilter(&painted);
    frame.show();
    return QApplication::exec();
}
