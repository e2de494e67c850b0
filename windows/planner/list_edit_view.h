// The planner's lists edit as a spreadsheet does. Tab goes along a row and
// on to the next row's first cell, Shift+Tab back the same way; the focus
// leaves the list only past its blank last row, or back from its first cell.
// Enter keeps the cell and starts the next row. Delete empties the selected
// cells, and a paste fills rows from the current one; Ctrl+Z takes back
// each change in turn, and Ctrl+Y (Ctrl+Shift+Z) puts it back.
#pragma once

#include <QTableView>
#include <functional>

namespace maskcraft {

// The cell Tab (forward) or Shift+Tab goes to from `current` in `model`,
// whose last row is the blank one for a new entry; none when the focus
// leaves the list.
QModelIndex TabTarget(const QAbstractItemModel& model, const QModelIndex& current, bool forward);
// The cell Enter goes to from `current`: the next row's first cell.
QModelIndex EnterTarget(const QAbstractItemModel& model, const QModelIndex& current);

class ListEditView : public QTableView {
    Q_OBJECT

public:
    explicit ListEditView(QWidget* parent = nullptr);

    // What a paste into the list does with the clipboard's text.
    void setPaste(std::function<void(const QString&)> paste) { paste_ = std::move(paste); }
    // What Ctrl+Z (back) and Ctrl+Y do, when the list's changes are steps of
    // a larger history; otherwise they take the list's own changes.
    void setUndo(std::function<void(bool back)> undo) { undo_ = std::move(undo); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    using QTableView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Makes `target` current; a blank row's cell opens for typing.
    void go(const QModelIndex& target);
    // Ctrl+Z or Ctrl+Y for the list: true when it took the key.
    bool undoKey(QKeyEvent* event);

    std::function<void(const QString&)> paste_;
    std::function<void(bool back)> undo_;
    QPersistentModelIndex editing_;  // the cell open for typing
};

}  // namespace maskcraft
