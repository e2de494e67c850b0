#include "classful/frm_about.h"

#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>

#include "maskcraft/version.h"
#include "platform/failure_notice.h"
#include "platform/help.h"
#include "platform/process.h"
#include "common/system_colours.h"
#include "classful/twips.h"
#include "classful/window_placement.h"

namespace maskcraft {
namespace {

const QString kIconResource = QStringLiteral(":/maskcraft/maskcraft.svg");

// Rendered at the label's size in device pixels, so it stays sharp on any scale.
QPixmap IconPixmap(QSize size, qreal ratio) {
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(kIconResource);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

// A 1-pixel rule from x1 to x2 at y (twips), in one of the 3-D colours.
void PlaceRule(TwipsLayout* layout, QFrame* rule, int x1, int x2, int y, SystemColour colour) {
    layout->place(rule, {x1, y, x2 - x1, 15});
    rule->setMaximumHeight(1);
    rule->setFrameShape(QFrame::NoFrame);
    rule->setBackgroundRole(PaletteRole(colour));
    rule->setAutoFillBackground(true);
}

}  // namespace

frm_About::frm_About(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      img_Icon(new QLabel(this)),
      lbl_ProductVersion(new QLabel(tr("The Maskcraft Version %1").arg(QLatin1String(kShortVersion)), this)),
      Line5(new QFrame(this)),
      Line6(new QFrame(this)),
      lbl_Warning(new QLabel(tr("Maskcraft is free software; it comes with no warranty of any kind."), this)),
      cmd_SysInfo(new QPushButton(tr("&System Info..."), this)),
      cmd_OK(new QPushButton(tr("OK"), this)) {
    setObjectName(QStringLiteral("frm_About"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About The Maskcraft"));
    setAccessibleName(tr("About The Maskcraft"));
    setWindowIcon(QIcon(kIconResource));
    setProperty("helpTopic", QStringLiteral("about"));
    auto* layout = new TwipsLayout(this, {5430, 3075});

    img_Icon->setObjectName(QStringLiteral("img_Icon"));
    layout->place(img_Icon, {240, 120, 480, 480});
    img_Icon->setAccessibleName(tr("Maskcraft icon"));

    lbl_ProductVersion->setObjectName(QStringLiteral("lbl_ProductVersion"));
    layout->place(lbl_ProductVersion, {960, 90, 1860, 195}, TwipsLayout::Sizing::ToText);

    Line5->setObjectName(QStringLiteral("Line5"));
    PlaceRule(layout, Line5, 120, 5310, 1935, SystemColour::Shadow3D);
    Line6->setObjectName(QStringLiteral("Line6"));
    PlaceRule(layout, Line6, 120, 5310, 1950, SystemColour::Highlight3D);

    // The desktop's small font stands in for "Small Fonts", at the same size.
    lbl_Warning->setObjectName(QStringLiteral("lbl_Warning"));
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    small.setPointSizeF(6.75);
    lbl_Warning->setFont(small);
    lbl_Warning->setWordWrap(true);
    lbl_Warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->place(lbl_Warning, {120, 2100, 3630, 825}, TwipsLayout::Sizing::ToText);

    cmd_SysInfo->setObjectName(QStringLiteral("cmd_SysInfo"));
    layout->place(cmd_SysInfo, {3840, 2040, 1440, 345});
    cmd_SysInfo->setAutoDefault(false);
    cmd_SysInfo->hide();
    connect(cmd_SysInfo, &QPushButton::clicked, this, &frm_About::cmd_SysInfo_Click);

    cmd_OK->setObjectName(QStringLiteral("cmd_OK"));
    layout->place(cmd_OK, {3840, 2520, 1440, 345});
    cmd_OK->setDefault(true);
    connect(cmd_OK, &QPushButton::clicked, this, &QWidget::close);

    layout->apply();
    img_Icon->setPixmap(IconPixmap(img_Icon->size(), devicePixelRatioF()));

    setTabOrder(cmd_OK, cmd_SysInfo);
    cmd_OK->setFocus();
    InstallHelpKey(this);
    lookUpSysInfo();
}

frm_About* frm_About::showAbout() {
    static QPointer<frm_About> instance;
    return ShowSingle(instance, [] { return new frm_About; });
}

void frm_About::lookUpSysInfo() {
    SysInfoPath = FindSystemInfoProgram();
    if (!SysInfoPath.isEmpty()) cmd_SysInfo->show();
}

void frm_About::cmd_SysInfo_Click() {
    if (StartProgram(SysInfoPath)) return;
    ShowFailureNotice(QStringLiteral("sysInfoFailed"), windowTitle(),
                      tr("The system information program could not be started:\n%1")
                          .arg(QDir::toNativeSeparators(SysInfoPath)));
}

void frm_About::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        // Escape cancels the box, but not while the other command has the focus.
        if (focusWidget() != cmd_SysInfo) close();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace maskcraft
