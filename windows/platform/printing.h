// Printing the address-range report: fixed-pitch text with tab stops every
// half inch, paginated, on any printer Qt can drive.
#pragma once

#include <QFont>
#include <QString>

class QPrinter;
class QWidget;

namespace maskcraft {

// "Courier New" 9.75 pt, or the system's fixed-pitch font at that size where
// Courier New is missing or is stood in for by a proportional face.
QFont ReportFont();

// Prints `text` (lines may end in CR LF) on `printer`. False when the printer
// reports an error or cannot be painted on.
bool PrintReportText(const QString& text, QPrinter& printer);

// One job on the default printer, no dialog. When there is no default printer
// or the job fails, a modeless notice parented to `parent` says so.
bool PrintToDefaultPrinter(const QString& text, QWidget* parent);

}  // namespace maskcraft
