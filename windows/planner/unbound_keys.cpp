#include "planner/unbound_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace maskcraft {
namespace {

class UnboundAltKeys : public QObject {
public:
    explicit UnboundAltKeys(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !TypesText(watched)) return false;
        if (!window_->isAncestorOf(static_cast<QWidget*>(watched))) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const QString text = key->text();
        return held == Qt::AltModifier && !text.isEmpty() && text.at(0).isPrint();
    }

private:
    static bool TypesText(const QObject* object) {
        return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractItemView*>(object) ||
               qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QComboBox*>(object) ||
               qobject_cast<const QTextEdit*>(object) || qobject_cast<const QPlainTextEdit*>(object);
    }

    QWidget* window_;
};

}  // namespace

void IgnoreUnboundAltKeys(QWidget* window) {
    // On the application: the key goes straight to the focused widget, which
    // may be an editor made after this call.
    qApp->installEventFilter(new UnboundAltKeys(window));
}

}  // namespace maskcraft
