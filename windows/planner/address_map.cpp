#include "planner/address_map.h"

#include "planner/ascii_text.h"

#include <QAccessibleWidget>
#include <QBuffer>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "output/output_job.h"
#include "common/text_conversion.h"

namespace maskcraft {
namespace {

constexpr int kMaxGridRows = 64;
constexpr double kRowGap = 3;
constexpr int kTile = 8;  // patterns repeat every 8 pixels
constexpr std::array<MapKind, kMapKinds> kKinds = {MapKind::Subnet, MapKind::Partly, MapKind::Taken, MapKind::Free};

QColor Mixed(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                            static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                            static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

// Kinds are told apart by pattern, so the map reads in grey and in any
// theme: subnets a light fill, partly taken a single hatch over it, taken a
// cross hatch, free sparse dots on the background. The patterns are drawn
// as lines and points rather than Qt's pattern brushes, which PDF viewers
// draw at the page's resolution and SVG has no match for.
struct Style {
    Style(const QPalette& palette, bool stale, double unitSize) : unit(unitSize) {
        const QPalette::ColorGroup group = stale ? QPalette::Disabled : QPalette::Active;
        base = palette.color(group, QPalette::Base);
        text = palette.color(group, QPalette::Text);
        highlight = palette.color(group, QPalette::Highlight);
        subnet = Mixed(base, highlight, stale ? 0.15 : 0.3);
        outline = Mixed(base, text, 0.55);
        ink = Mixed(base, text, 0.75);
    }
    QColor Fill(MapKind kind) const { return kind == MapKind::Subnet || kind == MapKind::Partly ? subnet : base; }

    // The pattern of `kind` over `rect`, kept in step with its neighbours'
    // (lines x + y and x - y at multiples of the spacing, points on its grid).
    struct Marks {
        QVector<QLineF> lines;
        QVector<QPointF> points;
    };
    void AddPattern(Marks& marks, const QRectF& r, MapKind kind) const {
        const double step = kTile * unit;
        if (kind == MapKind::Free) {
            const double dots = step / 2;  // closer, so that a legend's swatch shows some
            for (double y = std::ceil(r.top() / dots) * dots + dots / 2; y < r.bottom(); y += dots)
                for (double x = std::ceil(r.left() / dots) * dots + dots / 2; x < r.right(); x += dots)
                    marks.points.push_back({x, y});
            return;
        }
        if (kind == MapKind::Subnet) return;
        for (double c = std::ceil((r.left() + r.top()) / step) * step; c <= r.right() + r.bottom(); c += step) {
            const double x0 = std::max(r.left(), c - r.bottom()), x1 = std::min(r.right(), c - r.top());
            if (x0 <= x1) marks.lines.push_back({x0, c - x0, x1, c - x1});
        }
        if (kind != MapKind::Taken) return;
        for (double c = std::ceil((r.left() - r.bottom()) / step) * step; c <= r.right() - r.top(); c += step) {
            const double x0 = std::max(r.left(), c + r.top()), x1 = std::min(r.right(), c + r.bottom());
            if (x0 <= x1) marks.lines.push_back({x0, x0 - c, x1, x1 - c});
        }
    }
    void Draw(QPainter& painter, const Marks& marks) const {
        painter.setPen(QPen(ink, unit));
        painter.drawLines(marks.lines);
        painter.setPen(QPen(Mixed(base, text, 0.7), unit));  // a pixel wide on screen: drawn fastest
        painter.drawPoints(marks.points.data(), static_cast<int>(marks.points.size()));
    }
    void FillRect(QPainter& painter, const QRectF& rect, MapKind kind) const {
        painter.fillRect(rect, Fill(kind));
        Marks marks;
        AddPattern(marks, rect, kind);
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        Draw(painter, marks);
        painter.restore();
    }
    // One repeat of the kind's look at a pixel a unit, for drawing pixel by pixel.
    QImage Tile(MapKind kind) const {
        QImage tile(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&tile);
        Style(*this, 1).FillRect(painter, tile.rect(), kind);
        return tile;
    }
    Style(const Style& other, double unitSize) : Style(other) { unit = unitSize; }

    double unit;
    QColor base, text, highlight, subnet, outline, ink;
};

double Unit(const QPaintDevice* device) { return device ? device->logicalDpiX() / 96.0 : 1.0; }

// The kind of each pixel of a cell's column, top to bottom, by the cell's
// shares; any share at all keeps a pixel, taken from the largest.
void StackedLevels(const MapCell& cell, std::uint8_t* kindAt, std::size_t size) {
    const int levels = static_cast<int>(size);
    std::array<int, kMapKinds> h{};
    int sum = 0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < kMapKinds; ++k) {
        h[k] = cell.Share[k] > 0 ? std::max(1, static_cast<int>(std::lround(cell.Share[k] * static_cast<float>(levels)))) : 0;
        sum += h[k];
        if (h[k] > h[largest]) largest = k;
    }
    h[largest] += levels - sum;
    std::size_t y = 0;
    for (std::size_t k = 0; k < kMapKinds; ++k)
        for (int i = 0; i < h[k] && y < size; ++i) kindAt[y++] = static_cast<std::uint8_t>(k);
    while (y < size) kindAt[y++] = static_cast<std::uint8_t>(largest);
}

template <class Visit>
auto WithAddress(const AnyBlock& whole, const UInt128& offset, Visit visit) {
    return std::visit(
        [&](const auto& b) {
            using Address = decltype(b.Network);
            if constexpr (std::is_same_v<Address, Ipv4Address>)
                return visit(Address(static_cast<std::uint32_t>(b.Network.ToValue() + offset.Low())));
            else return visit(Address(b.Network.ToValue() + offset));
        },
        whole);
}

QString AddressText(const AnyBlock& whole, const UInt128& offset) {
    return WithAddress(whole, offset, [](const auto& a) { return FromStd(a.ToString()); });
}

// Addresses from `first` to `last`, both included: 2^128 for all of IPv6.
QString AddressCount(const UInt128& first, const UInt128& last) {
    if (first == UInt128{} && last == UInt128::Max()) return FromStd(PowerOfTwoDecimal(128));
    return Grouped(last - first + UInt128{1});
}

QString KindWord(MapKind kind) { return FromStd(MapKindWord(kind)); }

// A screen reader hears the map as a chart named by its current block, which
// changes as the arrow keys move, rather than as a blank filler.
class AccessibleMap : public QAccessibleWidget {
public:
    explicit AccessibleMap(AddressMap* map) : QAccessibleWidget(map, QAccessible::Chart) {}
    QString text(QAccessible::Text t) const override {
        const auto* map = static_cast<const AddressMap*>(widget());
        if (t == QAccessible::Name) {
            const QString block = map->currentBlockText();
            return block.isEmpty() ? map->accessibleName() : block;
        }
        if (t == QAccessible::Description) return map->currentDescription();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* MakeAccessibleMap(const QString& className, QObject* object) {
    if (className == QLatin1String(AddressMap::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleMap(static_cast<AddressMap*>(object));
    return nullptr;
}

}  // namespace

// Sizes are in pixels of a screen at 96 dpi, `unit` painter units each, so
// that a page at 1200 dpi gets the same map as the screen, not a finer one.
struct AddressMapPicture::Geometry {
    QRectF grid, legend, starts;  // starts: the grid rows' first addresses, if there is room
    int rows = 1;   // a power of two: each grid row is an aligned part of the block
    int width = 1;  // cells along a row
    double unit = 1, cell = 1, rowHeight = 0, gap = 0;
    std::uint64_t Cells() const { return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows); }
    QRectF Row(int r) const { return {grid.left(), grid.top() + r * (rowHeight + gap), width * cell, rowHeight}; }
    // The parts of cells `start` to `end` on each grid row they cross.
    template <class Visit>
    void Pieces(double start, double end, double least, Visit visit) const {
        const int first = std::clamp(static_cast<int>(start / width), 0, rows - 1);
        const int last = std::clamp(static_cast<int>(std::max(start, end - 1e-9) / width), first, rows - 1);
        for (int r = first; r <= last; ++r) {
            double x0 = std::max(start, double(r) * width) - double(r) * width;
            double x1 = std::min(end, double(r + 1) * width) - double(r) * width;
            if (x1 - x0 < least) {  // too thin to see: widened about its middle, kept on the row
                const double middle = (x0 + x1) / 2;
                x0 = std::clamp(middle - least / 2, 0.0, std::max(0.0, width - least));
                x1 = x0 + least;
            }
            const QRectF row = Row(r);
            visit(QRectF(row.left() + x0 * cell, row.top(), (x1 - x0) * cell, row.height()));
        }
    }
};

AddressMapPicture::AddressMapPicture() : AddressMapPicture(nullptr) {}

AddressMapPicture::AddressMapPicture(std::shared_ptr<const PlanListing> listing)
    : listing_(listing ? std::move(listing) : std::make_shared<const PlanListing>()),
      map_(std::make_shared<const PlanMap>(*listing_)) {}

const MapLayout& AddressMapPicture::layout(std::uint64_t cells) const {
    if (cells != layoutCells_) {
        layout_ = map_->Layout(cells);
        layoutCells_ = cells;
    }
    return layout_;
}

AddressMapPicture::Geometry AddressMapPicture::geometry(const QRectF& area, const QFontMetricsF& metrics, double unit) const {
    Geometry g;
    g.unit = unit;
    g.gap = kRowGap * unit;
    const double line = metrics.height();
    g.legend = QRectF(area.left(), area.bottom() - line - 4 * unit, area.width(), line + 4 * unit);
    g.grid = QRectF(area.left() + unit, area.top() + unit, std::max(unit, area.width() - 2 * unit),
                    std::max(unit, g.legend.top() - area.top() - 4 * unit));
    // Rows of a grid while each keeps room for a line of text; more rows
    // than addresses would leave rows empty.
    const double least = line + 8 * unit;
    const int hostBits = map_->HostBits();
    while (g.rows * 2 <= kMaxGridRows && (hostBits >= 31 || (1 << hostBits) >= g.rows * 2) &&
           (g.grid.height() - (g.rows * 2 - 1) * g.gap) / (g.rows * 2) >= least)
        g.rows *= 2;
    g.rowHeight = std::max(unit, (g.grid.height() - (g.rows - 1) * g.gap) / g.rows);
    // A grid's rows say where they start, when that leaves the map most of the width.
    if (g.rows > 1 && !listing_->Empty()) {
        double widest = 0;
        for (int r = 0; r < g.rows; ++r) widest = std::max(widest, metrics.horizontalAdvance(rowStart(g, r)));
        const double margin = widest + 6 * unit;
        if (margin <= g.grid.width() / 4) {
            g.starts = QRectF(g.grid.left(), g.grid.top(), margin - 4 * unit, g.grid.height());
            g.grid.setLeft(g.grid.left() + margin);
        }
    }
    g.width = std::max(1, static_cast<int>(g.grid.width() / unit));
    g.cell = g.grid.width() / g.width;
    return g;
}

QString AddressMapPicture::rowStart(const Geometry& g, int r) const {
    const int rowBits = std::countr_zero(static_cast<unsigned>(g.rows));
    return AddressText(listing_->Whole(), UInt128{static_cast<std::uint64_t>(r)} << (map_->HostBits() - rowBits));
}

struct AddressMapPicture::Painting {
    QPainter& painter;
    const QFontMetricsF& metrics;
    const Geometry& g;
    const Style& style;
    const MapLayout& drawn;
    QPen outline;
};

// A span the map names, on the widest of its pieces.
struct AddressMapPicture::Label {
    QRectF widest;
    const MapSpan* span;
};

void AddressMapPicture::paint(QPainter& painter, const QRectF& area, const QPalette& palette) const {
    painter.save();
    painter.fillRect(area, palette.color(stale_ ? QPalette::Disabled : QPalette::Active, QPalette::Window));
    painter.setClipRect(area);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const Geometry g = geometry(area, metrics, Unit(painter.device()));
    const Style style(palette, stale_, g.unit);
    if (listing_->Empty()) {
        painter.setPen(palette.color(QPalette::Disabled, QPalette::Text));
        painter.drawText(area, Qt::AlignCenter, tr("No plan"));
        painter.restore();
        return;
    }
    Painting p{painter, metrics, g, style, layout(g.Cells()), QPen(style.outline, 0)};
    for (int r = 0; r < g.rows; ++r) painter.fillRect(g.Row(r), style.base);
    if (p.drawn.Dense()) paintCells(p);
    else paintLabels(p, paintSpans(p));
    paintRows(p);
    paintHolding(p);
    paintSelection(p);
    paintLegend(p);
    painter.restore();
}

// The cells from the first to past the last that `span` covers, in fractions of a cell.
std::pair<double, double> AddressMapPicture::cellsOf(const Painting& p, const MapSpan& span) const {
    const double cells = double(p.g.Cells());
    const double perAddress = std::ldexp(cells, -map_->HostBits());
    const double start = map_->Position(span.First) * cells;
    return {start, start + ((span.Last - span.First).ToDouble() + 1) * perAddress};
}

// Each cell a column of pixels stacked by kind, each kind's pixels taken
// from its pattern: one image a grid row, as pattern brushes cost far more
// a rectangle than a whole row of pixels does.
void AddressMapPicture::paintCells(Painting& p) const {
    const Geometry& g = p.g;
    const int levels = std::max(1, static_cast<int>(g.rowHeight / g.unit));
    std::array<QImage, kMapKinds> tiles;
    for (std::size_t k = 0; k < kMapKinds; ++k) tiles[k] = p.style.Tile(kKinds[k]);
    QImage strip(g.width, levels, QImage::Format_ARGB32_Premultiplied);
    const auto height = static_cast<std::size_t>(levels), width = static_cast<std::size_t>(g.width);
    std::vector<std::uint8_t> kindAt(height * width);  // a column a cell
    for (int r = 0; r < g.rows; ++r) {
        const MapCell* cell = p.drawn.Cells.data() + static_cast<std::size_t>(r) * width;
        for (std::size_t x = 0; x < width; ++x) StackedLevels(cell[x], kindAt.data() + x * height, height);
        for (int y = 0; y < levels; ++y) {
            std::array<const QRgb*, kMapKinds> pattern;
            for (std::size_t k = 0; k < kMapKinds; ++k)
                pattern[k] = reinterpret_cast<const QRgb*>(tiles[k].constScanLine(y % kTile));
            auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
            const std::uint8_t* kind = kindAt.data() + static_cast<std::size_t>(y);
            for (std::size_t x = 0; x < width; ++x) line[x] = pattern[kind[x * height]][x % kTile];
        }
        p.painter.drawImage(g.Row(r), strip);
    }
}

// Rectangles kind by kind, so that each brush is set up once; the spans
// that are rows come back to be named.
std::vector<AddressMapPicture::Label> AddressMapPicture::paintSpans(Painting& p) const {
    std::vector<std::pair<QRectF, MapKind>> pieces;
    std::vector<Label> labels;
    pieces.reserve(p.drawn.Spans.size());
    for (const MapSpan& span : p.drawn.Spans) {
        const auto [start, end] = cellsOf(p, span);
        QRectF widest;
        p.g.Pieces(start, end, 1, [&](const QRectF& piece) {
            pieces.emplace_back(piece, span.Kind);
            if (piece.width() > widest.width()) widest = piece;
        });
        if (span.Row) labels.push_back({widest, &span});
    }
    Style::Marks marks;
    for (const auto& [piece, kind] : pieces) {
        p.painter.fillRect(piece, p.style.Fill(kind));
        p.style.AddPattern(marks, piece, kind);
    }
    p.style.Draw(p.painter, marks);
    QVector<QRectF> outlines;
    outlines.reserve(static_cast<qsizetype>(pieces.size()));
    for (const auto& piece : pieces) outlines.push_back(piece.first);
    p.painter.setPen(p.outline);
    p.painter.drawRects(outlines);
    return labels;
}

// Each row's name, or its network, where it fits: on a plain patch, so
// hatching never runs through the words.
void AddressMapPicture::paintLabels(Painting& p, const std::vector<Label>& labels) const {
    QPainter& painter = p.painter;
    const QFontMetricsF& metrics = p.metrics;
    // On screen, labels of plain ASCII skip shaping; pages, images and SVG keep QPainter's text.
    const std::shared_ptr<const AsciiText> ascii =
        painter.device()->devType() == QInternal::Widget ? AsciiText::Of(painter.font()) : nullptr;
    for (const auto& [widest, span] : labels) {
        QString label = span->Name && !span->Name->empty()
                            ? FromStd(*span->Name)
                            : FromStd(listing_->Cell(*span->Row, PlanListing::NetworkColumn));
        const double room = widest.width() - 6;
        if (room < metrics.averageCharWidth() * 3 || widest.height() < metrics.height()) continue;
        const QColor patch = p.style.Fill(span->Kind == MapKind::Partly ? MapKind::Subnet : span->Kind);
        if (const auto width = ascii ? ascii->width(label) : std::nullopt; width && *width <= room) {
            QRectF box(0, 0, *width + 4, metrics.height());
            box.moveCenter(widest.center());
            painter.fillRect(box, patch);
            painter.setPen(p.style.text);
            ascii->draw(painter, QPointF(box.left() + 2, box.top() + metrics.ascent()), label);
            continue;
        }
        const QFont font = painter.font(), shaped = ShapingFont(font, label);
        const QFontMetricsF shapedMetrics(shaped, painter.device());
        label = shapedMetrics.elidedText(label, Qt::ElideRight, room);
        if (label.isEmpty() || label == QStringLiteral("\u2026")) continue;  // no room for any of it
        QRectF box = shapedMetrics.boundingRect(label).adjusted(-2, 0, 2, 0);
        box.moveCenter(widest.center());
        painter.fillRect(box, patch);
        painter.setPen(p.style.text);
        painter.setFont(shaped);
        painter.drawText(box, Qt::AlignCenter, label);
        painter.setFont(font);
    }
}

// The grid rows' outlines, and the addresses they start at where there is room.
void AddressMapPicture::paintRows(Painting& p) const {
    const Geometry& g = p.g;
    p.painter.setPen(p.outline);
    p.painter.setBrush(Qt::NoBrush);
    for (int r = 0; r < g.rows; ++r) p.painter.drawRect(g.Row(r));
    if (g.starts.isEmpty()) return;
    p.painter.setPen(p.style.text);
    for (int r = 0; r < g.rows; ++r) {
        const QRectF row = g.Row(r);
        p.painter.drawText(QRectF(g.starts.left(), row.top(), g.starts.width(), row.height()),
                           Qt::AlignRight | Qt::AlignVCenter, rowStart(g, r));
    }
}

// A triangle in the top left corner of each subnet that holds a plan, and
// that plan's subnets outlined, dotted, where they are wide enough to see.
void AddressMapPicture::paintHolding(Painting& p) const {
    const Geometry& g = p.g;
    const double side = std::max(4.0, p.metrics.height() / 2);
    QPen dotted(p.style.outline, 0, Qt::DotLine);
    for (const Holding& holding : holding_) {
        const auto span = map_->SpanOfRow(holding.Row);
        if (!span) continue;
        p.painter.setPen(dotted);
        p.painter.setBrush(Qt::NoBrush);
        for (const auto& [first, last] : holding.Inside) {
            MapSpan inner;
            inner.First = first;
            inner.Last = last;
            const auto [start, end] = cellsOf(p, inner);
            g.Pieces(start, end, 1, [&](const QRectF& piece) {
                if (piece.width() >= 3 * g.unit) p.painter.drawRect(piece.adjusted(g.unit, g.unit, -g.unit, -g.unit));
            });
        }
        const auto [start, end] = cellsOf(p, *span);
        bool first = true;
        p.painter.setPen(Qt::NoPen);
        p.painter.setBrush(p.style.outline);
        g.Pieces(start, end, 1, [&](const QRectF& piece) {
            if (!first) return;
            first = false;
            const double corner = std::min({side, piece.width(), piece.height()});
            const QPointF at = piece.topLeft();
            p.painter.drawPolygon(QPolygonF{at, at + QPointF(corner, 0), at + QPointF(0, corner)});
        });
    }
    p.painter.setBrush(Qt::NoBrush);
}

void AddressMapPicture::paintSelection(Painting& p) const {
    if (!selected_) return;
    const auto span = map_->SpanOfRow(*selected_);
    if (!span) return;
    const Geometry& g = p.g;
    const auto [start, end] = cellsOf(p, *span);
    p.painter.setPen(QPen(p.style.highlight, 3 * g.unit));
    g.Pieces(start, end, 4, [&](const QRectF& piece) { p.painter.drawRect(piece.adjusted(g.unit, g.unit, -g.unit, -g.unit)); });
}

// A swatch and a word a kind, partly taken only where a split has
// statuses; then the block and, when drawn by shares, what a pixel stands
// for: the longest caption that fits.
void AddressMapPicture::paintLegend(Painting& p) const {
    QPainter& painter = p.painter;
    const QFontMetricsF& metrics = p.metrics;
    const Geometry& g = p.g;
    double x = g.legend.left() + g.unit;
    const double swatch = std::min(18 * g.unit, metrics.height() * 1.2);
    const bool partly = listing_->HasTaken() && (listing_->Ipv4SplitPlan() || listing_->Ipv6SplitPlan());
    for (const MapKind kind : kKinds) {
        if (kind == MapKind::Partly && !partly) continue;
        const QRectF box(x, g.legend.center().y() - metrics.height() * 0.35, swatch, metrics.height() * 0.7);
        p.style.FillRect(painter, box, kind);
        painter.setPen(p.outline);
        painter.drawRect(box);
        painter.setPen(p.style.text);
        const QString word = KindWord(kind);
        painter.drawText(QPointF(box.right() + 4 * g.unit, g.legend.center().y() + metrics.ascent() / 2 - g.unit), word);
        x = box.right() + metrics.horizontalAdvance(word) + 18 * g.unit;
    }
    const QString block = std::visit([](const auto& b) { return FromStd(b.ToString()); }, listing_->Whole());
    QStringList captions;
    if (p.drawn.Dense()) {
        const UInt128 perCell = UInt128::PowerOfTwo(std::min(127, map_->HostBits())).DividedBy(g.Cells()) *
                                (map_->HostBits() >= 128 ? 2 : 1);
        captions << tr("%1: %2 rows, about %3 addresses a pixel").arg(block, Grouped(listing_->RowCount()), Grouped(perCell))
                 << tr("%1: %2 rows").arg(block, Grouped(listing_->RowCount()));
    }
    captions << block;
    painter.setPen(p.style.text);
    for (const QString& caption : captions) {
        if (x + metrics.horizontalAdvance(caption) >= g.legend.right()) continue;
        painter.drawText(g.legend.adjusted(x - g.legend.left(), 0, -1, 0), Qt::AlignRight | Qt::AlignVCenter, caption);
        break;
    }
}

QPalette AddressMapPicture::paperPalette() {
    QPalette paper(Qt::black, Qt::white);  // window text, window
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        paper.setColor(group, QPalette::Base, Qt::white);
        paper.setColor(group, QPalette::Text, Qt::black);
        paper.setColor(group, QPalette::Highlight, QColor(0x30, 0x60, 0xc0));
    }
    paper.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    return paper;
}

QImage AddressMapPicture::image(QSize size, const QPalette& palette, const QFont& font) const {
    if (size.isEmpty()) return {};
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(palette.color(QPalette::Window));
    QPainter painter(&picture);
    painter.setFont(font);
    paint(painter, QRectF(QPointF(), QSizeF(size)), palette);
    return picture;
}

QByteArray AddressMapPicture::svg(QSize size, const QPalette& palette, const QFont& font, const QString& title,
                                  const QString& description) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setResolution(96);  // a user unit a pixel, as on the screen
    generator.setViewBox(QRect(QPoint(), size));
    generator.setTitle(title);
    generator.setDescription(description);
    {
        QPainter painter(&generator);
        painter.setFont(font);
        paint(painter, QRectF(QPointF(), QSizeF(size)), palette);
    }
    return buffer.data();
}

std::optional<UInt128> AddressMapPicture::offsetAt(const QPointF& point, const QRectF& area, const QFont& font,
                                                   const QPaintDevice* device) const {
    if (listing_->Empty()) return std::nullopt;
    const Geometry g = geometry(area, QFontMetricsF(font, device), Unit(device));
    if (!g.grid.adjusted(0, 0, 0, 1).contains(point)) return std::nullopt;
    const int r = std::clamp(static_cast<int>((point.y() - g.grid.top()) / (g.rowHeight + g.gap)), 0, g.rows - 1);
    const double cell = double(r) * g.width + std::min((point.x() - g.grid.left()) / g.cell, g.width - 1e-9);
    return map_->OffsetAt(cell / double(g.Cells()));
}

std::optional<MapCell> AddressMapPicture::sharesAt(const UInt128& offset, const QRectF& area, const QFont& font,
                                                   const QPaintDevice* device) const {
    const Geometry g = geometry(area, QFontMetricsF(font, device), Unit(device));
    const MapLayout& drawn = layout(g.Cells());
    if (!drawn.Dense()) return std::nullopt;
    const double cell = map_->Position(offset) * double(g.Cells());
    return drawn.Cells[std::min<std::uint64_t>(static_cast<std::uint64_t>(cell), drawn.Cells.size() - 1)];
}

AddressMap::AddressMap(QWidget* parent) : QWidget(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(MakeAccessibleMap);
        return true;
    }();
    (void)accessible;
    setObjectName(QStringLiteral("addressMap"));
    setAccessibleName(tr("Address map"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    describe();
}

AddressMap::~AddressMap() = default;

void AddressMap::setListing(std::shared_ptr<const PlanListing> listing) {
    std::optional<UInt128> selected = picture_.selectedRow();
    picture_ = AddressMapPicture(std::move(listing));
    if (selected && *selected < picture_.listing()->RowCount()) picture_.setSelectedRow(selected);
    describe();
    announce();
    update();
}

void AddressMap::setHolding(std::vector<AddressMapPicture::Holding> rows) {
    picture_.setHolding(std::move(rows));
    update();
}

void AddressMap::setStale(bool stale) {
    if (stale == picture_.stale()) return;
    picture_.setStale(stale);
    describe();
    announce();
    update();
}

void AddressMap::setSelectedRow(std::optional<UInt128> row) {
    if (row == picture_.selectedRow()) return;
    picture_.setSelectedRow(row);
    announce();
    update();
}

QString AddressMap::currentBlockText() const {
    const std::optional<UInt128>& selected = picture_.selectedRow();
    const PlanListing& listing = *picture_.listing();
    if (!selected || *selected >= listing.RowCount()) return {};
    const PlanListing::Row row = listing.RowAt(*selected);
    QStringList parts;
    if (row.Name && !row.Name->empty()) parts << FromStd(*row.Name);
    parts << FromStd(listing.Cell(*selected, PlanListing::NetworkColumn));
    if (row.Status != SubnetStatus::None) parts << FromStd(StatusWord(row.Status));
    else if (row.Kind == PlanListing::RowKind::Subnet) parts << tr("subnet %1").arg(Grouped(row.Number));
    else parts << FromStd(listing.Cell(*selected, PlanListing::NumberColumn));  // "unused", "taken"
    const QString size = Grouped(listing.Cell(*selected, PlanListing::UsableHostsColumn));
    parts << (listing.Ipv6() ? tr("%1 addresses") : tr("%1 usable hosts")).arg(size);
    return parts.join(QStringLiteral(", "));
}

QString AddressMap::currentDescription() const {
    const std::optional<UInt128>& selected = picture_.selectedRow();
    const UInt128 rows = picture_.listing()->RowCount();
    if (!selected || *selected >= rows) return accessibleDescription();
    return tr("Row %1 of %2; the arrow keys move to the next and previous. ")
               .arg(Grouped(*selected + UInt128{1}), Grouped(rows)) +
           accessibleDescription();
}

void AddressMap::announce() {
    if (!QAccessible::isActive()) return;
    for (const QAccessible::Event change : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
        QAccessibleEvent event(this, change);
        QAccessible::updateAccessibility(&event);
    }
}

void AddressMap::describe() {
    const PlanListing& listing = *picture_.listing();
    if (listing.Empty()) {
        setAccessibleDescription(tr("No plan to draw."));
        return;
    }
    const QString block = std::visit([](const auto& b) { return FromStd(b.ToString()); }, listing.Whole());
    const bool dense = picture_.planMap().SpanCount() > UInt128{PlanMap::kMaxSpans};
    setAccessibleDescription(
        tr("%1 in address order: %2 rows%3. Subnets are filled, taken space cross-hatched, free space dotted; "
           "click a block to select its row.")
            .arg(block, Grouped(listing.RowCount()),
                 dense ? tr(", too many to draw one by one, so each point shows its share of each kind") : QString()) +
        (picture_.stale() ? tr(" The inputs cannot be planned; this is the last plan.") : QString()));
}

QByteArray AddressMap::svg(QSize size) const {
    return picture_.svg(size, palette(), font(), accessibleName(), accessibleDescription());
}

std::optional<UInt128> AddressMap::offsetAt(const QPoint& point) const {
    return picture_.offsetAt(QPointF(point) + QPointF(0.5, 0.5), rect(), font(), this);
}

std::optional<UInt128> AddressMap::rowAt(const QPoint& point) const {
    const auto offset = offsetAt(point);
    return offset ? picture_.planMap().RowAt(*offset) : std::nullopt;
}

QString AddressMap::toolTipAt(const QPoint& point) const {
    const auto offset = offsetAt(point);
    if (!offset) return {};
    const PlanListing& listing = *picture_.listing();
    const MapSpan span = picture_.planMap().SpanAt(*offset);
    const AnyBlock whole = listing.Whole();
    QStringList lines;
    if (span.Name && !span.Name->empty()) lines << FromStd(*span.Name);
    QString what;
    if (span.Row) {
        lines << FromStd(listing.Cell(*span.Row, PlanListing::NetworkColumn));
        const PlanListing::Row row = listing.RowAt(*span.Row);
        what = row.Kind == PlanListing::RowKind::Subnet ? tr("subnet %1").arg(Grouped(row.Number)) : KindWord(span.Kind);
        if (span.Status != SubnetStatus::None && row.Kind == PlanListing::RowKind::Subnet)
            what += QStringLiteral(", ") + FromStd(StatusWord(span.Status));
    } else {
        what = tr("%1, not listed").arg(KindWord(span.Kind));
    }
    lines << what;
    lines << tr("%1 to %2, %3 addresses")
                 .arg(AddressText(whole, span.First), AddressText(whole, span.Last), AddressCount(span.First, span.Last));
    if (const auto cell = picture_.sharesAt(*offset, rect(), font(), this)) {
        // What the point under the pointer stands for.
        QStringList shares;
        for (const MapKind kind : kKinds) {
            const double share = (*cell)[kind];
            if (share > 0) shares << tr("%1% %2").arg(share * 100, 0, 'g', 3).arg(KindWord(kind));
        }
        lines << tr("Here: %1").arg(shares.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

bool AddressMap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void AddressMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMap(painter, rect());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void AddressMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (const auto row = rowAt(event->position().toPoint())) emit rowClicked(*row);
}

void AddressMap::keyPressEvent(QKeyEvent* event) {
    const UInt128 rows = picture_.listing()->RowCount();
    const std::optional<UInt128>& selected = picture_.selectedRow();
    if (rows == UInt128{}) return QWidget::keyPressEvent(event);
    std::optional<UInt128> row;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        row = !selected || *selected == UInt128{} ? UInt128{} : *selected - UInt128{1};
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        row = !selected ? UInt128{} : std::min(*selected + UInt128{1}, rows - UInt128{1});
        break;
    case Qt::Key_Home: row = UInt128{}; break;
    case Qt::Key_End: row = rows - UInt128{1}; break;
    default: return QWidget::keyPressEvent(event);
    }
    emit rowClicked(*row);
}

QSize AddressMap::sizeHint() const { return {480, fontMetrics().height() * 8}; }

QSize AddressMap::minimumSizeHint() const { return {120, fontMetrics().height() * 3}; }

}  // namespace maskcraft
