/*
 * Finds an installed system information program and starts programs detached, so they outlive this
 * one.
 */
#include "platform/process.h"

#include <QProcess>
#include <QStandardPaths>

namespace maskcraft {

QString FindSystemInfoProgram() {
    // Newest first: hardinfo2 replaces hardinfo, kinfocenter is KDE's own.
    for (const char* name : {"hardinfo2", "hardinfo", "kinfocenter"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return {};
}

bool StartProgram(const QString& program, const QStringList& arguments) {
    // FindSystemInfoProgram() returns an empty path when it finds none, which ends here as false.
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments);
}

}  // namespace maskcraft
