// Windows that centre themselves put the middle of their frame in the middle
// of the screen, the frame as the window system reports it once shown.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <functional>

#include "frm_about.h"
#include "notices.h"

using namespace maskcraft;

using ShowWindow = std::function<QWidget*()>;
Q_DECLARE_METATYPE(ShowWindow)

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    }
    void frameIsCentred_data();
    void frameIsCentred();
};

void WindowPlacementTest::frameIsCentred_data() {
    QTest::addColumn<ShowWindow>("show");
    QTest::newRow("Error255") << ShowWindow([] { return static_cast<QWidget*>(Error255::showNotice()); });
    QTest::newRow("Error254") << ShowWindow([] { return static_cast<QWidget*>(Error254::showNotice()); });
    QTest::newRow("frm_About") << ShowWindow([] { return static_cast<QWidget*>(frm_About::showAbout()); });
}

void WindowPlacementTest::frameIsCentred() {
    QFETCH(ShowWindow, show);
    QWidget* window = show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QPoint middle = window->screen()->geometry().center();
    const auto offBy = [&] { return (window->frameGeometry().center() - middle).manhattanLength(); };
    QTRY_VERIFY2(offBy() <= 1, qPrintable(QStringLiteral("frame centre off by %1 px").arg(offBy())));
    // Moved by the user and shown again while open: it stays where it was put.
    window->move(window->pos() + QPoint(40, 30));
    const QPoint moved = window->pos();
    show();
    QCOMPARE(window->pos(), moved);
}

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
