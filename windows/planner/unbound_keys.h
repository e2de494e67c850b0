// Alt with a letter that no access key takes does nothing.
#pragma once

class QWidget;

namespace maskcraft {

// Drops Alt+letter key presses that reach a field, a list or a table inside
// `window`, for as long as it lives. An access key that matched was taken as
// a shortcut before the press is sent, so what reaches a field is unbound;
// without this the field types the letter, and the user, who was looking for
// another field, goes on typing there. Menus still get Alt+letter: they
// choose their items with it.
void IgnoreUnboundAltKeys(QWidget* window);

}  // namespace maskcraft
