/*
 * Takes a document's pages to a printer or into a PDF file. PrintDocument asks for the printers
 * and, once they are known, PrintWithDialog lets the user choose paper, pages and target. A PDF
 * path goes to WriteDocument in a job, a printer to PrintAsJob, which PrintToDefaultPrinter calls
 * directly. PrintAsJob has RenderReport draw into a PdfFile and submits it only when the job ends
 * as Done. Page ranges count from 0 and include both ends.
 */
#include "print_document.h"

#include <QDir>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <climits>

#include "platform/failure_notice.h"
#include "print_dialog.h"
#include "saving.h"

namespace maskcraft {
namespace {

constexpr int kBusyAfterMs = 1000;

// Renders the chosen pages as a job, then hands the PDF to the service.
void PrintAsJob(QWidget* parent, const DocumentContent& content, const QPageLayout& paper,
                std::optional<std::pair<UInt128, UInt128>> pages, const QString& printer, int copies) {
    // The work callback fills this PDF and the completion callback reads it, so both hold the same
    // object through the shared pointer.
    auto pdf = std::make_shared<PdfFile>();
    StartJob(
        parent, {QObject::tr("Preparing the pages of %1").arg(content.What), QObject::tr("pages")},
        [content, paper, pages, pdf](JobControl& control) { return RenderReport(content, paper, pages, control, pdf.get()); },
        [parent, content, pdf, printer, copies](const JobResult& result) {
            if (result.state == JobResult::State::Failed)
                TellPrintOutcome({PrintOutcome::Result::NotRendered, printer, {}, result.error}, content.What);
            // A failure has been told above and a cancelled job needs no notice; only a finished
            // PDF goes on to the service.
            if (result.state != JobResult::State::Done) return;
            SubmitAndTell({*pdf, content.Title, printer, copies}, content.What, parent);
        });
}

void PrintWithDialog(QWidget* parent, const DocumentContent& content, const PrinterList& printers) {
    if (printers.result == PrintOutcome::Result::NotResponding) {
        TellPrintOutcome({PrintOutcome::Result::NotResponding, {}, printers.where, {}}, content.What);
        return;
    }
    const QString suggested = QDir::home().filePath(content.Title + QStringLiteral(".pdf"));
    PrintDialog dialog(printers, suggested,
                       [pages = content.Pages](const QPageSize& size) { return LinePages(pages, PaperLayout(size)).pageCount(); },
                       parent);
    if (dialog.exec() != QDialog::Accepted) return;
    const PrintDialog::Choice choice = dialog.choice();
    const QPageLayout paper = PaperLayout(choice.paper);
    const LinePages laidOut(content.Pages, paper);
    // Both ends are printed, so pages 2 to 4 count as 4 - 2 + 1 = 3. Without a range, the whole
    // layout on the chosen paper counts.
    const UInt128 count = choice.pages ? choice.pages->second - choice.pages->first + UInt128{1} : laidOut.pageCount();
    if (!choice.pdfPath.isEmpty()) {
        if (!ConfirmSize(parent, CheckPrintSize(QObject::tr("Write"), count))) return;
        const QString path = choice.pdfPath;
        StartJob(
            parent, {QObject::tr("Writing %1").arg(QDir::toNativeSeparators(path)), QObject::tr("pages")},
            [path, content, paper, pages = choice.pages](JobControl& control) {
                return WriteDocument(path, SaveFormat::Pdf, content, control, paper, pages);
            },
            [path](const JobResult& result) {
                if (result.state == JobResult::State::Failed)
                    ShowFailureNotice(QStringLiteral("saveNotice"), QStringLiteral("Maskcraft"),
                                      SaveFailureText(path, result.error));
            });
        return;
    }
    if (!ConfirmSize(parent, CheckPrintSize(QObject::tr("Print"), count))) return;
    PrintAsJob(parent, content, paper, choice.pages, choice.printer, choice.copies);
}

}  // namespace

JobResult RenderReport(const DocumentContent& content, const QPageLayout& paper,
                       std::optional<std::pair<UInt128, UInt128>> pages, JobControl& control, PdfFile* pdf) {
    const LinePages laidOut(content.Pages, paper);
    // Without a range, first stays 0. With 10 pages and a range of 2 to 20, last is cut from 20 to
    // 9 and the total below becomes 8.
    UInt128 first, last = laidOut.pageCount() - UInt128{1};
    if (pages) {
        first = pages->first;
        last = std::min(pages->second, last);
    }
    control.SetTotal(last - first + UInt128{1});
    bool cancelled = false;
    QString error;
    *pdf = RenderToPdf(
        [&](QPagedPaintDevice& device) {
            QPainter painter;
            if (!painter.begin(&device)) return false;
            for (UInt128 page = first; page <= last; page += UInt128{1}) {
                // The device opens on a blank page, so a break before the first page would leave
                // an empty sheet.
                if (page != first) device.newPage();
                laidOut.paintPage(painter, page);
                control.SetDone(page - first + UInt128{1});
                // Cancel is looked at after each page. The flag keeps it apart from a drawing
                // failure, since the renderer gets false for both.
                if (control.Cancelled()) {
                    cancelled = true;
                    return false;
                }
            }
            return painter.end();
        },
        laidOut.pageLayout(), &error);
    if (cancelled) return {JobResult::State::Cancelled, {}};
    if (!*pdf) return JobResult::Failure(error.isEmpty() ? QObject::tr("the pages could not be drawn") : error);
    return {};
}

void PrintDocument(QWidget* parent, const DocumentContent& content) {
    // A busy note only if the service takes a while to answer; Cancel drops
    // the answer when it comes.
    auto* busy = new QProgressDialog(QObject::tr("Looking for printers..."), QObject::tr("Cancel"), 0, 0, parent);
    busy->setObjectName(QStringLiteral("printerSearch"));
    busy->setWindowTitle(QStringLiteral("Maskcraft"));
    // QProgressDialog would show itself after its minimum duration; INT_MAX leaves the showing to
    // the timer below.
    busy->setMinimumDuration(INT_MAX);
    busy->setWindowModality(Qt::WindowModal);
    busy->hide();
    // The dialog is the timer's context object, so nothing fires once the dialog is destroyed.
    QTimer::singleShot(kBusyAfterMs, busy, [busy] {
        if (!busy->wasCanceled()) busy->show();
    });
    QPointer<QProgressDialog> waiting(busy);
    QueryPrinters(busy, [parent, content, waiting](const PrinterList& printers) {
        // The pointer is null when the parent has taken the dialog with it. deleteLater only
        // queues the deletion, so wasCanceled can still be read after it.
        if (!waiting) return;
        waiting->deleteLater();
        if (waiting->wasCanceled()) return;
        PrintWithDialog(parent, content, printers);
    });
}

void PrintToDefaultPrinter(const DocumentContent& content, QWidget* parent) {
    PrintAsJob(parent, content, DefaultPaper(), std::nullopt, QString(), 1);
}

}  // namespace maskcraft
