// A label that shows a computed value. Screen readers speak its fixed
// accessible name ("Subnet mask") and can read the value itself as text,
// which a plain label does not offer once it has a name of its own.
#pragma once

#include <QLabel>

namespace maskcraft {

class OutputLabel : public QLabel {
    Q_OBJECT

public:
    explicit OutputLabel(QWidget* parent = nullptr);

    // Registers the accessibility factory; once per program is enough.
    static void installAccessibility();

    // Sets the text and tells assistive technology that the value changed.
    void setValue(const QString& text);
};

}  // namespace maskcraft
