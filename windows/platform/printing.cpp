#include "platform/printing.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include "platform/failure_notice.h"

namespace maskcraft {
namespace {

constexpr qreal kReportPointSize = 9.75;
constexpr int kPdfResolution = 1200;
// For the service's client to give up on its own and say why: past a job's
// deadline, and within a lookup's (at most this, at most half of it).
constexpr std::chrono::milliseconds kDeadlineGrace{2000};
constexpr std::chrono::milliseconds kLookupGrace{500};

QString Capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

QFont ReportFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(kReportPointSize);
    font.setStyleHint(QFont::TypeWriter);
    if (QFontInfo(font).fixedPitch()) return font;
    // The tab-aligned columns only line up in a fixed-pitch face.
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(kReportPointSize);
    return font;
}

TemporaryPdf::~TemporaryPdf() { QFile::remove(path_); }

PdfFile RenderToPdf(const std::function<bool(QPagedPaintDevice&)>& paint, const QPageLayout& paper, QString* error) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/maskcraft-print-XXXXXX.pdf"));
    if (!file.open()) {
        *error = file.errorString();
        return nullptr;
    }
    // From here on the path is the file's only holder.
    file.setAutoRemove(false);
    auto pdf = std::make_shared<const TemporaryPdf>(file.fileName());
    bool painted = false;
    {
        // Not a QPrinter: that would ask the print system about its default
        // printer, on this thread, before drawing anything.
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(paper);
        writer.setCreator(QStringLiteral("Maskcraft"));
        painted = paint(writer);
    }
    if (!painted) return nullptr;
    if (!file.flush() || file.error() != QFileDevice::NoError || file.size() == 0) {
        *error = file.size() == 0 ? QStringLiteral("Nothing was drawn.") : file.errorString();
        return nullptr;
    }
    return pdf;
}

namespace {

// Runs `work` on a worker thread and hands its answer to `done` on this
// thread. Whichever comes first, the worker's answer or `bound`, decides:
// the service's client may be stuck where no deadline reaches (a host name
// that never resolves, a server that holds the connection). Such a worker is
// left to end on its own, and what it says then goes nowhere; nothing waits
// for it, not even the program's exit.
template <class Answer>
void AskService(std::function<Answer()> work, std::chrono::milliseconds bound, Answer silent, QObject* context,
                std::function<void(const Answer&)> done) {
    auto answer = std::make_shared<Answer>();
    QThread* worker = QThread::create([answer, work = std::move(work)] { *answer = work(); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    auto* job = new QObject(context);
    auto decided = std::make_shared<bool>(false);
    auto decide = [job, decided, done = std::move(done)](const Answer& result) {
        if (*decided) return;
        *decided = true;
        job->deleteLater();
        done(result);
    };
    QObject::connect(worker, &QThread::finished, job, [decide, answer] { decide(*answer); });
    QTimer::singleShot(bound, job, [decide, silent] { decide(silent); });
    worker->start();
}

}  // namespace

void SubmitPrint(PrintRequest request, QObject* context, std::function<void(const PrintOutcome&)> done) {
    AskService<PrintOutcome>(
        [service = CurrentPrintService(), request] {
            return service->submit(request.pdf->path(), request.title, request.printer, request.copies,
                                   request.deadline);
        },
        request.deadline + kDeadlineGrace, {PrintOutcome::Result::NotResponding, request.printer, {}, {}}, context,
        std::move(done));
}

void QueryPrinters(QObject* context, std::function<void(const PrinterList&)> done, std::chrono::milliseconds deadline) {
    const std::chrono::milliseconds own = deadline - std::min(deadline / 2, kLookupGrace);
    AskService<PrinterList>([service = CurrentPrintService(), own] { return service->printers(own); }, deadline,
                            {PrintOutcome::Result::NotResponding, {}, {}, {}, {}}, context, std::move(done));
}

QString PrintFailureText(const PrintOutcome& outcome, const QString& what) {
    using Result = PrintOutcome::Result;
    switch (outcome.result) {
        case Result::Printed: return {};
        case Result::NoDefaultPrinter:
            return QStringLiteral("No default printer is set up, so %1 was not printed.").arg(what);
        case Result::NotRunning:
            return QStringLiteral("The print service is not running, so %1 was not printed.\n\n"
                                  "It could not be reached at %2: %3")
                .arg(what, outcome.where, outcome.reason);
        case Result::NotResponding: {
            const QString text = QStringLiteral("The print service is not responding, so %1 was not printed.").arg(what);
            return outcome.where.isEmpty() ? text
                                           : text + QStringLiteral("\n\nIt gave no answer at %1.").arg(outcome.where);
        }
        case Result::Refused:
            return (outcome.printer.isEmpty()
                        ? QStringLiteral("The print service did not accept %1.").arg(what)
                        : QStringLiteral("The printer %1 did not accept %2.").arg(outcome.printer, what)) +
                   QStringLiteral("\n\nThe print service said: %1").arg(outcome.reason);
        case Result::NotRendered:
            return QStringLiteral("%1 could not be prepared for printing: %2").arg(Capitalised(what), outcome.reason);
        case Result::Unavailable:
            return QStringLiteral("Printing is not available, so %1 was not printed.\n\n%2").arg(what, outcome.reason);
    }
    return {};
}

void TellPrintOutcome(const PrintOutcome& outcome, const QString& what) {
    if (outcome.result == PrintOutcome::Result::Printed) return;
    ShowFailureNotice(QStringLiteral("printNotice"), QStringLiteral("Maskcraft"), PrintFailureText(outcome, what));
}

void SubmitAndTell(PrintRequest request, const QString& what, QObject* context) {
    SubmitPrint(std::move(request), context, [what](const PrintOutcome& outcome) { TellPrintOutcome(outcome, what); });
}

}  // namespace maskcraft
