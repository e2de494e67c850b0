// Failure notices (a print that did not go through, help that cannot be
// found) exist once each, like the range notices: a repeat brings the open
// notice to the front with the newest text instead of stacking another.
#pragma once

#include <QString>

class QMessageBox;

namespace maskcraft {

// A modeless warning, top-level, identified by `name` (its object name).
QMessageBox* ShowFailureNotice(const QString& name, const QString& title, const QString& text);

}  // namespace maskcraft
