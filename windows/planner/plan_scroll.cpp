#include "planner/plan_scroll.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>

#include "planner/subnet_table_model.h"

namespace maskcraft {
namespace {

// The scroll bar's range when the plan has more rows than an int counts.
constexpr int kScrollRange = 1 << 30;

}  // namespace

PlanScroll::PlanScroll(QTableView& table, QScrollBar& scroll, SubnetTableModel& model, QObject* parent)
    : QObject(parent), table_(table), scroll_(scroll), model_(model), viewport_(table.viewport()) {
    table_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport_->installEventFilter(this);
    table_.installEventFilter(this);
    scroll_.installEventFilter(this);
    connect(&scroll_, &QScrollBar::valueChanged, this, &PlanScroll::scrolled);
    connect(&scroll_, &QScrollBar::actionTriggered, this, &PlanScroll::scrollAction);
}

void PlanScroll::fitWindow() {
    const int rowHeight = table_.verticalHeader()->defaultSectionSize();
    visibleRows_ = std::max(1, table_.viewport()->height() / rowHeight);
    const UInt128 first = std::min(model_.first(), lastFirst());
    {
        // The window stays where it was; the scroll bar only follows it.
        const QSignalBlocker still(&scroll_);
        const UInt128 last = lastFirst();
        const bool exact = last <= UInt128{static_cast<std::uint64_t>(kScrollRange)};
        scroll_.setRange(0, exact ? static_cast<int>(last.Low()) : kScrollRange);
        const int page = exact ? visibleRows_ : 1;
        // Set only when they change: the scroll bar repaints at every setting.
        if (scroll_.pageStep() != page) scroll_.setPageStep(page);
        scroll_.setValue(scrollValue(first));
    }
    // The current row stays current where the window still shows it.
    const QModelIndex current = table_.currentIndex();
    const std::optional<UInt128> currentRow =
        current.isValid() ? std::optional(model_.planRow(current.row())) : std::nullopt;
    model_.setWindow(first, visibleRows_ + 1);
    if (currentRow && !table_.currentIndex().isValid() && *currentRow >= first &&
        *currentRow < model_.planRow(model_.rowCount()))
        table_.selectionModel()->setCurrentIndex(
            model_.index(static_cast<int>((*currentRow - first).Low()), current.column()), QItemSelectionModel::NoUpdate);
    emit moved();
}

UInt128 PlanScroll::lastFirst() const {
    const UInt128 rows = model_.listing().RowCount(), shown{static_cast<std::uint64_t>(visibleRows_)};
    return rows > shown ? rows - shown : UInt128{};
}

int PlanScroll::scrollValue(const UInt128& first) const {
    const UInt128 last = lastFirst();
    if (last <= UInt128{static_cast<std::uint64_t>(kScrollRange)}) return static_cast<int>(std::min(first, last).Low());
    if (first >= last) return kScrollRange;
    return std::clamp(static_cast<int>(first.ToDouble() / last.ToDouble() * kScrollRange), 0, kScrollRange - 1);
}

UInt128 PlanScroll::firstAt(int value) const {
    const UInt128 last = lastFirst();
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(0, value));
    if (last <= UInt128{static_cast<std::uint64_t>(kScrollRange)}) return std::min(UInt128{v}, last);
    // last * value / range, without passing 128 bits.
    std::uint64_t remainder = 0;
    const UInt128 quotient = last.DividedBy(kScrollRange, &remainder);
    return std::min(quotient * v + UInt128{remainder * v / kScrollRange}, last);
}

void PlanScroll::scrollTo(const UInt128& first) {
    exactFirst_ = std::min(first, lastFirst());
    const int value = scrollValue(*exactFirst_);
    if (scroll_.value() != value) scroll_.setValue(value);  // which calls scrolled()
    else scrolled(value);
}

void PlanScroll::scrolled(int value) {
    const UInt128 first = exactFirst_ ? *exactFirst_ : firstAt(value);
    exactFirst_.reset();
    model_.setWindow(first, visibleRows_ + 1);
    emit moved();
}

// The scroll bar's arrows and the clicks beside its handle move by rows and
// pages, however many rows a step of its value stands for.
void PlanScroll::scrollAction(int action) {
    const UInt128 first = model_.first(), page{static_cast<std::uint64_t>(visibleRows_)};
    UInt128 target;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target = first + UInt128{1}; break;
    case QAbstractSlider::SliderSingleStepSub: target = first > UInt128{} ? first - UInt128{1} : first; break;
    case QAbstractSlider::SliderPageStepAdd: target = first + page; break;
    case QAbstractSlider::SliderPageStepSub: target = first > page ? first - page : UInt128{}; break;
    case QAbstractSlider::SliderToMinimum: target = UInt128{}; break;
    case QAbstractSlider::SliderToMaximum: target = lastFirst(); break;
    default: return;
    }
    exactFirst_ = std::min(target, lastFirst());
    const int value = scrollValue(*exactFirst_);
    scroll_.setSliderPosition(value);
    if (value == scroll_.value()) scrolled(value);  // the bar will not say it moved
}

void PlanScroll::wheel(const QWheelEvent& event) {
    wheelAngle_ += event.angleDelta().y();
    const int rows = wheelAngle_ / 120 * QApplication::wheelScrollLines();
    if (rows == 0) return;
    wheelAngle_ %= 120;
    const UInt128 first = model_.first(), by{static_cast<std::uint64_t>(std::abs(rows))};
    scrollTo(rows < 0 ? first + by : first > by ? first - by : UInt128{});
}

void PlanScroll::showRow(const UInt128& row) {
    const UInt128 rows = model_.listing().RowCount();
    if (rows == UInt128{}) return;
    const UInt128 target = std::min(row, rows - UInt128{1}), half{static_cast<std::uint64_t>(visibleRows_ / 2)};
    const UInt128 first = model_.first();
    if (target < first || target >= first + UInt128{static_cast<std::uint64_t>(visibleRows_)})
        scrollTo(target > half ? target - half : UInt128{});
    moveTo(target, std::max(table_.currentIndex().column(), int(PlanListing::NetworkColumn)));
}

void PlanScroll::moveTo(const UInt128& row, int column) {
    const UInt128 shown{static_cast<std::uint64_t>(visibleRows_)};
    if (row < model_.first()) scrollTo(row);
    else if (row >= model_.first() + shown) scrollTo(row - shown + UInt128{1});
    table_.setCurrentIndex(model_.index(static_cast<int>((row - model_.first()).Low()), column));
}

// The keys that move past the shown rows move the window instead.
bool PlanScroll::scrollKey(QKeyEvent* key) {
    const UInt128 rows = model_.listing().RowCount();
    if (rows == UInt128{}) return false;
    const QModelIndex current = table_.currentIndex();
    const int shownRow = current.isValid() ? current.row() : 0, column = current.isValid() ? current.column() : 0;
    const UInt128 row = model_.planRow(shownRow), last = rows - UInt128{1};
    const UInt128 page{static_cast<std::uint64_t>(visibleRows_)};
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Down:
        if (shownRow + 1 < visibleRows_) return false;
        moveTo(std::min(row + UInt128{1}, last), column);
        return true;
    case Qt::Key_Up:
        if (shownRow > 0) return false;
        moveTo(row > UInt128{} ? row - UInt128{1} : row, column);
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // The window moves a page and the current row with it, where it was on the screen.
        const bool down = key->key() == Qt::Key_PageDown;
        const UInt128 first = model_.first();
        scrollTo(down ? first + page : first > page ? first - page : UInt128{});
        moveTo(down ? std::min(row + page, last) : row > page ? row - page : UInt128{}, column);
        return true;
    }
    case Qt::Key_End:
        if (!ctrl) return false;
        moveTo(last, column);
        return true;
    case Qt::Key_Home:
        if (!ctrl) return false;
        moveTo(UInt128{}, column);
        return true;
    default: return false;
    }
}

bool PlanScroll::eventFilter(QObject* watched, QEvent* event) {
    // Later: a resize comes in the middle of the view's own layout. (The
    // viewport is compared, not asked for: events come while the table is
    // being destroyed.)
    if (watched == viewport_ && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &PlanScroll::fitWindow, Qt::QueuedConnection);
    if ((watched == viewport_ || watched == &scroll_) && event->type() == QEvent::Wheel) {
        wheel(*static_cast<QWheelEvent*>(event));
        return true;
    }
    if (watched == &table_ && event->type() == QEvent::KeyPress && scrollKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace maskcraft
