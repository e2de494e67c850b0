// The planner's table shows a window of its plan's rows (Qt's views count
// rows in an int and keep a record for each); this moves the window over
// the plan. The scroll bar's int range stands for the plan's rows, row for
// row while they fit in it and in proportion past that; keys and the wheel
// move it by whole rows, so that every row of any plan can be reached.
#pragma once

#include <QObject>
#include <optional>

#include "maskcraft/uint128.h"

class QKeyEvent;
class QScrollBar;
class QTableView;
class QWheelEvent;

namespace maskcraft {

class SubnetTableModel;

class PlanScroll : public QObject {
    Q_OBJECT

public:
    PlanScroll(QTableView& table, QScrollBar& scroll, SubnetTableModel& model, QObject* parent);

    // Sizes the window to the table, after a resize or a new plan.
    void fitWindow();
    // Shows row `row` of the plan in the table and makes it current; at the
    // window's middle when it has to move.
    void showRow(const UInt128& row);

signals:
    // The window moved, or the current row in it.
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UInt128 lastFirst() const;
    int scrollValue(const UInt128& first) const;
    UInt128 firstAt(int value) const;
    void scrollTo(const UInt128& first);
    void scrolled(int value);
    void scrollAction(int action);
    void wheel(const QWheelEvent& event);
    bool scrollKey(QKeyEvent* key);
    // Makes row `row` current in column `column`, moving the window no more than it must.
    void moveTo(const UInt128& row, int column);

    QTableView& table_;
    QScrollBar& scroll_;
    SubnetTableModel& model_;
    QObject* const viewport_;
    int visibleRows_ = 1;
    // Where a move by keys or steps put the window, which the scroll bar's
    // value, in proportion, may not tell exactly.
    std::optional<UInt128> exactFirst_;
    int wheelAngle_ = 0;  // of a turn too small to scroll a row yet
};

}  // namespace maskcraft
