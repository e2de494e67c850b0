// Reports leaving the program: saved as text, CSV or PDF, previewed, printed.
// Every print goes through SubmitPrint, so there is one place that hands a
// job to the printing system.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "maskcraft/uint128.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace maskcraft {

// Lines computed one at a time, so that a plan of millions of rows is written
// or painted without being held.
struct LineSource {
    UInt128 Count;
    std::function<std::string(const UInt128&)> Line;
};

// What a report window can put in a file or on paper. Text lines are joined
// with LF; CSV rows carry their own line ends.
struct ReportContent {
    LineSource Text;
    LineSource Csv;
    // The printed pages, on a printer, a PDF file or the PDF a print job
    // carries; false when cancelled or failed.
    std::function<bool(QPagedPaintDevice&)> Paint;
};

enum class ReportFormat { Text, Csv, Pdf };

// Prints on the printer a print dialog set up: `paint` draws the pages (of
// the printer's page size and range) into a PDF that goes to the print
// service in the background, like every other job; what the service answers
// is told in the one print notice. A printer set to write a file is painted
// on directly. False when nothing was submitted (cancelled, or the pages
// could not be drawn).
bool SubmitPrint(QPrinter& printer, const std::function<bool(QPagedPaintDevice&)>& paint, QWidget* parent);

// Writes the report to `path` in one step: a temporary file beside it is
// renamed over it only once complete, so a failure or a Cancel leaves any old
// file as it was. False with `error` naming the file and the reason.
bool SaveReport(const QString& path, ReportFormat format, const ReportContent& content, QWidget* parent,
                QString* error);

// "Save As": the file dialog (with its own overwrite question), then
// SaveReport; a failure is shown in a message box.
void SaveReportAs(QWidget* parent, const QString& suggestedName, const ReportContent& content);

// The pages in a preview window, from which they can also be printed: its
// Print goes through SubmitPrint too.
void PreviewReport(QWidget* parent, const ReportContent& content);

// Paints `lines` in the report font, as many a page as fit, only the
// device's page ranges when it has some, with a progress dialog offering
// Cancel once it has run for a second. Over 1,000 pages asks first. False
// when the user declines or cancels, or the device fails.
bool PaintLinePages(QPagedPaintDevice& device, const LineSource& lines, QWidget* parent);

// Pages `lines` take on `device`.
UInt128 PageCount(QPagedPaintDevice& device, const LineSource& lines);

}  // namespace maskcraft
