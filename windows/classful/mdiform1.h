// The main frame and how the parts meet.
//
// MDIForm1 holds up to three child windows in its MDI area: Form1, where the
// user types the address and the subnet count; Report, which shows the range
// report; and, once View > Classless Plan opens it, BlockPlan, the planner of
// any CIDR block. Form1 keeps the shared NetworkPlan current through the
// core's refresh cycle; "Show Addresses" gathers Form1's texts and captions,
// has the core compose the report from them and the plan, and shows it in
// Report. While Report or the planner is the active child its menus stand in
// the frame's menu bar; "Network Details" brings Form1 back and the frame's
// own menus return. The planner grows the frame to its size when it opens,
// and a plan with unsaved changes is asked about before the frame closes.
//
// Saving, printing and previewing run as jobs (output_job.h) off the window's
// thread, through the platform layer (platform/) for files, the print service
// and help. The About box, the notices and help are top-level windows of
// their own.
#pragma once

#include <functional>

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "maskcraft/plan.h"
#include "maskcraft/plan_tree.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QScreen;

namespace maskcraft {

class BlockPlan;
class Form1;
class Report;

class MDIForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit MDIForm1(NetworkPlan& plan, QWidget* parent = nullptr);
    ~MDIForm1() override;

    Form1* networkDetails() const { return form1_; }
    Report* reportWindow() const { return report_; }
    BlockPlan* planner() const;

    // Opens the planner on a plan read from a file.
    void openPlan(const PlanTree& tree, const QString& path);
    // Offers back a plan that a Maskcraft which ended left unsaved, if any.
    void offerRecovery();

public slots:
    void showAddresses();
    void showNetworkDetails();
    void showClasslessPlan();
    void exit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void updateMenuBar();
    void boundToDesktop();
    void watchScreen(QScreen* screen);
    void makeRoomFor(const QWidget* child);
    // Calls `go` once a plan with changes that are not saved has been asked
    // about, and saved or let go.
    void whenPlannerMayClose(std::function<void()> go);

    NetworkPlan& plan_;
    QMdiArea* const mdiArea_;
    Report* const report_;
    QMdiSubWindow* const reportWindow_;
    Form1* const form1_;
    QMdiSubWindow* const formWindow_;
    QPointer<BlockPlan> planner_;
    // A widget, not a QMdiSubWindow: it is compared with the windows that
    // events and activations name while it is being destroyed, when it is
    // no longer a QMdiSubWindow.
    QPointer<QWidget> plannerWindow_;
    QPointer<QWidget> fieldWithFocus_;
    QList<QMenu*> menus_;
    QList<QMenu*> shownMenus_;
    bool leaving_ = false;  // Exit has asked about the plan already
};

}  // namespace maskcraft
