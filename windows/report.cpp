/*
 * Shows the range report as read-only text and turns that same text into files and pages. The
 * constructor builds the view and the menus, whose actions lead to the slots below or leave as
 * signals. The view's text is the only store of the report: content() reads it back, parses the
 * subnet lines into CSV rows, and hands copies to the preview and to Save As.
 */
#include "report.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "frm_about.h"
#include "platform/help.h"
#include "platform/printing.h"
#include "report_output.h"
#include "menus.h"
#include "twips.h"

namespace maskcraft {
namespace {

constexpr int kViewOffset = 120;   // twips from the left and top
// Covers the offset on the near side and what is left on the far side: 255 - 120 leaves 135 twips
// to the right of the view and below it.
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
    // setReadOnly sets interaction flags of its own, so this call has to follow it for selection
    // by keyboard to work.
    RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichTextBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichTextBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The tab stop is set in pixels: half an inch is 48 of them at 96 dpi.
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

    QMenu* helpmenu = CreateMenu(this, "helpmenu", tr("&Help"));
    connect(AddMenuItem(helpmenu, "helpcontents", tr("&Contents")), &QAction::triggered, this, [] { ShowHelp(); });
    AddSeparator(helpmenu, "sep16");
    connect(AddMenuItem(helpmenu, "AboutMenu", tr("About")), &QAction::triggered, this, [] { frm_About::showAbout(); });

    menus_ = {filemenu, viewmenu, helpmenu};
}

void Report::setReportText(const QString& text) {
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

void Report::print() { PrintToDefaultPrinter(reportText(), this); }

ReportContent Report::content() const {
    QStringList lines = reportText().split(QLatin1Char('\n'));
    // A text ending in a line break splits into one empty string too many, which would be saved as
    // an extra blank line. An empty report splits into a single empty string and so ends up with
    // no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // "SubNet 3: <TAB>172.16.96.1<TAB> to<TAB>172.16.127.254"
    static const QRegularExpression range(QStringLiteral("^SubNet (\\d+): \\t(\\S+)\\t ?to\\t(\\S+)$"));
    auto csv = std::make_shared<QStringList>(QStringList{QStringLiteral("number,first_host,last_host\r\n")});
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = range.match(line);
        if (match.hasMatch())
            csv->append(match.captured(1) + ',' + match.captured(2) + ',' + match.captured(3) + QStringLiteral("\r\n"));
    }
    // The lines are moved away here, so the CSV loop has to come first.
    auto text = std::make_shared<QStringList>(std::move(lines));
    // The returned callback shares ownership of the list, so a LineSource works after this method
    // has returned. The low 64 bits of the index are enough, because the count comes from the
    // list's own size.
    const auto lineOf = [](std::shared_ptr<QStringList> list) {
        return LineSource{UInt128{static_cast<std::uint64_t>(list->size())},
                          [list](const UInt128& i) { return list->at(static_cast<qsizetype>(i.Low())).toStdString(); }};
    };
    // Captured by value, so the pages show the report as it was when content() was called, even if
    // the view gets a new text later.
    const QString whole = reportText();
    return {lineOf(text), lineOf(csv), [whole](QPagedPaintDevice& device) { return PrintReportText(whole, device); }};
}

void Report::printPreview() { PreviewReport(this, content()); }

void Report::saveAs() { SaveReportAs(this, tr("subnet ranges"), content()); }

}  // namespace maskcraft
