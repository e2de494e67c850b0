#include "output/line_pages.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "maskcraft/text.h"
#include "platform/printing.h"

namespace maskcraft {
namespace {

constexpr qreal kPointSize = 9.75;
// Below this, type on paper is hard to read: a longer line wraps instead.
constexpr qreal kSmallestPointSize = 6;
constexpr qreal kTabStopPoints = 36;  // half an inch
constexpr qreal kMarginMillimetres = 15;
constexpr qreal kMetricsPointSize = 100;
constexpr qreal kTextScale = 16;

constexpr std::string_view kIsolateStart = "\u2068", kIsolateEnd = "\u2069";

bool StartsWith(std::string_view text, std::size_t at, std::string_view part) {
    return text.substr(at, part.size()) == part;
}

// Columns a line takes; tabs advance to the next stop, isolates take none.
qreal Columns(std::string_view line, qreal tabColumns) {
    qreal x = 0;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\t' && tabColumns > 0) {
            x = (std::floor(x / tabColumns + 1e-9) + 1) * tabColumns;
            ++i;
            continue;
        }
        if (StartsWith(line, i, kIsolateStart) || StartsWith(line, i, kIsolateEnd)) {
            i += kIsolateStart.size();
            continue;
        }
        i += std::max<std::size_t>(DecodeUtf8(line.substr(i)).Length, 1);
        x += 1;
    }
    return x;
}

// Splits `text` at blanks into lines of at most `columns` characters; a word
// longer than a line is cut.
std::vector<std::string> WrapWords(const std::string& text, std::size_t columns) {
    std::vector<std::string> lines(1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        while (!word.empty()) {
            std::string& line = lines.back();
            const std::size_t used = DisplayWidth(line), needed = DisplayWidth(word) + (line.empty() ? 0 : 1);
            if (used + needed <= columns) {
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            } else if (line.empty()) {
                // Cut at a character boundary.
                std::size_t cut = 0;
                for (std::size_t n = 0; n < columns && cut < word.size(); ++n)
                    cut += std::max<std::size_t>(DecodeUtf8(std::string_view(word).substr(cut)).Length, 1);
                line = word.substr(0, cut);
                word.erase(0, cut);
                lines.emplace_back();
            } else {
                lines.emplace_back();
            }
        }
    }
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

QPageSize DefaultPaperSize() {
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                         : QPageSize::A4);
}

QPageLayout PaperLayout(const QPageSize& size) {
    const QMarginsF margins(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres);
    return QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

QPageLayout DefaultPaper() { return PaperLayout(DefaultPaperSize()); }

LinePages::LinePages(PageText text, const QPageLayout& paper) : text_(std::move(text)), layout_(paper) {
    font_ = ReportFont();
    // Metrics in points, the same on every device: measured once on an image
    // of 72 dots per inch, where a point is a pixel.
    QImage probe(1, 1, QImage::Format_ARGB32);
    probe.setDotsPerMeterX(qRound(72 / 0.0254));
    probe.setDotsPerMeterY(qRound(72 / 0.0254));
    QFont large = font_;
    large.setPointSizeF(kMetricsPointSize);
    const QFontMetricsF metrics(large, &probe);
    const qreal charPerPoint = metrics.horizontalAdvance(QLatin1Char('0')) / kMetricsPointSize;
    const qreal spacingPerPoint = metrics.lineSpacing() / kMetricsPointSize;
    const qreal ascentPerPoint = metrics.ascent() / kMetricsPointSize;

    const qreal tabColumns = text_.Tabs ? kTabStopPoints / (charPerPoint * kPointSize) : 0;
    if (text_.Tabs) {
        qreal widest = 0;
        for (UInt128 i; i < text_.Lines.Count; i += UInt128{1}) widest = std::max(widest, Columns(text_.Lines.Line(i), tabColumns));
        text_.WidestLine = static_cast<std::size_t>(std::ceil(widest));
    }
    const qreal widest = static_cast<qreal>(std::max<std::size_t>(text_.WidestLine, 1));

    // Portrait if the widest line fits; else landscape, at a smaller size
    // down to the smallest readable; past that, lines wrap.
    layout_.setOrientation(QPageLayout::Portrait);
    pointSize_ = kPointSize;
    if (widest * charPerPoint * kPointSize > layout_.paintRect(QPageLayout::Point).width()) {
        layout_.setOrientation(QPageLayout::Landscape);
        const qreal width = layout_.paintRect(QPageLayout::Point).width();
        pointSize_ = std::clamp(width / (widest * charPerPoint), kSmallestPointSize, kPointSize);
        // A hair below, so that rounding never pushes the widest line over.
        if (pointSize_ < kPointSize) pointSize_ = std::floor(pointSize_ * 100) / 100;
    }
    font_.setPointSizeF(pointSize_);
    const QRectF area = layout_.paintRect(QPageLayout::Point);
    charWidth_ = charPerPoint * pointSize_;
    lineSpacing_ = spacingPerPoint * pointSize_;
    ascent_ = ascentPerPoint * pointSize_;
    columns_ = std::max<std::size_t>(1, static_cast<std::size_t>(area.width() / charWidth_));
    rowLines_ = (static_cast<std::size_t>(widest) + columns_ - 1) / columns_;

    const std::uint64_t linesPerPage = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(area.height() / lineSpacing_));
    if (text_.HeadingAndTitles && text_.Lines.Count >= UInt128{2}) {
        headingLines_ = WrapWords(text_.Lines.Line(UInt128{}), columns_).size();
        rows_ = text_.Lines.Count - UInt128{2};
        const std::uint64_t titles = rowLines_;
        rowsPerPage_ = std::max<std::uint64_t>(1, (linesPerPage - std::min(linesPerPage, titles)) / rowLines_);
        rowsOnFirst_ = (linesPerPage - std::min(linesPerPage, titles + headingLines_)) / rowLines_;
    } else {
        rows_ = text_.Lines.Count;
        rowsPerPage_ = rowsOnFirst_ = std::max<std::uint64_t>(1, linesPerPage / rowLines_);
    }
    pages_ = UInt128{1};
    if (rows_ > UInt128{rowsOnFirst_}) pages_ += (rows_ - UInt128{rowsOnFirst_}).DividedRoundingUp(rowsPerPage_);
    if (text_.Cover) pages_ += UInt128{1};
}

LinePages::PageStart LinePages::startOf(const UInt128& page) const {
    if (page == UInt128{}) return {UInt128{}, true};
    return {UInt128{rowsOnFirst_} + (page - UInt128{1}) * rowsPerPage_, false};
}

std::vector<std::string> LinePages::wrapped(const std::string& line) const {
    if (rowLines_ <= 1) return {line};
    std::vector<std::string> lines;
    std::string current;
    std::size_t used = 0;
    bool inside = false;  // within an isolated name, carried over a break
    for (std::size_t i = 0; i < line.size();) {
        if (StartsWith(line, i, kIsolateStart) || StartsWith(line, i, kIsolateEnd)) {
            inside = StartsWith(line, i, kIsolateStart);
            current.append(line, i, kIsolateStart.size());
            i += kIsolateStart.size();
            continue;
        }
        if (used == columns_) {
            if (inside) current += kIsolateEnd;
            lines.push_back(std::move(current));
            current = inside ? std::string(kIsolateStart) : std::string();
            used = 0;
        }
        const std::size_t length = std::max<std::size_t>(DecodeUtf8(std::string_view(line).substr(i)).Length, 1);
        current.append(line, i, length);
        i += length;
        ++used;
    }
    lines.push_back(std::move(current));
    return lines;
}

void LinePages::drawLine(QPainter& painter, qreal scale, qreal y, const std::string& line) const {
    const qreal tabColumns = text_.Tabs ? kTabStopPoints / charWidth_ : 0;
    const auto draw = [&](qreal column, std::string_view run) {
        if (!run.empty())
            painter.drawText(QPointF(column * charWidth_ * scale, y * scale),
                             QString::fromUtf8(run.data(), static_cast<qsizetype>(run.size())));
    };
    if (line.find_first_of("\t\xe2") == std::string::npos) {
        draw(0, line);
        return;
    }
    // Runs between tabs and isolates, each placed on the grid: a name is laid
    // out on its own, so its direction can never move the addresses around it.
    qreal column = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size();) {
        const bool tab = i < line.size() && line[i] == '\t' && tabColumns > 0;
        const bool isolate = StartsWith(line, i, kIsolateStart) || StartsWith(line, i, kIsolateEnd);
        if (i < line.size() && !tab && !isolate) {
            i += std::max<std::size_t>(DecodeUtf8(std::string_view(line).substr(i)).Length, 1);
            continue;
        }
        const std::string_view run = std::string_view(line).substr(start, i - start);
        draw(column, run);
        column += Columns(run, 0);
        if (i == line.size()) break;
        if (tab) {
            column = (std::floor(column / tabColumns + 1e-9) + 1) * tabColumns;
            ++i;
        } else {
            i += kIsolateStart.size();
        }
        start = i;
    }
}

void LinePages::paintSheet(QPainter& painter, const UInt128& page) const {
    const qreal scaleX = painter.device()->logicalDpiX() / 72.0, scaleY = painter.device()->logicalDpiY() / 72.0;
    const QRectF area = layout_.paintRect(QPageLayout::Point);
    painter.save();
    painter.translate(area.left() * scaleX, area.top() * scaleY);
    paintPage(painter, page, QRectF(0, 0, area.width() * scaleX, area.height() * scaleY));
    painter.restore();
}

QImage LinePages::sheetImage(const UInt128& page, int dpi) const {
    const QRectF paper = layout_.fullRectPoints();
    QImage image(qRound(paper.width() * dpi / 72), qRound(paper.height() * dpi / 72), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintSheet(painter, page);
    return image;
}

bool LinePages::paintSheets(QPagedPaintDevice& device, const UInt128& first, const UInt128& last,
                            const std::function<bool(const UInt128&)>& next) const {
    // The device draws on the whole sheet; paintSheet() keeps the margins.
    QPageLayout sheet = layout_;
    sheet.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(sheet);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (UInt128 page = first; page <= last; page += UInt128{1}) {
        if (page != first && !device.newPage()) return false;
        paintSheet(painter, page);
        if (!next(page - first + UInt128{1})) return false;
    }
    return painter.end();
}

void LinePages::paintPage(QPainter& painter, const UInt128& number, const QRectF& area) const {
    if (number >= pages_) return;
    if (text_.Cover && number == UInt128{}) {
        painter.save();
        text_.Cover(painter, area);
        painter.restore();
        return;
    }
    const UInt128 page = text_.Cover ? number - UInt128{1} : number;
    painter.save();
    // Letters are laid out at many times their size and drawn scaled down,
    // so that they advance as on paper at any resolution: a screen's whole
    // pixels would make a line run wider in the preview than in print.
    QFont large = font_;
    large.setPointSizeF(pointSize_ * kTextScale);
    painter.setFont(large);
    painter.setLayoutDirection(Qt::LeftToRight);
    const qreal scaleX = painter.device()->logicalDpiX() / 72.0 * kTextScale;
    const qreal scaleY = painter.device()->logicalDpiY() / 72.0 * kTextScale;
    // Positions are worked out in points; a device with other dots per inch
    // across and down is scaled to keep the grid square.
    painter.scale(1 / kTextScale, scaleY / scaleX / kTextScale);
    qreal y = ascent_;
    const auto put = [&](const std::string& line) {
        for (const std::string& part : wrapped(line)) {
            drawLine(painter, scaleX, y, part);
            y += lineSpacing_;
        }
    };
    const PageStart start = startOf(page);
    UInt128 row = start.row;
    std::uint64_t count = start.first ? rowsOnFirst_ : rowsPerPage_;
    UInt128 offset;  // of the first row among the lines
    if (text_.HeadingAndTitles) {
        if (start.first) {
            for (const std::string& line : WrapWords(text_.Lines.Line(UInt128{}), columns_)) {
                drawLine(painter, scaleX, y, line);
                y += lineSpacing_;
            }
        }
        put(text_.Lines.Line(UInt128{1}));
        offset = UInt128{2};
    }
    for (std::uint64_t k = 0; k < count && row < rows_; ++k, row += UInt128{1}) put(text_.Lines.Line(row + offset));
    painter.restore();
}

}  // namespace maskcraft
