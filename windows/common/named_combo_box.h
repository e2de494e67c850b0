// Combo boxes that screen readers name by what they choose. Qt on Linux
// names a combo box by the item it shows, so a reader hears "Number of
// subnets, combo box" and never "Plan by".
#pragma once

namespace maskcraft {

// From then on a combo box that is not editable and has an accessible name
// of its own is called by it (one without is called by the item shown, as
// Qt's own); the item shown is its value. Once a program.
void NameComboBoxesByTheirLabel();

}  // namespace maskcraft
