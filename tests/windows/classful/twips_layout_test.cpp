// Every window laid out in twips, at desktop fonts from 1 to 2 times the
// default: each label's and button's text must fit its rectangle, measured
// with QFontMetrics, and stay within the window (the splash: its frame).
#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <memory>

#include "classful/form1.h"
#include "classful/frm_about.h"
#include "classful/frm_startup.h"
#include "classful/notices.h"
#include "text_fit.h"
#include "classful/twips.h"

using namespace maskcraft;

// Builds each window under a scaled application font and compares the rectangles its texts need
// with the rectangles they have. The data functions supply the scales, and for the first test also
// a function that makes the window, so that nothing is built until the row's font is set. A window
// that is still hidden belongs to the test body, while a visible one stays open until cleanup()
// closes it and puts the font back. Both tests scale from the same saved font and share one plan.
class TwipsLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Saved before a row changes the font, so scales never compound: 2.0 after 1.5 is twice the
    // default, not three times.
    void initTestCase() { defaultFont_ = QApplication::font(); }
    void cleanup();
    void textFitsAtEveryFontScale_data();
    void textFitsAtEveryFontScale();
    void splashNameClearsTheIcon_data();
    void splashNameClearsTheIcon();

private:
    QFont defaultFont_;
    // Passed by reference to the windows, so it is a member and outlives those that stay open
    // after a test body returns.
    NetworkPlan plan_;
};

// Runs after each row, including one that failed and returned early.
void TwipsLayoutTest::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QApplication::setFont(defaultFont_);
}

using MakeWindow = std::function<QWidget*(NetworkPlan&)>;
// Lets a test table store the function as a column and QFETCH read it back.
Q_DECLARE_METATYPE(MakeWindow)

void TwipsLayoutTest::textFitsAtEveryFontScale_data() {
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<double>("scale");
    const QList<QPair<const char*, MakeWindow>> windows = {
        {"Form1",
         [](NetworkPlan& plan) -> QWidget* {
             auto* form = new Form1(plan);
             // If the window is visible on return, the test does not own it, and closing it in
             // cleanup() then deletes it.
             form->setAttribute(Qt::WA_DeleteOnClose);
             // The longest captions the window shows.
             form->findChild<QLineEdit*>("Text1")->setText("224");
             form->findChild<QLineEdit*>("Text5")->setText("254");
             return form;
         }},
        {"Error255", [](NetworkPlan&) -> QWidget* { return Error255::showNotice(); }},
        {"Error254", [](NetworkPlan&) -> QWidget* { return Error254::showNotice(); }},
        {"frm_About", [](NetworkPlan&) -> QWidget* { return frm_About::showAbout(); }},
        // Not shown: its first paint would start loading the main frame.
        {"frm_Startup", [](NetworkPlan& plan) -> QWidget* { return new frm_Startup(plan); }},
    };
    // Five windows at four scales give 20 rows, named like "Form1 at 1.25".
    for (const auto& [name, make] : windows)
        for (double scale : {1.0, 1.25, 1.5, 2.0})
            QTest::addRow("%s at %.2f", name, scale) << make << scale;
}

void TwipsLayoutTest::textFitsAtEveryFontScale() {
    QFETCH(MakeWindow, make);
    QFETCH(double, scale);
    QFont font = defaultFont_;
    // Needs a default font sized in points, as pointSizeF() is -1 for one sized in pixels. 10 pt
    // at 1.25 becomes 12.5 pt.
    font.setPointSizeF(defaultFont_.pointSizeF() * scale);
    QApplication::setFont(font);

    std::unique_ptr<QWidget> owned;
    QPointer<QWidget> window = make(plan_);
    // A hidden window is deleted when this function returns, also when a QVERIFY ends it early.
    if (!window->isVisible()) owned.reset(window);
    const TwipsLayout* layout = TwipsLayout::of(window);
    QVERIFY(layout);
    const QRect bounds = layout->bounds();

    int checked = 0;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(control);
        // A label without text, such as one that shows only a picture, is skipped; a button counts
        // whatever its caption.
        const bool text = (label && !label->text().isEmpty()) || qobject_cast<QAbstractButton*>(control);
        if (!text) continue;
        ++checked;
        const QRect room = text_fit::TextRoom(control);
        const QRect needs = text_fit::TextNeeds(control, room);
        const QByteArray where = control->objectName().toLatin1() + " needs " + QByteArray::number(needs.width()) +
                                 "x" + QByteArray::number(needs.height()) + " in " +
                                 QByteArray::number(room.width()) + "x" + QByteArray::number(room.height());
        // Position counts as well as size: text that is small enough but shifted past an edge
        // fails. Touching the edges passes.
        QVERIFY2(room.contains(needs), where.constData());
        // A control can be roomy enough for its text and still reach past the window, which the
        // check above would not notice.
        QVERIFY2(bounds.contains(needs), (where + " and outside the window's bounds").constData());
    }
    // Without this, a window in which no text was found would pass with nothing measured.
    QVERIFY(checked >= 2);
}

void TwipsLayoutTest::splashNameClearsTheIcon_data() {
    QTest::addColumn<double>("scale");
    for (double scale : {1.0, 1.25, 1.5, 2.0}) QTest::addRow("font at %.2f", scale) << scale;
}

// The product name beside the icon, never over it, and the icon unstretched,
// in the control the window places it in.
void TwipsLayoutTest::splashNameClearsTheIcon() {
    QFETCH(double, scale);
    QFont font = defaultFont_;
    font.setPointSizeF(defaultFont_.pointSizeF() * scale);
    QApplication::setFont(font);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maskcraft/maskcraft.svg")));
    // Never shown, so the pixmap and geometry read below must be in place once the constructor
    // returns.
    frm_Startup splash(plan_);
    const auto* icon = splash.findChild<QLabel*>("Image1");
    const auto* name = splash.findChild<QLabel*>("lbl_ProductName");
    // In the units of widget geometry: a pixmap 96 pixels wide at a device pixel ratio of 2 counts
    // as 48.
    const QSize picture = icon->pixmap().deviceIndependentSize().toSize();
    QCOMPARE(picture.width(), picture.height());
    QCOMPARE(picture.height(), icon->height());
    // The last column the picture covers, hence the -1: from 10 with a width of 48 it is 57, and
    // the name may start at 58. The picture's width is used, as the label may be wider.
    const int drawnRight = icon->geometry().left() + picture.width() - 1;
    const QRect text = text_fit::TextNeeds(name, text_fit::TextRoom(name));
    QVERIFY2(text.left() > drawnRight, qPrintable(QStringLiteral("the name starts at %1, the icon ends at %2")
                                                      .arg(text.left())
                                                      .arg(drawnRight)));
}

QTEST_MAIN(TwipsLayoutTest)
#include "twips_layout_test.moc"
