// The report window: shows the composed range report in a read-only view
// fitted to the window, prints it, and carries its own menus, which the main
// frame puts in its menu bar while this window is the active child.
#pragma once

#include <QList>
#include <QWidget>
#include <vector>

#include "maskcraft/report.h"

class QMenu;
class QPlainTextEdit;

namespace maskcraft {

struct DocumentContent;

// The classful report's text (lines ending in CR LF or LF) as files and
// pages give it: the text as it stands, and CSV of `rows`, its subnet lines
// as the composer gave them.
DocumentContent ClassfulReportContent(const QString& text, const std::vector<RangeRow>& rows = {});

class Report : public QWidget {
    Q_OBJECT

public:
    explicit Report(QWidget* parent = nullptr);

    // Replaces the whole text; CR LF line ends become line breaks. `rows`
    // are its subnet lines as data, for the CSV.
    void setReportText(const QString& text, std::vector<RangeRow> rows = {});
    QString reportText() const;
    QList<QMenu*> menus() const { return menus_; }
    // The report as files and pages give it: the text as shown, CSV of the
    // subnets' host ranges, the printed pages.
    DocumentContent content() const;

signals:
    void exitRequested();
    void networkDetailsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void print();
    void printPreview();
    void saveAs();

private:
    QPlainTextEdit* const RichTextBox1;  // the report text
    QList<QMenu*> menus_;
    bool fontChosen_ = false;
    std::vector<RangeRow> rows_;
};

}  // namespace maskcraft
