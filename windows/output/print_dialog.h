// The print dialog: where to print (the printers the service named, or a
// PDF file), which pages, how many copies, on what paper. It is given the
// printers rather than asking for them, so opening it never waits on the
// print service: until they come it offers the PDF file alone.
#pragma once

#include <QDialog>
#include <QPageSize>
#include <functional>
#include <optional>
#include <utility>

#include "maskcraft/uint128.h"
#include "platform/print_service.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace maskcraft {

class PrintDialog : public QDialog {
    Q_OBJECT

public:
    struct Choice {
        QString printer;   // empty: the service's default
        QString pdfPath;   // not empty: write this PDF file instead of printing
        QPageSize paper;
        std::optional<std::pair<UInt128, UInt128>> pages;  // first and last, from 0
        int copies = 1;
    };

    // `pageCount` says how many pages the document takes on a paper. Opens
    // looking for printers, until setPrinters().
    PrintDialog(const QString& suggestedPdf, std::function<UInt128(const QPageSize&)> pageCount,
                QWidget* parent = nullptr);
    PrintDialog(const PrinterList& printers, const QString& suggestedPdf,
                std::function<UInt128(const QPageSize&)> pageCount, QWidget* parent = nullptr);

    // The service's answer: its printers join the PDF file, the default one
    // chosen unless the user has already turned to the file.
    void setPrinters(const PrinterList& printers);
    bool lookingForPrinters() const { return looking_; }

    Choice choice() const;

public slots:
    void accept() override;

private:
    void updatePages();
    void browse();
    bool toFile() const;

    std::function<UInt128(const QPageSize&)> pageCount_;
    QComboBox* const destination_;
    QLabel* const serviceNote_;
    QLineEdit* const file_;
    QWidget* const fileRow_;
    QComboBox* const paper_;
    QRadioButton* const allPages_;
    QRadioButton* const somePages_;
    QLineEdit* const from_;
    QLineEdit* const to_;
    QLabel* const pagesNote_;
    QLabel* const error_;
    QSpinBox* const copies_;
    UInt128 pages_;
    bool looking_ = true;
    bool fileChosen_ = false;  // the user turned to the file: an answer leaves it chosen
};

}  // namespace maskcraft
