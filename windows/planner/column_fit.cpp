#include "planner/column_fit.h"

#include "planner/ascii_text.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QtMath>
#include <algorithm>
#include <cctype>
#include <tuple>

namespace maskcraft {

namespace {

int TextWidth(const QFont& font, const QString& text) {
    if (const auto width = AsciiText::Of(font)->width(text)) return qCeil(*width);
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

// The item delegate's margin either side of the text, and the grid line.
int CellMargin(const QTableView& table) {
    return 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) +
           (table.showGrid() ? 1 : 0);
}

// The widest of `characters` in `font`: a digit of a number that may be any
// digit is measured as this one.
QChar WidestOf(const QFont& font, QStringView characters) {
    QChar widest = characters.front();
    int most = -1;
    for (const QChar c : characters)
        if (const int w = TextWidth(font, QString(c)); w > most) std::tie(widest, most) = std::tuple(c, w);
    return widest;
}

}  // namespace

int ColumnFit::headerWidth(QTableView& table, int column) {
    QHeaderView* header = table.horizontalHeader();
    const int columns = table.model()->columnCount();
    // A header's hint depends on its font and text only, so it is measured once each.
    if (header->font() != headerFont_ || headerTexts_.size() != columns) {
        headerFont_ = header->font();
        headerTexts_ = QVector<QString>(columns);
        headerWidths_ = QVector<int>(columns, 0);
    }
    const QString title = table.model()->headerData(column, Qt::Horizontal).toString();
    if (title != headerTexts_[column] || headerWidths_[column] == 0) {
        headerTexts_[column] = title;
        headerWidths_[column] = header->sectionSizeHint(column);
    }
    return headerWidths_[column];
}

void ColumnFit::fit(QTableView& table) {
    const QAbstractItemModel* model = table.model();
    const int margin = CellMargin(table);
    const QFont plain = table.font();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (table.isColumnHidden(c)) continue;
        int widest = headerWidth(table, c);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QVariant font = model->data(index, Qt::FontRole);
            const QFont cellFont = font.isValid() ? qvariant_cast<QFont>(font).resolve(plain) : plain;
            widest = std::max(widest, TextWidth(cellFont, model->data(index, Qt::DisplayRole).toString()) + margin);
        }
        if (table.horizontalHeader()->sectionSize(c) != widest) table.horizontalHeader()->resizeSection(c, widest);
    }
}

void ColumnFit::fit(QTableView& table, const QVector<Widest>& widest) {
    const int columns = std::min(static_cast<int>(widest.size()), table.model()->columnCount());
    const int margin = CellMargin(table);
    QVector<int> widths(columns, 0);
    // Unused blocks are drawn in italic, the rest upright.
    QFont italic = table.font();
    italic.setItalic(true);
    for (const QFont& font : {table.font(), italic}) {
        const QChar digit = WidestOf(font, u"0123456789"), hexDigit = WidestOf(font, u"0123456789abcdef");
        for (int c = 0; c < columns; ++c) {
            for (QString text : widest[c].texts) {
                for (QChar& ch : text) {
                    if (widest[c].hex && ch.unicode() < 128 && std::isxdigit(ch.unicode())) ch = hexDigit;
                    else if (widest[c].digits && ch.isDigit()) ch = digit;
                }
                widths[c] = std::max(widths[c], TextWidth(font, text) + margin);
            }
        }
    }
    for (int c = 0; c < columns; ++c) {
        if (table.isColumnHidden(c)) continue;
        const int width = std::max(widest[c].most > 0 ? std::min(widths[c], widest[c].most) : widths[c],
                                   headerWidth(table, c));
        if (table.horizontalHeader()->sectionSize(c) != width) table.horizontalHeader()->resizeSection(c, width);
    }
}

}  // namespace maskcraft
