// File > Print while the print service is slow to name its printers, or
// never does: the dialog is there at once with the PDF file, Cancel closes
// it whatever the service is doing, the printers join it when they come
// without taking the file from a user who turned to it, and a service that
// stays silent is given up at the lookup's deadline.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <future>

#include "platform/print_service.h"
#include "platform/printing.h"
#include "output/print_dialog.h"
#include "output/print_document.h"
#include "classful/report.h"

namespace {

using maskcraft::PrintDialog;
using maskcraft::PrintOutcome;

// Names two printers once let go; until then it holds the asking thread,
// as a service that took the connection and went quiet does.
class HeldPrintService : public maskcraft::PrintService {
public:
    explicit HeldPrintService(std::shared_future<void> gate) : gate_(std::move(gate)) {}
    maskcraft::PrinterList printers(std::chrono::milliseconds) override {
        gate_.wait();
        return {PrintOutcome::Result::Printed, {"office", "lab"}, "lab", {}, {}};
    }
    PrintOutcome submit(const QString&, const QString&, const QString&, int, std::chrono::milliseconds) override {
        return {PrintOutcome::Result::Printed, {}, {}, {}};
    }

private:
    const std::shared_future<void> gate_;
};

QString Destination(PrintDialog* dialog) {
    return dialog->findChild<QComboBox*>(QStringLiteral("printDestination"))->currentText();
}

QString Note(PrintDialog* dialog) {
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("printServiceNote"));
    return note->isVisible() ? note->text() : QString();
}

}  // namespace

class PrintDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        release_ = {};
        maskcraft::SetPrintService(std::make_shared<HeldPrintService>(release_.get_future().share()));
        window_.show();
    }
    void cleanup() {
        // The worker still asking is let go, to end on its own.
        release_.set_value();
        maskcraft::SetPrintService(nullptr);
        if (PrintDialog* dialog = openDialog()) dialog->reject();
        QTRY_VERIFY(!openDialog());
    }
    void opensAtOnceAndCancels();
    void printersJoinWhenTheyCome_data();
    void printersJoinWhenTheyCome();
    void silentServiceIsGivenUp();

private:
    PrintDialog* openDialog() const {
        for (PrintDialog* dialog : window_.findChildren<PrintDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    // File > Print, as the windows call it: it returns with the dialog open.
    PrintDialog* print() {
        maskcraft::PrintDocument(&window_, maskcraft::ClassfulReportContent(QStringLiteral("SubNet 1: \t10.64.0.1\r\n")));
        return openDialog();
    }

    std::promise<void> release_;
    QWidget window_;
};

// Nothing stands between the user and the dialog while the service is asked.
void PrintDialogTest::opensAtOnceAndCancels() {
    PrintDialog* dialog = print();
    QVERIFY(dialog);
    QVERIFY(dialog->lookingForPrinters());
    QCOMPARE(Destination(dialog), QStringLiteral("PDF file"));
    QVERIFY2(Note(dialog).contains(QStringLiteral("Looking for printers")), qPrintable(Note(dialog)));
    QVERIFY(dialog->findChild<QLineEdit*>(QStringLiteral("printFile"))->isVisible());
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY(!openDialog());
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || w == &window_, qPrintable(w->objectName()));
}

void PrintDialogTest::printersJoinWhenTheyCome_data() {
    QTest::addColumn<QString>("typed");  // into the file's name before the printers come
    QTest::addColumn<QString>("destination");
    QTest::newRow("untouched: the default printer") << "" << "lab (default)";
    QTest::newRow("a file being named stays chosen") << "/tmp/plan" << "PDF file";
}

void PrintDialogTest::printersJoinWhenTheyCome() {
    QFETCH(QString, typed);
    QFETCH(QString, destination);
    PrintDialog* dialog = print();
    QVERIFY(dialog);
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("printFile"));
    if (!typed.isEmpty()) {
        file->setFocus();
        file->selectAll();
        QTest::keyClicks(file, typed);
    }
    release_.set_value();
    QTRY_VERIFY(!dialog->lookingForPrinters());
    QCOMPARE(Destination(dialog), destination);
    QVERIFY2(Note(dialog).isEmpty(), qPrintable(Note(dialog)));
    auto* list = dialog->findChild<QComboBox*>(QStringLiteral("printDestination"));
    QCOMPARE(list->count(), 3);  // office, lab and the file
    if (!typed.isEmpty()) {
        QCOMPARE(file->text(), typed);
        QVERIFY(file->hasFocus());
    }
    release_ = {};  // cleanup() lets go of a promise of its own
}

// Past the deadline the dialog says the service is not answering, and
// carries on with the file; the answer that comes later changes nothing.
void PrintDialogTest::silentServiceIsGivenUp() {
    PrintDialog* dialog = print();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->lookingForPrinters(), 4 * int(maskcraft::kPrinterLookupDeadline.count()));
    QCOMPARE(Destination(dialog), QStringLiteral("PDF file"));
    QVERIFY2(Note(dialog).contains(QStringLiteral("not responding")), qPrintable(Note(dialog)));
    release_.set_value();
    release_ = {};
    QTest::qWait(200);
    QCOMPARE(Destination(dialog), QStringLiteral("PDF file"));
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("printDestination"))->count(), 1);
}

QTEST_MAIN(PrintDialogTest)
#include "print_dialog_test.moc"
