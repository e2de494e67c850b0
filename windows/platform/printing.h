// Printing: pages are drawn into a temporary PDF, then handed to the print
// service on a worker thread, so a slow or silent service cannot hold the
// windows; the printers on offer are asked for the same way. What the
// service answers is what the user is told.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/print_service.h"

class QObject;
class QPagedPaintDevice;

namespace maskcraft {

// "Courier New" 9.75 pt, or the system's fixed-pitch font at that size where
// Courier New is missing or is stood in for by a proportional face.
QFont ReportFont();

// A PDF in a temporary file, removed when the last holder lets go; a
// submitted job holds it until the service has read it. Plain data, so any
// thread may make it and any may let it go.
class TemporaryPdf {
public:
    explicit TemporaryPdf(QString path) : path_(std::move(path)) {}
    TemporaryPdf(const TemporaryPdf&) = delete;
    TemporaryPdf& operator=(const TemporaryPdf&) = delete;
    ~TemporaryPdf();
    const QString& path() const { return path_; }

private:
    QString path_;
};
using PdfFile = std::shared_ptr<const TemporaryPdf>;

// Draws pages through `paint` into a temporary PDF of `paper`. Null, with
// `error` saying why, when the file cannot be written or `paint` gives up
// (it returns false).
PdfFile RenderToPdf(const std::function<bool(QPagedPaintDevice&)>& paint, const QPageLayout& paper, QString* error);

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

// How long the print dialog waits for the printers before it counts none.
inline constexpr std::chrono::milliseconds kPrinterLookupDeadline{2000};

// Asks CurrentPrintService() for its printers on a worker thread and returns
// at once. `done` runs exactly once on this thread, by `deadline` (Not
// Responding then, when the service has not answered), unless `context` is
// gone by then. The service is given a little less, to say why itself.
void QueryPrinters(QObject* context, std::function<void(const PrinterList&)> done,
                   std::chrono::milliseconds deadline = kPrinterLookupDeadline);

// What a notice says about a failed `outcome`; `what` names the document
// ("the report").
QString PrintFailureText(const PrintOutcome& outcome, const QString& what);

// Tells a failed `outcome` in the one print notice ("printNotice"), brought
// to the front on repeat; `what` names the document.
void TellPrintOutcome(const PrintOutcome& outcome, const QString& what);

// SubmitPrint, with the outcome told by TellPrintOutcome.
void SubmitAndTell(PrintRequest request, const QString& what, QObject* context);

}  // namespace maskcraft
