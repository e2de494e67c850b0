// Lines of fixed-pitch text laid out on pages and painted one page at a time,
// so that a plan of millions of lines is printed, saved as PDF or previewed
// without ever being held: a page is computed from its number. The layout
// turns the page and shrinks the type until the widest line fits, wraps what
// still does not, repeats the column titles on every page and wraps the
// heading at its words.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <string>

#include "maskcraft/uint128.h"

class QImage;
class QPainter;
class QPagedPaintDevice;
class QRectF;

namespace maskcraft {

// Lines computed one at a time (UTF-8, no line ends).
struct LineSource {
    UInt128 Count;
    std::function<std::string(const UInt128&)> Line;
};

struct PageText {
    LineSource Lines;
    // Line 0 is a heading, wrapped at its words on the first page; line 1
    // holds column titles, repeated at the top of every page.
    bool HeadingAndTitles = false;
    // Tab stops every half inch, as the classful report lines up its columns.
    bool Tabs = false;
    // Characters in the widest line after the heading.
    std::size_t WidestLine = 0;
    // When set, a page of its own before the lines: the plan's map, drawn
    // into the page's paintable area.
    std::function<void(QPainter&, const QRectF&)> Cover;
};

class LinePages {
public:
    // Lays `text` out on `paper` (its size and margins; the orientation is
    // chosen here).
    LinePages(PageText text, const QPageLayout& paper);

    // The paper turned as the text needs it.
    const QPageLayout& pageLayout() const { return layout_; }
    UInt128 pageCount() const { return pages_; }

    // Paints page `page` (from 0) on a whole sheet of the paper: `painter`'s
    // device is the sheet, at any resolution, and the margins are kept here.
    // The PDF and the preview are both drawn through this, so they show the
    // same page.
    void paintSheet(QPainter& painter, const UInt128& page) const;
    // The sheet as an image of `dpi` dots per inch.
    QImage sheetImage(const UInt128& page, int dpi) const;
    // Paints pages `first` to `last` (from 0, inclusive) on `device`, a sheet
    // each, setting its paper; `next` hears how many are done after each and
    // stops the drawing by answering false. False when stopped, or when the
    // device could not be drawn on.
    bool paintSheets(QPagedPaintDevice& device, const UInt128& first, const UInt128& last,
                     const std::function<bool(const UInt128&)>& next) const;

private:
    // Paints page `page` in `area`, the paintable part of the sheet, in the
    // device's pixels.
    void paintPage(QPainter& painter, const UInt128& page, const QRectF& area) const;

    struct PageStart {
        UInt128 row;  // the first row on the page, 0 for the first after the titles
        bool first;
    };
    PageStart startOf(const UInt128& page) const;
    // The physical lines a text line takes: wrapped at `columns` characters.
    std::vector<std::string> wrapped(const std::string& line) const;
    void drawLine(QPainter& painter, qreal scale, qreal y, const std::string& line) const;

    PageText text_;
    QPageLayout layout_;
    QFont font_;
    qreal pointSize_ = 0, charWidth_ = 0, lineSpacing_ = 0, ascent_ = 0;  // in points
    std::size_t columns_ = 1;        // characters a line holds
    std::size_t rowLines_ = 1;       // physical lines a row takes
    std::size_t headingLines_ = 0;   // physical lines of the heading, on the first page
    std::uint64_t rowsOnFirst_ = 1, rowsPerPage_ = 1;
    UInt128 rows_, pages_;
};

// The paper a page is set on when nobody chose one: A4, or Letter where the
// locale measures in inches, with margins of 15 mm.
QPageSize DefaultPaperSize();
QPageLayout DefaultPaper();
QPageLayout PaperLayout(const QPageSize& size);

}  // namespace maskcraft
