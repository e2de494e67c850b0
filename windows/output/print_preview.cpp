/*
 * Shows a document one page at a time as it will print, and leads on to the print dialog if asked.
 * The toolbar's commands go through showPage or setZoom, and both end in render, which draws the
 * current page into image_ for PageView to paint. While the page is fitted to the window,
 * eventFilter renders again whenever the viewport changes size. The print command only sets a flag
 * and closes the preview; PreviewDocument acts on it after exec returns.
 */
#include "output/print_preview.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "output/output_job.h"
#include "output/print_document.h"
#include "common/text_conversion.h"

namespace maskcraft {
namespace {

constexpr int kPageGap = 12;  // pixels of grey around the page
constexpr qreal kZoomStep = 1.25;

}  // namespace

// Shows the rendered page on a grey ground.
class PrintPreview::PageView : public QWidget {
public:
    explicit PageView(const QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        setObjectName(QStringLiteral("previewPage"));
        setAccessibleName(tr("Page"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().brush(QPalette::Dark));
        const QRect page(QPoint((width() - image_.width()) / 2, kPageGap), image_.size());
        painter.fillRect(page.translated(3, 3), palette().brush(QPalette::Shadow));
        painter.drawImage(page.topLeft(), image_);
    }

private:
    // Refers to the image that PrintPreview holds, so a new rendering shows at the next repaint
    // without being passed on.
    const QImage& image_;
};

PrintPreview::PrintPreview(DocumentContent content, QWidget* parent)
    : QDialog(parent),
      content_(std::move(content)),
      pages_(content_.Pages, DefaultPaper()),
      scroll_(new QScrollArea(this)),
      view_(new PageView(image_, scroll_)),
      pageEdit_(new QLineEdit(this)),
      ofPages_(new QLabel(this)) {
    setObjectName(QStringLiteral("printPreview"));
    setWindowTitle(tr("Print Preview"));
    setSizeGripEnabled(true);

    auto* toolbar = new QToolBar(this);
    const auto action = [&](const QString& text, const char* name, QKeySequence key, auto slot) {
        QAction* a = toolbar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(tr("&First"), "previewFirst", QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage({}); });
    // Page Up and Page Down as shortcuts: the scroll area, which has the
    // focus, would otherwise take them to scroll the page on show.
    action(tr("P&revious"), "previewPrevious", QKeySequence(Qt::Key_PageUp), [this] {
        // Page numbers are unsigned, so a step back from page 0 would wrap round to a huge number.
        if (page_ > UInt128{}) showPage(page_ - UInt128{1});
    });
    pageEdit_->setObjectName(QStringLiteral("previewPageNumber"));
    pageEdit_->setAccessibleName(tr("Page number"));
    pageEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,39}")), this));
    pageEdit_->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    toolbar->addWidget(pageEdit_);
    toolbar->addWidget(ofPages_);
    // What is typed counts from 1, page_ from 0. Text that gives no page goes back to the current
    // number, which showPage writes into the field again.
    connect(pageEdit_, &QLineEdit::editingFinished, this, [this] {
        const auto number = ReadWholeNumber(ToStd(pageEdit_->text()));
        if (number && !number->TooLarge && number->Value > UInt128{}) showPage(number->Value - UInt128{1});
        else showPage(page_);
    });
    // On the last page this asks for one too many, and showPage holds it there.
    action(tr("&Next"), "previewNext", QKeySequence(Qt::Key_PageDown), [this] { showPage(page_ + UInt128{1}); });
    action(tr("&Last"), "previewLast", QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(pageCount() - UInt128{1}); });
    toolbar->addSeparator();
    action(tr("Fit &Page"), "previewFitPage", QKeySequence(), [this] { setZoom(Fit::Page, 1); });
    action(tr("Fit &Width"), "previewFitWidth", QKeySequence(), [this] { setZoom(Fit::Width, 1); });
    action(tr("Zoom &In"), "previewZoomIn", QKeySequence::ZoomIn, [this] { setZoom(Fit::Zoom, zoom_ * kZoomStep); });
    action(tr("Zoom &Out"), "previewZoomOut", QKeySequence::ZoomOut, [this] { setZoom(Fit::Zoom, zoom_ / kZoomStep); });
    toolbar->addSeparator();
    action(tr("Prin&t..."), "previewPrint", QKeySequence::Print, [this] {
        printChosen_ = true;
        accept();
    });
    action(tr("&Close"), "previewClose", QKeySequence(), [this] { reject(); });
    ofPages_->setText(tr(" of %1 ").arg(Grouped(pageCount())));

    scroll_->setObjectName(QStringLiteral("previewScroll"));
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scroll_, 1);
    resize(800, 900);
    showPage({});
}

PrintPreview::~PrintPreview() = default;

// Takes a page from 0 and needs a document of at least one page. Numbers past the end become the
// last page: 12 of 10 pages sets page_ to 9, and the field reads 10.
void PrintPreview::showPage(const UInt128& page) {
    page_ = std::min(page, pageCount() - UInt128{1});
    pageEdit_->setText(QString::fromStdString((page_ + UInt128{1}).ToDecimal()));
    render();
}

// With Fit::Page and Fit::Width the zoom passed in does not matter, as render works it out from
// the room there is.
void PrintPreview::setZoom(Fit fit, qreal zoom) {
    fit_ = fit;
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    render();
}

// Draws the page on show at the size the window gives it, and that page only.
void PrintPreview::render() {
    const QPageLayout& layout = pages_.pageLayout();
    const QRectF paper = layout.fullRectPoints();
    const QSize room = scroll_->viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
    // A point is 1/72 inch, so a zoom of 1 draws one pixel per point.
    qreal dpi = 72 * zoom_;
    if (fit_ != Fit::Zoom) {
        // Paper 595 points wide in a room of 776 pixels gives 776 * 72 / 595, about 93.9, which is
        // cut to 93 dpi below. Fitting the whole page takes the smaller of the two, so that
        // neither side overflows.
        const qreal byWidth = room.width() * 72 / paper.width(), byHeight = room.height() * 72 / paper.height();
        dpi = fit_ == Fit::Width ? byWidth : std::min(byWidth, byHeight);
        // Kept so that zooming in or out starts from the size the fit gave.
        zoom_ = dpi / 72;
    }
    // Whole dots per inch, so that the page and the text on it scale alike.
    dpi = std::max<qreal>(std::floor(dpi), 8);
    // Drawn as the PDF draws it, margins and all.
    image_ = pages_.sheetImage(page_, static_cast<int>(dpi));
    const QSize size = image_.size();
    // At least as wide as the room, so paintEvent can centre a narrow page: an image of 600 in a
    // room of 776 starts at 88. A larger page makes the view outgrow the viewport, and the scroll
    // area scrolls it.
    view_->resize(std::max(size.width() + 2 * kPageGap, room.width()), size.height() + 2 * kPageGap);
    // Another page of the same size leaves the view's size unchanged, so the resize alone would
    // not repaint it.
    view_->update();
}

// The page fits the room the scroll area's viewport has, which it knows
// only once laid out.
bool PrintPreview::eventFilter(QObject* watched, QEvent* event) {
    // A zoom the user set does not depend on the room, so only the fitted sizes are drawn again.
    // The event is passed on either way.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fit_ != Fit::Zoom) render();
    return QDialog::eventFilter(watched, event);
}

void PreviewDocument(QWidget* parent, const DocumentContent& content) {
    PrintPreview preview(content, parent);
    preview.exec();
    // The print dialog has `parent` as its parent and not the preview, which is destroyed when
    // this function returns while that dialog is still open.
    if (preview.printChosen()) PrintDocument(parent, content);
}

}  // namespace maskcraft
