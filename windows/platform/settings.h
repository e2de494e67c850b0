// What the program remembers between runs (the last folder saved to, the
// recent plans): one store for the user, named once.
#pragma once

#include <QSettings>

namespace maskcraft {

inline QSettings UserSettings() { return QSettings(QStringLiteral("Maskcraft"), QStringLiteral("Maskcraft")); }

}  // namespace maskcraft
