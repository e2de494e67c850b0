// Where top-level windows appear: centred on the screen, brought to the
// front, and loaded at most once.
#pragma once

#include <QPointer>

class QWidget;

namespace maskcraft {

// Shows a top-level window, brought to the front if it was open already.
void BringToFront(QWidget* window);

// Puts a top-level window in the middle of the screen it is on.
void CentreOnScreen(QWidget* window);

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
