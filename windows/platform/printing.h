// Printing: pages are rendered to a temporary PDF on the user-interface
// thread (quick, and never touching the print system), then handed to the
// print service on a worker thread, so a slow or silent service cannot hold
// the windows. What the service answers is what the user is told.
#pragma once

#include <QFont>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/print_service.h"

class QObject;
class QPagedPaintDevice;
class QPrinter;
class QTemporaryFile;
class QTextDocument;

namespace maskcraft {

// "Courier New" 9.75 pt, or the system's fixed-pitch font at that size where
// Courier New is missing or is stood in for by a proportional face.
QFont ReportFont();

// Lays out `text` (lines may end in CR LF) on `device`'s pages in the report
// font, tab stops every half inch.
void RenderReportText(const QString& text, QPagedPaintDevice& device);

// The same, false when `device` is a printer that reports an error or cannot
// be painted on.
bool PrintReportText(const QString& text, QPagedPaintDevice& device);

// False when `device` is a printer in its error state; other devices say
// nothing of the kind.
bool DeviceOk(QPagedPaintDevice& device);

// A rendered PDF in a temporary file, removed when the last holder lets go;
// a submitted job holds it until the service has read it.
using PdfFile = std::shared_ptr<QTemporaryFile>;

// Renders pages through `paint` to a temporary PDF on the locale's usual
// paper. Null, with `error` saying why, when the file cannot be written.
PdfFile RenderToPdf(const std::function<void(QPagedPaintDevice&)>& paint, QString* error);
PdfFile RenderToPdf(const QTextDocument& document, QString* error);

inline constexpr std::chrono::milliseconds kPrintDeadline{5000};

struct PrintRequest {
    PdfFile pdf;
    QString title;    // the job's name in the queue
    QString printer;  // empty: the default printer
    int copies = 1;
    // How long the service has to take the job before it is given up.
    std::chrono::milliseconds deadline = kPrintDeadline;
};

// Submits `request` to CurrentPrintService() on a worker thread and returns
// at once. `done` runs exactly once on this thread with the outcome, at most
// a couple of seconds past the deadline, unless `context` is gone by then.
void SubmitPrint(PrintRequest request, QObject* context, std::function<void(const PrintOutcome&)> done);

// What a notice says about a failed `outcome`; `what` names the document
// ("the report").
QString PrintFailureText(const PrintOutcome& outcome, const QString& what);

// Tells a failed `outcome` in the one print notice ("printNotice"), brought
// to the front on repeat; `what` names the document.
void TellPrintOutcome(const PrintOutcome& outcome, const QString& what);

// SubmitPrint, with the outcome told by TellPrintOutcome.
void SubmitAndTell(PrintRequest request, const QString& what, QObject* context);

// One job with the report on the default printer, no dialog. A failure is
// told in the one print notice ("printNotice"), brought to the front on repeat.
void PrintToDefaultPrinter(const QString& text, QObject* context);

}  // namespace maskcraft
