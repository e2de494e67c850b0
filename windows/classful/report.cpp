/*
 * Shows a composed report as plain text and turns it into a document for output. setReportText()
 * fills the view and keeps the matching rows; content() later reads the text back from the view
 * and joins it with those rows, and printing, previewing and saving each start from a fresh
 * content(). Exit and the return to the network details only leave as signals, for the owner of
 * the window to act on.
 */
#include "classful/report.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include "platform/printing.h"
#include "output/print_preview.h"
#include "output/print_document.h"
#include "output/document_content.h"
#include "output/saving.h"
#include "common/menus.h"
#include "classful/twips.h"

namespace maskcraft {
namespace {

constexpr int kViewOffset = 120;   // twips from the left and top
// This includes the offset: 255 - 120 leaves 135 twips free on the right and at the bottom.
constexpr int kViewMargin = 255;   // twips taken from the inner size
constexpr double kTabStopInches = 0.5;

}  // namespace

Report::Report(QWidget* parent) : QWidget(parent), RichTextBox1(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("Report"));
    setWindowTitle(tr("Subnet Ranges"));
    setProperty("helpTopic", QStringLiteral("report"));

    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setAccessibleName(tr("Address ranges report"));
    RichTextBox1->setReadOnly(true);
    // setReadOnly() sets the interaction flags itself, so these must come after it for selection
    // by keyboard to stay on.
    RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichTextBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichTextBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The distance is in pixels: at 96 dots per inch, 0.5 * 96 = 48.
    RichTextBox1->setTabStopDistance(kTabStopInches * RichTextBox1->logicalDpiX());
    // No selection highlight once the view loses the focus.
    QPalette palette = RichTextBox1->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Inactive, QPalette::Base));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Inactive, QPalette::Text));
    RichTextBox1->setPalette(palette);

    QMenu* filemenu = CreateMenu(this, "filemenu", tr("&File"));
    connect(AddMenuItem(filemenu, "printmenu", tr("&Print")), &QAction::triggered, this, &Report::print);
    connect(AddMenuItem(filemenu, "previewmenu", tr("Print Pre&view...")), &QAction::triggered, this,
            &Report::printPreview);
    QAction* save = AddMenuItem(filemenu, "savemenu", tr("Save &As..."));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &Report::saveAs);
    AddSeparator(filemenu, "sep1");
    connect(AddMenuItem(filemenu, "exitmenu", tr("E&xit")), &QAction::triggered, this, &Report::exitRequested);

    QMenu* viewmenu = CreateMenu(this, "viewmenu", tr("&View"));
    connect(AddMenuItem(viewmenu, "netmenu", tr("&Network Details")), &QAction::triggered, this,
            &Report::networkDetailsRequested);
    AddMenuItem(viewmenu, "calcmenu", tr("&Address Ranges"))->setEnabled(false);

    QMenu* helpmenu = CreateHelpMenu(this, "AboutMenu", tr("About"));

    // The frame compares this list with the one on show to decide whether to rebuild its menu bar,
    // so it is filled once and keeps the same pointers.
    menus_ = {filemenu, viewmenu, helpmenu};
}

void Report::setReportText(const QString& text, std::vector<RangeRow> rows) {
    // Replaced together with the text, since content() pairs the two; a call without rows clears
    // those of the report before.
    rows_ = std::move(rows);
    // Matching the font is a good part of the frame's start-up, and the
    // view stays empty until the first report.
    if (!fontChosen_) {
        RichTextBox1->setFont(ReportFont());
        fontChosen_ = true;
    }
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    RichTextBox1->setPlainText(lines);
}

QString Report::reportText() const { return RichTextBox1->toPlainText(); }

void Report::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A window too small for the margins gets an empty view, not a negative one.
    RichTextBox1->setGeometry(Twips(kViewOffset), Twips(kViewOffset), qMax(0, width() - Twips(kViewMargin)),
                              qMax(0, height() - Twips(kViewMargin)));
}

void Report::print() { PrintToDefaultPrinter(content(), this); }

DocumentContent Report::content() const { return ClassfulReportContent(reportText(), rows_); }

DocumentContent ClassfulReportContent(const QString& text, const std::vector<RangeRow>& rows) {
    QString plain = text;
    // Text read back from the view has only LF, but a direct caller may pass CR LF, and the split
    // below would leave the CR on the line.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto lines = std::make_shared<std::vector<std::string>>();
    for (const QString& line : plain.split(QLatin1Char('\n'))) lines->push_back(line.toStdString());
    // A final line break makes no extra line: "a\nb\n" splits into "a", "b" and "", and the last
    // is dropped. Empty text splits into one empty string and so gives no lines, while "a\n\n"
    // keeps one blank line.
    if (!lines->empty() && lines->back().empty()) lines->pop_back();
    auto csv = std::make_shared<const std::vector<std::string>>(RangeRowsCsv(rows));
    return LinesContent(QObject::tr("Maskcraft report"), std::move(lines), std::move(csv));
}

void Report::printPreview() { PreviewDocument(this, content()); }

void Report::saveAs() { SaveDocumentAs(this, tr("subnet ranges"), content()); }

}  // namespace maskcraft
