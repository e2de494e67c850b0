// Maskcraft: opens the splash, which hands over to the main frame.
#include <QApplication>
#include <QIcon>

#include "frm_startup.h"
#include "maskcraft/plan.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maskcraft"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maskcraft/maskcraft.svg")));

    maskcraft::NetworkPlan plan;
    auto* splash = new maskcraft::frm_Startup(plan);
    splash->show();
    return QApplication::exec();
}
