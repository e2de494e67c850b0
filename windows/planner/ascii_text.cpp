/*
 * Text is measured and drawn here from per-font tables of glyphs and advances, so repeated cells
 * skip text layout. The constructor fills the tables, width() decides whether a text can use them,
 * and draw() relies on that verdict before it builds a glyph run. Pair results gather in each
 * AsciiText, and Of() shares those objects between paints. The delegate takes this path for simple
 * cells that fit and falls back to the base class, with ShapingFont(), for the others.
 */
#include "planner/ascii_text.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QtMath>
#include <algorithm>

namespace maskcraft {

AsciiText::AsciiText(const QFont& font) : font_(font), raw_(QRawFont::fromFont(font)) {
    QString all;
    for (char16_t c = kFirst; c < kEnd; ++c) all.append(QChar(c));
    const QList<quint32> glyphs = raw_.isValid() ? raw_.glyphIndexesForString(all) : QList<quint32>();
    // On an early return the glyph table stays all zero, so width() refuses any text but an empty
    // one.
    if (glyphs.size() != all.size()) return;
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        glyphs_[static_cast<std::size_t>(i)] = glyphs[i];
        advances_[static_cast<std::size_t>(i)] = advances[i].x();
    }
}

// Whether shaping the two characters gives their own glyphs at their own advances.
bool AsciiText::apart(std::size_t first, std::size_t second) const {
    // The table is a flat square of 95 by 95: "AB" has indexes 33 and 34, so its entry is 33 * 95
    // + 34 = 3169.
    Pair& known = pairs_[first * kCount + second];
    if (known == Pair::Unknown) {
        const QChar pair[] = {QChar(char16_t(kFirst + first)), QChar(char16_t(kFirst + second))};
        QTextLayout layout(QString(pair, 2), font_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // The glyph comparison must come before the positions: only a run of exactly two glyphs
        // has a positions()[1] to read.
        const bool same = runs.size() == 1 && runs[0].glyphIndexes() == QList<quint32>{glyphs_[first], glyphs_[second]} &&
                          qAbs(runs[0].positions()[1].x() - runs[0].positions()[0].x() - advances_[first]) < 1.0 / 64;
        known = same ? Pair::Apart : Pair::Joined;
    }
    return known == Pair::Apart;
}

std::optional<qreal> AsciiText::width(QStringView text) const {
    qreal sum = 0;
    // kCount is one past the last valid index and stands for "no character before this one".
    std::size_t before = kCount;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Glyph 0 is the font's mark for a missing character.
        if (u < kFirst || u >= kEnd || glyphs_[u - kFirst] == 0) return std::nullopt;
        const std::size_t at = u - kFirst;
        if (before != kCount && !apart(before, at)) return std::nullopt;
        sum += advances_[at];
        before = at;
    }
    return sum;
}

bool AsciiText::draw(QPainter& painter, const QPointF& origin, QStringView text) const {
    // Tests for a value, not for a width above zero: empty text passes. It also proves each
    // character in range, which the unchecked indexing below needs.
    if (!width(text)) return false;
    QVarLengthArray<quint32, 64> glyphs;
    QVarLengthArray<QPointF, 64> positions;
    qreal x = 0;
    for (const QChar c : text) {
        const std::size_t at = c.unicode() - kFirst;
        glyphs.append(glyphs_[at]);
        positions.append(QPointF(x, 0));
        x += advances_[at];
    }
    QGlyphRun run;
    run.setRawFont(raw_);
    // setRawData() does not copy: both arrays must outlive the drawGlyphRun() call.
    run.setRawData(glyphs.constData(), positions.constData(), static_cast<int>(glyphs.size()));
    painter.drawGlyphRun(origin, run);
    return true;
}

std::shared_ptr<const AsciiText> AsciiText::Of(const QFont& font) {
    // Cells use the table's font and its italic; maps and pages a few more.
    static std::vector<std::shared_ptr<const AsciiText>> made;
    for (const auto& text : made)
        if (text->font() == font) return text;
    // The oldest made goes first, however recently it was used.
    if (made.size() >= 8) made.erase(made.begin());
    made.push_back(std::make_shared<const AsciiText>(font));
    return made.back();
}

QFont ShapingFont(QFont font, QStringView text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Clears this one flag; the rest of the style strategy stays.
    if (!ascii && (font.styleStrategy() & QFont::PreferNoShaping))
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    return font;
}

void AsciiTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Uses the font as initStyleOption() left it, which may differ from the one in `option`.
    const std::shared_ptr<const AsciiText> ascii = AsciiText::Of(cell.font);
    const std::optional<qreal> width = ascii->width(cell.text);
    // Where the style puts the text: its rectangle less a margin either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(margin, 0, -margin, 0);
    const Qt::Alignment align = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
    const bool plain = !(cell.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDecoration |
                                          QStyleOptionViewItem::HasCheckIndicator)) &&
                       !(cell.state & QStyle::State_Editing) && cell.direction == Qt::LeftToRight;
    // Text too wide goes to the base class as well, which can elide it.
    if (!width || !plain || *width > textRect.width() || cell.text.isEmpty()) {
        // Starts from `option`, not `cell`, as the base paint() fills in its own copy from the
        // index.
        QStyleOptionViewItem styled = option;
        styled.font = ShapingFont(option.font, cell.text);
        QStyledItemDelegate::paint(painter, styled, index);
        return;
    }
    const QString text = cell.text;
    // The style would otherwise draw the text too, under ours.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);  // background, selection and focus

    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // Disabled wins over inactive.
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active)) group = QPalette::Inactive;
    const QFontMetricsF metrics(cell.font);
    qreal x = textRect.left();
    // With left 10, width 100 and text 40 wide, right alignment starts at 70 and centring at 40.
    // QRect::right() would be one pixel short.
    if (align & Qt::AlignRight) x = textRect.left() + textRect.width() - *width;
    else if (align & Qt::AlignHCenter) x = textRect.left() + (textRect.width() - *width) / 2;
    const int lineHeight = qRound(metrics.ascent() + metrics.descent());
    int top = textRect.top();
    // In a cell 20 high, a line of 15 starts 2 below the top.
    if (align & Qt::AlignVCenter) top += (textRect.height() - lineHeight) / 2;
    else if (align & Qt::AlignBottom) top += textRect.height() - lineHeight;
    painter->save();
    painter->setPen(cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // The result can be ignored: width() has already accepted this text in this font.
    ascii->draw(*painter, QPointF(x, top + metrics.ascent()), text);
    painter->restore();
}

}  // namespace maskcraft
