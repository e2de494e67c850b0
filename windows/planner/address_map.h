// The address map of a plan: the block drawn in address order, as one bar
// or as rows of a grid when there is height, each subnet, taken block and
// free block a rectangle of its size, told apart by pattern and word. A
// plan of millions of rows is drawn as each pixel's share of subnet, taken
// and free space. The drawing goes onto the widget, a page, an image or an
// SVG alike through paintMap().
#pragma once

#include <QCoreApplication>
#include <QMetaType>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "maskcraft/plan_map.h"

class QFontMetricsF;
class QPaintDevice;
class QPainter;

namespace maskcraft {

// The part of the block a zoomed map shows: 2^Bits addresses from offset First.
struct MapWindow {
    UInt128 First;
    int Bits = 0;
    UInt128 Last() const { return First + LowOnes(UInt128{}, Bits); }
    friend bool operator==(const MapWindow&, const MapWindow&) = default;
};

// The drawing apart from any widget. Copies share the plan and nothing
// else, so a copy can be drawn on another thread (a page being printed)
// while the window goes on with its own.
class AddressMapPicture {
    Q_DECLARE_TR_FUNCTIONS(AddressMapPicture)

public:
    AddressMapPicture();
    explicit AddressMapPicture(std::shared_ptr<const PlanListing> listing);

    const std::shared_ptr<const PlanListing>& listing() const { return listing_; }
    const PlanMap& planMap() const { return *map_; }
    void setStale(bool stale) { stale_ = stale; }
    bool stale() const { return stale_; }
    void setSelectedRow(std::optional<UInt128> row) { selected_ = row; }
    const std::optional<UInt128>& selectedRow() const { return selected_; }
    // The listing rows whose subnet holds a plan of its own: each gets a mark
    // in its corner, and, where it is drawn wide enough, its plan's subnets
    // outlined in it, named where they have room. `inside` gives those that
    // reach into offsets `first` to `last` of the row's subnet, the part in
    // view; it is asked only for rows drawn that wide, on the thread that
    // paints, and its answers are kept while the view stays.
    struct Inner {
        UInt128 First, Last;  // offsets from the block's network, both included
        QString Label;
    };
    using Inners = std::vector<Inner>;
    using InsideOf = std::function<Inners(const UInt128& row, const UInt128& first, const UInt128& last)>;
    void setHolding(const std::vector<UInt128>& rows, InsideOf inside);

    // The whole block, or nothing without a plan.
    MapWindow whole() const { return {{}, map_->HostBits()}; }
    // The map, its legend under it, drawn in `area` in the painter's units
    // with `palette`'s colours and the painter's font: the whole block, or
    // the part `window` holds.
    void paint(QPainter& painter, const QRectF& area, const QPalette& palette,
               const std::optional<MapWindow>& window = std::nullopt) const;
    QImage image(QSize size, const QPalette& palette, const QFont& font) const;
    QByteArray svg(QSize size, const QPalette& palette, const QFont& font, const QString& title,
                   const QString& description) const;
    // Dark on white whatever the desktop's theme, for pages.
    static QPalette paperPalette();

    // The address offset drawn at `point` of `area` on `device`; nothing off the map.
    std::optional<UInt128> offsetAt(const QPointF& point, const QRectF& area, const QFont& font,
                                    const QPaintDevice* device, const std::optional<MapWindow>& window = std::nullopt) const;
    // The shares of the point at `offset` when the plan is drawn by shares there.
    std::optional<MapCell> sharesAt(const UInt128& offset, const QRectF& area, const QFont& font,
                                    const QPaintDevice* device, const std::optional<MapWindow>& window = std::nullopt) const;
    // The holding rows some of whose plan's subnets were outlined at the last paint.
    const std::vector<UInt128>& outlinedInside() const { return outlined_; }

private:
    struct Geometry;
    Geometry geometry(const QRectF& area, const QFontMetricsF& metrics, double unit,
                      const std::optional<MapWindow>& window) const;
    QString rowStart(const Geometry& g, int r) const;
    // One drawing under way, and its parts in the order they are drawn.
    struct Painting;
    struct Label;
    std::pair<double, double> cellsOf(const Painting& p, const MapSpan& span) const;
    void paintCells(Painting& p) const;
    std::vector<Label> paintSpans(Painting& p) const;
    void paintLabels(Painting& p, const std::vector<Label>& labels) const;
    void paintRows(Painting& p) const;
    void paintSelection(Painting& p) const;
    void paintHolding(Painting& p) const;
    void paintLegend(Painting& p) const;
    // The layout for `cells` over `window`, kept while they stay the same.
    const MapLayout& layout(std::uint64_t cells, const MapWindow& window) const;
    const Inners& insideOf(const UInt128& row, const UInt128& first, const UInt128& last) const;

    std::shared_ptr<const PlanListing> listing_;
    std::shared_ptr<const PlanMap> map_;  // refers to *listing_
    std::optional<UInt128> selected_;
    // The holding rows' spans, in address order.
    struct Held {
        UInt128 First, Last, Row;
    };
    std::vector<Held> holding_;
    InsideOf inside_;
    struct Kept {
        UInt128 First, Last;
        Inners Inside;
    };
    mutable std::map<UInt128, Kept> insideKept_;
    mutable std::vector<UInt128> outlined_;
    bool stale_ = false;
    mutable MapLayout layout_;
    mutable std::uint64_t layoutCells_ = 0;
    mutable MapWindow layoutWindow_;
};

class AddressMap : public QWidget {
    Q_OBJECT

public:
    explicit AddressMap(QWidget* parent = nullptr);
    ~AddressMap() override;

    void setListing(std::shared_ptr<const PlanListing> listing);
    std::shared_ptr<const PlanListing> listing() const { return picture_.listing(); }
    // Greyed while the inputs cannot be planned: the map is of the last plan.
    void setStale(bool stale);
    bool stale() const { return picture_.stale(); }
    // The listing row drawn highlighted; nothing for none.
    void setSelectedRow(std::optional<UInt128> row);
    std::optional<UInt128> selectedRow() const { return picture_.selectedRow(); }
    void setHolding(const std::vector<UInt128>& rows, AddressMapPicture::InsideOf inside);

    // Zoom: the part of the block shown, the whole of it when not zoomed.
    // Each step in or out shows a quarter or four times as much, kept about
    // `at` (an offset); moving keeps the size.
    MapWindow window() const { return window_; }
    bool zoomed() const { return window_ != picture_.whole(); }
    void zoomIn(const UInt128& at, double place = 0.5);
    void zoomOut(const UInt128& at, double place = 0.5);
    void zoomWhole();
    // Moves the window by `steps` eighths of it, later addresses for more.
    void moveBy(int steps);
    // What the zoom shows, as words: "10.16.0.0 to 10.31.255.255"; empty when not zoomed.
    QString windowText() const;

    // What the map draws, to copy for drawing elsewhere (another thread
    // too): the whole block, as pages and pictures show it.
    const AddressMapPicture& picture() const { return picture_; }
    // The map as the widget draws it, zoomed too, in `area` of any painter.
    void paintMap(QPainter& painter, const QRectF& area, const QPalette& palette) const {
        picture_.paint(painter, area, palette, window_);
    }
    void paintMap(QPainter& painter, const QRectF& area) const { paintMap(painter, area, palette()); }
    static QPalette paperPalette() { return AddressMapPicture::paperPalette(); }
    // The map as a picture of `size` pixels, for the clipboard or a PNG, and
    // as an SVG document of `size` user units, in the widget's colours and font.
    QImage image(QSize size) const { return picture_.image(size, palette(), font()); }
    QByteArray svg(QSize size) const;
    // The listing row drawn at `point` of the widget, if any.
    std::optional<UInt128> rowAt(const QPoint& point) const;
    // The text of the tooltip at `point`: the row's name, block, kind and
    // addresses; empty off the map.
    QString toolTipAt(const QPoint& point) const;
    // What a screen reader says of the selected row: "Sales, 10.20.2.0/23,
    // allocated, 510 usable hosts"; empty with none. And the map's
    // description, which starts with where that row is.
    QString currentBlockText() const;
    QString currentDescription() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click (or the arrow keys) on a row: the listing row to select.
    void rowClicked(const maskcraft::UInt128& row);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::optional<UInt128> offsetAt(const QPoint& point) const;
    // Shows 2^bits addresses with `at` at `place` (0 to 1) along them;
    // `snap` starts them on an eighth of their size, for round row starts.
    void showWindow(int bits, const UInt128& at, double place, bool snap = true);
    // Where the zoom by keys is kept: the selected row, else the middle.
    UInt128 zoomCentre() const;
    void describe();
    // Tells assistive technology that the name and description changed.
    void announce();

    AddressMapPicture picture_;
    MapWindow window_;
    int wheelTurn_ = 0;  // eighths of a degree short of a notch
};

}  // namespace maskcraft

Q_DECLARE_METATYPE(maskcraft::UInt128)
