#include "platform/failure_notice.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>

#include "classful/window_placement.h"

namespace maskcraft {

QMessageBox* ShowFailureNotice(const QString& name, const QString& title, const QString& text) {
    static QHash<QString, QPointer<QMessageBox>> notices;
    QPointer<QMessageBox>& instance = notices[name];
    // A repeat may have a newer cause.
    if (instance) instance->setText(text);
    return ShowSingle(instance, [&] {
        auto* made = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
        made->setObjectName(name);
        made->setAttribute(Qt::WA_DeleteOnClose);
        made->setWindowModality(Qt::NonModal);
        return made;
    });
}

}  // namespace maskcraft
