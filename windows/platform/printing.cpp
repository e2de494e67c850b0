#include "platform/printing.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>

namespace maskcraft {
namespace {

constexpr qreal kReportPointSize = 9.75;

// Text layout measures tab stops in screen units and scales them to the paint
// device itself, so a half inch has to be given at the screen's resolution,
// the same one Qt scales from.
qreal LayoutDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return qRound(screen->logicalDotsPerInchY());
    return 100;
}

void ShowPrintNotice(const QString& message, QWidget* parent) {
    auto* notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("Maskcraft"), message, QMessageBox::Ok, parent);
    notice->setObjectName(QStringLiteral("printNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    notice->show();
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

bool PrintReportText(const QString& text, QPrinter& printer) {
    if (!printer.isValid()) return false;

    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextDocument document;
    document.setDefaultFont(ReportFont());
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(0.5 * LayoutDpi());
    document.setDefaultTextOption(option);
    document.setPlainText(plain);
    // Laid out on the printer's page as it is: a document without a page
    // size gets page numbers at the foot, and the report has no footer.
    const qreal toLayout = LayoutDpi() / printer.logicalDpiX();
    document.setPageSize(QSizeF(printer.width() * toLayout, printer.height() * LayoutDpi() / printer.logicalDpiY()));

    // print() keeps quiet when the printer cannot be opened; the printer's
    // state is what tells.
    document.print(&printer);
    return printer.printerState() != QPrinter::Error;
}

bool PrintToDefaultPrinter(const QString& text, QWidget* parent) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        ShowPrintNotice(QStringLiteral("No default printer is set up, so the report was not printed."), parent);
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Maskcraft report"));
    if (PrintReportText(text, printer)) return true;
    ShowPrintNotice(QStringLiteral("The report could not be printed on %1.").arg(info.printerName()), parent);
    return false;
}

}  // namespace maskcraft
