// Access keys: within what one Alt+letter can reach (a window's controls and
// the menu titles the frame shows beside them, or one open menu), no letter
// may name two things.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <map>
#include <memory>

#include "planner/blockplan.h"
#include "classful/frm_about.h"
#include "maskcraft/plan.h"
#include "classful/mdiform1.h"
#include "classful/notices.h"
#include "output/print_dialog.h"
#include "output/print_preview.h"
#include "classful/report.h"
#include "output/document_content.h"

using namespace maskcraft;

namespace {

// Captions by the access key they give; texts without one are left out.
class KeyOwners {
public:
    void Add(const QString& caption, const QString& owner) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty()) owners_[key.toString()] << owner + QStringLiteral(" \"") + caption + QLatin1Char('"');
    }
    // Every caption of a control that takes its access key: labels (through
    // their buddies), buttons, check boxes and group boxes.
    void AddControls(const QWidget* root) {
        for (const QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root)) continue;
            if (const auto* label = qobject_cast<const QLabel*>(w)) Add(label->text(), Name(w));
            else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) Add(button->text(), Name(w));
            else if (const auto* group = qobject_cast<const QGroupBox*>(w)) Add(group->title(), Name(w));
            else if (const auto* bar = qobject_cast<const QToolBar*>(w))
                for (const QAction* action : bar->actions()) Add(action->text(), action->objectName());
        }
    }
    void AddActions(const QList<QAction*>& actions) {
        for (const QAction* action : actions)
            if (action->isVisible() && !action->isSeparator()) Add(action->text(), action->objectName());
    }
    // "Alt+X: a, b" for each letter taken twice.
    QStringList Clashes() const {
        QStringList clashes;
        for (const auto& [key, owners] : owners_)
            if (owners.size() > 1) clashes << key + QStringLiteral(": ") + owners.join(QStringLiteral(", "));
        return clashes;
    }

private:
    static QString Name(const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
    std::map<QString, QStringList> owners_;
};

// The window's own keys, then each menu's items on their own.
QStringList Clashes(const QWidget* controls, const QMenuBar* bar) {
    QStringList clashes;
    KeyOwners window;
    window.AddControls(controls);
    if (bar) {
        window.AddActions(bar->actions());
        for (const QAction* title : bar->actions()) {
            KeyOwners menu;
            menu.AddActions(title->menu()->actions());
            for (const QString& clash : menu.Clashes()) clashes << title->text() + QStringLiteral(" menu: ") + clash;
        }
    }
    return window.Clashes() + clashes;
}

// The frame with its active child: what Alt+letter reaches while that child
// has the focus.
QStringList FrameClashes(MDIForm1& frame) {
    QMdiSubWindow* active = frame.findChild<QMdiArea*>()->activeSubWindow();
    if (!active) return {QStringLiteral("no active child")};
    return Clashes(active->widget(), frame.menuBar());
}

}  // namespace

class AccessKeysTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void frameWithEachChild();
    void plannerInEveryMode();
    void dialogsAndNotices_data();
    void dialogsAndNotices();

private:
    NetworkPlan plan_;
};

void AccessKeysTest::cleanup() {
    // Deleting one window may delete others of the list: hold them weakly.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
    for (const QPointer<QWidget>& w : windows) delete w.data();
}

void AccessKeysTest::frameWithEachChild() {
    MDIForm1 frame(plan_);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(FrameClashes(frame), QStringList());
    frame.showAddresses();
    QCOMPARE(frame.findChild<QMdiArea*>()->activeSubWindow()->widget(), frame.reportWindow());
    QCOMPARE(FrameClashes(frame), QStringList());
    frame.showClasslessPlan();
    QCOMPARE(FrameClashes(frame), QStringList());
    frame.showNetworkDetails();
    QCOMPARE(FrameClashes(frame), QStringList());
}

// The size field's label changes with the way of planning, and the list of
// hosts shows only when planning by hosts.
void AccessKeysTest::plannerInEveryMode() {
    MDIForm1 frame(plan_);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.showClasslessPlan();
    auto* planBy = frame.planner()->findChild<QComboBox*>(QStringLiteral("planBy"));
    QVERIFY(planBy);
    for (int mode = 0; mode < planBy->count(); ++mode) {
        planBy->setCurrentIndex(mode);
        const QStringList clashes = FrameClashes(frame);
        QVERIFY2(clashes.isEmpty(), qPrintable(planBy->currentText() + QStringLiteral(": ") + clashes.join('\n')));
    }
}

using MakeWindow = std::function<QWidget*()>;
Q_DECLARE_METATYPE(MakeWindow)

void AccessKeysTest::dialogsAndNotices_data() {
    QTest::addColumn<MakeWindow>("make");
    const auto pageCount = [](const QPageSize&) { return UInt128{3}; };
    PrinterList printers;
    printers.names = {QStringLiteral("office")};
    printers.defaultName = QStringLiteral("office");
    QTest::newRow("About") << MakeWindow([] { return frm_About::showAbout(); });
    QTest::newRow("Error255") << MakeWindow([] { return Error255::showNotice(); });
    QTest::newRow("Error254") << MakeWindow([] { return Error254::showNotice(); });
    QTest::newRow("print to a printer") << MakeWindow([=] { return new PrintDialog(printers, {}, pageCount); });
    // With no print service the dialog writes a PDF file, whose row then shows.
    PrinterList none;
    none.result = PrintOutcome::Result::NotRunning;
    QTest::newRow("print to a file") << MakeWindow([=] { return new PrintDialog(none, {}, pageCount); });
    QTest::newRow("preview") << MakeWindow([] {
        auto lines = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"line\n"});
        return new PrintPreview(LinesContent(QStringLiteral("lines"), lines, lines));
    });
}

void AccessKeysTest::dialogsAndNotices() {
    QFETCH(MakeWindow, make);
    QPointer<QWidget> window = make();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(Clashes(window, nullptr), QStringList());
}

QTEST_MAIN(AccessKeysTest)
#include "access_keys_test.moc"
