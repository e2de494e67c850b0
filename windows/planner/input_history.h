// Every edit of the planner's inputs as one step on one undo stack: typing
// in a field (one step while the user stays in it), a choice of the way of
// planning, an option, a change to a list (a cell, a paste, a clear of any
// number of rows). Ctrl+Z takes back the last step wherever the focus is,
// and the focus goes to the input it changed.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>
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
    // Puts other inputs in the same widgets (another plan of the tree shown)
    // with `put`, which is no step; the steps so far stay.
    void load(const std::function<void()>& put);
    // Where the inputs are: each step keeps what `here` gives when it is
    // made, and calls it to go back there before it is taken back or put back.
    void setPlace(std::function<std::function<void()>()> here) { here_ = std::move(here); }
    // Pushes a step made elsewhere, going back to its place as the others.
    void push(const QString& name, std::function<void(bool back)> apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The baselines from what the inputs hold now.
    void rebase();

    QUndoStack& stack_;
    QHash<QLineEdit*, QString> lastText_;  // each field's text as the last step left it
    QHash<QComboBox*, int> lastIndex_;
    std::function<std::function<void()>()> here_;
    bool applying_ = false;  // a step is being taken back or put back
};

}  // namespace maskcraft
