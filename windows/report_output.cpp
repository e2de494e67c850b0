#include "report_output.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "platform/printing.h"

namespace maskcraft {
namespace {

constexpr int kPagesBeforeAsking = 1000;
constexpr int kProgressSteps = 1000;
constexpr std::size_t kWriteChunk = 1 << 20;

// A 128-bit count divided by a small divisor, rounded up.
UInt128 DivideRoundingUp(const UInt128& n, std::uint64_t divisor) {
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
    UInt128 product;
    for (int bit = 0; bit < 64; ++bit)
        if (factor >> bit & 1) product += n << bit;
    return product;
}

// Progress as a share of `total`, for a dialog that counts in ints.
int Permille(const UInt128& done, const UInt128& total) {
    if (total == UInt128{}) return 0;
    int shift = 0;
    while ((total >> shift) > UInt128{std::uint64_t{1} << 40}) ++shift;
    const double share = static_cast<double>((done >> shift).Low()) / static_cast<double>((total >> shift).Low());
    return static_cast<int>(share * kProgressSteps);
}

// A progress dialog that appears only when the work has taken a second.
class Progress {
public:
    Progress(const QString& label, QWidget* parent) : dialog_(label, QObject::tr("Cancel"), 0, kProgressSteps, parent) {
        dialog_.setObjectName(QStringLiteral("reportProgress"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(1000);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        dialog_.setValue(0);
        clock_.start();
    }
    // False once the user has cancelled. Cheap enough to call for every row.
    bool Step(const UInt128& done, const UInt128& total) {
        if (++calls_ % 1024 != 0 && clock_.elapsed() < nextUpdate_) return !dialog_.wasCanceled();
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
    chunk.reserve(kWriteChunk + 4096);
    for (UInt128 i; i < lines.Count; i += UInt128{1}) {
        chunk += lines.Line(i);
        chunk += separator;
        if (chunk.size() >= kWriteChunk) {
            if (file.write(chunk.data(), static_cast<qint64>(chunk.size())) < 0) return false;
            chunk.clear();
            if (!progress.Step(i, lines.Count)) {
                file.cancelWriting();
                return false;
            }
        }
    }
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
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}

void ShowSaveFailure(QWidget* parent, const QString& path, const QString& reason) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Maskcraft"),
                                QObject::tr("%1 could not be saved: %2.").arg(QDir::toNativeSeparators(path), reason),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("saveNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

bool SubmitPrint(QPrinter& printer, const std::function<bool(QPrinter&)>& paint, QWidget* parent) {
    if (paint(printer) || printer.printerState() != QPrinter::Error) return true;
    QMessageBox* notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("Maskcraft"),
                                          QObject::tr("The report could not be printed on %1.").arg(printer.printerName()),
                                          QMessageBox::Ok, parent);
    notice->setObjectName(QStringLiteral("printNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
    return false;
}

bool SaveReport(const QString& path, ReportFormat format, const ReportContent& content, QWidget* parent,
                QString* error) {
    switch (format) {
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
        if (!chosen.isEmpty()) dialog.selectFile(QFileInfo(chosen.first()).completeBaseName() + '.' + suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString filter = dialog.selectedNameFilter();
    const ReportFormat format = suffix == QLatin1String("csv") || (suffix != QLatin1String("txt") && filter == csv)
                                    ? ReportFormat::Csv
                                : suffix == QLatin1String("pdf") || (suffix != QLatin1String("txt") && filter == pdf)
                                    ? ReportFormat::Pdf
                                    : ReportFormat::Text;
    QString error;
    if (!SaveReport(path, format, content, parent, &error)) ShowSaveFailure(parent, path, error);
}

void PreviewReport(QWidget* parent, const ReportContent& content) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("printPreview"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&content](QPrinter* target) { content.Paint(*target); });
    preview.exec();
}

UInt128 PageCount(QPrinter& printer, const LineSource& lines) {
    const QFontMetricsF metrics(ReportFont(), &printer);
    const auto perPage = static_cast<std::uint64_t>(qMax(1.0, printer.height() / metrics.lineSpacing()));
    return DivideRoundingUp(lines.Count, perPage);
}

bool PaintLinePages(QPrinter& printer, const LineSource& lines, QWidget* parent) {
    const QFont font = ReportFont();
    const QFontMetricsF metrics(font, &printer);
    const auto perPage = static_cast<std::uint64_t>(qMax(1.0, printer.height() / metrics.lineSpacing()));
    const UInt128 pages = DivideRoundingUp(lines.Count, perPage);
    UInt128 first, last = pages;  // pages [first, last)
    if (printer.fromPage() > 0) {
        first = UInt128{static_cast<std::uint64_t>(printer.fromPage() - 1)};
        last = std::min(pages, UInt128{static_cast<std::uint64_t>(printer.toPage())});
    }
    const UInt128 toPaint = last > first ? last - first : UInt128{};
    if (toPaint > UInt128{kPagesBeforeAsking}) {
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("Maskcraft"),
            QObject::tr("This plan takes %1 pages. Print all of them?").arg(QString::fromStdString(toPaint.ToDecimal())));
        if (answer != QMessageBox::Yes) return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.setFont(font);
    Progress progress(QObject::tr("Preparing the pages..."), parent);
    UInt128 line = Multiply(first, perPage);
    for (UInt128 page = first; page < last; page += UInt128{1}) {
        if (page != first && !printer.newPage()) return false;
        qreal y = metrics.ascent();
        for (std::uint64_t k = 0; k < perPage && line < lines.Count; ++k, line += UInt128{1}) {
            painter.drawText(QPointF(0, y), QString::fromStdString(lines.Line(line)));
            y += metrics.lineSpacing();
        }
        if (!progress.Step(page - first, toPaint)) {
            printer.abort();
            return false;
        }
    }
    return painter.end() && printer.printerState() != QPrinter::Error;
}

}  // namespace maskcraft
