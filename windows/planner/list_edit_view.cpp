#include "planner/list_edit_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "planner/editable_list_model.h"

namespace maskcraft {
namespace {

bool BlankRow(const QAbstractItemModel& model, int row) {
    for (int c = 0; c < model.columnCount(); ++c)
        if (!model.index(row, c).data(Qt::EditRole).toString().trimmed().isEmpty()) return false;
    return true;
}

}  // namespace

QModelIndex TabTarget(const QAbstractItemModel& model, const QModelIndex& current, bool forward) {
    const int rows = model.rowCount(), columns = model.columnCount();
    if (rows == 0 || columns == 0) return {};
    // No cell current yet: as on the first.
    const int row = std::max(0, current.row()), column = std::max(0, current.column());
    if (forward) {
        if (column + 1 < columns) return model.index(row, column + 1);
        // Past the end of the last row, the blank one, the list is done with.
        return row + 1 < rows ? model.index(row + 1, 0) : QModelIndex();
    }
    if (column > 0) return model.index(row, column - 1);
    return row > 0 ? model.index(row - 1, columns - 1) : QModelIndex();
}

QModelIndex EnterTarget(const QAbstractItemModel& model, const QModelIndex& current) {
    const int rows = model.rowCount();
    if (rows == 0) return {};
    const int row = current.isValid() ? current.row() + 1 : 0;
    return model.index(std::min(row, rows - 1), 0);
}

ListEditView::ListEditView(QWidget* parent) : QTableView(parent) {}

void ListEditView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) && paste_) {
        paste_(QApplication::clipboard()->text());
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (auto* list = qobject_cast<EditableListModel*>(model())) list->clear(selectionModel()->selection());
        return;
    }
    if (undoKey(event)) return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        go(EnterTarget(*model(), currentIndex()));
        return;
    }
    QTableView::keyPressEvent(event);
}

// Tab and Shift+Tab with no cell open: the Tab key reaches a widget here.
bool ListEditView::focusNextPrevChild(bool next) {
    if (model() && isVisible()) {
        const QModelIndex target = TabTarget(*model(), currentIndex(), next);
        if (target.isValid()) {
            setCurrentIndex(target);
            return true;
        }
    }
    return QTableView::focusNextPrevChild(next);
}

bool ListEditView::undoKey(QKeyEvent* event) {
    const bool undo = event->matches(QKeySequence::Undo);
    if (!undo && !event->matches(QKeySequence::Redo)) return false;
    if (!undo_) return false;
    undo_(undo);
    return true;
}

bool ListEditView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Before the key that opens it reaches it.
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened) {
        editing_ = index;
        if (QWidget* editor = indexWidget(index)) editor->installEventFilter(this);
    }
    return opened;
}

// Ctrl+Z in a cell takes back what was typed in it, and once there is
// nothing more, the list's last change: the cell closes unchanged.
bool ListEditView::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool own = key->matches(QKeySequence::Undo)   ? editor->isUndoAvailable()
                         : key->matches(QKeySequence::Redo) ? editor->isRedoAvailable()
                                                            : true;
        if (!own) {
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return undoKey(key);
        }
    }
    return QTableView::eventFilter(watched, event);
}

// Typed into a cell, then Tab, Shift+Tab or Enter: the value is kept, then
// the key moves as it does over a closed cell. A cell closed because another
// was clicked is submitted as on Enter, but the click says where to go.
void ListEditView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::SubmitModelCache && editing_ != currentIndex())
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::RevertModelCache ? hint
                                                                                    : QAbstractItemDelegate::NoHint);
    switch (hint) {
    case QAbstractItemDelegate::EditNextItem:
    case QAbstractItemDelegate::EditPreviousItem:
        setFocus();
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
        break;
    case QAbstractItemDelegate::SubmitModelCache: go(EnterTarget(*model(), currentIndex())); break;
    default: break;
    }
}

void ListEditView::go(const QModelIndex& target) {
    if (!target.isValid()) return;
    setCurrentIndex(target);
    if (BlankRow(*model(), target.row())) edit(target);
}

}  // namespace maskcraft
