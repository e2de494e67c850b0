/*
 * Maps each classic colour to a palette role; Workspace and Shadow3D share Dark, and a value
 * outside the enum falls back to Window.
 */
#include "common/system_colours.h"

namespace maskcraft {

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

}  // namespace maskcraft
