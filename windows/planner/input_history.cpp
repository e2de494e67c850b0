#include "planner/input_history.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <functional>
#include <utility>

#include "planner/editable_list_model.h"
#include "planner/list_edit_view.h"

namespace maskcraft {
namespace {

// A step already made when it is pushed: the first redo does nothing.
// Taking it back or putting it back goes first to the plan it was made in.
class Step : public QUndoCommand {
public:
    Step(const QString& text, std::function<void()> place, std::function<void(bool back)> apply)
        : QUndoCommand(text), place_(std::move(place)), apply_(std::move(apply)) {}
    void undo() override {
        if (place_) place_();
        apply(true);
    }
    void redo() override {
        if (!first_) {
            if (place_) place_();
            apply(false);
        }
        first_ = false;
    }

protected:
    virtual void apply(bool back) { apply_(back); }

private:
    std::function<void()> place_;
    std::function<void(bool back)> apply_;
    bool first_ = true;
};

// Typing in one field: the keys typed while the field stays the last one
// changed are one step.
class Typing : public Step {
public:
    Typing(const QString& text, std::function<void()> place, QLineEdit* field, QString before, QString after,
           std::function<void(const QString&)> put)
        : Step(text, std::move(place), nullptr), field_(field), before_(std::move(before)), after_(std::move(after)),
          put_(std::move(put)) {}
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* typing = static_cast<const Typing*>(other);
        if (typing->field_ != field_) return false;
        after_ = typing->after_;
        return true;
    }

protected:
    void apply(bool back) override { put_(back ? before_ : after_); }

private:
    QPointer<QLineEdit> field_;
    QString before_, after_;
    std::function<void(const QString&)> put_;
};

bool IsUndoKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
}

}  // namespace

InputHistory::InputHistory(QUndoStack& stack, QObject* parent) : QObject(parent), stack_(stack) {}

void InputHistory::watch(QLineEdit* field, const QString& name) {
    lastText_.insert(field, field->text());
    // Its own Ctrl+Z would take back its typing alone, out of turn with the others.
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, field, name](const QString& text) {
        const QString before = lastText_.value(field);
        lastText_[field] = text;
        stack_.push(new Typing(name, here_ ? here_() : nullptr, field, before, text, [this, field](const QString& put) {
            if (!field) return;
            applying_ = true;
            lastText_[field] = put;
            field->setText(put);
            field->setFocus(Qt::OtherFocusReason);
            applying_ = false;
        }));
    });
}

void InputHistory::watch(QComboBox* choice, const QString& name) {
    lastIndex_.insert(choice, choice->currentIndex());
    connect(choice, &QComboBox::currentIndexChanged, this, [this, choice, name](int index) {
        const int before = lastIndex_.value(choice);
        lastIndex_[choice] = index;
        if (applying_ || before == index) return;
        const QPointer<QComboBox> box(choice);
        stack_.push(new Step(name, here_ ? here_() : nullptr, [this, box, before, index](bool back) {
            if (!box) return;
            applying_ = true;
            box->setCurrentIndex(back ? before : index);
            box->setFocus(Qt::OtherFocusReason);
            applying_ = false;
        }));
    });
}

void InputHistory::watch(QAbstractButton* option, const QString& name) {
    connect(option, &QAbstractButton::toggled, this, [this, option, name](bool checked) {
        if (applying_) return;
        const QPointer<QAbstractButton> button(option);
        stack_.push(new Step(name, here_ ? here_() : nullptr, [this, button, checked](bool back) {
            if (!button) return;
            applying_ = true;
            button->setChecked(back ? !checked : checked);
            button->setFocus(Qt::OtherFocusReason);
            applying_ = false;
        }));
    });
}

void InputHistory::watch(EditableListModel* list, ListEditView* view, const QString& name) {
    view->setUndo([this](bool back) { back ? stack_.undo() : stack_.redo(); });
    // The rows the change touched, before and after: a clear of 200,000
    // rows keeps them, a cell typed in keeps one.
    connect(list, &EditableListModel::changeKept, this, [this, list, view, name] {
        const QPointer<EditableListModel> model(list);
        const QPointer<ListEditView> shown(view);
        stack_.push(new Step(name, here_ ? here_() : nullptr, [this, model, shown, change = list->lastChange()](bool back) {
            if (!model) return;
            applying_ = true;
            const bool put = model->put(change, back);
            applying_ = false;
            if (!put || !shown) return;
            // Back to the first row the change touched, in the column the user was in.
            const int row = std::min(static_cast<int>(change.first), model->rowCount() - 1);
            shown->setCurrentIndex(model->index(row, qMax(0, shown->currentIndex().column())));
            shown->setFocus(Qt::OtherFocusReason);
        }));
    });
}

void InputHistory::push(const QString& name, std::function<void(bool back)> apply) {
    stack_.push(new Step(name, here_ ? here_() : nullptr, std::move(apply)));
}

void InputHistory::reload(const std::function<void()>& put) {
    load(put);
    stack_.clear();
}

void InputHistory::load(const std::function<void()>& put) {
    applying_ = true;
    put();
    applying_ = false;
    rebase();
}

void InputHistory::rebase() {
    for (auto it = lastText_.begin(); it != lastText_.end(); ++it) it.value() = it.key()->text();
    for (auto it = lastIndex_.begin(); it != lastIndex_.end(); ++it) it.value() = it.key()->currentIndex();
}

bool InputHistory::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUndoKey(event)) return QObject::eventFilter(watched, event);
    // The field keeps the key from the window's shortcuts, and it goes to the stack.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) stack_.undo();
        else stack_.redo();
    }
    return true;
}

}  // namespace maskcraft
