#include "platform/printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextOption>
#include <QThread>
#include <QTimer>

#include "platform/failure_notice.h"

namespace maskcraft {
namespace {

constexpr qreal kReportPointSize = 9.75;
constexpr int kPdfResolution = 1200;
constexpr qreal kMarginMillimetres = 15;
// For the service's client to give up on its own and say why.
constexpr std::chrono::milliseconds kDeadlineGrace{2000};

// Text layout measures tab stops in screen units and scales them to the paint
// device itself, so a half inch has to be given at the screen's resolution,
// the same one Qt scales from.
qreal LayoutDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return qRound(screen->logicalDotsPerInchY());
    return 100;
}

QPageSize LocalePaper() {
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                          : QPageSize::A4);
}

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

void RenderReportText(const QString& text, QPagedPaintDevice& device) {
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextDocument document;
    document.setDefaultFont(ReportFont());
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(0.5 * LayoutDpi());
    document.setDefaultTextOption(option);
    document.setPlainText(plain);
    // Laid out on the device's page as it is: a document without a page
    // size gets page numbers at the foot, and the report has no footer.
    document.setPageSize(QSizeF(device.width() * LayoutDpi() / device.logicalDpiX(),
                                device.height() * LayoutDpi() / device.logicalDpiY()));
    document.print(&device);
}

bool DeviceOk(QPagedPaintDevice& device) {
    const auto* printer = dynamic_cast<QPrinter*>(&device);
    return !printer || printer->printerState() != QPrinter::Error;
}

bool PrintReportText(const QString& text, QPagedPaintDevice& device) {
    if (const auto* printer = dynamic_cast<QPrinter*>(&device); printer && !printer->isValid()) return false;
    RenderReportText(text, device);
    // print() keeps quiet when the printer cannot be opened; the printer's
    // state is what tells.
    return DeviceOk(device);
}

PdfFile RenderToPdf(const std::function<void(QPagedPaintDevice&)>& paint, QString* error) {
    auto file = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/maskcraft-print-XXXXXX.pdf"));
    if (!file->open()) {
        *error = file->errorString();
        return nullptr;
    }
    {
        // Not a QPrinter: that would ask the print system about its default
        // printer, on this thread, before drawing anything.
        QPdfWriter writer(file.get());
        writer.setResolution(kPdfResolution);
        writer.setPageSize(LocalePaper());
        writer.setPageMargins(QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres),
                              QPageLayout::Millimeter);
        writer.setCreator(QStringLiteral("Maskcraft"));
        paint(writer);
    }
    if (!file->flush() || file->error() != QFileDevice::NoError || file->size() == 0) {
        *error = file->size() == 0 ? QStringLiteral("Nothing was drawn.") : file->errorString();
        return nullptr;
    }
    return file;
}

PdfFile RenderToPdf(const QTextDocument& document, QString* error) {
    return RenderToPdf([&document](QPagedPaintDevice& device) { document.print(&device); }, error);
}

void SubmitPrint(PrintRequest request, QObject* context, std::function<void(const PrintOutcome&)> done) {
    auto outcome = std::make_shared<PrintOutcome>();
    QThread* worker = QThread::create([outcome, service = CurrentPrintService(), request] {
        *outcome = service->submit(request.pdf->fileName(), request.title, request.printer, request.copies, request.deadline);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    // Whichever comes first, the worker's answer or a little past the
    // deadline, decides: the service's client may be stuck where no deadline
    // reaches (a host name that never resolves). Such a worker is left to end
    // on its own, and what it says then goes nowhere.
    auto* job = new QObject(context);
    auto decided = std::make_shared<bool>(false);
    auto decide = [job, decided, done = std::move(done)](const PrintOutcome& result) {
        if (*decided) return;
        *decided = true;
        job->deleteLater();
        done(result);
    };
    QObject::connect(worker, &QThread::finished, job, [decide, outcome] { decide(*outcome); });
    QTimer::singleShot(request.deadline + kDeadlineGrace, job, [decide, printer = request.printer] {
        decide({PrintOutcome::Result::NotResponding, printer, {}, {}});
    });
    worker->start();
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

void PrintToDefaultPrinter(const QString& text, QObject* context) {
    const QString what = QStringLiteral("the report");
    QString error;
    PdfFile pdf = RenderToPdf([&text](QPagedPaintDevice& device) { RenderReportText(text, device); }, &error);
    if (!pdf) {
        TellPrintOutcome({PrintOutcome::Result::NotRendered, {}, {}, error}, what);
        return;
    }
    SubmitAndTell({pdf, QStringLiteral("Maskcraft report"), {}}, what, context);
}

}  // namespace maskcraft
