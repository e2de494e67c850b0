// Every edit of the planner's inputs as one step on one undo stack: typing
// in a field (one step while the user stays in it), a choice of the way of
// planning, an option, a change to a list (a cell, a paste, a clear of any
// number of rows). Ctrl+Z takes back the last step wherever the focus is,
// and the focus goes to the input it changed.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QUndoStack;

namespace maskcraft {

class EditableListModel;
class ListEditView;

class InputHistory : public QObject {
    Q_OBJECT

public:
    InputHistory(QUndoStack& stack, QObject* parent);

    // `name` says what the step changed: "Typing in Block".
    void watch(QLineEdit* field, const QString& name);
    void watch(QComboBox* choice, const QString& name);
    void watch(QAbstractButton* option, const QString& name);
    void watch(EditableListModel* list, ListEditView* view, const QString& name);

    // Puts the inputs in whole (a plan opened, one restored) with `put`,
    // which is no step; the steps start afresh from what they then hold.
    void reload(const std::function<void()>& put);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QUndoStack& stack_;
    QHash<QLineEdit*, QString> lastText_;  // each field's text as the last step left it
    QHash<QComboBox*, int> lastIndex_;
    bool applying_ = false;  // a step is being taken back or put back
};

}  // namespace maskcraft
