/*
 * Gives a label that shows a value an accessibility interface through which its text can be read.
 * The factory has to be installed before a label's interface is first asked for; from then on Qt
 * gets the interface from it by class name. Value changes that should be announced have to go
 * through setValue, which updates the text and then sends the event.
 */
#include "common/output_label.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace maskcraft {
namespace {

// Read-only text: no caret, no selection, attributes or geometry per character.
class OutputLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit OutputLabelAccessible(OutputLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt finds the text interface only through this cast; without it the text methods below
        // would not be reached.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        // Only the value is answered here; the name and the rest come from the base class.
        if (t == QAccessible::Value) return label()->text();
        return QAccessibleWidget::text(t);
    }

    QString text(int start, int end) const override { return label()->text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(label()->text().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is reported as one run without attributes, so a reader need not ask character
    // by character.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    const OutputLabel* label() const { return static_cast<const OutputLabel*>(object()); }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    // The name must include the namespace, as the meta-object spells it. Null for other classes
    // leaves them to other factories.
    if (className == QLatin1String("maskcraft::OutputLabel") && object && object->isWidgetType())
        return new OutputLabelAccessible(static_cast<OutputLabel*>(object));
    return nullptr;
}

}  // namespace

// Labels take no focus; the value reaches screen readers through the text
// interface above, not through selection.
OutputLabel::OutputLabel(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void OutputLabel::installAccessibility() {
    // A static local is initialised once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        return true;
    }();
    (void)installed;
}

void OutputLabel::setValue(const QString& text) {
    // Read before setText, because the event reports both the text removed and the text put in its
    // place.
    const QString old = this->text();
    setText(text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, 0, old, text);
        QAccessible::updateAccessibility(&update);
    }
}

}  // namespace maskcraft
