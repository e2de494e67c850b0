/*
 * Takes a document from the wish to print it to a PDF file or a job for the print service.
 * PrintDocument opens the dialog and passes its choice to PrintChoice, which has the size
 * confirmed and then either writes the named file or calls PrintAsJob. There RenderReport draws
 * the pages on the job's thread, and the finished handler submits the PDF from the window's
 * thread. PrintToDefaultPrinter goes straight to PrintAsJob, with no dialog and no size to
 * confirm.
 */
#include "output/print_document.h"

#include <QDir>
#include <QPagedPaintDevice>
#include <QWidget>

#include "platform/failure_notice.h"
#include "output/print_dialog.h"
#include "output/saving.h"

namespace maskcraft {
namespace {

// Renders the chosen pages as a job, then hands the PDF to the service.
void PrintAsJob(QWidget* parent, const DocumentContent& content, const QPageLayout& paper,
                std::optional<std::pair<UInt128, UInt128>> pages, const QString& printer, int copies) {
    // Shared by the work, which fills it on the job's thread, and the handler, which reads it on
    // the window's thread after the work has returned; so it needs no lock.
    auto pdf = std::make_shared<PdfFile>();
    StartJob(
        parent, {QObject::tr("Preparing the pages of %1").arg(content.What), QObject::tr("pages")},
        [content, paper, pages, pdf](JobControl& control) { return RenderReport(content, paper, pages, control, pdf.get()); },
        [parent, content, pdf, printer, copies](const JobResult& result) {
            if (result.state == JobResult::State::Failed)
                TellPrintOutcome({PrintOutcome::Result::NotRendered, printer, {}, result.error}, content.What);
            // A cancelled job ends without a word, as the user asked for it, and nothing reaches
            // the service.
            if (result.state != JobResult::State::Done) return;
            SubmitAndTell({*pdf, content.Title, printer, copies}, content.What, parent);
        });
}

// What the dialog chose: the PDF file written, or the pages printed.
void PrintChoice(QWidget* parent, const DocumentContent& content, const PrintDialog::Choice& choice) {
    const QPageLayout paper = PaperLayout(choice.paper);
    const LinePages laidOut(content.Pages, paper);
    // Both ends count: pages 2 to 4 make 4 - 2 + 1 = 3.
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
                    ShowSaveFailure(path, result.error);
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
    UInt128 first, last = laidOut.pageCount() - UInt128{1};
    if (pages) {
        first = pages->first;
        // A range that runs past the end is cut: with six pages `last` is 5, so 3 to 9 draws 3 to
        // 5.
        last = std::min(pages->second, last);
    }
    control.SetTotal(last - first + UInt128{1});
    bool cancelled = false;
    QString error;
    *pdf = RenderToPdf(
        [&](QPagedPaintDevice& device) {
            return laidOut.paintSheets(device, first, last, [&](const UInt128& done) {
                control.SetDone(done);
                // Remembered outside the callback, so that a stop on request can be told from a
                // failure once RenderToPdf returns.
                cancelled = control.Cancelled();
                return !cancelled;
            });
        },
        laidOut.pageLayout(), &error);
    // Tested before the PDF, because a stopped run may leave none and would then be reported as a
    // failure.
    if (cancelled) return {JobResult::State::Cancelled, {}};
    if (!*pdf) return JobResult::Failure(error.isEmpty() ? QObject::tr("the pages could not be drawn") : error);
    return {};
}

void PrintDocument(QWidget* parent, const DocumentContent& content) {
    const QString suggested = QDir::home().filePath(content.Title + QStringLiteral(".pdf"));
    auto* dialog = new PrintDialog(
        suggested, [pages = content.Pages](const QPageSize& size) { return LinePages(pages, PaperLayout(size)).pageCount(); },
        parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // In use while the printers are looked for; an answer that comes after
    // it closed goes nowhere.
    QueryPrinters(
        dialog, [dialog](const PrinterList& printers) { dialog->setPrinters(printers); }, kPrinterLookupDeadline);
    // The handler copies `content`, since this function returns while the dialog is still open.
    // The choice can be read here because closing deletes the dialog through the event loop, after
    // this handler.
    QObject::connect(dialog, &QDialog::accepted, parent,
                     [parent, content, dialog] { PrintChoice(parent, content, dialog->choice()); });
    dialog->open();
}

void PrintToDefaultPrinter(const DocumentContent& content, QWidget* parent) {
    PrintAsJob(parent, content, DefaultPaper(), std::nullopt, QString(), 1);
}

}  // namespace maskcraft
