// The classic system colours, for the windows that name them.
#pragma once

#include <QPalette>

namespace maskcraft {

// The classic system colours, mapped to palette roles so a dark theme works.
enum class SystemColour { ButtonFace, WindowBackground, Workspace, Shadow3D, Highlight3D };
QPalette::ColorRole PaletteRole(SystemColour colour);

}  // namespace maskcraft
