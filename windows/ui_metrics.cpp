/*
 * Converts twips to pixels and applies that to child widgets, with small helpers for palette
 * roles, menus and window placement. A layout first collects widgets with their twip rectangles,
 * then Apply() measures them, settles one growth factor and sets the geometries. That factor is
 * kept for FitWidth(), which therefore belongs after Apply(). The rectangles stay in twips, so a
 * repeated Apply() starts afresh instead of compounding the earlier growth.
 */
#include "ui_metrics.h"

#include <QAction>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace maskcraft {
namespace {

// Without a primary screen this falls back to 96 DPI, where 15 twips make one pixel.
double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

}  // namespace

int Twips(int twips) { return qRound(twips * LogicalDpi() / 1440.0); }

QRect TwipsRect(int left, int top, int width, int height) {
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}

QSize TwipsSize(int width, int height) { return {Twips(width), Twips(height)}; }

// The pointer is stored without ownership, so the widget must outlive later Apply() and FitWidth()
// calls.
void TwipsLayout::Place(QWidget* widget, QRect twips) { placements_.push_back({widget, twips}); }

double TwipsLayout::NeededFactor() const {
    constexpr double kLargest = 4.0;
    constexpr double kStep = 1.05;
    double factor = 1;
    for (const Placement& p : placements_) {
        // A line edit scrolls its text sideways, so only its height can demand growth.
        if (qobject_cast<const QLineEdit*>(p.widget) && p.twips.height() > 0) {
            factor = qMax(factor, p.widget->minimumSizeHint().height() / double(Twips(p.twips.height())));
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(p.widget);
        const bool hasText = (label && !label->text().isEmpty() && label->pixmap().isNull()) ||
                             qobject_cast<const QAbstractButton*>(p.widget);
        if (!hasText) continue;
        const QSize hint = p.widget->sizeHint();
        const double width = Twips(p.twips.width());
        const double height = Twips(p.twips.height());
        // The search starts from the factor reached so far and grows it by 5% a step, since a
        // wider label may need fewer lines. The last step can pass kLargest; the final qMin brings
        // it back.
        if (label && label->wordWrap()) {
            // Wrapped text grows down: find the width at which it fits the height.
            while (factor < kLargest &&
                   label->heightForWidth(qRound(width * factor)) > qRound(height * factor))
                factor *= kStep;
            continue;
        }
        // A placed width of 100 pixels with a hint of 130 asks for 1.3. The zero checks prevent a
        // division by zero.
        if (width > 0) factor = qMax(factor, hint.width() / width);
        if (height > 0) factor = qMax(factor, hint.height() / height);
    }
    return qMin(factor, kLargest);
}

double TwipsLayout::Apply() {
    factor_ = NeededFactor();
    for (const Placement& p : placements_) {
        const QRect& t = p.twips;
        p.widget->setGeometry(qRound(Twips(t.x()) * factor_), qRound(Twips(t.y()) * factor_),
                              qRound(Twips(t.width()) * factor_), qRound(Twips(t.height()) * factor_));
    }
    return factor_;
}

void TwipsLayout::FitWidth(QWidget* widget) const {
    for (const Placement& p : placements_) {
        if (p.widget != widget) continue;
        const int placed = qRound(Twips(p.twips.width()) * factor_);
        widget->resize(qMax(placed, widget->sizeHint().width()), widget->height());
    }
}

QPalette::ColorRole PaletteRole(SystemColour colour) {
    switch (colour) {
        case SystemColour::ButtonFace: return QPalette::Button;
        case SystemColour::WindowBackground: return QPalette::Base;
        case SystemColour::Workspace: return QPalette::Dark;
        case SystemColour::Shadow3D: return QPalette::Dark;
        case SystemColour::Highlight3D: return QPalette::Light;
    }
    return QPalette::Window;
}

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

void AddSeparator(QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); }

void BringToFront(QWidget* window) {
    // Clears only the minimized bit, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    // The frame counts towards the size only once the window has been shown, which is why
    // ShowSingle() centres after BringToFront().
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

}  // namespace maskcraft
