/*
 * Fits each visible column to the wider of its header and its widest cell text plus margin. Header
 * widths are cached between calls, while cells are measured afresh each time. The table must
 * already have a model.
 */
#include "column_fit.h"

#include "ascii_text.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QtMath>
#include <algorithm>

namespace maskcraft {

namespace {

int TextWidth(const QFont& font, const QString& text) {
    // AsciiText may give no width, and then the font metrics measure the text. Both are rounded up
    // so that no fraction of a pixel is cut off.
    if (const auto width = AsciiText::Of(font).width(text)) return qCeil(*width);
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace

void ColumnFit::fit(QTableView& table) {
    const QAbstractItemModel* model = table.model();
    QHeaderView* header = table.horizontalHeader();
    const int columns = model->columnCount();
    // A header's hint depends on its font and text only, so it is measured once each.
    if (header->font() != headerFont_ || headerTexts_.size() != columns) {
        headerFont_ = header->font();
        headerTexts_ = QVector<QString>(columns);
        headerWidths_ = QVector<int>(columns, 0);
    }
    // The item delegate's margin either side of the text, and the grid line.
    const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) +
                       (table.showGrid() ? 1 : 0);
    const QFont plain = table.font();
    for (int c = 0; c < columns; ++c) {
        if (table.isColumnHidden(c)) continue;
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        // A width of 0 marks a header not measured since the cache was reset, so even an empty
        // title gets its hint.
        if (title != headerTexts_[c] || headerWidths_[c] == 0) {
            headerTexts_[c] = title;
            headerWidths_[c] = header->sectionSizeHint(c);
        }
        int widest = headerWidths_[c];
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QVariant font = model->data(index, Qt::FontRole);
            // Attributes the model's font leaves unset are filled in from the table's font.
            const QFont cellFont = font.isValid() ? qvariant_cast<QFont>(font).resolve(plain) : plain;
            widest = std::max(widest, TextWidth(cellFont, model->data(index, Qt::DisplayRole).toString()) + margin);
        }
        if (header->sectionSize(c) != widest) header->resizeSection(c, widest);
    }
}

}  // namespace maskcraft
