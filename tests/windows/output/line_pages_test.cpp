// Pages of a plan: every column of the widest row on the page, the heading
// wrapped rather than cut, right-to-left names kept in their column, and
// page counts worked out without drawing; the preview draws the page asked
// for, however far in, as the PDF has it.
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "maskcraft/plan_input.h"
#include "pdf_words.h"
#include "output/print_preview.h"
#include "output/saving.h"

namespace {

using maskcraft::PlanListing;

std::shared_ptr<const PlanListing> Listing(const QStringList& words) {
    const auto block = maskcraft::ParseBlock(words.at(1).toStdString());
    if (words[0] == QLatin1String("vlsm")) {
        std::vector<maskcraft::HostRequest> requests;
        for (const QString& w : words.mid(2)) requests.push_back(*maskcraft::ParseHostRequest(w.toStdString()));
        return std::make_shared<const PlanListing>(*maskcraft::VlsmPlan::Place(std::get<maskcraft::Ipv4Block>(*block), requests));
    }
    return std::visit(
        [&](const auto& b) {
            return std::make_shared<const PlanListing>(*maskcraft::ParseSplitSize(b, words.at(2).toStdString(), {}));
        },
        *block);
}

// Pixels within `margin` of an edge that are not white.
int InkInMargin(const QImage& page, int margin) {
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool inside = x >= margin && x < page.width() - margin && y >= margin && y < page.height() - margin;
            ink += !inside && qGray(page.pixel(x, y)) < 240;
        }
    return ink;
}

// The share of two pages that differs, looked at in blocks of 4 pixels
// square so that the edges of letters and lines, which two renderers smooth
// each their own way, count little.
double Differing(const QImage& a, const QImage& b) {
    const QSize blocks(std::min(a.width(), b.width()) / 4, std::min(a.height(), b.height()) / 4);
    const auto reduced = [&](const QImage& page) {
        return page.copy(0, 0, blocks.width() * 4, blocks.height() * 4)
            .scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage x = reduced(a), y = reduced(b);
    int differing = 0;
    for (int row = 0; row < blocks.height(); ++row)
        for (int column = 0; column < blocks.width(); ++column)
            differing += std::abs(qGray(x.pixel(column, row)) - qGray(y.pixel(column, row))) > 48;
    return double(differing) / (blocks.width() * blocks.height());
}

const QString kHebrew = QString::fromUtf8("\xd7\xa9\xd7\xa8\xd7\xaa \xd7\x9e\xd7\xa9\xd7\xa8\xd7\x93");

}  // namespace

class LinePagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed, so the PDF cannot be read back.");
    }
    void everyCellOfTheFirstAndLastRows_data();
    void everyCellOfTheFirstAndLastRows();
    void rightToLeftNameKeepsItsColumn();
    void pageCountIsThePdfs();
    void previewDrawsAnyPage();
    void previewShowsThePdfsPages_data();
    void previewShowsThePdfsPages();
    void previewTurnsPagesWithPageKeys();
};

void LinePagesTest::everyCellOfTheFirstAndLastRows_data() {
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<int>("orientation");
    QTest::newRow("IPv6 /32 into /40") << QStringList{"split", "2001:db8::/32", "/40"} << int(QPageLayout::Landscape);
    QTest::newRow("IPv4 split") << QStringList{"split", "10.0.0.0/20", "/28"} << int(QPageLayout::Landscape);
    QTest::newRow("IPv4 VLSM with names")
        << QStringList{"vlsm", "172.20.8.0/21", "sales floor=300", kHebrew + "=120", "lab=60", "2"}
        << int(QPageLayout::Landscape);
    QTest::newRow("a name that has to wrap")
        << QStringList{"vlsm", "10.0.0.0/24", QString(150, 'n') + "=20", "x=2"} << int(QPageLayout::Landscape);
}

void LinePagesTest::everyCellOfTheFirstAndLastRows() {
    QFETCH(QStringList, plan);
    QFETCH(int, orientation);
    const auto listing = Listing(plan);
    const maskcraft::DocumentContent content = maskcraft::PlanContent(listing);
    QCOMPARE(int(maskcraft::LinePages(content.Pages, maskcraft::DefaultPaper()).pageLayout().orientation()), orientation);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    maskcraft::JobControl control;
    const maskcraft::JobResult result = maskcraft::WriteDocument(pdf, maskcraft::SaveFormat::Pdf, content, control);
    QVERIFY2(result.state == maskcraft::JobResult::State::Done, qPrintable(result.error));
    // Blanks and line breaks aside, as a wrapped heading or name is broken.
    QString text = PdfText(pdf);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString& word : QString::fromStdString(listing->Heading()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QVERIFY2(text.contains(word), qPrintable(word));
    const maskcraft::UInt128 last = listing->SubnetCount() - maskcraft::UInt128{1};
    for (const maskcraft::UInt128& row : {maskcraft::UInt128{}, last}) {
        for (int column = 0; column < PlanListing::ColumnCount; ++column) {
            QString cell = QString::fromStdString(listing->Cell(row, PlanListing::Column(column)));
            cell.remove(QRegularExpression(QStringLiteral("\\s")));
            if (cell.isEmpty() || cell.isRightToLeft()) continue;  // the next test reads the name
            QVERIFY2(text.contains(cell), qPrintable(cell));
        }
    }
}

// The name is drawn on its own, between the number and the network.
void LinePagesTest::rightToLeftNameKeepsItsColumn() {
    const auto listing = Listing({"vlsm", "10.0.0.0/24", kHebrew + "=100", "lab=50"});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    maskcraft::JobControl control;
    QCOMPARE(maskcraft::WriteDocument(pdf, maskcraft::SaveFormat::Pdf, maskcraft::PlanContent(listing), control).state,
             maskcraft::JobResult::State::Done);
    bool found = false;
    for (const QList<Word>& line : PdfLines(pdf)) {
        if (line.isEmpty() || line.first().text != QLatin1String("1")) continue;
        found = true;
        double name = -1, network = -1;
        for (const Word& word : line) {
            if (word.text.isRightToLeft() && name < 0) name = word.x;
            if (word.text == QLatin1String("10.0.0.0/25")) network = word.x;
        }
        QVERIFY2(line.first().x < name && name < network, qPrintable(QStringLiteral("%1 %2").arg(name).arg(network)));
    }
    QVERIFY(found);
}

void LinePagesTest::pageCountIsThePdfs() {
    const maskcraft::DocumentContent content = maskcraft::PlanContent(Listing({"split", "10.0.0.0/20", "/30"}));
    const maskcraft::LinePages pages(content.Pages, maskcraft::DefaultPaper());
    QVERIFY(pages.pageCount() > maskcraft::UInt128{10});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    maskcraft::JobControl control;
    QCOMPARE(maskcraft::WriteDocument(pdf, maskcraft::SaveFormat::Pdf, content, control).state,
             maskcraft::JobResult::State::Done);
    QCOMPARE(PdfPages(pdf), int(pages.pageCount().Low()));
    // The last subnet is on the last page.
    QVERIFY(PdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts).last().contains(QStringLiteral("10.0.15.252/30")));
}

// A preview of 2^121 pages shows its last page as quickly as its first.
void LinePagesTest::previewDrawsAnyPage() {
    maskcraft::PrintPreview preview(maskcraft::PlanContent(Listing({"split", "::/0", "/127"})));
    preview.resize(600, 800);
    preview.show();
    QVERIFY(preview.pageCount() > maskcraft::UInt128::PowerOfTwo(120));
    preview.showPage(preview.pageCount() - maskcraft::UInt128{1});
    QCOMPARE(preview.page(), preview.pageCount() - maskcraft::UInt128{1});
    const QImage& page = preview.pageImage();
    QVERIFY(!page.isNull());
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY2(dark > 100, "the last page shows its rows");
}

void LinePagesTest::previewShowsThePdfsPages_data() {
    QTest::addColumn<QStringList>("plan");
    QTest::newRow("IPv4 VLSM, portrait") << QStringList{"vlsm", "172.20.8.0/22", "sales floor=300", "lab=60", "2"};
    QTest::newRow("IPv4 split, landscape") << QStringList{"split", "10.0.0.0/22", "/28"};
    QTest::newRow("IPv6 split") << QStringList{"split", "2001:db8::/32", "/38"};
}

// The map page (its last row and legend above the bottom margin, a margin on
// the right), the first page of rows and the last, in the preview as in the
// PDF of the same plan drawn by pdftoppm at the preview's resolution.
void LinePagesTest::previewShowsThePdfsPages() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed, so the PDF's pages cannot be drawn.");
    QFETCH(QStringList, plan);
    const maskcraft::DocumentContent content = maskcraft::PlanContent(Listing(plan));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    maskcraft::JobControl control;
    QCOMPARE(maskcraft::WriteDocument(pdf, maskcraft::SaveFormat::Pdf, content, control).state,
             maskcraft::JobResult::State::Done);
    maskcraft::PrintPreview preview(content);
    preview.resize(700, 900);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(preview.pageCount() >= maskcraft::UInt128{2});
    QList<maskcraft::UInt128> pages{maskcraft::UInt128{}, maskcraft::UInt128{1}};
    if (preview.pageCount() > maskcraft::UInt128{2}) pages << preview.pageCount() - maskcraft::UInt128{1};
    for (const maskcraft::UInt128& page : pages) {
        preview.showPage(page);
        const QImage shown = preview.pageImage().convertToFormat(QImage::Format_RGB32);
        const int dpi = qRound(shown.dotsPerMeterX() * 0.0254);
        const QImage printed = PdfPageImage(pdf, int(page.Low()) + 1, dpi);
        QVERIFY2(!printed.isNull(), "pdftoppm drew the page");
        const QString where = QStringLiteral("page %1 at %2 dpi").arg(page.Low() + 1).arg(dpi);
        QVERIFY2(std::abs(shown.width() - printed.width()) <= 1 && std::abs(shown.height() - printed.height()) <= 1,
                 qPrintable(where));
        // The margins of 15 mm, less a pixel or two for rounding, are blank.
        const int margin = int(15 / 25.4 * dpi) - 2;
        QVERIFY2(InkInMargin(printed, margin) == 0, qPrintable(where + QStringLiteral(": the PDF's margins")));
        QVERIFY2(InkInMargin(shown, margin) == 0, qPrintable(where + QStringLiteral(": the preview's margins")));
        const double differing = Differing(shown, printed);
        QVERIFY2(differing < 0.01, qPrintable(where + QStringLiteral(": %1% differs").arg(differing * 100)));
    }
}

// Page Down and Page Up turn pages though the page's scroll area has the
// focus, and stop at the first and the last page.
void LinePagesTest::previewTurnsPagesWithPageKeys() {
    maskcraft::PrintPreview preview(maskcraft::PlanContent(Listing({"split", "10.0.0.0/24", "/30"})));
    preview.resize(600, 800);
    preview.show();
    preview.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    const int pages = int(preview.pageCount().Low());
    QVERIFY(pages >= 2);
    QWidget* scroll = preview.findChild<QWidget*>("previewScroll");
    scroll->setFocus();
    for (int page = 1; page <= pages; ++page) {
        QTest::keyClick(scroll, Qt::Key_PageDown);
        QCOMPARE(preview.page(), maskcraft::UInt128(static_cast<std::uint64_t>(std::min(page, pages - 1))));
    }
    for (int page = pages - 2; page >= -1; --page) {
        QTest::keyClick(scroll, Qt::Key_PageUp);
        QCOMPARE(preview.page(), maskcraft::UInt128(static_cast<std::uint64_t>(std::max(page, 0))));
    }
}

QTEST_MAIN(LinePagesTest)
#include "line_pages_test.moc"
