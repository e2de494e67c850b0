// The address map of a plan: the block drawn in address order, as one bar
// or as rows of a grid when there is height, each subnet, taken block and
// free block a rectangle of its size, told apart by pattern and word. A
// plan of millions of rows is drawn as each pixel's share of subnet, taken
// and free space. The drawing goes onto the widget, a page, an image or an
// SVG alike through paintMap().
#pragma once

#include <QMetaType>
#include <QWidget>
#include <memory>
#include <optional>

#include "maskcraft/plan_map.h"

class QFontMetricsF;
class QPainter;

namespace maskcraft {

class AddressMap : public QWidget {
    Q_OBJECT

public:
    explicit AddressMap(QWidget* parent = nullptr);
    ~AddressMap() override;

    void setListing(std::shared_ptr<const PlanListing> listing);
    std::shared_ptr<const PlanListing> listing() const { return listing_; }
    // Greyed while the inputs cannot be planned: the map is of the last plan.
    void setStale(bool stale);
    bool stale() const { return stale_; }
    // The listing row drawn highlighted; nothing for none.
    void setSelectedRow(std::optional<UInt128> row);
    std::optional<UInt128> selectedRow() const { return selected_; }

    // The map, its legend under it, drawn in `area` in the painter's units
    // with `palette`'s colours (a page wants a light one whatever the theme).
    void paintMap(QPainter& painter, const QRectF& area, const QPalette& palette) const;
    void paintMap(QPainter& painter, const QRectF& area) const { paintMap(painter, area, palette()); }
    // Dark on white whatever the desktop's theme, for pages.
    static QPalette paperPalette();
    // The map as a picture of `size` pixels, for the clipboard or a PNG, and
    // as an SVG document of `size` user units.
    QImage image(QSize size) const;
    QByteArray svg(QSize size) const;
    // The listing row drawn at `point` of the widget, if any.
    std::optional<UInt128> rowAt(const QPoint& point) const;
    // The text of the tooltip at `point`: the row's name, block, kind and
    // addresses; empty off the map.
    QString toolTipAt(const QPoint& point) const;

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

private:
    struct Geometry;
    Geometry geometry(const QRectF& area, const QFontMetricsF& metrics, double unit) const;
    QString rowStart(const Geometry& g, int r) const;
    // The layout for `cells`, kept while the plan and the cells stay the same.
    const MapLayout& layout(std::uint64_t cells) const;
    std::optional<UInt128> offsetAt(const QPointF& point, const QRectF& area) const;
    void describe();

    std::shared_ptr<const PlanListing> listing_;
    std::unique_ptr<PlanMap> map_;
    std::optional<UInt128> selected_;
    bool stale_ = false;
    mutable MapLayout layout_;
    mutable std::uint64_t layoutCells_ = 0;
};

}  // namespace maskcraft

Q_DECLARE_METATYPE(maskcraft::UInt128)
