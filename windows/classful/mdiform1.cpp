#include "classful/mdiform1.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "planner/blockplan.h"
#include "classful/form1.h"
#include "common/menus.h"
#include "output/output_job.h"
#include "platform/help.h"
#include "classful/report.h"
#include "common/system_colours.h"
#include "common/text_conversion.h"
#include "classful/twips.h"
#include "classful/window_placement.h"

namespace maskcraft {
namespace {

// Child windows have no control box: the user cannot close them, only
// switch between them through the menus.
QMdiSubWindow* AddChild(QMdiArea* area, QWidget* child) {
    QMdiSubWindow* window =
        area->addSubWindow(child, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setWindowIcon(QApplication::windowIcon());
    return window;
}

}  // namespace

MDIForm1::MDIForm1(NetworkPlan& plan, QWidget* parent)
    : QMainWindow(parent),
      plan_(plan),
      mdiArea_(new QMdiArea(this)),
      report_(new Report),
      reportWindow_(AddChild(mdiArea_, report_)),
      form1_(new Form1(plan)),
      formWindow_(AddChild(mdiArea_, form1_)) {
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(tr("The Maskcraft"));
    setProperty("helpTopic", QStringLiteral("network-details"));
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setBackground(palette().brush(PaletteRole(SystemColour::Workspace)));
    setCentralWidget(mdiArea_);
    createMenus();

    reportWindow_->hide();
    resize(TwipsSize(7725, 4215));
    CentreOnScreen(this);
    formWindow_->showMaximized();
    mdiArea_->setActiveSubWindow(formWindow_);

    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MDIForm1::updateMenuBar);
    connect(report_, &Report::networkDetailsRequested, this, &MDIForm1::showNetworkDetails);
    connect(report_, &Report::exitRequested, this, &MDIForm1::exit);
    InstallHelpKey(this);
    updateMenuBar();

    // A save or a print still running stops at its next part.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { CancelJobsAndWait(); });

    boundToDesktop();
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        boundToDesktop();
    });
    // Queued: the screen going away is still listed while the signal runs.
    connect(qApp, &QGuiApplication::screenRemoved, this, &MDIForm1::boundToDesktop, Qt::QueuedConnection);
}

// Closing the children on the way out activates others; the menu bar is
// gone by then.
MDIForm1::~MDIForm1() { disconnect(mdiArea_, nullptr, this, nullptr); }

void MDIForm1::showAddresses() {
    const ReportInputs inputs = form1_->collectReportInputs();
    if (form1_->isAncestorOf(QApplication::focusWidget())) fieldWithFocus_ = QApplication::focusWidget();
    reportWindow_->hide();
    std::vector<RangeRow> rows;
    const std::string text = ComposeRangeReport(inputs, plan_, &rows);
    report_->setReportText(FromStd(text), std::move(rows));
    reportWindow_->showMaximized();
    mdiArea_->setActiveSubWindow(reportWindow_);
    updateMenuBar();
}

void MDIForm1::showNetworkDetails() {
    reportWindow_->hide();
    // The MDI area restored it when the report was maximised over it.
    formWindow_->showMaximized();
    mdiArea_->setActiveSubWindow(formWindow_);
    // Back to the field the user left, not wherever the focus chain moved on to.
    if (fieldWithFocus_) fieldWithFocus_->setFocus();
    updateMenuBar();
}

BlockPlan* MDIForm1::planner() const { return planner_; }

// The planner can be closed, unlike the other children; it opens anew,
// empty, the next time.
void MDIForm1::showClasslessPlan() {
    if (!plannerWindow_) {
        planner_ = new BlockPlan;
        plannerWindow_ = mdiArea_->addSubWindow(planner_);
        plannerWindow_->setAttribute(Qt::WA_DeleteOnClose);
        plannerWindow_->setWindowIcon(QApplication::windowIcon());
        plannerWindow_->installEventFilter(this);
        connect(planner_, &BlockPlan::networkDetailsRequested, this, &MDIForm1::showNetworkDetails);
        connect(planner_, &BlockPlan::exitRequested, this, &MDIForm1::exit);
        // Measured once the planner is laid out in the frame, maximised.
        QTimer::singleShot(0, this, [this] {
            if (planner_) makeRoomFor(planner_);
        });
        // A longer error or another way of planning may want more room:
        // measured once laid out again.
        connect(planner_, &BlockPlan::planned, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (planner_ && planner_->scrolls()) makeRoomFor(planner_);
            });
        });
    }
    plannerWindow_->showMaximized();
    mdiArea_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(plannerWindow_.data()));
    planner_->findChild<QWidget*>(QStringLiteral("blockEdit"))->setFocus();
    updateMenuBar();
}

void MDIForm1::openPlan(const PlanTree& tree, const QString& path) {
    showClasslessPlan();
    planner_->setPlan(tree, path);
}

void MDIForm1::offerRecovery() {
    PlanRecovery::FindLeftOver(this, [this](std::optional<LeftOverPlan> left) {
        if (!left) return;
        const QString name = left->inputs.Path.empty() ? tr("a new plan")
                                                       : QFileInfo(FromStd(left->inputs.Path)).fileName();
        QMessageBox box(QMessageBox::Question, QStringLiteral("Maskcraft"),
                        tr("Maskcraft ended without saving the changes to %1, last changed %2. Restore them?")
                            .arg(name, QLocale().toString(left->changed, QLocale::ShortFormat)),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("restorePlan"));
        QPushButton* restore = box.addButton(tr("&Restore"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(tr("&Discard"), QMessageBox::DestructiveRole);
        // Kept for the next start.
        QPushButton* later = box.addButton(tr("Not &Now"), QMessageBox::RejectRole);
        box.setDefaultButton(restore);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() == restore) {
            showClasslessPlan();
            planner_->whenSaved([this, plan = *left] {
                if (planner_) planner_->restore(plan);
            });
        } else {
            PlanRecovery::Release(*left, box.clickedButton() == discard);
        }
    });
}

// The frame starts at its given size; the planner, opened, gets the room it
// needs for every control and ten rows of its table, as far as the screen
// has it, and the frame stays on the screen.
void MDIForm1::makeRoomFor(const QWidget* child) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize decorations = frameGeometry().size() - size();
    const QRect available = screen->availableGeometry();
    // What the child lacks, shown maximised as it is now.
    const QSize lacking = (child->sizeHint() - child->size()).expandedTo(QSize(0, 0));
    const QSize wanted = (size() + lacking).boundedTo(available.size() - decorations);
    if (wanted != size()) GrowOnScreen(this, wanted);
}

// A plan with changes that are not saved is asked about, once.
void MDIForm1::whenPlannerMayClose(std::function<void()> go) {
    if (leaving_ || !planner_) go();
    else planner_->whenSaved(std::move(go));
}

namespace {

// Whether a close may go on now. When the plan is being saved first, the
// close is refused for now and `again` closes once the save is done.
bool ClosesNow(const std::function<void(std::function<void()>)>& ask, std::function<void()> again) {
    const auto asking = std::make_shared<bool>(true), now = std::make_shared<bool>(false);
    ask([asking, now, again = std::move(again)] {
        if (*asking) *now = true;
        else again();
    });
    *asking = false;
    return *now;
}

}  // namespace

// Ends at once: the About box, notices and help go with the frame.
void MDIForm1::exit() {
    whenPlannerMayClose([this] {
        leaving_ = true;
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    const QPointer<MDIForm1> self(this);
    if (!ClosesNow([this](std::function<void()> go) { whenPlannerMayClose(std::move(go)); },
                   [self] {
                       if (self) self->close();
                   })) {
        event->ignore();
        return;
    }
    leaving_ = true;
    QMainWindow::closeEvent(event);
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plannerWindow_ && event->type() == QEvent::Close && !leaving_ && planner_) {
        const QPointer<QWidget> window = plannerWindow_;
        if (!ClosesNow([this](std::function<void()> go) { planner_->whenSaved(std::move(go)); },
                       [window] {
                           if (window) window->close();
                       })) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::createMenus() {
    QMenu* filemenu = CreateMenu(this, "filemenu", tr("&File"));
    AddMenuItem(filemenu, "printmenu", tr("&Print"))->setEnabled(false);
    AddSeparator(filemenu, "sep1");
    connect(AddMenuItem(filemenu, "exitmenu", tr("E&xit")), &QAction::triggered, this, &MDIForm1::exit);

    QMenu* addressmenu = CreateMenu(this, "addressmenu", tr("&View"));
    AddMenuItem(addressmenu, "netmenu", tr("&Network Details"))->setEnabled(false);
    connect(AddMenuItem(addressmenu, "calcmenu", tr("&Show Addresses")), &QAction::triggered, this,
            &MDIForm1::showAddresses);
    AddSeparator(addressmenu, "sep2");
    connect(AddMenuItem(addressmenu, "planmenu", tr("&Classless Plan")), &QAction::triggered, this,
            &MDIForm1::showClasslessPlan);

    QMenu* helpmenu = CreateHelpMenu(this, "helpabout", tr("&About"));

    menus_ = {filemenu, addressmenu, helpmenu};
}

// No larger than the desktop can show: a frame stretched to the window
// system's limit by a script or a window-manager rule would hold a backing
// store of gigabytes.
void MDIForm1::boundToDesktop() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) setMaximumSize(screen->availableVirtualSize());
}

// With no window manager to honour the maximum, the window system resizes
// the frame as asked. Asking back at once, before anything is painted at
// that size: a queued request would come after the gigabytes.
void MDIForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (size().boundedTo(maximumSize()) != size()) resize(size().boundedTo(maximumSize()));
}

void MDIForm1::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::availableGeometryChanged, this, &MDIForm1::boundToDesktop);
    connect(screen, &QScreen::virtualGeometryChanged, this, &MDIForm1::boundToDesktop);
}

// The current child, not the focused one: opening the About box must not
// swap the menus back.
void MDIForm1::updateMenuBar() {
    const QMdiSubWindow* current = mdiArea_->currentSubWindow();
    const bool reportActive = current == reportWindow_ && reportWindow_->isVisible();
    const bool plannerActive = current && current == plannerWindow_ && planner_;
    const QList<QMenu*> wanted = reportActive ? report_->menus() : plannerActive ? planner_->menus() : menus_;
    if (wanted == shownMenus_) return;
    menuBar()->clear();
    for (QMenu* menu : wanted) menuBar()->addMenu(menu);
    shownMenus_ = wanted;
}

}  // namespace maskcraft
