// Twips, 1/1440 inch, the unit windows place their controls in, and the one
// layout that turns them into pixels for every such window.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace maskcraft {

// 1440 twips to the inch, at the screen's logical DPI.
int Twips(int twips);
QSize TwipsSize(int width, int height);

// The one layout of every window whose controls are placed in twips: where
// the desktop's font needs more room than the twips give, the controls and
// the window's own size grow by one factor, so the proportions hold and no
// text is clipped. It lays the window out again when its font or style
// changes, and a window's layout is found with TwipsLayout::of.
class TwipsLayout : public QObject {
    Q_OBJECT

public:
    // A window with a fixed size in twips, or, with an empty size, one whose
    // size its parent decides (a child window).
    explicit TwipsLayout(QWidget* window, QSize windowTwips = {});

    static TwipsLayout* of(const QWidget* window);

    enum class Sizing {
        Fixed,   // the text must fit the placed rectangle
        ToText,  // a label sized to its text: a wrapped one keeps its width
    };
    void place(QWidget* widget, QRect twips, Sizing sizing = Sizing::Fixed);
    // Where sized-to-text labels must stay; the whole window by default.
    void setBounds(QRect twips) { boundsTwips_ = twips; }

    // Sets every geometry and returns the factor used (at least 1).
    double apply();
    // Widens a placed widget to its size hint where its text has outgrown
    // the placed width, and back again when it no longer needs to.
    void fitWidth(QWidget* widget);

    // Twips in pixels at the current factor, for what a window draws itself.
    int scaled(int twips) const;
    QRect bounds() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placement {
        QWidget* widget;
        QRect twips;
        Sizing sizing;
    };
    double neededFactor() const;
    double factorFor(const Placement& p) const;
    QSize toTextSize(const Placement& p, double factor) const;
    void coverPlaced();

    QWidget* const window_;
    const QSize windowTwips_;
    QRect boundsTwips_;
    std::vector<Placement> placements_;
    double factor_ = 1;
};

}  // namespace maskcraft
