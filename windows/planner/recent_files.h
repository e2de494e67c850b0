// The files a menu offers again, newest first and each once, kept in the
// user's settings so that the next run offers them too: a separator and
// numbered items ("&1 office.mcplan") at the end of the menu, hidden while
// there are none.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace maskcraft {

class RecentFiles : public QObject {
    Q_OBJECT

public:
    // Adds its items to `menu`, the settings holding them under `key`.
    RecentFiles(QMenu* menu, QString key, int most, QObject* parent);

    // `path` becomes the newest; the oldest past `most` is dropped.
    void add(const QString& path);
    QStringList paths() const;
    // Shows what the settings hold now (another window may have added one).
    void refresh();

signals:
    void chosen(const QString& path);

private:
    QString key_;
    int most_;
    QAction* separator_;
    QList<QAction*> items_;
};

}  // namespace maskcraft
