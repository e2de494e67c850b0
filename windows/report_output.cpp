/*
 * Writes reports to files, previews them and prints them, reading rows one at a time from a
 * LineSource. SaveReportAs settles path and format, and SaveReport then streams lines through a
 * QSaveFile or has the content's Paint draw a PDF. PreviewReport draws through the same Paint, and
 * its Print action ends in SubmitPrint, which renders a PDF for the print service. PaintLinePages
 * puts lines on a device, honouring the page ranges set on it beforehand. Counts are 128-bit, so
 * the arithmetic helpers and the progress display work without narrowing them first.
 */
#include "report_output.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QToolBar>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "platform/failure_notice.h"
#include "platform/printing.h"

namespace maskcraft {
namespace {

constexpr int kPagesBeforeAsking = 1000;
constexpr int kProgressSteps = 1000;
// Bytes gathered before each write, 1 MiB.
constexpr std::size_t kWriteChunk = 1 << 20;

// A 128-bit count divided by a small divisor, rounded up.
UInt128 DivideRoundingUp(const UInt128& n, std::uint64_t divisor) {
    // Binary long division from the top bit down: each step brings one bit of n into the remainder
    // and sets a quotient bit when the divisor fits. The remainder is below the divisor after each
    // step, so the next shift cannot overflow. 10 by 3 gives quotient 3, remainder 1, and so 4; 0
    // gives 0. The divisor must not be 0.
    UInt128 quotient, remainder;
    for (int bit = 127; bit >= 0; --bit) {
        remainder = remainder << 1 | ((n >> bit) & UInt128{1});
        quotient = quotient << 1;
        if (remainder >= UInt128{divisor}) {
            remainder = remainder - UInt128{divisor};
            quotient = quotient | UInt128{1};
        }
    }
    return remainder == UInt128{} ? quotient : quotient + UInt128{1};
}

UInt128 Multiply(const UInt128& n, std::uint64_t factor) {
    // Adds n shifted by the position of each set bit in factor: 5 times 6 is (5 << 1) + (5 << 2) =
    // 10 + 20 = 30. The product has to fit in 128 bits. PaintLinePages keeps to that, as the first
    // line of an existing page is below the line count.
    UInt128 product;
    for (int bit = 0; bit < 64; ++bit)
        if (factor >> bit & 1) product += n << bit;
    return product;
}

// Progress as a share of `total`, for a dialog that counts in ints.
int Permille(const UInt128& done, const UInt128& total) {
    if (total == UInt128{}) return 0;
    // Both counts are shifted alike until the total is at most 2^40, which a double holds exactly.
    // A total of 2^50 is shifted by 10. `done` must not exceed `total`, or its low half alone
    // might not hold it.
    int shift = 0;
    while ((total >> shift) > UInt128{std::uint64_t{1} << 40}) ++shift;
    const double share = static_cast<double>((done >> shift).Low()) / static_cast<double>((total >> shift).Low());
    // The fraction is cut off: 1 of 3 gives 333.
    return static_cast<int>(share * kProgressSteps);
}

// A progress dialog that appears only when the work has taken a second.
class Progress {
public:
    Progress(const QString& label, QWidget* parent) : dialog_(label, QObject::tr("Cancel"), 0, kProgressSteps, parent) {
        dialog_.setObjectName(QStringLiteral("reportProgress"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(1000);
        // With automatic reset or close, the dialog would reset or hide itself on reaching the
        // last step, while the caller may still be working.
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        // The first setValue starts the dialog's own count towards the minimum duration.
        dialog_.setValue(0);
        clock_.start();
    }
    // False once the user has cancelled. Cheap enough to call for every row.
    bool Step(const UInt128& done, const UInt128& total) {
        if (++calls_ % 1024 != 0 && clock_.elapsed() < nextUpdate_) return !dialog_.wasCanceled();
        // The dialog is updated at most every 50 ms. For a modal dialog setValue also processes
        // events, which is how a click on Cancel arrives while the work holds this thread.
        if (clock_.elapsed() >= nextUpdate_) {
            nextUpdate_ = clock_.elapsed() + 50;
            dialog_.setValue(Permille(done, total));
        }
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
    QElapsedTimer clock_;
    qint64 nextUpdate_ = 0;
    std::uint64_t calls_ = 0;
};

bool WriteLines(QSaveFile& file, const LineSource& lines, const char* separator, QWidget* parent) {
    Progress progress(QObject::tr("Saving %1...").arg(QFileInfo(file.fileName()).fileName()), parent);
    std::string chunk;
    // The extra room lets the row that crosses the chunk size fit without a reallocation, as long
    // as it is under 4096 bytes.
    chunk.reserve(kWriteChunk + 4096);
    for (UInt128 i; i < lines.Count; i += UInt128{1}) {
        chunk += lines.Line(i);
        chunk += separator;
        if (chunk.size() >= kWriteChunk) {
            if (file.write(chunk.data(), static_cast<qint64>(chunk.size())) < 0) return false;
            chunk.clear();
            // Progress and Cancel are handled once per chunk, so a report smaller than one chunk
            // is written without either.
            if (!progress.Step(i, lines.Count)) {
                file.cancelWriting();
                return false;
            }
        }
    }
    // Writes what is left after the last full chunk. For an empty report that is zero bytes, which
    // counts as success.
    return file.write(chunk.data(), static_cast<qint64>(chunk.size())) >= 0;
}

bool SaveLines(const QString& path, const LineSource& lines, const char* separator, QWidget* parent, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!WriteLines(file, lines, separator, parent)) {
        *error = file.error() == QFileDevice::NoError ? QObject::tr("saving was cancelled") : file.errorString();
        file.cancelWriting();
        return false;
    }
    // The rows reach `path` only here, when QSaveFile puts its finished temporary file in place.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// QPrinter writes its PDF to a name; the name is a temporary file beside the
// target, renamed over it once the pages are complete.
bool SavePdf(const QString& path, const ReportContent& content, QString* error) {
    QTemporaryFile temporary(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".maskcraft-XXXXXX.pdf")));
    if (!temporary.open()) {
        *error = temporary.errorString();
        return false;
    }
    // Opening created the file and fixed its name; QPrinter then opens it by that name itself. The
    // object still removes the file on each early return below.
    temporary.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temporary.fileName());
    printer.setDocName(QFileInfo(path).completeBaseName());
    if (!content.Paint(printer)) {
        *error = printer.printerState() == QPrinter::Error ? QObject::tr("the PDF could not be written")
                                                           : QObject::tr("saving was cancelled");
        return false;
    }
    // QFile::rename refuses to replace an existing file, while the POSIX rename does so in one
    // step. That works only within one file system, hence the temporary file in the target's own
    // directory.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The file now bears the target's name, so there is nothing left to remove.
    temporary.setAutoRemove(false);
    return true;
}

void ShowSaveFailure(QWidget* parent, const QString& path, const QString& reason) {
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Maskcraft"),
                                QObject::tr("%1 could not be saved: %2.").arg(QDir::toNativeSeparators(path), reason),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("saveNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

bool SubmitPrint(QPrinter& printer, const std::function<bool(QPagedPaintDevice&)>& paint, QWidget* parent) {
    const QString what = QObject::tr("the report");
    // The print dialog's "Print to File" makes the printer a named PDF file:
    // that is a file written here, not a job for the print service. (Where
    // Qt knows no printer it makes every printer an unnamed PDF; the service
    // may still know a default one.)
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        if (paint(printer)) return true;
        if (!DeviceOk(printer))
            ShowFailureNotice(QStringLiteral("printNotice"), QStringLiteral("Maskcraft"),
                              QObject::tr("%1 could not be written.").arg(QDir::toNativeSeparators(printer.outputFileName())));
        return false;
    }
    // Kept apart from the PDF result: false means that `paint` gave up, while true with an empty
    // PDF below means that the rendering failed and still has to be told.
    bool painted = false;
    QString error;
    const PdfFile pdf = RenderToPdf(
        [&](QPagedPaintDevice& device) {
            // The paper and pages the dialog chose; the printer itself is
            // only asked for by the service, off this thread.
            if (printer.pageLayout().isValid()) device.setPageLayout(printer.pageLayout());
            // PaintLinePages reads these ranges back through ChosenPages and takes its lines per
            // page from the device height, so layout and ranges must both be set before `paint`
            // runs.
            device.setPageRanges(printer.pageRanges());
            painted = paint(device);
        },
        &error);
    // Declined or cancelled: the user saw why.
    if (!painted) return false;
    if (!pdf) {
        TellPrintOutcome({PrintOutcome::Result::NotRendered, printer.printerName(), {}, error}, what);
        return false;
    }
    const QString title = printer.docName().isEmpty() ? QStringLiteral("Maskcraft report") : printer.docName();
    SubmitAndTell({pdf, title, printer.printerName(), printer.copyCount()}, what, parent);
    return true;
}

bool SaveReport(const QString& path, ReportFormat format, const ReportContent& content, QWidget* parent,
                QString* error) {
    switch (format) {
    // A text line gets its LF here, the last one included; CSV rows already end in their own.
    case ReportFormat::Text: return SaveLines(path, content.Text, "\n", parent, error);
    case ReportFormat::Csv: return SaveLines(path, content.Csv, "", parent, error);
    case ReportFormat::Pdf: return SavePdf(path, content, error);
    }
    return false;
}

void SaveReportAs(QWidget* parent, const QString& suggestedName, const ReportContent& content) {
    const QString text = QObject::tr("Plain text (*.txt)"), csv = QObject::tr("CSV (*.csv)"),
                  pdf = QObject::tr("PDF (*.pdf)");
    QFileDialog dialog(parent, QObject::tr("Save As"), QDir::home().filePath(suggestedName + QStringLiteral(".txt")),
                       QStringList{text, csv, pdf}.join(QStringLiteral(";;")));
    dialog.setObjectName(QStringLiteral("saveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({text, csv, pdf});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The suffix follows the chosen format.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const QString suffix = filter == csv ? QStringLiteral("csv") : filter == pdf ? QStringLiteral("pdf") : QStringLiteral("txt");
        dialog.setDefaultSuffix(suffix);
        const QStringList chosen = dialog.selectedFiles();
        // Only the last suffix is exchanged: with CSV chosen, "plan.v2.txt" becomes "plan.v2.csv".
        if (!chosen.isEmpty()) dialog.selectFile(QFileInfo(chosen.first()).completeBaseName() + '.' + suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString filter = dialog.selectedNameFilter();
    // A .csv or .txt ending decides the format whatever the filter says, so "plan.csv" is written
    // as CSV under the text filter. An ending that names no format, as in "plan.dat", follows the
    // filter.
    const ReportFormat format = suffix == QLatin1String("csv") || (suffix != QLatin1String("txt") && filter == csv)
                                    ? ReportFormat::Csv
                                : suffix == QLatin1String("pdf") || (suffix != QLatin1String("txt") && filter == pdf)
                                    ? ReportFormat::Pdf
                                    : ReportFormat::Text;
    QString error;
    if (!SaveReport(path, format, content, parent, &error)) ShowSaveFailure(parent, path, error);
}

namespace {

// Qt's preview names its Print action only by its (translated) text.
QAction* PreviewPrintAction(const QPrintPreviewDialog& preview) {
    const QString text = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

void PreviewReport(QWidget* parent, const ReportContent& content) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("printPreview"));
    // The preview asks for the pages again whenever it needs them redrawn, for instance after a
    // change of paper. Capturing `content` by reference works because exec() below does not return
    // until the window is closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&content](QPrinter* target) { content.Paint(*target); });
    // The preview's own Print has Qt hand the pages to the printer on this
    // thread, where a silent print service would hold the window and a
    // refusal would go untold. Its toolbar button is given an action that
    // asks for the printer the same way and then submits like every other
    // print. Should a later Qt name it differently, its own Print stays.
    if (QAction* qtPrint = PreviewPrintAction(preview)) {
        auto* print = new QAction(qtPrint->icon(), qtPrint->text(), &preview);
        print->setObjectName(QStringLiteral("previewPrint"));
        print->setToolTip(qtPrint->toolTip());
        for (QToolBar* toolbar : preview.findChildren<QToolBar*>()) {
            if (!toolbar->actions().contains(qtPrint)) continue;
            // The old action marks the place for the new one, so it can be removed only after the
            // insertion.
            toolbar->insertAction(qtPrint, print);
            toolbar->removeAction(qtPrint);
        }
        QObject::connect(print, &QAction::triggered, &preview, [&] {
            QPrintDialog dialog(&printer, &preview);
            dialog.setObjectName(QStringLiteral("printDialog"));
            if (dialog.exec() != QDialog::Accepted) return;
            SubmitPrint(printer, content.Paint, parent);
            preview.accept();
        });
    }
    preview.exec();
}

namespace {

auto LinesPerPage(QPagedPaintDevice& device) {
    const QFontMetricsF metrics(ReportFont(), &device);
    // Font and page are measured on the same device, so their units agree. A height of 1000 with a
    // spacing of 30 gives 33 whole lines. At least 1 is returned even for a page lower than a
    // line, which keeps the divisor in PageCount from being 0.
    return static_cast<std::uint64_t>(qMax(1.0, device.height() / metrics.lineSpacing()));
}

// The pages [first, last) of `pages` the device is asked for, 0-based.
std::vector<std::pair<UInt128, UInt128>> ChosenPages(QPagedPaintDevice& device, const UInt128& pages) {
    const QPageRanges ranges = device.pageRanges();
    if (ranges.isEmpty()) return {{UInt128{}, pages}};
    std::vector<std::pair<UInt128, UInt128>> chosen;
    for (const QPageRanges::Range& range : ranges.toRangeList()) {
        // Qt's ranges count from 1 and include their end, so only `from` is lowered by one. Pages
        // 2 to 5 of a 4-page report become [1, 4). A range wholly past the end, such as 6 to 8,
        // comes out empty and is dropped.
        const UInt128 first{static_cast<std::uint64_t>(range.from - 1)};
        const UInt128 last = std::min(pages, UInt128{static_cast<std::uint64_t>(range.to)});
        if (first < last) chosen.emplace_back(first, last);
    }
    return chosen;
}

}  // namespace

UInt128 PageCount(QPagedPaintDevice& device, const LineSource& lines) {
    // A partly filled last page counts in full: 101 lines at 50 a page take 3 pages.
    return DivideRoundingUp(lines.Count, LinesPerPage(device));
}

bool PaintLinePages(QPagedPaintDevice& device, const LineSource& lines, QWidget* parent) {
    const QFont font = ReportFont();
    const QFontMetricsF metrics(font, &device);
    const std::uint64_t perPage = LinesPerPage(device);
    const auto chosen = ChosenPages(device, PageCount(device, lines));
    UInt128 toPaint;
    for (const auto& [first, last] : chosen) toPaint += last - first;
    // Only the chosen pages count here, so a short range of a huge plan is printed without the
    // question.
    if (toPaint > UInt128{kPagesBeforeAsking}) {
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("Maskcraft"),
            QObject::tr("This plan takes %1 pages. Print all of them?").arg(QString::fromStdString(toPaint.ToDecimal())));
        if (answer != QMessageBox::Yes) return false;
    }
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setFont(font);
    Progress progress(QObject::tr("Preparing the pages..."), parent);
    UInt128 painted;
    for (const auto& [first, last] : chosen) {
        UInt128 line = Multiply(first, perPage);
        for (UInt128 page = first; page < last; page += UInt128{1}) {
            // The device is already on its first page. `painted` counts across the ranges, so a
            // break also comes between the end of one range and the start of the next.
            if (painted != UInt128{} && !device.newPage()) return false;
            // drawText places the baseline, so the first line starts one ascent down to keep its
            // tops on the page.
            qreal y = metrics.ascent();
            for (std::uint64_t k = 0; k < perPage && line < lines.Count; ++k, line += UInt128{1}) {
                painter.drawText(QPointF(0, y), QString::fromStdString(lines.Line(line)));
                y += metrics.lineSpacing();
            }
            painted += UInt128{1};
            if (!progress.Step(painted, toPaint)) {
                // Tells a real printer to drop the unfinished job; other devices have no abort,
                // and their caller learns of the cancel from the result.
                if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
                return false;
            }
        }
    }
    // Some write errors show only once the painter has finished, so the device is checked after
    // end().
    return painter.end() && DeviceOk(device);
}

}  // namespace maskcraft
