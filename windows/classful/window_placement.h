// Where top-level windows appear: centred on the screen, brought to the
// front, and loaded at most once.
#pragma once

#include <QPointer>
#include <QRect>

class QWidget;

namespace maskcraft {

// Shows a top-level window, brought to the front if it was open already.
void BringToFront(QWidget* window);

// Puts a top-level window in the middle of the screen it is on.
void CentreOnScreen(QWidget* window);

// Where `frame` goes to lie whole on `available`: moved up and left as far
// as it sticks out, and never above or left of it (a frame larger than the
// area keeps its top-left corner on it).
QRect KeptOnScreen(QRect frame, const QRect& available);

// Resizes a top-level window to `size` (without its frame), moving it up and
// left as needed so that its frame stays whole on the available area of its
// screen: at once, and again when the window system has put it in place.
void GrowOnScreen(QWidget* window, QSize size);

// For windows that exist at most once and unload when closed: loads one,
// centred, when none is open, else brings the open one to the front.
template <typename Window, typename Make>
Window* ShowSingle(QPointer<Window>& instance, Make make) {
    const bool loading = !instance;
    if (loading) instance = make();
    BringToFront(instance);
    if (loading) CentreOnScreen(instance);
    return instance;
}

}  // namespace maskcraft
