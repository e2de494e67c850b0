// Window metrics shared by every window: twips to pixels, the desktop
// theme's colours for the classic system colours, and centring on screen.
#pragma once

#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace maskcraft {

// 1440 twips to the inch, at the screen's logical DPI.
int Twips(int twips);
QRect TwipsRect(int left, int top, int width, int height);
QSize TwipsSize(int width, int height);

// Places child widgets at positions given in twips. Where the desktop's font
// needs more room than the twips give, everything grows by one factor, so the
// proportions hold and no caption is clipped.
class TwipsLayout {
public:
    void Place(QWidget* widget, QRect twips);
    // Sets every geometry and returns the factor used (at least 1).
    double Apply();
    // Widens a placed widget to its size hint where its text has outgrown
    // the placed width, and back again when it no longer needs to.
    void FitWidth(QWidget* widget) const;

private:
    double NeededFactor() const;

    struct Placement {
        QWidget* widget;
        QRect twips;
    };
    std::vector<Placement> placements_;
    double factor_ = 1;
};

// The classic system colours, mapped to palette roles so a dark theme works.
enum class SystemColour { ButtonFace, WindowBackground, Workspace, Shadow3D, Highlight3D };
QPalette::ColorRole PaletteRole(SystemColour colour);

// The core works on UTF-8 texts.
inline std::string ToStd(const QString& text) { return text.toStdString(); }
inline QString FromStd(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Menus and items carry their identifiers as object names.
QMenu* CreateMenu(QWidget* owner, const char* name, const QString& caption);
QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption);
void AddSeparator(QMenu* menu, const char* name);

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
