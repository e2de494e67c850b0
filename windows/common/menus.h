// Building menus whose items carry their identifiers.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace maskcraft {

// Menus and items carry their identifiers as object names.
QMenu* CreateMenu(QWidget* owner, const char* name, const QString& caption);
QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption);
QAction* AddSeparator(QMenu* menu, const char* name);
// Help: Contents, then the About item, named and captioned as each window has it.
QMenu* CreateHelpMenu(QWidget* owner, const char* aboutName, const QString& aboutCaption);

}  // namespace maskcraft
