/*
 * Converts twips to pixels at the primary screen's logical DPI and lays out a window's widgets
 * from rectangles given in twips. Placing a widget only records its rectangle; applying the layout
 * takes the largest factor that a recorded widget's text calls for and scales the rectangles, and
 * a fixed window size, by it. The factor is kept for the later conversions, which work at 1 until
 * the first apply. An event filter on the window applies the layout again on a font or style
 * change.
 */
#include "classful/twips.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace maskcraft {
namespace {

double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 DPI is assumed, at which 15 twips make one pixel.
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

}  // namespace

int Twips(int twips) { return qRound(twips * LogicalDpi() / 1440.0); }

QSize TwipsSize(int width, int height) { return {Twips(width), Twips(height)}; }

namespace {

// The search loops multiply by kFactorStep until they reach this limit and can overshoot it by one
// step; neededFactor() cuts the result back to it.
constexpr double kLargestFactor = 4.0;
constexpr double kFactorStep = 1.05;

// Twips in pixels before rounding, so that a factor scales exact values.
double Pixels(int twips) { return twips * LogicalDpi() / 1440.0; }

// A label showing a picture, or nothing, has no text that could be clipped, so it never makes the
// window grow.
bool ShowsText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty() && label->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

}  // namespace

// The window becomes the QObject parent: it deletes the layout with itself, and of() finds the
// layout among its direct children.
TwipsLayout::TwipsLayout(QWidget* window, QSize windowTwips)
    : QObject(window), window_(window), windowTwips_(windowTwips), boundsTwips_(QPoint(0, 0), windowTwips) {
    setObjectName(QStringLiteral("twipsLayout"));
    window->installEventFilter(this);
}

TwipsLayout* TwipsLayout::of(const QWidget* window) {
    return window->findChild<TwipsLayout*>(QString(), Qt::FindDirectChildrenOnly);
}

// The widget is kept as a plain pointer, so it must still exist whenever the layout is applied.
void TwipsLayout::place(QWidget* widget, QRect twips, Sizing sizing) { placements_.push_back({widget, twips, sizing}); }

// For a wrapped label the placed width is scaled and the height follows from it; other widgets
// take their size hint, whatever the factor.
QSize TwipsLayout::toTextSize(const Placement& p, double factor) const {
    const auto* label = qobject_cast<const QLabel*>(p.widget);
    if (label && label->wordWrap()) {
        const int width = qRound(Pixels(p.twips.width()) * factor);
        return {width, label->heightForWidth(width)};
    }
    return p.widget->sizeHint();
}

// The smallest factor at which this widget's text fits its room.
double TwipsLayout::factorFor(const Placement& p) const {
    // A field needs only its height to fit. The result may be below 1, which neededFactor() evens
    // out.
    if (qobject_cast<const QLineEdit*>(p.widget) && p.twips.height() > 0)
        return p.widget->minimumSizeHint().height() / Pixels(p.twips.height());
    if (!ShowsText(p.widget)) return 1;

    const auto* label = qobject_cast<const QLabel*>(p.widget);
    const bool wraps = label && label->wordWrap();
    double factor = 1;
    // QRect::right() is x + width - 1, hence the + 1 in both rooms. With bounds 3000 twips wide
    // and a label at x = 1000, 2000 twips remain, 133.3 pixels at 96 DPI; a hint 200 pixels wide
    // then gives a factor of 1.5.
    if (p.sizing == Sizing::ToText) {
        // Sized to its text from its placed corner, it must stay in bounds.
        const double roomRight = Pixels(boundsTwips_.right() + 1 - p.twips.x());
        const double roomDown = Pixels(boundsTwips_.bottom() + 1 - p.twips.y());
        if (boundsTwips_.isEmpty() || roomRight <= 0 || roomDown <= 0) return 1;
        if (!wraps) {
            const QSize hint = p.widget->sizeHint();
            return qMax(hint.width() / roomRight, hint.height() / roomDown);
        }
        while (factor < kLargestFactor && toTextSize(p, factor).height() > roomDown * factor) factor *= kFactorStep;
        return factor;
    }
    const double width = Pixels(p.twips.width());
    const double height = Pixels(p.twips.height());
    // Height is not proportional to width when text wraps, so the factor is found by trial in 5%
    // steps rather than by division.
    if (wraps) {
        // Wrapped text grows down: find the width at which it fits the height.
        while (factor < kLargestFactor && label->heightForWidth(qRound(width * factor)) > height * factor)
            factor *= kFactorStep;
        return factor;
    }
    const QSize hint = p.widget->sizeHint();
    if (width > 0) factor = qMax(factor, hint.width() / width);
    if (height > 0) factor = qMax(factor, hint.height() / height);
    return factor;
}

double TwipsLayout::neededFactor() const {
    double factor = 1;
    for (const Placement& p : placements_) factor = qMax(factor, factorFor(p));
    return qMin(factor, kLargestFactor);
}

double TwipsLayout::apply() {
    factor_ = neededFactor();
    for (const Placement& p : placements_) {
        const QRect& t = p.twips;
        const QPoint corner(qRound(Pixels(t.x()) * factor_), qRound(Pixels(t.y()) * factor_));
        const QSize size = p.sizing == Sizing::ToText
                               ? toTextSize(p, factor_)
                               : QSize(qRound(Pixels(t.width()) * factor_), qRound(Pixels(t.height()) * factor_));
        p.widget->setGeometry(QRect(corner, size));
    }
    // A window without a size of its own only gets a minimum, which depends on the geometries just
    // set.
    if (windowTwips_.isEmpty())
        coverPlaced();
    else
        window_->setFixedSize(qRound(Pixels(windowTwips_.width()) * factor_), qRound(Pixels(windowTwips_.height()) * factor_));
    return factor_;
}

void TwipsLayout::fitWidth(QWidget* widget) {
    for (const Placement& p : placements_) {
        if (p.widget != widget) continue;
        const int placed = qRound(Pixels(p.twips.width()) * factor_);
        widget->resize(qMax(placed, widget->sizeHint().width()), widget->height());
    }
    if (windowTwips_.isEmpty()) coverPlaced();
}

// A window sized by its parent is kept at least as large as what it holds,
// with the same margin at the right and bottom as at the left and top.
void TwipsLayout::coverPlaced() {
    // A union from x = 8 to pixel 107 gives 107 + 1 + 8 = 116, which leaves 8 pixels on both
    // sides.
    QRect used;
    for (const Placement& p : placements_) used |= p.widget->geometry();
    window_->setMinimumSize(used.right() + 1 + used.left(), used.bottom() + 1 + used.top());
}

int TwipsLayout::scaled(int twips) const { return qRound(Pixels(twips) * factor_); }

QRect TwipsLayout::bounds() const {
    if (boundsTwips_.isEmpty()) return window_->rect();
    return {scaled(boundsTwips_.x()), scaled(boundsTwips_.y()), scaled(boundsTwips_.width()),
            scaled(boundsTwips_.height())};
}

bool TwipsLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) apply();
    return QObject::eventFilter(watched, event);
}

}  // namespace maskcraft
