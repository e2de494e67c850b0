// Windows that centre themselves put the middle of their frame in the middle
// of the screen, the frame as the window system reports it once shown.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <functional>

#include "classful/frm_about.h"
#include "classful/notices.h"
#include "classful/window_placement.h"

using namespace maskcraft;

using ShowWindow = std::function<QWidget*()>;
// Table rows carry a function rather than a window, so each window opens only when its row runs;
// Qt needs the type declared to store it in a column.
Q_DECLARE_METATYPE(ShowWindow)

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    // The tests leave their notices open, so closing them here keeps a moved window from reaching
    // the next row.
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    }
    void frameIsCentred_data();
    void frameIsCentred();
    void grownFrameStaysOnScreen_data();
    void grownFrameStaysOnScreen();
    void growingMovesTheWindowBack();
};

void WindowPlacementTest::frameIsCentred_data() {
    QTest::addColumn<ShowWindow>("show");
    // Wrapped explicitly because a row's value must have exactly the column's type, and a bare
    // lambda has a type of its own.
    QTest::newRow("Error255") << ShowWindow([] { return static_cast<QWidget*>(Error255::showNotice()); });
    QTest::newRow("Error254") << ShowWindow([] { return static_cast<QWidget*>(Error254::showNotice()); });
    QTest::newRow("frm_About") << ShowWindow([] { return static_cast<QWidget*>(frm_About::showAbout()); });
}

void WindowPlacementTest::frameIsCentred() {
    QFETCH(ShowWindow, show);
    QWidget* window = show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The whole screen, panels included, not the available area that the growing test uses.
    const QPoint middle = window->screen()->geometry().center();
    // Reads the frame afresh on each call, so the polling below sees later moves. A limit of 1
    // allows one pixel on one axis; one pixel on both adds up to 2.
    const auto offBy = [&] { return (window->frameGeometry().center() - middle).manhattanLength(); };
    QTRY_VERIFY2(offBy() <= 1, qPrintable(QStringLiteral("frame centre off by %1 px").arg(offBy())));
    // Moved by the user and shown again while open: it stays where it was put.
    window->move(window->pos() + QPoint(40, 30));
    // Read back after the move rather than computed, so the comparison is with where the window
    // really went.
    const QPoint moved = window->pos();
    show();
    QCOMPARE(window->pos(), moved);
}

void WindowPlacementTest::grownFrameStaysOnScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("kept");
    // The panel row loses 28 pixels at the bottom; the second screen starts at x 1280, y 24 and
    // ends at 3200 and 1080.
    const QRect screen(0, 0, 1280, 1024), panel(0, 0, 1280, 996), right(1280, 24, 1920, 1056);
    QTest::newRow("fits") << screen << QRect(383, 100, 832, 825) << QPoint(383, 100);
    // 214 + 825 is 1039, 15 past 1024, so the top goes from 214 to 199.
    QTest::newRow("below the screen") << screen << QRect(383, 214, 832, 825) << QPoint(383, 199);
    QTest::newRow("right of the screen") << screen << QRect(600, 50, 832, 825) << QPoint(448, 50);
    QTest::newRow("below and right") << screen << QRect(1000, 900, 832, 825) << QPoint(448, 199);
    QTest::newRow("as large as the screen") << screen << QRect(10, 10, 1280, 1024) << QPoint(0, 0);
    // Lining up the right edge would put the left at -120; the top-left corner wins, and the
    // excess hangs off the right and bottom.
    QTest::newRow("larger than the screen") << screen << QRect(100, 100, 1400, 1100) << QPoint(0, 0);
    QTest::newRow("above and left") << screen << QRect(-20, -5, 832, 825) << QPoint(0, 0);
    QTest::newRow("above a panel at the bottom") << panel << QRect(383, 214, 832, 825) << QPoint(383, 171);
    // 400 + 825 is 1225, 145 past this screen's end at 1080, which gives 255.
    QTest::newRow("second screen, below") << right << QRect(1500, 400, 832, 825) << QPoint(1500, 255);
    QTest::newRow("second screen, left of it") << right << QRect(1000, 100, 832, 825) << QPoint(1280, 100);
}

// Moved no further than it sticks out, up and left, never off the top-left.
void WindowPlacementTest::grownFrameStaysOnScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    QFETCH(QPoint, kept);
    // Works on rectangles alone, so the second-screen rows need no second screen.
    const QRect placed = KeptOnScreen(frame, available);
    QCOMPARE(placed.topLeft(), kept);
    // Only the position may change, even for a frame larger than the screen.
    QCOMPARE(placed.size(), frame.size());
}

// A window near the screen's bottom right corner, grown: all of it shows.
void WindowPlacementTest::growingMovesTheWindowBack() {
    QWidget window;
    window.resize(200, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    // Leaves 50 pixels beyond the window's 200 by 150 for its frame, so it starts out on the
    // screen.
    window.move(available.bottomRight() - QPoint(250, 200));
    // On 1280 by 1024 this is 960 by 768: too large for the spot near the corner, yet with a
    // quarter of each side left for the frame.
    const QSize grown = available.size() * 3 / 4;
    GrowOnScreen(&window, grown);
    // Size and position are both polled, as the window system may apply them some time after the
    // call.
    QTRY_COMPARE(window.size(), grown);
    QTRY_VERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
}

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
