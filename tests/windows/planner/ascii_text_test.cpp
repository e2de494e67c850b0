// Cells drawn glyph by glyph: the same pixels as the style's own text, the
// style's own drawing where that cannot be, and columns sized to fit.
#include <QFontDatabase>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "planner/ascii_text.h"
#include "planner/column_fit.h"

using maskcraft::AsciiTextDelegate;

namespace {

// One cell in a table of its own, its column `width` pixels wide.
struct Cell {
    QStandardItemModel model{1, 1};
    QTableView view;
    Cell(const QString& text, Qt::Alignment align, bool italic, bool greyed, bool selected, int width, bool unshaped) {
        auto* item = new QStandardItem(text);
        item->setTextAlignment(align);
        if (italic) {
            QFont font;
            font.setItalic(true);
            item->setFont(font);
        }
        if (greyed) item->setForeground(QPalette().brush(QPalette::Disabled, QPalette::Text));
        model.setItem(0, 0, item);
        view.setModel(&model);
        view.setWordWrap(false);  // as the planner's table
        if (unshaped) {
            QFont font = view.font();
            font.setStyleStrategy(QFont::PreferNoShaping);
            view.setFont(font);
        }
        view.horizontalHeader()->resizeSection(0, width);
        view.resize(width + 40, 80);
        if (selected) view.setCurrentIndex(model.index(0, 0));
    }
    QImage image() { return view.viewport()->grab().toImage(); }
};

}  // namespace

class AsciiTextTest : public QObject {
    Q_OBJECT
private slots:
    void paintsAsTheStyle_data();
    void paintsAsTheStyle();
    void shapesWhatNeedsShaping_data();
    void shapesWhatNeedsShaping();
    void columnsFitTheirText();
    void heldTextOutlivesTheCache();
};

void AsciiTextTest::paintsAsTheStyle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("greyed");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("unshaped");
    const int left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    QTest::newRow("network") << "10.0.0.252/30" << left << false << false << false << 200 << false;
    QTest::newRow("IPv6 with letters") << "2001:db8:cafe:a0::/64" << left << false << false << false << 240 << false;
    QTest::newRow("a pair the font joins") << "2001:db8:ffff::/48" << left << false << false << false << 240 << false;
    QTest::newRow("the same, unshaped") << "2001:db8:ffff::/48" << left << false << false << false << 240 << true;
    QTest::newRow("count on the right") << "1,048,576" << right << false << false << false << 150 << false;
    QTest::newRow("unused, in italic") << "10.0.0.96/27" << left << true << false << false << 200 << false;
    QTest::newRow("greyed") << "255.255.255.252" << left << false << true << false << 200 << false;
    QTest::newRow("current and selected") << "10.0.0.4" << left << false << false << true << 200 << false;
    // Left to the style: too narrow to fit, and text that needs shaping.
    QTest::newRow("elided") << "2001:db8:ffff:a0::/64" << left << false << false << false << 60 << false;
    QTest::newRow("beyond ASCII") << QString::fromUtf8("Zürich office") << left << false << false << false << 200 << false;
    QTest::newRow("right to left script") << QString::fromUtf8("مكتب 4") << left << false << false << false << 200 << false;
}

void AsciiTextTest::paintsAsTheStyle() {
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(bool, italic);
    QFETCH(bool, greyed);
    QFETCH(bool, selected);
    QFETCH(int, width);
    QFETCH(bool, unshaped);
    Cell styled(text, Qt::Alignment(align), italic, greyed, selected, width, unshaped);
    Cell ours(text, Qt::Alignment(align), italic, greyed, selected, width, unshaped);
    ours.view.setItemDelegate(new AsciiTextDelegate(&ours.view));
    const QImage expected = styled.image(), actual = ours.image();
    QCOMPARE(actual.size(), expected.size());
    QVERIFY2(actual == expected, "the cell's pixels differ from the style's");
}

// The table's font keeps addresses from shaping; names in scripts that
// need it are drawn as the style draws them in a font that shapes.
void AsciiTextTest::shapesWhatNeedsShaping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("script");  // a writing system, or -1 for emoji
    QTest::addColumn<int>("align");
    const int left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    QTest::newRow("Arabic, joined") << QString::fromUtf8("مكتب المبيعات") << int(QFontDatabase::Arabic) << left;
    QTest::newRow("Arabic and digits, on the right") << QString::fromUtf8("فرع 12 الرياض") << int(QFontDatabase::Arabic) << right;
    QTest::newRow("Hebrew with points") << QString::fromUtf8("מִשְׂרָד רָאשִׁי") << int(QFontDatabase::Hebrew) << left;
    QTest::newRow("Devanagari conjuncts") << QString::fromUtf8("विक्रय कार्यालय") << int(QFontDatabase::Devanagari) << left;
    QTest::newRow("emoji joined by ZWJ") << QString::fromUtf8("lab \U0001F469\u200D\U0001F4BB") << -1 << left;
}

void AsciiTextTest::shapesWhatNeedsShaping() {
    QFETCH(QString, text);
    QFETCH(int, script);
    QFETCH(int, align);
    const QStringList families = script < 0 ? QFontDatabase::families().filter(QStringLiteral("emoji"), Qt::CaseInsensitive)
                                            : QFontDatabase::families(QFontDatabase::WritingSystem(script));
    if (families.isEmpty())
        QSKIP("No font here for this script (the test packages install fonts-lohit-deva and fonts-noto-color-emoji)");
    Cell shaped(text, Qt::Alignment(align), false, false, false, 300, false);
    Cell table(text, Qt::Alignment(align), false, false, false, 300, true);
    table.view.setItemDelegate(new AsciiTextDelegate(&table.view));
    const QImage expected = shaped.image(), actual = table.image();
    QCOMPARE(actual.size(), expected.size());
    QVERIFY2(actual == expected, "the name is not drawn as shaped text");
}

// Each column at least as wide as Qt's own measure of its cells and header,
// so no text is cut short, and no wider than a pixel more.
void AsciiTextTest::columnsFitTheirText() {
    QStandardItemModel model(3, 4);
    model.setHorizontalHeaderLabels({"#", "Network", "Name", "Usable hosts"});
    const QStringList cells[] = {{"1", "10.0.0.0/30", QString::fromUtf8("Zürich"), "2"},
                                 {"2", "2001:db8:ffff:a0::/64", "lab", "18,446,744,073,709,551,616"},
                                 {"1000", "10.255.255.252/30", QString::fromUtf8("مكتب"), "0"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) model.setItem(r, c, new QStandardItem(cells[r][c]));
    QFont italic;
    italic.setItalic(true);
    model.item(2, 1)->setFont(italic);
    QTableView view;
    view.setModel(&model);
    view.setWordWrap(false);
    view.setItemDelegate(new AsciiTextDelegate(&view));
    view.resize(900, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    maskcraft::ColumnFit fit;
    fit.fit(view);
    for (int c = 0; c < model.columnCount(); ++c) {
        const int qt = std::max(static_cast<QAbstractItemView&>(view).sizeHintForColumn(c), view.horizontalHeader()->sectionSizeHint(c));
        const int ours = view.horizontalHeader()->sectionSize(c);
        QVERIFY2(ours >= qt && ours <= qt + 1, qPrintable(QStringLiteral("column %1: %2 against Qt's %3").arg(c).arg(ours).arg(qt)));
    }
}

// A caller may hold one while more fonts come and go (a map's labels, then
// its cells in another size): what it holds stays valid.
void AsciiTextTest::heldTextOutlivesTheCache() {
    QFont font = QApplication::font();
    const auto held = maskcraft::AsciiText::Of(font);
    const std::optional<qreal> before = held->width(u"10.0.0.0/24");
    for (int size = 6; size < 30; ++size) {
        font.setPointSize(size);
        maskcraft::AsciiText::Of(font);
    }
    QCOMPARE(held->width(u"10.0.0.0/24"), before);
}

QTEST_MAIN(AsciiTextTest)
#include "ascii_text_test.moc"
