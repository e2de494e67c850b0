// Print Preview: the pages as they will print, one page at a time. Only the
// page on show is drawn, so a preview of any plan opens at once and holds
// one page's image, however many pages there are.
#pragma once

#include <QDialog>
#include <QImage>
#include <memory>

#include "output/line_pages.h"
#include "output/document_content.h"

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace maskcraft {

class PrintPreview : public QDialog {
    Q_OBJECT

public:
    explicit PrintPreview(DocumentContent content, QWidget* parent = nullptr);
    ~PrintPreview() override;

    UInt128 page() const { return page_; }
    UInt128 pageCount() const { return pages_.pageCount(); }
    void showPage(const UInt128& page);
    // True once the user chose Print: the caller prints after the preview closes.
    bool printChosen() const { return printChosen_; }
    // The page on show, as drawn (for tests and screenshots).
    const QImage& pageImage() const { return image_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Fit { Page, Width, Zoom };
    class PageView;
    void render();
    void setZoom(Fit fit, qreal zoom);

    DocumentContent content_;
    LinePages pages_;
    UInt128 page_;
    Fit fit_ = Fit::Page;
    qreal zoom_ = 1;
    QImage image_;
    QScrollArea* const scroll_;
    PageView* const view_;
    QLineEdit* const pageEdit_;
    QLabel* const ofPages_;
    bool printChosen_ = false;
};

// Shows the preview; prints from it when the user asks to.
void PreviewDocument(QWidget* parent, const DocumentContent& content);

}  // namespace maskcraft
