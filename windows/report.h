// The report window: shows the composed range report in a read-only view
// fitted to the window, prints it, and carries its own menus, which the main
// frame puts in its menu bar while this window is the active child.
#pragma once

#include <QList>
#include <QWidget>

class QMenu;
class QPlainTextEdit;

namespace maskcraft {

struct ReportContent;

class Report : public QWidget {
    Q_OBJECT

public:
    explicit Report(QWidget* parent = nullptr);

    // Replaces the whole text; CR LF line ends become line breaks.
    void SetReportText(const QString& text);
    QString ReportText() const;
    QList<QMenu*> Menus() const { return menus_; }
    // The report as files and pages give it: the text as shown, CSV of the
    // subnets' host ranges, the printed pages.
    ReportContent Content() const;

signals:
    void exitRequested();
    void networkDetailsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void Print();
    void PrintPreview();
    void SaveAs();

private:
    QPlainTextEdit* const RichTextBox1;
    QList<QMenu*> menus_;
    bool fontChosen_ = false;
};

}  // namespace maskcraft
