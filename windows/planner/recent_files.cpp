#include "planner/recent_files.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "common/menus.h"
#include "platform/settings.h"

namespace maskcraft {

RecentFiles::RecentFiles(QMenu* menu, QString key, int most, QObject* parent)
    : QObject(parent), key_(std::move(key)), most_(most), separator_(AddSeparator(menu, "recentsep")) {
    for (int i = 1; i <= most_; ++i) {
        QAction* item = AddMenuItem(menu, qPrintable(QStringLiteral("recentmenu%1").arg(i)), QString());
        connect(item, &QAction::triggered, this, [this, item] { emit chosen(item->data().toString()); });
        items_.append(item);
    }
    refresh();
}

QStringList RecentFiles::paths() const { return UserSettings().value(key_).toStringList(); }

void RecentFiles::add(const QString& path) {
    QStringList recent = paths();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > most_) recent.removeLast();
    UserSettings().setValue(key_, recent);
    refresh();
}

void RecentFiles::refresh() {
    const QStringList recent = paths();
    separator_->setVisible(!recent.isEmpty());
    for (int i = 0; i < items_.size(); ++i) {
        QAction* item = items_[i];
        item->setVisible(i < recent.size());
        if (i >= recent.size()) continue;
        item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(recent[i]).fileName()));
        item->setToolTip(QDir::toNativeSeparators(recent[i]));
        item->setStatusTip(QDir::toNativeSeparators(recent[i]));
        item->setData(recent[i]);
    }
}

}  // namespace maskcraft
