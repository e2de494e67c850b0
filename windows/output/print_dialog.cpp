/*
 * Asks where, on what paper, which pages and how many copies to print, and hands the answers over
 * as a Choice. The dialog opens with the PDF file as its only destination, and setPrinters adds
 * the printers later, moving the selection only if the user has not turned to the file. The paper
 * decides the page count through the caller's pageCount_, and updatePages stores it in pages_,
 * against which accept checks the range. Pages are typed and shown from 1, while choice() gives
 * them from 0.
 */
#include "output/print_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "output/line_pages.h"
#include "output/output_job.h"
#include "common/text_conversion.h"

namespace maskcraft {
namespace {

constexpr int kMostCopies = 999;

// Nothing comes back for text that is not a whole number, for one too large to hold, or for zero,
// since pages are typed from 1.
std::optional<UInt128> PageNumber(const QString& text) {
    const auto number = ReadWholeNumber(ToStd(text.trimmed()));
    if (!number || number->TooLarge || number->Value == UInt128{}) return std::nullopt;
    return number->Value;
}

}  // namespace

PrintDialog::PrintDialog(const PrinterList& printers, const QString& suggestedPdf,
                         std::function<UInt128(const QPageSize&)> pageCount, QWidget* parent)
    : PrintDialog(suggestedPdf, std::move(pageCount), parent) {
    // The other constructor leaves looking_ true, so this list is taken just as a late answer from
    // the service would be.
    setPrinters(printers);
}

PrintDialog::PrintDialog(const QString& suggestedPdf, std::function<UInt128(const QPageSize&)> pageCount,
                         QWidget* parent)
    : QDialog(parent),
      pageCount_(std::move(pageCount)),
      destination_(new QComboBox(this)),
      serviceNote_(new QLabel(this)),
      file_(new QLineEdit(suggestedPdf, this)),
      fileRow_(new QWidget(this)),
      paper_(new QComboBox(this)),
      allPages_(new QRadioButton(tr("A&ll"), this)),
      somePages_(new QRadioButton(tr("F&rom"), this)),
      from_(new QLineEdit(QStringLiteral("1"), this)),
      to_(new QLineEdit(this)),
      pagesNote_(new QLabel(this)),
      error_(new QLabel(this)),
      copies_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("printDialog"));
    setWindowTitle(tr("Print"));

    destination_->setObjectName(QStringLiteral("printDestination"));
    destination_->addItem(tr("PDF file"), QString());
    // Marks the entry that writes a file. Its name is empty, as is that of the "Default printer"
    // entry, so toFile() has to go by this flag.
    destination_->setItemData(0, true, Qt::UserRole + 1);
    serviceNote_->setObjectName(QStringLiteral("printServiceNote"));
    serviceNote_->setText(tr("Looking for printers..."));
    serviceNote_->setWordWrap(true);
    // `activated` is sent for the user's own choice and not for setCurrentIndex, so the flag tells
    // what the user did; going back to a printer clears it.
    connect(destination_, &QComboBox::activated, this, [this] { fileChosen_ = toFile(); });
    connect(file_, &QLineEdit::textEdited, this, [this] { fileChosen_ = true; });

    file_->setObjectName(QStringLiteral("printFile"));
    auto* browse = new QPushButton(tr("&Browse..."), this);
    auto* fileLayout = new QHBoxLayout(fileRow_);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(file_, 1);
    fileLayout->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        // Set before the file dialog opens, because the printers may arrive while it is up and
        // must not move the choice away from the file.
        fileChosen_ = true;
        this->browse();
    });

    paper_->setObjectName(QStringLiteral("printPaper"));
    for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A3})
        paper_->addItem(QPageSize::name(id), int(id));
    paper_->setCurrentIndex(paper_->findData(int(DefaultPaperSize().id())));

    // The largest 128-bit number has 39 digits. Some numbers of that length are still too large,
    // and PageNumber turns those down.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,39}")), this);
    for (QLineEdit* edit : {from_, to_}) {
        edit->setValidator(digits);
        edit->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12);
    }
    from_->setObjectName(QStringLiteral("printFrom"));
    to_->setObjectName(QStringLiteral("printTo"));
    from_->setAccessibleName(tr("First page"));
    to_->setAccessibleName(tr("Last page"));
    allPages_->setChecked(true);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(allPages_);
    pagesRow->addWidget(somePages_);
    pagesRow->addWidget(from_);
    auto* toLabel = new QLabel(tr("&to"), this);
    toLabel->setBuddy(to_);
    pagesRow->addWidget(toLabel);
    pagesRow->addWidget(to_);
    pagesRow->addWidget(pagesNote_, 1);
    // Typing a page selects the range. `textEdited` leaves out text set by the program, so
    // updatePages can fill in the last page without selecting it.
    for (QLineEdit* edit : {from_, to_})
        connect(edit, &QLineEdit::textEdited, somePages_, [this] { somePages_->setChecked(true); });

    copies_->setObjectName(QStringLiteral("printCopies"));
    copies_->setRange(1, kMostCopies);
    error_->setObjectName(QStringLiteral("printError"));
    error_->setWordWrap(true);
    error_->hide();

    auto* form = new QFormLayout;
    auto* destinationLabel = new QLabel(tr("&Printer:"), this);
    destinationLabel->setBuddy(destination_);
    form->addRow(destinationLabel, destination_);
    form->addRow(QString(), serviceNote_);
    auto* fileLabel = new QLabel(tr("&File:"), this);
    fileLabel->setBuddy(file_);
    form->addRow(fileLabel, fileRow_);
    auto* paperLabel = new QLabel(tr("P&aper:"), this);
    paperLabel->setBuddy(paper_);
    form->addRow(paperLabel, paper_);
    form->addRow(tr("Pages:"), pagesRow);
    auto* copiesLabel = new QLabel(tr("&Copies:"), this);
    copiesLabel->setBuddy(copies_);
    form->addRow(copiesLabel, copies_);
    form->addRow(QString(), error_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Print"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrintDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The file row belongs to the PDF entry and the copies to a printer, so both follow the
    // destination.
    const auto fileShown = [this, fileLabel] {
        fileRow_->setVisible(toFile());
        fileLabel->setVisible(toFile());
        copies_->setEnabled(!toFile());
    };
    connect(destination_, &QComboBox::currentIndexChanged, this, fileShown);
    connect(paper_, &QComboBox::currentIndexChanged, this, &PrintDialog::updatePages);
    // The signals report later changes only, so the first state is set here; this also gives
    // pages_ the count that accept needs.
    fileShown();
    updatePages();
}

void PrintDialog::setPrinters(const PrinterList& printers) {
    // Only the first answer is taken, so a second call cannot insert the printers twice.
    if (!looking_) return;
    looking_ = false;
    const bool answered = printers.result == PrintOutcome::Result::Printed;
    // A file being named or typed stays chosen, and the focus where it is.
    const bool keepFile = fileChosen_ || fileRow_->isAncestorOf(focusWidget());
    // Printers go in ahead of the PDF entry, which moves down and stays selected meanwhile. With A
    // and B, B being the default, `chosen` becomes 1 and the PDF entry ends at 2.
    int chosen = -1, at = 0;
    // A service that answered without naming a printer still gets one entry, whose empty name
    // leaves the choice to the service.
    if (answered && printers.names.isEmpty()) destination_->insertItem(at++, tr("Default printer"), QString());
    for (const QString& name : printers.names) {
        if (name == printers.defaultName) chosen = at;
        destination_->insertItem(at++, name == printers.defaultName ? tr("%1 (default)").arg(name) : name, name);
    }
    // Without a default among the names, the first entry is selected.
    if (answered && !keepFile) destination_->setCurrentIndex(std::max(chosen, 0));
    if (answered) {
        serviceNote_->hide();
        return;
    }
    // No service to print on: the file is what can be done.
    using Result = PrintOutcome::Result;
    // Where the service was looked for and what stood in the way, as far as known.
    QStringList known{printers.where, printers.reason};
    // Dropping the empty parts keeps a stray colon out of the text when only the place or only the
    // reason is known.
    known.removeAll(QString());
    const QString where = known.join(QStringLiteral(": "));
    serviceNote_->setText(
        printers.result == Result::Unavailable
            ? tr("Printing is not available (%1), so only a PDF file can be written.").arg(printers.reason)
        : printers.result == Result::NotResponding
            ? (where.isEmpty() ? tr("The print service is not responding, so only a PDF file can be written.")
                               : tr("The print service is not responding (%1), so only a PDF file can be written.")
                                     .arg(where))
            : tr("The print service is not running (%1), so only a PDF file can be written.").arg(where));
}

bool PrintDialog::toFile() const { return destination_->currentData(Qt::UserRole + 1).toBool(); }

void PrintDialog::updatePages() {
    pages_ = pageCount_(choice().paper);
    pagesNote_->setText(tr("of %1").arg(Grouped(pages_)));
    if (to_->text().isEmpty() || !allPages_->isChecked()) to_->setText(FromStd(pages_.ToDecimal()));
}

void PrintDialog::browse() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Print to File"), file_->text(), tr("PDF (*.pdf)"));
    // Cancelling the file dialog returns an empty path, and the name already there is kept.
    if (!path.isEmpty()) file_->setText(path);
}

// Reads the widgets as they stand, without checking them. The constructor already calls it through
// updatePages, just for the paper; the rest can be relied on once accept has let the dialog close.
PrintDialog::Choice PrintDialog::choice() const {
    Choice choice;
    choice.paper = QPageSize(QPageSize::PageSizeId(paper_->currentData().toInt()));
    if (toFile()) choice.pdfPath = file_->text().trimmed();
    else choice.printer = destination_->currentData().toString();
    choice.copies = copies_->value();
    if (somePages_->isChecked()) {
        const auto from = PageNumber(from_->text()), to = PageNumber(to_->text());
        // Pages 1 to 3 as typed become 0 to 2. If either number cannot be read, `pages` stays
        // unset, which means all pages; accept refuses that case.
        if (from && to) choice.pages = std::make_pair(*from - UInt128{1}, *to - UInt128{1});
    }
    return choice;
}

// Closes the dialog only when there is nothing to complain about; otherwise the message appears
// and the input stays for correction.
void PrintDialog::accept() {
    QString error;
    if (somePages_->isChecked()) {
        const auto from = PageNumber(from_->text()), to = PageNumber(to_->text());
        // The tests for a missing number come first, since the comparisons after them read both
        // values.
        if (!from || !to || *from > *to || *to > pages_)
            error = tr("Pages: give a first and a last page from 1 to %1, the first no later than the last.")
                        .arg(Grouped(pages_));
    }
    // Comes last, so when the pages are wrong too, this message is the one shown.
    if (toFile() && file_->text().trimmed().isEmpty()) error = tr("File: give the name of the PDF file to write.");
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    if (error.isEmpty()) QDialog::accept();
}

}  // namespace maskcraft
