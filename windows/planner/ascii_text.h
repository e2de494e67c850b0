#pragma once

#include <QFont>
#include <QRawFont>
#include <QStringView>
#include <QStyledItemDelegate>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace maskcraft {

// Measures and draws ASCII text glyph by glyph in one font, without shaping
// it: the planner draws hundreds of addresses and numbers at every keystroke,
// and shaping each took most of the time. Each pair of neighbours is shaped
// once instead, the first time it is met, and text with a pair that the font
// joins or kerns ("ff" in many fonts), text beyond ASCII, and text with a
// character the font lacks are left to QPainter.
class AsciiText {
public:
    explicit AsciiText(const QFont& font);
    const QFont& font() const { return font_; }
    // The text's advance, or nullopt when it has to be shaped.
    std::optional<qreal> width(QStringView text) const;
    // Draws the text with its baseline's left end at `origin`; false when it has to be shaped.
    bool draw(QPainter& painter, const QPointF& origin, QStringView text) const;

    // The one for `font`, made on first use; a few fonts are kept, and one
    // dropped from them lives on while a caller holds it.
    static std::shared_ptr<const AsciiText> Of(const QFont& font);

private:
    static constexpr char16_t kFirst = 0x20, kEnd = 0x7f;
    static constexpr std::size_t kCount = kEnd - kFirst;
    enum class Pair : unsigned char { Unknown, Apart, Joined };
    bool apart(std::size_t first, std::size_t second) const;

    QFont font_;
    QRawFont raw_;
    std::array<quint32, kCount> glyphs_{};
    std::array<qreal, kCount> advances_{};
    mutable std::array<Pair, kCount * kCount> pairs_{};
};

// The font to draw `text` in when AsciiText cannot: `font` itself for plain
// ASCII, which may be kept from shaping, and a shaping one for anything
// else, as Arabic letters must join and emoji sequences combine.
QFont ShapingFont(QFont font, QStringView text);

// An item delegate that draws a cell's text with AsciiText where it fits
// on one line, as the style would place it, and leaves the rest to the style.
class AsciiTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace maskcraft
