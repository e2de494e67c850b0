/*
 * Builds menus, items and separators that carry object names, and from them a Help menu wired to
 * the help and About windows. The owner is each menu's parent and deletes it, but the caller still
 * has to put the menu where it is shown.
 */
#include "common/menus.h"

#include <QAction>
#include <QMenu>

#include "classful/frm_about.h"
#include "platform/help.h"

namespace maskcraft {

QMenu* CreateMenu(QWidget* owner, const char* name, const QString& caption) {
    auto* menu = new QMenu(caption, owner);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

QMenu* CreateHelpMenu(QWidget* owner, const char* aboutName, const QString& aboutCaption) {
    QMenu* helpmenu = CreateMenu(owner, "helpmenu", QObject::tr("&Help"));
    // With the menu as context object, the connection ends when the menu is deleted.
    QObject::connect(AddMenuItem(helpmenu, "helpcontents", QObject::tr("&Contents")), &QAction::triggered, helpmenu,
                     [] { ShowHelp(); });
    AddSeparator(helpmenu, "sep16");
    QObject::connect(AddMenuItem(helpmenu, aboutName, aboutCaption), &QAction::triggered, helpmenu,
                     [] { frm_About::showAbout(); });
    return helpmenu;
}

}  // namespace maskcraft
