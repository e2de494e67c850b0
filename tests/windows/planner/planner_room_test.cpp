// The planner in the frame: the room it gets when it opens, and controls that
// neither overlap nor lose part of themselves at any font scale and any frame
// size from the frame's starting size to the screen's. Run on a large screen
// and on one too small for the planner, where it scrolls instead.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>

#include "planner/blockplan.h"
#include "classful/mdiform1.h"
#include "text_fit.h"

using namespace maskcraft;

namespace {

QString Describe(const QWidget* w) {
    const QRect g = w->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// What is wrong with the controls laid out directly in `container`: two that
// overlap, one outside it, one smaller than it needs, a text that does not fit.
QStringList LayoutFaults(const QWidget* container) {
    QStringList faults;
    QList<const QWidget*> shown;
    for (const QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(container) && !w->isWindow()) shown << w;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget* w = shown[i];
        if (!container->rect().contains(w->geometry()))
            faults << Describe(w) + QStringLiteral(" is outside ") + Describe(container);
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (w->width() < least.width() || w->height() < least.height())
            faults << Describe(w) + QStringLiteral(" is squeezed below %1x%2").arg(least.width()).arg(least.height());
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
            const QRect room = text_fit::TextRoom(w);
            if (!room.contains(text_fit::TextNeeds(w, room))) faults << Describe(w) + QStringLiteral(" cuts its text");
        }
        if (qobject_cast<const QCheckBox*>(w) && w->width() < w->sizeHint().width())
            faults << Describe(w) + QStringLiteral(" cuts its text");
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (w->geometry().intersects(shown[j]->geometry()))
                faults << Describe(w) + QStringLiteral(" overlaps ") + Describe(shown[j]);
    }
    return faults;
}

QStringList PlannerFaults(const BlockPlan* planner) {
    const auto* area = planner->findChild<QScrollArea*>(QStringLiteral("plannerScroll"));
    const QWidget* content = area->widget();
    return LayoutFaults(content) + LayoutFaults(content->findChild<QGroupBox*>());
}

int RowsShown(const BlockPlan* planner) {
    const auto* table = planner->findChild<QTableView*>(QStringLiteral("subnetTable"));
    return table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
}

// Inputs that show every control the planner has, the error lines too.
struct Showing {
    const char* name;
    int planBy;
    QString block, size;
    QStringList hosts;
};

const Showing kShowings[] = {
    {"split by count", 0, QStringLiteral("10.0.0.0/8"), QStringLiteral("6"), {}},
    {"split by prefix, errors", 1, QStringLiteral("10.0.0.0/33"), QStringLiteral("/x"), {}},
    {"hosts, a refused row", 2, QStringLiteral("2001:db8::/32"), {}, {QStringLiteral("sales=300"), QStringLiteral("x")}},
    {"hosts, a long plan", 2, QStringLiteral("10.0.0.0/8"), {}, {QStringLiteral("300"), QStringLiteral("120")}},
};

}  // namespace

class PlannerRoomTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { defaultFont_ = QApplication::font(); }
    void init();
    void cleanup();
    void openingGivesRoom();
    void nothingOverlapsOrIsCut_data();
    void nothingOverlapsOrIsCut();

private:
    void Show(const Showing& showing);

    QFont defaultFont_;
    NetworkPlan plan_;
    std::unique_ptr<MDIForm1> frame_;
    QSize startSize_;
};

void PlannerRoomTest::init() {
    frame_ = std::make_unique<MDIForm1>(plan_);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    startSize_ = frame_->size();
}

void PlannerRoomTest::cleanup() {
    frame_.reset();
    QApplication::setFont(defaultFont_);
}

void PlannerRoomTest::Show(const Showing& showing) {
    BlockPlan* planner = frame_->planner();
    planner->findChild<QComboBox*>(QStringLiteral("planBy"))->setCurrentIndex(showing.planBy);
    planner->findChild<QLineEdit*>(QStringLiteral("blockEdit"))->setText(showing.block);
    planner->findChild<QLineEdit*>(QStringLiteral("sizeEdit"))->setText(showing.size);
    // The list plans once the paste is done; both lists are as long.
    QSignalSpy planned(planner, &BlockPlan::planned);
    if (!showing.hosts.isEmpty()) {
        planner->pasteHosts(showing.hosts.join(QLatin1Char('\n')));
        QTRY_VERIFY(!planned.isEmpty());
    }
    QApplication::processEvents();
}

void PlannerRoomTest::openingGivesRoom() {
    const QRect available = frame_->screen()->availableGeometry();
    frame_->showClasslessPlan();
    BlockPlan* planner = frame_->planner();
    const auto* area = planner->findChild<QScrollArea*>(QStringLiteral("plannerScroll"));
    QTRY_VERIFY(frame_->size() != startSize_);
    const QSize decorations = frame_->frameGeometry().size() - frame_->size();
    // The menu bar and the child's frame around the planner.
    const QSize chrome = frame_->size() - planner->size();
    const QSize room = available.size() - decorations - chrome;
    const bool fits = planner->sizeHint().width() <= room.width() && planner->sizeHint().height() <= room.height();
    QVERIFY(planner->width() >= qMin(planner->sizeHint().width(), room.width()));
    QVERIFY(planner->height() >= qMin(planner->sizeHint().height(), room.height()));
    QVERIFY2(available.contains(frame_->frameGeometry()), qPrintable(Describe(frame_.get())));
    if (fits) {
        QVERIFY(planner->width() >= planner->sizeHint().width());
        QVERIFY(planner->height() >= planner->sizeHint().height());
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QVERIFY2(RowsShown(planner) >= 10, qPrintable(QString::number(RowsShown(planner))));
        // Every way of planning fits the room made for the first.
        for (const Showing& showing : kShowings) {
            Show(showing);
            QTRY_VERIFY2(!area->verticalScrollBar()->isVisible(), showing.name);
            QVERIFY2(RowsShown(planner) >= 10, showing.name);
        }
    } else {
        // Too small a screen: the planner scrolls to what does not show.
        QVERIFY(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
    }
    QCOMPARE(PlannerFaults(planner), QStringList());
}

void PlannerRoomTest::nothingOverlapsOrIsCut_data() {
    QTest::addColumn<double>("scale");
    for (double scale : {1.0, 1.25, 1.5, 2.0}) QTest::addRow("font at %.2f", scale) << scale;
}

// From the frame's starting size to the screen's, in steps, with each set of
// inputs shown at each size.
void PlannerRoomTest::nothingOverlapsOrIsCut() {
    QFETCH(double, scale);
    QFont font = defaultFont_;
    font.setPointSizeF(defaultFont_.pointSizeF() * scale);
    QApplication::setFont(font);
    // The planner measures its rows by the font it is made with.
    frame_ = std::make_unique<MDIForm1>(plan_);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    frame_->showClasslessPlan();
    const QSize decorations = frame_->frameGeometry().size() - frame_->size();
    const QSize screen = frame_->screen()->availableGeometry().size() - decorations;
    constexpr int kSteps = 4;
    for (int step = 0; step <= kSteps; ++step) {
        const QSize size = startSize_ + (screen - startSize_) * step / kSteps;
        frame_->resize(size);
        for (const Showing& showing : kShowings) {
            Show(showing);
            const QStringList faults = PlannerFaults(frame_->planner());
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 in %2x%3: ")
                                                      .arg(QLatin1String(showing.name))
                                                      .arg(size.width())
                                                      .arg(size.height()) +
                                                  faults.join(QStringLiteral("; "))));
        }
    }
}

QTEST_MAIN(PlannerRoomTest)
#include "planner_room_test.moc"
