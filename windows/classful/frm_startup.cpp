#include "classful/frm_startup.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "maskcraft/version.h"
#include "classful/mdiform1.h"
#include "common/system_colours.h"
#include "classful/twips.h"
#include "classful/window_placement.h"

namespace maskcraft {
namespace {

constexpr int kSplashMs = 1000;

struct Line {
    int x1, y1, x2, y2;
};

// An etched frame: shadow lines with highlight twins one pixel beside them.
constexpr Line kShadowLines[] = {{150, 150, 7200, 150}, {150, 4080, 7200, 4080}, {150, 150, 150, 4080}, {7200, 150, 7200, 4095}};
constexpr Line kHighlightLines[] = {{165, 165, 7200, 165}, {150, 4095, 7230, 4095}, {165, 165, 165, 4080}, {7215, 150, 7215, 4095}};

}  // namespace

frm_Startup::frm_Startup(NetworkPlan& plan, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      plan_(plan),
      layout_(new TwipsLayout(this, {7440, 4305})),
      Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("frm_Startup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(tr("The Maskcraft"));
    // Text stays inside the etched frame.
    layout_->setBounds({165, 165, 7200 - 165, 4080 - 165});

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    // The picture fills the control's height and keeps the icon square: drawn
    // stretched to the control's whole width, its right part lay under the
    // product name, whose place overlaps the control's.
    layout_->place(image, {240, 240, 2775, 2415});
    image->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QLabel* product =
        createLabel("lbl_ProductName", tr("The Maskcraft"), 33.75, true, {2760, 1440, 4545, 795}, true);
    product->setAttribute(Qt::WA_TranslucentBackground);
    createLabel("lbl_Platform", tr("for Windows NT and Windows 95"), 15.75, true, {4080, 2160, 3015, 720}, true, true)
        ->setAlignment(Qt::AlignRight | Qt::AlignTop);
    createLabel("lbl_Version", tr("Version %1").arg(QLatin1String(kShortVersion)), 12, true, {5700, 2880, 1275, 285}, true)
        ->setAlignment(Qt::AlignRight | Qt::AlignTop);
    createLabel("lbl_Warning", tr("Maskcraft comes with no warranty; see Help, About for the notice."), 8.25, false,
                {270, 3840, 6855, 195}, false);
    createLabel("lbl_Company", QString(), 8.25, false, {4680, 3450, 2415, 255}, false);
    createLabel("lbl_CompanyProduct", QString(), 18, true, {2475, 1080, 105, 435}, true);
    layout_->apply();
    image->setPixmap(QApplication::windowIcon().pixmap(QSize(image->height(), image->height())));

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kSplashMs);
    Timer1->setTimerType(Qt::PreciseTimer);  // a coarse timer may end the second early
    connect(Timer1, &QTimer::timeout, this, &frm_Startup::Timer1_Timer);
    Timer1->start();
}

void frm_Startup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CentreOnScreen(this);
}

void frm_Startup::loadFrame() {
    if (frame_) return;
    frame_ = new MDIForm1(plan_);
    frame_->setAttribute(Qt::WA_DeleteOnClose);
}

void frm_Startup::paintEvent(QPaintEvent*) {
    // The frame is built while the splash waits out its second, once the
    // splash is on screen, so the hand-over only has to show it.
    if (!frame_) QTimer::singleShot(0, this, &frm_Startup::loadFrame);
    QPainter painter(this);
    const auto draw = [&](const Line (&lines)[4], SystemColour colour) {
        painter.setPen(QPen(palette().color(PaletteRole(colour)), 0));
        for (const Line& l : lines)
            painter.drawLine(layout_->scaled(l.x1), layout_->scaled(l.y1), layout_->scaled(l.x2), layout_->scaled(l.y2));
    };
    draw(kShadowLines, SystemColour::Shadow3D);
    draw(kHighlightLines, SystemColour::Highlight3D);
}

void frm_Startup::Timer1_Timer() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Timer1->stop();
    loadFrame();
    frame_->show();
    frame_->activateWindow();
    // The arrow stays in force for the rest of the run, over every window.
    QApplication::changeOverrideCursor(Qt::ArrowCursor);
    if (afterHandOver_) afterHandOver_(*frame_);
    close();
}

QLabel* frm_Startup::createLabel(const char* name, const QString& text, double points, bool bold, QRect twips,
                                 bool sizedToText, bool wrap) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(wrap);
    layout_->place(label, twips, sizedToText ? TwipsLayout::Sizing::ToText : TwipsLayout::Sizing::Fixed);
    return label;
}

}  // namespace maskcraft
