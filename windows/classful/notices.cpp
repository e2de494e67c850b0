/*
 * Two small message dialogs share one base that holds the layout, the key handling and the
 * closing. Each showNotice() hands ShowSingle a static guarded pointer and a factory, and the
 * constructors behind the factories supply little more than caption, text and sizes. OK closes the
 * dialog, closing deletes it, and the deletion empties the guarded pointer, so a later call finds
 * no stale dialog there.
 */
#include "classful/notices.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "maskcraft/refresh.h"
#include "platform/help.h"
#include "common/text_conversion.h"
#include "classful/twips.h"
#include "classful/window_placement.h"

namespace maskcraft {
RangeNotice::RangeNotice(const QString& caption, QSize twips, const char* labelName, const QString& text,
                         QRect labelTwips, QRect buttonTwips)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      label_(new QLabel(text, this)),
      Command1(new QPushButton(tr("&OK"), this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setAccessibleName(caption);
    setAccessibleDescription(text);
    setProperty("helpTopic", QStringLiteral("notices"));

    label_->setObjectName(QString::fromLatin1(labelName));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);

    // The only control that takes the focus; Enter and Space press it, but it
    // is no default button.
    Command1->setObjectName(QStringLiteral("Command1"));
    // A push button inside a QDialog is auto-default unless told otherwise, and would act as the
    // default button once focused.
    Command1->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new TwipsLayout(this, twips);
    layout->place(label_, labelTwips);
    layout->place(Command1, buttonTwips);
    layout->apply();
    InstallHelpKey(this);
}

void RangeNotice::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Returning here keeps QDialog from rejecting the dialog on Escape, which would close it.
        event->accept();  // no cancel button
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Command1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sizes are in twips, 1440 to the inch: the label ends at 120 + 615 = 735, which leaves 105 above
// the button at 840.
Error255::Error255()
    : RangeNotice(tr("Octet out of range"), {4830, 1350}, "Eac", FromStd(kOctetNotice), {360, 120, 4095, 615},
                  {1800, 840, 1215, 375}) {
    setObjectName(QStringLiteral("Error255"));
}

Error255* Error255::showNotice() {
    static QPointer<Error255> instance;
    return ShowSingle(instance, [] { return new Error255; });
}

Error254::Error254()
    : RangeNotice(tr("Out of range"), {5130, 1140}, "Label1", FromStd(kSubnetNotice), {120, 120, 4935, 255},
                  {1920, 600, 1335, 375}) {
    setObjectName(QStringLiteral("Error254"));
}

Error254* Error254::showNotice() {
    static QPointer<Error254> instance;
    return ShowSingle(instance, [] { return new Error254; });
}

}  // namespace maskcraft
