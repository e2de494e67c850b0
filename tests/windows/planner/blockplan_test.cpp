// The classless planner: what its inputs plan, what it says when they
// cannot be planned, its lazy table, Copy, and the files Save As writes.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QHeaderView>
#include <QToolTip>
#include <QHelpEvent>
#include <QTableView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <mutex>
#include <optional>

#include "planner/address_map.h"
#include "planner/blockplan.h"
#include "planner/error_label.h"
#include "planner/host_list_model.h"
#include "planner/plan_recovery.h"
#include "maskcraft/recovery_file.h"
#include "planner/taken_list_model.h"
#include "maskcraft/plan_file.h"
#include "modal_answer.h"
#include "maskcraft/plan_input.h"
#include "platform/print_service.h"
#include "output/print_dialog.h"
#include "output/print_preview.h"
#include "classful/report.h"
#include "output/saving.h"
#include "planner/subnet_table_model.h"
#include "common/text_conversion.h"

using maskcraft::BlockPlan;
using maskcraft::Provider;
using maskcraft::JobResult;
using maskcraft::SaveFormat;

namespace {

// Saves as the window does, the test waiting for the job's answer.
bool SaveTo(BlockPlan& plan, const QString& path) {
    std::optional<bool> saved;
    plan.savePlanTo(path, [&saved](bool done) { saved = done; });
    return QTest::qWaitFor([&saved] { return saved.has_value(); }, 10000) && *saved;
}

// Whether the plan may go, asked as a close asks it, with any save waited for.
bool MayGo(BlockPlan& plan) {
    bool goes = false;
    plan.whenSaved([&goes] { goes = true; });
    return QTest::qWaitFor([&plan] { return !plan.saving(); }, 10000) && goes;
}

struct Inputs {
    QString block;
    int planBy;  // BlockPlan::PlanBy
    QString size;
    bool subnetZero = true;
    QString taken = {};  // blocks in use, one a line
    maskcraft::Provider provider = maskcraft::Provider::Standard;
};

// Takes every job, keeping the text of the PDF it was given; names the
// printers it was given.
class RecordingPrintService : public maskcraft::PrintService {
public:
    explicit RecordingPrintService(maskcraft::PrinterList printers = {}) : printers_(std::move(printers)) {}
    maskcraft::PrinterList printers(std::chrono::milliseconds) override { return printers_; }
    maskcraft::PrintOutcome submit(const QString& pdfPath, const QString& title, const QString&, int copies,
                                   std::chrono::milliseconds) override {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
        tool.waitForFinished();
        const std::lock_guard lock(mutex_);
        titles_ << title;
        copies_ = copies;
        pages_ = QString::fromUtf8(tool.readAllStandardOutput());
        return {maskcraft::PrintOutcome::Result::Printed, QStringLiteral("queue"), {}, {}};
    }
    QStringList Titles() const {
        const std::lock_guard lock(mutex_);
        return titles_;
    }
    QString Pages() const {
        const std::lock_guard lock(mutex_);
        return pages_;
    }
    int Copies() const {
        const std::lock_guard lock(mutex_);
        return copies_;
    }

private:
    const maskcraft::PrinterList printers_;
    mutable std::mutex mutex_;
    QStringList titles_;
    QString pages_;
    int copies_ = 0;
};

// Answers the dialogs a print opens as a user would: the preview's Print,
// then the print dialog's Print once it names the printers, asking for
// `copies` copies.
class DialogDriver {
public:
    explicit DialogDriver(int copies = 1) {
        QObject::connect(&timer_, &QTimer::timeout, [this, copies] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<maskcraft::PrintDialog*>(modal); dialog && !dialog->lookingForPrinters()) {
                dialog->findChild<QSpinBox*>(QStringLiteral("printCopies"))->setValue(copies);
                static_cast<QDialog*>(dialog)->accept();  // its own accept, which takes the name
            } else if (auto* preview = qobject_cast<maskcraft::PrintPreview*>(modal)) {
                QAction* print = preview->findChild<QAction*>(QStringLiteral("previewPrint"));
                previewPrintFound = print != nullptr;
                if (print) QMetaObject::invokeMethod(print, &QAction::trigger, Qt::QueuedConnection);
                else preview->reject();
            }
        });
        timer_.start(50);
    }
    bool previewPrintFound = false;

private:
    QTimer timer_;
};

QWidget* Shown(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

QString PlanText(const BlockPlan& plan) {
    const auto inputs = plan.inputs();
    return inputs ? QString::fromStdString(maskcraft::WritePlanFile(*inputs)) : QString();
}

// Writes the planner's content as Save As does, without the dialog.
JobResult Write(const QString& path, SaveFormat format, BlockPlan* plan) {
    maskcraft::JobControl control;
    return maskcraft::WriteDocument(path, format, plan->content(), control);
}

}  // namespace

Q_DECLARE_METATYPE(Inputs)

class BlockPlanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The recent plans go to a settings file of this run's own: tests
        // run side by side must not share one.
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        // And the recovery files, to a folder of its own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(config_.filePath("data")));
    }
    void init() {
        plan_ = new BlockPlan;
        plan_->resize(1000, 700);
        plan_->show();
    }
    void cleanup() {
        delete plan_;
        // A plan left unsaved is kept for recovery: each test starts with none.
        maskcraft::PlanRecovery::FinishWrites();
        QDir(maskcraft::PlanRecovery::Folder()).removeRecursively();
    }

    void inputsToResults_data();
    void inputsToResults();
    void countsGroupAsTheLocale_data();
    void countsGroupAsTheLocale();
    void planByIsNamedByItsLabel();
    void refusalsUnderTheirField_data();
    void refusalsUnderTheirField();
    void lastGoodPlanStaysGreyed();
    void hostsListTakesPastedLines();
    void lazyRowsFarDown_data();
    void lazyRowsFarDown();
    void copiesSelectionAsTabSeparated();
    void goToSubnet_data();
    void goToSubnet();
    void longNamesStayInTheirColumn();
    void savedFilesAreTheListing_data();
    void savedFilesAreTheListing();
    void pdfHoldsTheRows();
    void printsGoThroughTheSubmission_data();
    void printsGoThroughTheSubmission();
    void printKeepsTheCopiesAsked();
    void reportsOnlyOfAPlan_data();
    void reportsOnlyOfAPlan();
    void printerListDecidesTheDialog_data();
    void printerListDecidesTheDialog();
    void listEditPlansOncePerAction();
    void enterMovesDownTheList();
    void listKeysMoveAsASpreadsheet_data();
    void listKeysMoveAsASpreadsheet();
    void errorsKeepTheInputsInPlace();
    void listEditsAreTakenBack_data();
    void listEditsAreTakenBack();
    void closesWhileACellIsTyped();
    void namesFollowTheOneRule();
    void tabWalksTheInputsInOrder();
    void unboundAltLettersTypeNothing();
    void planFilesKeepTheInputs_data();
    void planFilesKeepTheInputs();
    void unsavedChangesAreAsked();
    void savePlanWritesOverItsFile();
    void unsavedChangesAreKeptUntilSavedOrDiscarded();
    void everyEditIsOneStepBack();
    void typingInAPlanLeftIsKept();
    void plansInsideSubnetsMakeATree();
    void outlineFollowsTheTree();
    void subnetsCarryNamesNotesAndVlans();
    void typingWhileSavingStaysUnsaved();
    void aSaveIsNotStacked();
    void openRefusesWhatCannotBePlanned_data();
    void openRefusesWhatCannotBePlanned();
    void recentPlansListTheLastFive();
    void mapFollowsThePlan();
    void mapZoomsIntoPlansInside();
    void mapSavesAsImageAndDrawing();
    void providerRulesThePlan_data();
    void providerRulesThePlan();
    void providerIsChosenFromTheKeyboard();
    void eachPlanShowsItsProvider();
    void reverseZonesAreAColumnOnRequest();
    void addressSpaceIsNamed_data();
    void addressSpaceIsNamed();
    void takenComesFromIpamTables();
    void pasteOverRowsAndPastTheEnd();

private:
    void Enter(const Inputs& in) {
        plan_->findChild<QComboBox*>("planBy")->setCurrentIndex(in.planBy);
        plan_->findChild<QCheckBox*>("subnetZero")->setChecked(in.subnetZero);
        plan_->findChild<QComboBox*>("provider")->setCurrentText(Title(in.provider));
        auto* block = plan_->findChild<QLineEdit*>("blockEdit");
        block->clear();
        QTest::keyClicks(block, in.block);
        plan_->taken().setBlocks({});
        if (!in.taken.isEmpty()) plan_->pasteTaken(in.taken);
        if (in.planBy == int(BlockPlan::PlanBy::Hosts)) {
            plan_->hosts().setRequests({});
            plan_->pasteHosts(in.size);
            QCoreApplication::processEvents();  // a list edit plans once the edit is done
        } else {
            auto* size = plan_->findChild<QLineEdit*>("sizeEdit");
            size->clear();
            QTest::keyClicks(size, in.size);
        }
    }
    QString Text(const char* name) const { return plan_->findChild<QLabel*>(name)->text(); }
    static QString Title(Provider provider) { return maskcraft::FromStd(maskcraft::RulesOf(provider).Title); }
    QString ProviderShown() const { return plan_->findChild<QComboBox*>("provider")->currentText(); }
    // Enter on the table's row `row`: the plan inside its subnet.
    void PlanInside(int row) const {
        auto* table = plan_->findChild<QTableView*>("subnetTable");
        table->setFocus();
        table->setCurrentIndex(model().index(row, maskcraft::PlanListing::NetworkColumn));
        QTest::keyClick(table, Qt::Key_Return);
    }
    static void GoUp() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier); }
    // The first subnets' cells of `column`.
    QStringList Cells(int column, int rows = 3) const {
        QStringList cells;
        for (int row = 0; row < rows; ++row) cells << model().index(row, column).data().toString();
        return cells;
    }
    // Keys as the user types them: each to the widget with the focus, which
    // the first key of a cell opens.
    static void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // The rows of the list of hosts, "name=hosts".
    QStringList HostRows() const {
        QStringList rows;
        for (int row = 0; row < plan_->hosts().rowCount(); ++row)
            rows << plan_->hosts().index(row, 0).data().toString() + "=" + plan_->hosts().index(row, 1).data().toString();
        return rows;
    }
    const maskcraft::SubnetTableModel& model() const { return plan_->model(); }
    // Every shown cell of row `row` is as wide as its column at most: nothing is elided.
    void VerifyRowShowsWhole(const QTableView& table, int row) const {
        const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
        for (int c = 0; c < model().columnCount(); ++c) {
            if (table.isColumnHidden(c)) continue;
            const QModelIndex index = model().index(row, c);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? qvariant_cast<QFont>(font).resolve(table.font()) : table.font());
            const QString text = index.data().toString();
            QVERIFY2(metrics.horizontalAdvance(text) + margin <= table.columnWidth(c),
                     qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(text).arg(table.columnWidth(c))));
        }
    }

    BlockPlan* plan_ = nullptr;
    QTemporaryDir config_;
};

constexpr int kCount = int(BlockPlan::PlanBy::Count), kPrefix = int(BlockPlan::PlanBy::Prefix),
              kHosts = int(BlockPlan::PlanBy::Hosts);

void BlockPlanTest::inputsToResults_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QStringList>("figures");  // prefix, mask, available, hosts, used, unused
    QTest::addColumn<QString>("firstNetwork");
    QTest::addColumn<QString>("subnetCount");
    QTest::addColumn<QStringList>("captions");  // of the prefix and of the count
    const QStringList split{"New prefix:", "Subnets available:"}, vlsm{"Prefixes:", "Subnets planned:"};
    QTest::newRow("count, subnet zero used") << Inputs{"10.5.0.0/16", kCount, "6"}
        << QStringList{"/19", "255.255.224.0", "8", "8,190", "49,152", "16,384"} << "10.5.0.0/19" << "6 subnets" << split;
    QTest::newRow("count, classful rule") << Inputs{"172.16.0.0", kCount, "6", false}
        << QStringList{"/19", "255.255.224.0", "6", "8,190", "49,152", "16,384"} << "172.16.32.0/19" << "6 subnets"
        << split;
    QTest::newRow("mask instead of prefix") << Inputs{"192.168.1.0/255.255.255.0", kPrefix, "/26"}
        << QStringList{"/26", "255.255.255.192", "4", "62", "256", "0"} << "192.168.1.0/26" << "4 subnets" << split;
    QTest::newRow("prefix without slash") << Inputs{"192.168.1.0/24", kPrefix, "31"}
        << QStringList{"/31", "255.255.255.254", "128", "2", "256", "0"} << "192.168.1.0/31" << "128 subnets" << split;
    QTest::newRow("IPv6") << Inputs{"2001:db8::/32", kPrefix, "/48"}
        << QStringList{"/48", "none (IPv6)", "65,536", "1,208,925,819,614,629,174,706,176",
                       "79,228,162,514,264,337,593,543,950,336", "0"}
        << "2001:db8::/48" << "65,536 subnets" << split;
    QTest::newRow("IPv6, subnet zero and the all-ones subnet unused") << Inputs{"2001:db8::/32", kCount, "6", false}
        << QStringList{"/35", "none (IPv6)", "6", "9,903,520,314,283,042,199,192,993,792",
                       "59,421,121,885,698,253,195,157,962,752", "19,807,040,628,566,084,398,385,987,584"}
        << "2001:db8:2000::/35" << "6 subnets" << split;
    QTest::newRow("VLSM with unused rest") << Inputs{"10.0.0.0/24", kHosts, "sales=100\noffice=50\n2"}
        << QStringList{"/25 to /30", "varies", "3", "varies", "196", "60"} << "10.0.0.0/25"
        << "7 rows: the subnets, then the unused blocks" << vlsm;
    QTest::newRow("VLSM of one size") << Inputs{"10.0.0.0/24", kHosts, "a=50\nb=60"}
        << QStringList{"/26", "varies", "2", "varies", "128", "128"} << "10.0.0.0/26"
        << "3 rows: the subnets, then the unused blocks" << QStringList{"Prefix:", "Subnets planned:"};
    QTest::newRow("VLSM around taken blocks")
        << Inputs{"10.20.0.0/16", kHosts, "a=300\nb=120\nc=/26", true, "10.20.0.0/24\n10.20.4.0/22\n10.20.9.0/24"}
        << QStringList{"/23 to /26", "varies", "3", "varies", "704", "63,296"} << "10.20.0.0/24"
        << "14 rows: the subnets and taken blocks, then the unused blocks" << vlsm;
    QTest::newRow("IPv6 by prefix around taken")
        << Inputs{"2001:db8::/48", kHosts, "core=/52\nvlan10=/64", true, "2001:db8::/56"}
        << QStringList{"/52 to /64", "none (IPv6)", "2", "varies", "75,576,310,469,988,032,970,752",
                       "1,128,627,142,661,771,496,521,728"}
        << "2001:db8::/56" << "17 rows: the subnets and taken blocks, then the unused blocks" << vlsm;
    QTest::newRow("split with taken space") << Inputs{"10.0.0.0/24", kCount, "4", true, "10.0.0.64/27"}
        << QStringList{"/26", "255.255.255.192", "4", "62", "256", "0"} << "10.0.0.0/26" << "4 subnets" << split;
}

void BlockPlanTest::inputsToResults() {
    QFETCH(Inputs, inputs);
    QFETCH(QStringList, figures);
    QFETCH(QStringList, captions);
    Enter(inputs);
    const QStringList shown{Text("newPrefix"), Text("mask"), Text("available"), Text("usableHosts"),
                            Text("addressesUsed"), Text("addressesUnused")};
    QCOMPARE(shown, figures);
    QTEST(model().index(0, maskcraft::PlanListing::NetworkColumn).data().toString(), "firstNetwork");
    QTEST(Text("subnetCount"), "subnetCount");
    QVERIFY(!model().stale());
    QCOMPARE((QStringList{Text("newPrefixCaption"), Text("availableCaption")}), captions);
    // A screen reader names each figure by its caption.
    QCOMPARE(plan_->findChild<QLabel*>("available")->accessibleName(), captions[1].chopped(1));
}

// Counts are grouped as the user's locale groups digits, however long.
void BlockPlanTest::countsGroupAsTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("hosts");      // of 8190
    QTest::addColumn<QString>("addresses");  // of 2^80
    QTest::newRow("C") << "C" << "8,190" << "1,208,925,819,614,629,174,706,176";
    QTest::newRow("German") << "de_DE" << "8.190" << "1.208.925.819.614.629.174.706.176";
    QTest::newRow("French") << "fr_FR" << "8\u202f190" << "1\u202f208\u202f925\u202f819\u202f614\u202f629\u202f174\u202f706\u202f176";
    QTest::newRow("India") << "en_IN" << "8,190" << "12,08,92,58,19,61,46,29,17,47,06,176";
    QTest::newRow("Spanish: four digits apart") << "es_ES" << "8190" << "1.208.925.819.614.629.174.706.176";
}

void BlockPlanTest::countsGroupAsTheLocale() {
    QFETCH(QString, locale);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    Enter({"10.5.0.0/16", kCount, "6"});
    const QString hosts = Text("usableHosts");
    Enter({"2001:db8::/32", kPrefix, "/48"});
    const QString addresses = Text("usableHosts");
    QLocale::setDefault(before);
    QTEST(hosts, "hosts");
    QTEST(addresses, "addresses");
}

// Screen readers name the Plan by box by its label, whatever it shows.
void BlockPlanTest::planByIsNamedByItsLabel() {
    auto* planBy = plan_->findChild<QComboBox*>("planBy");
    for (int mode : {kCount, kPrefix, kHosts}) {
        planBy->setCurrentIndex(mode);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(planBy);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Plan by"));
        QCOMPARE(accessible->text(QAccessible::Value), planBy->currentText());
        QCOMPARE(accessible->role(), QAccessible::ComboBox);
    }
}

void BlockPlanTest::refusalsUnderTheirField_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QString>("field");  // the error label that speaks
    QTest::addColumn<QString>("says");
    QTest::newRow("empty block") << Inputs{"", kCount, "6"} << "blockError" << "Type a block such as";
    QTest::newRow("bad octet") << Inputs{"10.300.0.0/16", kCount, "6"} << "blockError" << "\"10.300.0.0/16\"";
    QTest::newRow("class D alone") << Inputs{"224.0.0.0", kCount, "2"} << "blockError" << "\"224.0.0.0\"";
    QTest::newRow("count not a number") << Inputs{"10.0.0.0/8", kCount, "six"} << "sizeError"
                                        << "\"six\": expected a number of subnets such as 6";
    QTest::newRow("count too large") << Inputs{"10.0.0.0/30", kCount, "8"} << "sizeError" << "\"8\": ";
    QTest::newRow("empty count") << Inputs{"10.0.0.0/8", kCount, ""} << "sizeError" << "Type the number of subnets";
    QTest::newRow("prefix shorter than block") << Inputs{"10.0.0.0/16", kPrefix, "/8"} << "sizeError" << "\"/8\": ";
    QTest::newRow("prefix not a number") << Inputs{"10.0.0.0/16", kPrefix, "/x"} << "sizeError"
                                         << "\"/x\": expected a prefix length such as /30";
    QTest::newRow("hosts on IPv6") << Inputs{"2001:db8::/32", kHosts, "10"} << "hostsError"
                                   << "give IPv6 subnets a prefix length such as /64";
    QTest::newRow("hosts not a number") << Inputs{"10.0.0.0/24", kHosts, "10\nlots"} << "hostsError"
                                        << "Row 2: expected a number of hosts such as 500";
    QTest::newRow("zero hosts") << Inputs{"10.0.0.0/24", kHosts, "a=0"} << "hostsError" << "Row 1: expected at least 1 host";
    QTest::newRow("does not fit") << Inputs{"10.0.0.0/24", kHosts, "200\n200"} << "hostsError" << "/23";
    QTest::newRow("does not fit around taken") << Inputs{"10.0.0.0/24", kHosts, "100", true, "10.0.0.64/26\n10.0.0.192/26"}
                                               << "hostsError" << "128";
    QTest::newRow("taken not a block") << Inputs{"10.0.0.0/24", kCount, "4", true, "10.0.0.0/26\n10.0.0.x"}
                                       << "takenError" << "Row 2: \"10.0.0.x\"";
    QTest::newRow("taken outside the block") << Inputs{"10.0.0.0/24", kPrefix, "/26", true, "10.1.0.0/26"}
                                             << "takenError" << "Row 1: ";
    QTest::newRow("taken of the other family") << Inputs{"2001:db8::/32", kPrefix, "/48", true, "10.0.0.0/8"}
                                               << "takenError" << "Row 1: ";
}

void BlockPlanTest::refusalsUnderTheirField() {
    QFETCH(Inputs, inputs);
    QFETCH(QString, field);
    QFETCH(QString, says);
    Enter(inputs);
    auto* label = plan_->findChild<QLabel*>(field);
    QVERIFY2(label->text().contains(says), qPrintable(label->text()));
    QVERIFY(label->isVisible());
    QCOMPARE(label->accessibleName(), label->text());
    for (const char* other : {"blockError", "sizeError", "hostsError", "takenError"})
        if (field != QLatin1String(other)) QVERIFY2(plan_->findChild<QLabel*>(other)->isHidden(), other);
}

void BlockPlanTest::lastGoodPlanStaysGreyed() {
    Enter({"10.5.0.0/16", kCount, "6"});
    auto* size = plan_->findChild<QLineEdit*>("sizeEdit");
    QTest::keyClick(size, Qt::Key_X);
    QVERIFY(model().stale());
    QCOMPARE(model().listing().RowCount(), maskcraft::UInt128{6});
    QVERIFY(model().index(0, 0).data(Qt::ForegroundRole).isValid());
    QTest::keyClick(size, Qt::Key_Backspace);
    QVERIFY(!model().stale());
    QVERIFY(plan_->findChild<QLabel*>("sizeError")->isHidden());
}

void BlockPlanTest::hostsListTakesPastedLines() {
    Enter({"10.0.0.0/24", kHosts, ""});
    QApplication::clipboard()->setText("web=60\r\ndb\t20\n\n 5 \n");
    auto* list = plan_->findChild<QWidget*>("hostsList");
    list->setFocus();
    QTest::keySequence(list, QKeySequence::Paste);
    QTRY_COMPARE(model().listing().RowCount(), maskcraft::UInt128{3 + 3});  // three subnets, three unused blocks
    QCOMPARE(model().index(0, maskcraft::PlanListing::NameColumn).data().toString(), "web");
    QCOMPARE(model().index(1, maskcraft::PlanListing::NameColumn).data().toString(), "db");
    QCOMPARE(model().index(3, maskcraft::PlanListing::NumberColumn).data().toString(), "unused");
    // Typing goes on in the row after the paste.
    QCOMPARE(static_cast<QTableView*>(list)->currentIndex().row(), 3);
    // The taken list takes blocks a line, comments and blank lines skipped.
    QApplication::clipboard()->setText("10.0.0.0/26\n# in use\n\n10.0.0.192/27\n");
    auto* taken = plan_->findChild<QTableView*>("takenList");
    taken->setFocus();
    QTest::keySequence(taken, QKeySequence::Paste);
    QTRY_COMPARE(plan_->taken().taken().list->size(), std::size_t{2});
    QCOMPARE(taken->currentIndex().row(), 2);
    QTRY_COMPARE(model().index(0, maskcraft::PlanListing::NumberColumn).data().toString(), "taken");
}

void BlockPlanTest::lazyRowsFarDown_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("lastRow");  // its number, network and last host
    QTest::addColumn<QString>("alsoTo");       // a row far in, gone to, whose cells must fit too
    QTest::newRow("4 million IPv4") << Inputs{"10.0.0.0/8", kPrefix, "/30"} << "4194304"
                                    << QStringList{"4194304", "10.255.255.252/30", "10.255.255.254"} << "10.128.0.1";
    QTest::newRow("every address of a /8") << Inputs{"10.0.0.0/8", kPrefix, "/32"} << "16777216"
                                           << QStringList{"16777216", "10.255.255.255/32", "10.255.255.255"} << "4";
    QTest::newRow("two halves") << Inputs{"10.20.0.0/16", kPrefix, "/17"} << "2"
                                << QStringList{"2", "10.20.128.0/17", "10.20.255.254"} << "1";
    QTest::newRow("4 billion IPv6") << Inputs{"2001:db8::/32", kPrefix, "/64"} << "4294967296"
                                    << QStringList{"4294967296", "2001:db8:ffff:ffff::/64",
                                                   "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"}
                                    << "2001:db8:dbdb:8d0d::";
    QTest::newRow("2^96 IPv6") << Inputs{"2001:db8::/32", kPrefix, "/128"} << "79228162514264337593543950336"
                               << QStringList{"79228162514264337593543950336",
                                              "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff/128",
                                              "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"}
                               << "2001:db8:d0d0:b8b8:dbdb:8d8d:a0a0:dddd";
    QTest::newRow("VLSM") << Inputs{"2001:db8::/48", kHosts, "core=/52\nlan=/64\nlink=/127"} << "80"
                          << QStringList{"unused", "2001:db8:0:8000::/49", "2001:db8:0:ffff:ffff:ffff:ffff:ffff"}
                          << "3";
}

// The view is given a window of rows that moves over the whole plan, however
// long: Ctrl+End reaches the last row, exactly, and its cells show whole in
// the columns the plan was given, which scrolling does not change.
void BlockPlanTest::lazyRowsFarDown() {
    QFETCH(Inputs, inputs);
    QFETCH(QString, rows);
    QFETCH(QStringList, lastRow);
    QFETCH(QString, alsoTo);
    Enter(inputs);
    QCOMPARE(QString::fromStdString(model().listing().RowCount().ToDecimal()), rows);
    QVERIFY(model().rowCount() < 100);
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    // The window is as tall as the table once the table is laid out.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    QTRY_VERIFY(model().rowCount() == table->viewport()->height() / rowHeight + 1 ||
                model().planRow(model().rowCount()) == model().listing().RowCount());
    QList<int> widths;
    for (int c = 0; c < model().columnCount(); ++c) widths << table->columnWidth(c);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    const QModelIndex last = table->currentIndex();
    QCOMPARE(QString::fromStdString((model().planRow(last.row()) + maskcraft::UInt128{1}).ToDecimal()), rows);
    QCOMPARE(last.row(), model().rowCount() - 1);
    const auto cell = [&](int column) { return model().index(last.row(), column).data().toString(); };
    QCOMPARE((QStringList{cell(maskcraft::PlanListing::NumberColumn), cell(maskcraft::PlanListing::NetworkColumn),
                          cell(maskcraft::PlanListing::LastHostColumn)}),
             lastRow);
    VerifyRowShowsWhole(*table, last.row());
    // Copied as shown.
    const QModelIndex network = model().index(last.row(), maskcraft::PlanListing::NetworkColumn);
    table->setCurrentIndex(network);
    table->selectionModel()->select(network, QItemSelectionModel::ClearAndSelect);
    QTest::keySequence(table, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), lastRow[1] + "\n");
    // A page up is a page of rows, however long the plan.
    const int page = table->viewport()->height() / rowHeight;
    const maskcraft::UInt128 lastRowNumber = model().planRow(last.row());
    QTest::keyClick(table, Qt::Key_PageUp);
    const maskcraft::UInt128 pageUp = lastRowNumber > maskcraft::UInt128{std::uint64_t(page)}
                                          ? lastRowNumber - maskcraft::UInt128{std::uint64_t(page)}
                                          : maskcraft::UInt128{};
    QCOMPARE(QString::fromStdString(model().planRow(table->currentIndex().row()).ToDecimal()),
             QString::fromStdString(pageUp.ToDecimal()));
    // A row far in, by the widest digits, fits as well.
    auto* goTo = plan_->findChild<QLineEdit*>("goToEdit");
    goTo->setText(alsoTo);
    QTest::keyClick(goTo, Qt::Key_Return);
    QVERIFY2(plan_->findChild<QLabel*>("goToError")->isHidden(), qPrintable(Text("goToError")));
    VerifyRowShowsWhole(*table, table->currentIndex().row());
    QList<int> after;
    for (int c = 0; c < model().columnCount(); ++c) after << table->columnWidth(c);
    QCOMPARE(after, widths);
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(model().first(), maskcraft::UInt128{});
    QCOMPARE(model().index(0, maskcraft::PlanListing::NumberColumn).data().toString(), "1");
}

void BlockPlanTest::goToSubnet_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("copied");  // the row, or empty when refused
    QTest::addColumn<QString>("says");    // the refusal
    const Inputs v6{"2001:db8::/32", kPrefix, "/64"}, v4{"10.0.0.0/8", kPrefix, "/30"};
    // A row whole: its name, note and VLAN cells too, empty here.
    QTest::newRow("number past 2^31") << v6 << "3000000000"
                                      << "3000000000\t\t2001:db8:b2d0:5dff::/64\t2001:db8:b2d0:5dff::\t"
                                         "2001:db8:b2d0:5dff:ffff:ffff:ffff:ffff\t18446744073709551616\t\t\n"
                                      << "";
    QTest::newRow("address in it") << v6 << " 2001:db8:b2d0:5dff::1 "
                                   << "3000000000\t\t2001:db8:b2d0:5dff::/64\t2001:db8:b2d0:5dff::\t"
                                      "2001:db8:b2d0:5dff:ffff:ffff:ffff:ffff\t18446744073709551616\t\t\n"
                                   << "";
    QTest::newRow("IPv4 address") << v4 << "10.0.1.6"
                                  << "66\t\t10.0.1.4/30\t255.255.255.252\t10.0.1.5\t10.0.1.6\t10.0.1.7\t2\t\t\n" << "";
    QTest::newRow("VLSM, by name's number") << Inputs{"10.0.0.0/24", kHosts, "web=100\ndb=20"} << "2"
                                            << "2\tdb\t10.0.0.128/27\t255.255.255.224\t10.0.0.129\t10.0.0.158\t"
                                               "10.0.0.159\t30\t\t\t\n"
                                            << "";
    QTest::newRow("number past the last") << v6 << "4294967297" << "" << "numbered 1 to 4294967296";
    QTest::newRow("zero") << v4 << "0" << "" << "numbered 1 to 4194304";
    QTest::newRow("other family") << v4 << "2001:db8::1" << "" << "IPv6 address, and the plan is of 10.0.0.0/8";
    QTest::newRow("outside") << v6 << "2001:db9::1" << "" << "\"2001:db9::1\" is not in 2001:db8::/32";
    QTest::newRow("neither") << v4 << "first" << "" << "expected a subnet number such as 5";
}

// Ctrl+G, a number or an address, Enter: the row is shown and selected, and
// Ctrl+C copies it. A refusal says why beside the field, which keeps what
// was typed and the focus.
void BlockPlanTest::goToSubnet() {
    QFETCH(Inputs, inputs);
    QFETCH(QString, typed);
    QFETCH(QString, copied);
    QFETCH(QString, says);
    Enter(inputs);
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    auto* field = plan_->findChild<QLineEdit*>("goToEdit");
    auto* error = plan_->findChild<QLabel*>("goToError");
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    if (copied.isEmpty()) {
        QVERIFY2(error->isVisible() && error->text().contains(says), qPrintable(error->text()));
        QCOMPARE(field->text(), typed);
        QCOMPARE(QApplication::focusWidget(), field);
        // Typing again takes the complaint away.
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(error->isHidden());
        return;
    }
    QVERIFY2(error->isHidden(), qPrintable(error->text()));
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(model().index(table->currentIndex().row(), maskcraft::PlanListing::NumberColumn).data().toString(),
             copied.section('\t', 0, 0));
    QTest::keySequence(table, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    QCOMPARE(field->text(), typed);
}

// A name however long keeps the addresses on screen: its column stops at a
// width, and the name shows whole as its tooltip; so does any cell the user
// narrows its column under.
void BlockPlanTest::longNamesStayInTheirColumn() {
    const QString name = QString(200, 'W');
    Enter({"10.0.0.0/24", kHosts, name + "=100\nlab=20"});
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    QVERIFY(QTest::qWaitForWindowExposed(plan_));
    const QModelIndex cell = model().index(0, maskcraft::PlanListing::NameColumn);
    QCOMPARE(cell.data().toString(), name);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), name);
    QVERIFY(table->columnWidth(maskcraft::PlanListing::NameColumn) < table->fontMetrics().horizontalAdvance(name) / 4);
    const auto* header = table->horizontalHeader();
    const int broadcastEnd = header->sectionViewportPosition(maskcraft::PlanListing::BroadcastColumn) +
                             table->columnWidth(maskcraft::PlanListing::BroadcastColumn);
    QVERIFY2(broadcastEnd <= table->viewport()->width(), qPrintable(QString::number(broadcastEnd)));
    // A short name is not cut.
    VerifyRowShowsWhole(*table, 1);
    // A network in a column narrowed by hand: its tooltip is the whole text.
    const int network = maskcraft::PlanListing::NetworkColumn;
    table->horizontalHeader()->resizeSection(network, 20);
    const QRect rect = table->visualRect(model().index(1, network));
    QHelpEvent help(QEvent::ToolTip, rect.center(), table->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(table->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), QString("10.0.0.128/27"));
    QToolTip::hideText();
}

void BlockPlanTest::copiesSelectionAsTabSeparated() {
    Enter({"192.168.1.0/24", kPrefix, "/26"});
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    table->setFocus();
    table->setCurrentIndex(model().index(1, maskcraft::PlanListing::NumberColumn));
    table->selectionModel()->select(QItemSelection(model().index(1, maskcraft::PlanListing::NumberColumn),
                                                   model().index(2, maskcraft::PlanListing::FirstHostColumn)),
                                    QItemSelectionModel::ClearAndSelect);
    QTest::keySequence(table, QKeySequence::Copy);
    // The name column, shown for every plan so that subnets can be named, is copied empty.
    QCOMPARE(QApplication::clipboard()->text(), "2\t\t192.168.1.64/26\t255.255.255.192\t192.168.1.65\n"
                                                "3\t\t192.168.1.128/26\t255.255.255.192\t192.168.1.129\n");
}

void BlockPlanTest::savedFilesAreTheListing_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<int>("format");
    const QList<std::tuple<const char*, Inputs>> plans{
        {"split", {"10.5.0.0/16", kCount, "6"}},
        {"classful rule", {"172.16.0.0", kCount, "6", false}},
        {"IPv6", {"2001:db8::/32", kPrefix, "/40"}},
        {"VLSM", {"10.0.0.0/24", kHosts, "sales=100\n\"lab, 2\"=50\n2"}},
        // More rows than one part of the job writes.
        {"many parts", {"10.0.0.0/12", kPrefix, "/30"}},
    };
    for (const auto& [name, inputs] : plans) {
        QTest::addRow("%s text", name) << inputs << int(SaveFormat::Text);
        QTest::addRow("%s CSV", name) << inputs << int(SaveFormat::Csv);
    }
}

// The file holds the listing the planner shows, whole, and nothing is left
// beside it.
void BlockPlanTest::savedFilesAreTheListing() {
    QFETCH(Inputs, inputs);
    QFETCH(int, format);
    Enter(inputs);
    QTemporaryDir dir;
    const QString path = dir.filePath("plan");
    const JobResult saved = Write(path, SaveFormat(format), plan_);
    QVERIFY2(saved.state == JobResult::State::Done, qPrintable(saved.error));
    maskcraft::StringOutput expected;
    maskcraft::ListingWriter(model().listing(), SaveFormat(format) == SaveFormat::Csv ? maskcraft::ListingFormat::Csv
                                                                                   : maskcraft::ListingFormat::Text)
        .WriteAll(expected);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == QByteArray::fromStdString(expected.Text()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan"});
}

void BlockPlanTest::pdfHoldsTheRows() {
    Enter({"10.0.0.0/24", kHosts, "sales=100\noffice=50"});
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.pdf");
    const JobResult saved = Write(path, SaveFormat::Pdf, plan_);
    QVERIFY2(saved.state == JobResult::State::Done, qPrintable(saved.error));
    QProcess text;
    text.start("pdftotext", {"-layout", path, "-"});
    QVERIFY(text.waitForFinished());
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Block 10.0.0.0/24 (Private-Use), 2 subnets", "sales", "10.0.0.128/26", "Unused blocks:", "10.0.0.192/26"})
        QVERIFY2(pages.contains(expected), expected);
    // The map is the first page, the rows follow it.
    const QStringList sheets = pages.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY(sheets.size() >= 2);
    QVERIFY2(sheets[0].contains("sales") && sheets[0].contains("free") && !sheets[0].contains("Unused blocks:"),
             qPrintable(sheets[0]));
    QVERIFY(sheets[1].contains("Block 10.0.0.0/24 (Private-Use), 2 subnets"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.pdf"});
}

void BlockPlanTest::printsGoThroughTheSubmission_data() {
    QTest::addColumn<bool>("planner");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("printed");

    QTest::newRow("planner's print") << true << "printmenu" << "office";
    QTest::newRow("planner's preview") << true << "previewmenu" << "office";
    QTest::newRow("classful report's preview") << false << "previewmenu" << "SubNet 1:";
}

void BlockPlanTest::printsGoThroughTheSubmission() {
    QFETCH(bool, planner);
    QFETCH(QString, action);
    QFETCH(QString, printed);

    auto service = std::make_shared<RecordingPrintService>();
    maskcraft::SetPrintService(service);
    Enter({"10.0.0.0/24", kHosts, "sales=100\noffice=50"});
    maskcraft::Report report;
    report.setReportText(QStringLiteral("SubNet 1: \t10.64.0.1\t to\t10.127.255.254\r\n"));
    QWidget* window = planner ? static_cast<QWidget*>(plan_) : &report;
    DialogDriver driver;
    window->findChild<QAction*>(action)->trigger();
    QTRY_COMPARE(service->Titles().size(), 1);
    if (action == "previewmenu") QVERIFY(driver.previewPrintFound);
    QVERIFY2(service->Pages().contains(printed), qPrintable(service->Pages()));
    maskcraft::SetPrintService(nullptr);
}

// The pages are rendered once: the copies the print dialog asked for must
// reach the service, or three copies asked would print one.
void BlockPlanTest::printKeepsTheCopiesAsked() {
    auto service = std::make_shared<RecordingPrintService>();
    maskcraft::SetPrintService(service);
    Enter({"10.0.0.0/24", kPrefix, "/26"});
    DialogDriver driver(3);
    plan_->findChild<QAction*>("printmenu")->trigger();
    QTRY_COMPARE(service->Titles().size(), 1);
    QCOMPARE(service->Copies(), 3);
    maskcraft::SetPrintService(nullptr);
}

void BlockPlanTest::reportsOnlyOfAPlan_data() {
    QTest::addColumn<QStringList>("blocks");  // typed one after the other
    QTest::addColumn<bool>("enabled");

    QTest::newRow("nothing typed") << QStringList{} << false;
    QTest::newRow("a plan") << QStringList{"10.0.0.0/24"} << true;
    QTest::newRow("never a plan") << QStringList{"10.0.0.0/33"} << false;
    QTest::newRow("a plan, then an input that cannot be planned") << QStringList{"10.0.0.0/24", "10.0.0.0/33"} << false;
    QTest::newRow("planned again") << QStringList{"10.0.0.0/24", "10.0.0.0/33", "10.0.0.0/16"} << true;
}

void BlockPlanTest::reportsOnlyOfAPlan() {
    QFETCH(QStringList, blocks);
    QFETCH(bool, enabled);
    for (const QString& block : blocks) Enter({block, kPrefix, "/26"});
    for (const char* name : {"savemenu", "printmenu", "previewmenu"})
        QVERIFY2(plan_->findChild<QAction*>(name)->isEnabled() == enabled, name);
}

void BlockPlanTest::printerListDecidesTheDialog_data() {
    using Result = maskcraft::PrintOutcome::Result;
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("destination");  // the dialog's choice
    QTest::addColumn<QString>("note");         // what the dialog says of the service
    QTest::newRow("printers named") << int(Result::Printed) << "lab (default)" << "";
    QTest::newRow("service not running: a PDF file") << int(Result::NotRunning) << "PDF file" << "not running";
    QTest::newRow("service silent: a PDF file") << int(Result::NotResponding) << "PDF file" << "not responding";
}

// The print dialog takes what the service said, asked off the window's
// thread; without a service it offers the PDF file and says why.
void BlockPlanTest::printerListDecidesTheDialog() {
    QFETCH(int, result);
    QFETCH(QString, destination);
    QFETCH(QString, note);
    maskcraft::SetPrintService(std::make_shared<RecordingPrintService>(maskcraft::PrinterList{
        maskcraft::PrintOutcome::Result(result), {"office", "lab"}, "lab", "/run/cups.sock", "Connection refused"}));
    Enter({"10.0.0.0/24", kPrefix, "/26"});
    QString shown, said;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<maskcraft::PrintDialog*>(QApplication::activeModalWidget());
        if (dialog && !dialog->lookingForPrinters()) {
            shown = dialog->findChild<QComboBox*>(QStringLiteral("printDestination"))->currentText();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("printServiceNote"));
            said = label->isVisible() ? label->text() : QString();
            dialog->reject();
        }
    });
    driver.start(20);
    plan_->findChild<QAction*>("printmenu")->trigger();
    QTRY_COMPARE(shown, destination);
    if (note.isEmpty()) QVERIFY2(said.isEmpty(), qPrintable(said));
    else QVERIFY2(said.contains(note), qPrintable(said));
    QVERIFY(!Shown("printNotice"));
    maskcraft::SetPrintService(nullptr);
}

// A paste of 200,000 rows, then Ctrl+A and Delete: each is one plan.
void BlockPlanTest::listEditPlansOncePerAction() {
    Enter({"10.0.0.0/8", kHosts, ""});
    QSignalSpy plans(plan_, &BlockPlan::planned);
    QString lines;
    for (int i = 0; i < 200000; ++i) lines += QStringLiteral("n%1=%2\n").arg(i).arg(i % 30 + 1);
    auto* list = plan_->findChild<QTableView*>("hostsList");
    list->setFocus();
    plan_->pasteHosts(lines);
    QCoreApplication::processEvents();
    QCOMPARE(plans.count(), 1);
    QCOMPARE(plan_->hosts().rowCount(), 200001);
    QCOMPARE(model().listing().SubnetCount(), maskcraft::UInt128{200000});

    QTest::keySequence(list, QKeySequence::SelectAll);
    QTest::keyClick(list, Qt::Key_Delete);
    QCoreApplication::processEvents();
    QCOMPARE(plans.count(), 2);
    QCOMPARE(plan_->hosts().rowCount(), 1);
    QVERIFY(plan_->findChild<QLabel*>("hostsError")->text().startsWith("Type the hosts"));
}

void BlockPlanTest::enterMovesDownTheList() {
    Enter({"10.0.0.0/24", kHosts, "a=5\nb=6"});
    auto* list = plan_->findChild<QTableView*>("hostsList");
    list->setFocus();
    list->setCurrentIndex(plan_->hosts().index(0, maskcraft::HostListModel::HostsColumn));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->currentIndex().row(), 1);
    // Typed into a cell, then Enter: the value is kept and the next row is current.
    QTest::keyClicks(list, "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(list->currentIndex().row(), 2);
    QCOMPARE(plan_->hosts().index(1, maskcraft::HostListModel::NameColumn).data().toString(), "7");
}

void BlockPlanTest::listKeysMoveAsASpreadsheet_data() {
    QTest::addColumn<QString>("start");     // the current cell, "row,column"
    QTest::addColumn<QStringList>("steps");  // "key -> where the focus is after it"
    QTest::addColumn<QStringList>("rows");   // the list's rows at the end, "name=hosts"
    // A key is Tab, Backtab or Return, else text typed. Where the focus is:
    // a cell of the list, "*" when it is open for typing, or another control.
    QTest::newRow("Tab walks each row, then leaves past the blank one")
        << "0,0"
        << QStringList{"Tab -> 0,1", "Tab -> 1,0", "Tab -> 1,1", "Tab -> 2,0", "Tab -> 2,1", "Tab -> takenList"}
        << QStringList{"a=5", "b=6", "="};
    QTest::newRow("Shift+Tab walks back, then leaves before the first cell")
        << "1,1" << QStringList{"Backtab -> 1,0", "Backtab -> 0,1", "Backtab -> 0,0", "Backtab -> provider"}
        << QStringList{"a=5", "b=6", "="};
    QTest::newRow("a name typed after Shift+Tab from the hosts goes into the name")
        << "1,1" << QStringList{"Backtab -> 1,0", "net -> 1,0*", "Return -> 2,0*"}
        << QStringList{"a=5", "net=6", "="};
    QTest::newRow("Enter starts the next request, open for typing")
        << "0,1"
        << QStringList{"Return -> 1,0", "Return -> 2,0*", "db -> 2,0*", "Tab -> 2,1", "20 -> 2,1*", "Return -> 3,0*",
                       "web -> 3,0*", "Tab -> 3,1", "Tab -> 4,0", "Tab -> 4,1", "Tab -> takenList"}
        << QStringList{"a=5", "b=6", "db=20", "web=", "="};
    QTest::newRow("Tab and Shift+Tab keep what was typed")
        << "0,0" << QStringList{"x -> 0,0*", "Tab -> 0,1", "9 -> 0,1*", "Backtab -> 0,0", "Backtab -> provider"}
        << QStringList{"x=9", "b=6", "="};
    QTest::newRow("Shift+Tab out of the first cell keeps what was typed")
        << "0,0" << QStringList{"y -> 0,0*", "Backtab -> provider"} << QStringList{"y=5", "b=6", "="};
    QTest::newRow("Enter on the blank row opens it")
        << "2,1" << QStringList{"Return -> 2,0*", "Tab -> 2,1", "Tab -> takenList"} << QStringList{"a=5", "b=6", "="};
}

// From the keyboard alone: where each key takes the focus, and what the
// cells hold at the end. The way of planning stays "Hosts per subnet".
void BlockPlanTest::listKeysMoveAsASpreadsheet() {
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    Enter({"10.0.0.0/24", kHosts, "a=5\nb=6"});
    auto* list = plan_->findChild<QTableView*>("hostsList");
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    list->setFocus();
    const QStringList cell = start.split(',');
    list->setCurrentIndex(plan_->hosts().index(cell[0].toInt(), cell[1].toInt()));
    const auto place = [list] {
        QWidget* focus = QApplication::focusWidget();
        if (focus != list && !list->isAncestorOf(focus)) return focus ? focus->objectName() : QString("nothing");
        const QModelIndex current = list->currentIndex();
        return QStringLiteral("%1,%2%3")
            .arg(current.row())
            .arg(current.column())
            .arg(focus != list ? "*" : "");  // the focus in the cell's editor
    };
    for (const QString& step : steps) {
        const QString key = step.section(" -> ", 0, 0), where = step.section(" -> ", 1);
        QWidget* focus = QApplication::focusWidget();
        if (key == "Tab") QTest::keyClick(focus, Qt::Key_Tab);
        else if (key == "Backtab") QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (key == "Return") QTest::keyClick(focus, Qt::Key_Return);
        else Type(key);
        QCoreApplication::processEvents();  // an editor closed by Enter commits its cell queued
        QCOMPARE(place(), where);
    }
    QCOMPARE(HostRows(), rows);
    QCOMPARE(plan_->findChild<QComboBox*>("planBy")->currentIndex(), kHosts);
}

void BlockPlanTest::listEditsAreTakenBack_data() {
    QTest::addColumn<QStringList>("edits");  // "type ROW,COLUMN TEXT", "delete ROW,COLUMN ROW,COLUMN", "paste ROW TEXT"
    QTest::addColumn<int>("undos");
    QTest::addColumn<QStringList>("rows");  // after the undos, "name=hosts"
    const QStringList start{"a=5", "b=6", "="};
    QTest::newRow("a cell typed over") << QStringList{"type 1,1 60"} << 1 << start;
    QTest::newRow("rows a stray click selected, deleted") << QStringList{"delete 0,0 1,1"} << 1 << start;
    QTest::newRow("a middle row emptied") << QStringList{"delete 0,0 0,1"} << 1 << start;
    QTest::newRow("a paste over rows") << QStringList{"paste 1 x=1;y=2;z=3"} << 1 << start;
    QTest::newRow("a new row, one cell at a time")
        << QStringList{"type 0,1 7", "type 2,0 c", "type 2,1 9"} << 2 << QStringList{"a=7", "b=6", "="};
    QTest::newRow("every edit in turn")
        << QStringList{"type 0,1 7", "delete 1,0 1,1", "paste 0 q=1"} << 3 << start;
}

// Ctrl+Z takes each change to a list back, the deleted rows too, and the
// plan follows; Ctrl+Y puts them back.
void BlockPlanTest::listEditsAreTakenBack() {
    QFETCH(QStringList, edits);
    QFETCH(int, undos);
    QFETCH(QStringList, rows);
    Enter({"10.0.0.0/24", kHosts, "a=5\nb=6"});
    const QString planned = PlanText(*plan_);
    auto* list = plan_->findChild<QTableView*>("hostsList");
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    list->setFocus();
    const auto cell = [this](const QString& at) {
        return plan_->hosts().index(at.section(',', 0, 0).toInt(), at.section(',', 1, 1).toInt());
    };
    for (const QString& edit : edits) {
        const QStringList words = edit.split(' ');
        if (words[0] == "type") {
            list->setCurrentIndex(cell(words[1]));
            Type(words[2]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();  // the cell commits queued
        } else if (words[0] == "delete") {
            list->selectionModel()->select(QItemSelection(cell(words[1]), cell(words[2])),
                                           QItemSelectionModel::ClearAndSelect);
            QTest::keyClick(list, Qt::Key_Delete);
        } else {
            list->setCurrentIndex(plan_->hosts().index(words[1].toInt(), 0));
            QApplication::clipboard()->setText(QString(words[2]).replace(';', '\n'));
            QTest::keySequence(list, QKeySequence::Paste);
        }
    }
    QCoreApplication::processEvents();
    const QStringList done = HostRows();
    // Enter may have left a blank row open for typing: the keys go to it.
    for (int i = 0; i < undos; ++i) QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
    QCOMPARE(HostRows(), rows);
    if (rows == QStringList{"a=5", "b=6", "="}) QTRY_COMPARE(PlanText(*plan_), planned);
    for (int i = 0; i < undos; ++i) QTest::keySequence(QApplication::focusWidget(), QKeySequence::Redo);
    QCOMPARE(HostRows(), done);
}

// An error that comes, grows or goes as the user types leaves every input
// where it was; one longer than its room ends in an ellipsis and is whole
// in its tooltip.
void BlockPlanTest::errorsKeepTheInputsInPlace() {
    const QString longName = QString(300, 'n');
    const QString longBlock = "10.0.0.0/24 " + QString(40, 'x').repeated(6).replace("xxxxxxxxxx", "xxxxxxxxx ");
    const QList<Inputs> typed = {
        {"10.0.0.0/24", kHosts, "a=5\nb=6"},
        {"", kHosts, "a=5\nb=6"},
        {"10.0.0.0/24x", kHosts, "a=5\nb=6", true, "10.1.0.0/24"},
        {longBlock, kHosts, "a=5\nb=6", true, "10.1.0.0/24"},
        {"10.0.0.0/24", kHosts, "a=5\n" + longName + "=6", true, "10.0.0.x"},
        {"10.0.0.0/24", kHosts, "a=5\nb=lots", true, "10.0.0.0/26"},
        {"10.0.0.0/24", kHosts, "a=5\nb=6"},
    };
    const char* inputs[] = {"blockEdit", "planBy", "hostsList", "takenList", "subnetZero", "listAll", "subnetTable"};
    const auto geometry = [&] {
        QList<QRect> places;
        for (const char* name : inputs) {
            auto* w = plan_->findChild<QWidget*>(name);
            places << QRect(w->mapTo(plan_, QPoint(0, 0)), w->size());
        }
        return places;
    };
    Enter(typed.first());
    QCoreApplication::processEvents();
    const QList<QRect> first = geometry();
    for (const Inputs& in : typed) {
        Enter(in);
        QCoreApplication::processEvents();
        QCOMPARE(geometry(), first);
    }
    Enter(typed[3]);
    QCoreApplication::processEvents();
    auto* blockError = plan_->findChild<QLabel*>("blockError");
    QVERIFY(blockError->text().contains(QString("%1 bytes").arg(longBlock.trimmed().size())));
    QCOMPARE(blockError->toolTip(), blockError->text());
    QCOMPARE(blockError->accessibleName(), blockError->text());
    // Drawn in its room, and where that is narrower than the text needs,
    // cut short at the end of its last line.
    constexpr int kLines = maskcraft::ErrorLabel::kLines;
    const QFont font = blockError->font();
    QVERIFY(maskcraft::ElidedLines(blockError->text(), font, blockError->contentsRect().width(), kLines).size() <= kLines);
    const QStringList narrow = maskcraft::ElidedLines(blockError->text(), font, 120, kLines);
    QCOMPARE(narrow.size(), kLines);
    QVERIFY2(narrow.last().endsWith(QChar(0x2026)), qPrintable(narrow.join('|')));
    QCOMPARE(maskcraft::ElidedLines("Row 1: expected at least 1 host", font, 1000, kLines),
             QStringList{"Row 1: expected at least 1 host"});
}

// Closed with a cell open and typed in: the cell's text is not planned
// into a window half gone.
void BlockPlanTest::closesWhileACellIsTyped() {
    Enter({"10.0.0.0/24", kHosts, "a=5"});
    auto* list = plan_->findChild<QTableView*>("hostsList");
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    list->setFocus();
    list->setCurrentIndex(plan_->hosts().index(1, 0));
    Type("web");
    QVERIFY(QApplication::focusWidget() != list && list->isAncestorOf(QApplication::focusWidget()));
    delete plan_;
    plan_ = new BlockPlan;
}

// The window takes and refuses names as the companion does, in its words.
void BlockPlanTest::namesFollowTheOneRule() {
    Enter({"10.0.0.0/24", kHosts, QStringLiteral("ok=5\na\x1b[2Jb=5")});
    QCOMPARE(plan_->findChild<QLabel*>("hostsError")->text(),
             "Row 2: " + QString::fromStdString(*maskcraft::RequestNameProblem("a\x1b[2Jb")));
    QVERIFY(plan_->findChild<QLabel*>("hostsError")->text().contains("U+001B"));
    Enter({"10.0.0.0/24", kHosts, QString(257, 'n') + "=5"});
    QVERIFY(plan_->findChild<QLabel*>("hostsError")->text().contains("257 bytes"));
}

// Tab goes through the inputs as they read, top to bottom, then the table;
// in a list it goes through the cells of the rows, and on past the blank last one.
void BlockPlanTest::tabWalksTheInputsInOrder() {
    const auto walk = [this](int steps) {
        plan_->activateWindow();
        plan_->findChild<QLineEdit*>("blockEdit")->setFocus();
        QStringList order{plan_->focusWidget()->objectName()};
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(plan_->focusWidget(), Qt::Key_Tab);
            order << plan_->focusWidget()->objectName();
        }
        return order;
    };
    Enter({"10.0.0.0/24", kCount, "4"});
    QCOMPARE(walk(10), (QStringList{"blockEdit", "planBy", "provider", "sizeEdit", "takenList", "subnetZero", "listAll",
                                    "goToEdit", "subnetTable", "addressMap", "blockEdit"}));
    Enter({"10.0.0.0/24", kHosts, "a=5"});
    QCOMPARE(walk(9), (QStringList{"blockEdit", "planBy", "provider", "hostsList", "hostsList", "takenList", "goToEdit",
                                   "subnetTable", "addressMap", "blockEdit"}));
}

// Alt with a letter no access key takes types nothing in any field or the
// table, so what the user types next is not taken for a name or a block;
// the letter alone still types.
void BlockPlanTest::unboundAltLettersTypeNothing() {
    Enter({"10.0.0.0/24", kHosts, "a=5"});
    auto* block = plan_->findChild<QLineEdit*>("blockEdit");
    plan_->activateWindow();
    block->setFocus();
    block->end(false);
    QTest::keyClick(block, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(block, Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(block->text(), QString("10.0.0.0/24"));
    // In the list of hosts a letter starts editing the current cell.
    auto* list = plan_->findChild<QTableView*>("hostsList");
    list->setFocus();
    const QModelIndex name = plan_->hosts().index(0, maskcraft::HostListModel::NameColumn);
    list->setCurrentIndex(name);
    QTest::keyClick(list, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(name.data().toString(), QString("a"));
    block->setFocus();
    QTest::keyClick(block, Qt::Key_Backspace);
    QTest::keyClick(block, Qt::Key_5);
    QCOMPARE(block->text(), QString("10.0.0.0/25"));
}

// Saved and opened again, a plan comes back as it was typed, names and all;
// the caption names the file.
void BlockPlanTest::planFilesKeepTheInputs_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<bool>("listAll");
    QTest::newRow("count, classful rule") << Inputs{"172.16.0.0", kCount, "6", false} << false;
    QTest::newRow("prefix, every subnet") << Inputs{"2001:db8::/32", kPrefix, "/48"} << true;
    QTest::newRow("hosts with names") << Inputs{"172.20.8.0/21", kHosts, QStringLiteral("Sales=300\n120\nלוד=60")}
                                      << false;
    QTest::newRow("prefixes around taken")
        << Inputs{"10.20.0.0/16", kHosts, "a=300\nlab=/26", true, "10.20.0.0/24\n10.20.4.0/22"} << false;
    QTest::newRow("split with taken") << Inputs{"2001:db8::/32", kPrefix, "/34", true, "2001:db8::/36"} << false;
    QTest::newRow("hosts under AWS's rules")
        << Inputs{"10.0.0.0/16", kHosts, "500\n250\n60", true, {}, Provider::Aws} << false;
}

void BlockPlanTest::planFilesKeepTheInputs() {
    QFETCH(Inputs, inputs);
    QFETCH(bool, listAll);
    Enter(inputs);
    plan_->findChild<QCheckBox*>("listAll")->setChecked(listAll);
    QVERIFY(plan_->isWindowModified());
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.mcplan");
    QVERIFY(SaveTo(*plan_, path));
    QVERIFY(!plan_->isWindowModified());
    QCOMPARE(plan_->windowTitle(), QStringLiteral("plan.mcplan[*] - Classless Plan"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto read = maskcraft::ReadPlanFile(file.readAll().toStdString());
    QVERIFY(read);
    QCOMPARE(QString::fromStdString(read->Block), inputs.block);
    QCOMPARE(read->Provider, inputs.provider);
    QCOMPARE(qsizetype(read->Taken.size()), inputs.taken.isEmpty() ? 0 : inputs.taken.split('\n').size());

    BlockPlan opened;
    QSignalSpy used(&opened, &BlockPlan::planFileUsed);
    opened.openPlanFile(path);
    QTRY_COMPARE(used.size(), 1);
    QCOMPARE(PlanText(opened), PlanText(*plan_));
    QVERIFY(!opened.isWindowModified());
    QCOMPARE(opened.windowTitle(), plan_->windowTitle());
    QCOMPARE(opened.findChild<QLabel*>("subnetCount")->text(), Text("subnetCount"));
    QCOMPARE(opened.findChild<QComboBox*>("provider")->currentText(), Title(inputs.provider));
}

// Changes are asked about before they go: Cancel keeps them, Discard lets
// them go, Save writes them to the plan's file.
void BlockPlanTest::unsavedChangesAreAsked() {
    QTemporaryDir dir;
    const QString path = dir.filePath("office.mcplan");
    Enter({"10.0.0.0/24", kCount, "4"});
    QVERIFY(SaveTo(*plan_, path));
    QCOMPARE(plan_->planPath(), path);
    QVERIFY(MayGo(*plan_));  // nothing to ask about
    Enter({"10.1.0.0/24", kCount, "4"});
    QVERIFY(plan_->isWindowModified());
    {
        // Every answer has its access key.
        QStringList texts;
        const auto answer = ModalAnswer([&texts](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return false;
            for (QAbstractButton* button : box->buttons()) texts << button->text();
            box->button(QMessageBox::Cancel)->click();
            return true;
        });
        QVERIFY(!MayGo(*plan_));
        QCOMPARE(answer.answered, 1);
        texts.sort();
        QCOMPARE(texts, QStringList({"&Cancel", "&Discard", "&Save"}));
    }
    QVERIFY(plan_->isWindowModified());
    {
        const auto answer = ModalAnswer::Button(QMessageBox::Save);
        QVERIFY(MayGo(*plan_));
    }
    QVERIFY(!plan_->isWindowModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromStdString(maskcraft::ReadPlanFile(file.readAll().toStdString())->Block), "10.1.0.0/24");
    // Inputs that make no plan cannot be saved: Discard or Cancel.
    Enter({"10.1.0.0/33", kCount, "4"});
    {
        const auto answer = ModalAnswer([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return false;
            if (box->button(QMessageBox::Save)) return false;
            // It says what can be done instead of saving.
            if (!box->text().contains("Cancel to go back and correct them, or discard them")) return false;
            box->button(QMessageBox::Discard)->click();
            return true;
        });
        QVERIFY(MayGo(*plan_));
        QCOMPARE(answer.answered, 1);
    }
}

// A file that cannot be planned opens nothing and says which key and why.
void BlockPlanTest::openRefusesWhatCannotBePlanned_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("says");
    QTest::newRow("not JSON") << QByteArray("{\"maskcraft_plan\": 1,") << "line 1";
    QTest::newRow("a later version") << QByteArray(R"({"maskcraft_plan": 3, "block": "10.0.0.0/8", "plan_by": "count", "count": 2})")
                                     << "maskcraft_plan";
    QTest::newRow("a block too wide")
        << QByteArray(R"({"maskcraft_plan": 1, "block": "10.0.0.0/33", "plan_by": "count", "count": 2})") << "block";
    QTest::newRow("a refused name") << QByteArray("{\"maskcraft_plan\": 1, \"block\": \"10.0.0.0/24\", "
                                                  "\"plan_by\": \"hosts\", \"requests\": [{\"name\": \"a\\u001bb\", "
                                                  "\"hosts\": 5}]}")
                                    << "U+001B";
    QTest::newRow("a taken block outside") << QByteArray(R"({"maskcraft_plan": 1, "block": "10.0.0.0/24", "plan_by": "count",
                                                           "count": 2, "taken": ["10.0.0.0/26", "10.0.1.0/26"]})")
                                           << "\"taken[1]\"";
    QTest::newRow("missing") << QByteArray() << "No such file";
}

void BlockPlanTest::openRefusesWhatCannotBePlanned() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, says);
    Enter({"10.0.0.0/24", kCount, "4"});
    const QString before = PlanText(*plan_);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.mcplan");
    if (!contents.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const auto answer = ModalAnswer::Button(QMessageBox::Discard);
    plan_->openPlanFile(path);
    QTRY_VERIFY(Shown("openNotice"));
    auto* notice = qobject_cast<QMessageBox*>(Shown("openNotice"));
    QVERIFY2(notice->text().contains(says), qPrintable(notice->text()));
    QVERIFY(notice->text().contains(QDir::toNativeSeparators(path)));
    notice->close();
    QCOMPARE(PlanText(*plan_), before);
    QCOMPARE(plan_->planPath(), QString());
}

void BlockPlanTest::recentPlansListTheLastFive() {
    QSettings(QStringLiteral("Maskcraft"), QStringLiteral("Maskcraft")).clear();
    QTemporaryDir dir;
    for (int i = 1; i <= 6; ++i) {
        Enter({QStringLiteral("10.%1.0.0/24").arg(i), kCount, "2"});
        QVERIFY(SaveTo(*plan_, dir.filePath(QStringLiteral("p%1.mcplan").arg(i))));
    }
    BlockPlan fresh;
    QStringList shown;
    for (int i = 1; i <= 5; ++i) {
        QAction* recent = fresh.findChild<QAction*>(QStringLiteral("recentmenu%1").arg(i));
        QVERIFY(recent->isVisible());
        shown << recent->text();
    }
    QCOMPARE(shown, (QStringList{"&1 p6.mcplan", "&2 p5.mcplan", "&3 p4.mcplan", "&4 p3.mcplan", "&5 p2.mcplan"}));
    QSignalSpy used(&fresh, &BlockPlan::planFileUsed);
    fresh.findChild<QAction*>(QStringLiteral("recentmenu3"))->trigger();
    QTRY_COMPARE(used.size(), 1);
    QCOMPARE(fresh.findChild<QLineEdit*>("blockEdit")->text(), "10.4.0.0/24");
    // Opened again, it leads the list.
    QCOMPARE(fresh.findChild<QAction*>(QStringLiteral("recentmenu1"))->text(), "&1 p4.mcplan");
}

// Once the plan has a file, Save Plan writes over it without asking; before
// that, and always with Save Plan As, it asks where.
void BlockPlanTest::savePlanWritesOverItsFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("office.mcplan");
    QStringList asked;
    const auto askedBy = [&](const char* action) {
        asked.clear();
        const ModalAnswer answer([&asked](QWidget* modal) {
            asked << modal->windowTitle();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) dialog->reject();
            else if (auto* box = qobject_cast<QMessageBox*>(modal)) box->reject();
            return true;
        });
        plan_->findChild<QAction*>(action)->trigger();
        QCoreApplication::processEvents();
        return asked;
    };
    Enter({"10.0.0.0/24", kCount, "4"});
    QCOMPARE(askedBy("saveplanmenu"), QStringList{"Save Plan"});
    QVERIFY(SaveTo(*plan_, path));
    Enter({"10.1.0.0/24", kCount, "4"});
    QCOMPARE(askedBy("saveplanmenu"), QStringList{});
    QTRY_VERIFY(!plan_->isWindowModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromStdString(maskcraft::ReadPlanFile(file.readAll().toStdString())->Block), "10.1.0.0/24");
    QCOMPARE(askedBy("saveplanasmenu"), QStringList{"Save Plan As"});
}

namespace {

// The recovery files there are now, read.
std::vector<maskcraft::TypedInputs> RecoveryFiles() {
    std::vector<maskcraft::TypedInputs> kept;
    const QDir folder(maskcraft::PlanRecovery::Folder());
    for (const QString& name : folder.entryList({"*.mcrecover"}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        if (auto read = maskcraft::ReadRecoveryFile(file.readAll().toStdString())) kept.push_back(*read);
    }
    return kept;
}

// The one recovery file once it holds `block` as typed.
bool KeptWithBlock(const QString& block) {
    return QTest::qWaitFor([&] {
        const auto kept = RecoveryFiles();
        return kept.size() == 1 && kept[0].Block == block.toStdString();
    }, 10000);
}

}  // namespace

// While a plan has changes that are not saved, what was typed (even what
// makes no plan) is kept in a recovery file; saving or discarding removes it.
void BlockPlanTest::unsavedChangesAreKeptUntilSavedOrDiscarded() {
    QTemporaryDir dir;
    Enter({"10.0.0.0/24", kHosts, "sales=100\nnet=lots"});
    plan_->pasteTaken("10.0.0.0/30\nnot a block");
    QVERIFY(KeptWithBlock("10.0.0.0/24"));
    const maskcraft::TypedInputs kept = RecoveryFiles().front();
    QCOMPARE(kept, plan_->typedInputs());
    QCOMPARE(kept.Hosts.size(), 2u);
    QCOMPARE(kept.Hosts[1].second, "lots");
    QCOMPARE(kept.Taken.back(), "not a block");

    // Each change rewrites the same file.
    QTest::keyClicks(plan_->findChild<QLineEdit*>("blockEdit"), "x");
    QVERIFY(KeptWithBlock("10.0.0.0/24x"));

    const auto leave = [this](QMessageBox::StandardButton answer) {
        const ModalAnswer asked = ModalAnswer::Button(answer);
        return MayGo(*plan_);
    };
    Enter({"10.0.0.0/24", kCount, "4"});
    QVERIFY(KeptWithBlock("10.0.0.0/24"));
    QVERIFY(SaveTo(*plan_, dir.filePath("kept.mcplan")));
    QTRY_VERIFY(RecoveryFiles().empty());

    Enter({"10.1.0.0/24", kCount, "4"});
    QVERIFY(KeptWithBlock("10.1.0.0/24"));
    QCOMPARE(RecoveryFiles().front().Path, dir.filePath("kept.mcplan").toStdString());
    QVERIFY(!leave(QMessageBox::Cancel));
    QVERIFY(KeptWithBlock("10.1.0.0/24"));
    QVERIFY(leave(QMessageBox::Discard));
    QTRY_VERIFY(RecoveryFiles().empty());
}

// Each edit of any input is one step: Ctrl+Z takes them back in turn
// wherever the focus is, moving it to the input changed, and Ctrl+Shift+Z
// puts them back; the plan is unsaved while the steps are not where they
// were when it was saved.
void BlockPlanTest::everyEditIsOneStepBack() {
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    auto* block = plan_->findChild<QLineEdit*>("blockEdit");
    auto* planBy = plan_->findChild<QComboBox*>("planBy");
    auto* subnetZero = plan_->findChild<QCheckBox*>("subnetZero");
    const auto state = [&] {
        return QStringList{block->text(), QString::number(planBy->currentIndex()), HostRows().join(' '),
                           subnetZero->isChecked() ? "zero" : "no zero"};
    };
    QList<QStringList> states{state()};
    const std::function<void()> edits[] = {
        [&] { QTest::keyClicks(block, "10.0.0.0/24"); },
        [&] { QTest::mouseClick(subnetZero, Qt::LeftButton, {}, QPoint(4, subnetZero->height() / 2)); },
        [&] { planBy->setCurrentIndex(kHosts); },
        [&] {
            plan_->findChild<QTableView*>("hostsList")->setFocus();
            plan_->pasteHosts("a=5\nb=6");
        },
        [&] { QTest::keyClicks(block, "x"); },
    };
    for (const auto& edit : edits) {
        edit();
        QCoreApplication::processEvents();
        states << state();
    }
    QVERIFY(plan_->isWindowModified());
    QWidget* const changed[] = {block, plan_->findChild<QTableView*>("hostsList"), planBy, subnetZero,
                                block};  // the focus after each undo
    for (int i = static_cast<int>(std::size(edits)) - 1; i >= 0; --i) {
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
        QCOMPARE(state(), states[i]);
        const int step = static_cast<int>(std::size(edits)) - 1 - i;
        if (changed[step]) QCOMPARE(QApplication::focusWidget(), changed[step]);
    }
    QVERIFY(!plan_->isWindowModified());
    for (std::size_t i = 1; i < std::size(edits) + 1; ++i) {
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(state(), states[static_cast<int>(i)]);
    }
    // Saved (without the last step's "x", which makes no plan), then a step
    // forth and back: unsaved, then saved again.
    QTemporaryDir dir;
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
    QVERIFY(SaveTo(*plan_, dir.filePath("p.mcplan")));
    QVERIFY(!plan_->isWindowModified());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Redo);
    QVERIFY(plan_->isWindowModified());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
    QVERIFY(!plan_->isWindowModified());
}

// Rows typed in a plan inside, one of which reads as no request, are there
// again on coming back to that plan; taken back from the plan above, the
// paste goes back to that plan and takes away its rows only.
void BlockPlanTest::typingInAPlanLeftIsKept() {
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    Enter({"10.0.0.0/8", kPrefix, "/12"});
    const auto inside = [this] { PlanInside(1); };
    const auto up = [] { GoUp(); };
    inside();
    plan_->findChild<QComboBox*>("planBy")->setCurrentIndex(kHosts);
    const QStringList before = HostRows();
    plan_->findChild<QTableView*>("hostsList")->setFocus();
    plan_->pasteHosts("lab=20\nprinters=many");
    const QStringList typed = HostRows();
    QVERIFY(typed.join(' ').contains("printers=many"));
    up();
    QVERIFY(plan_->node().empty());
    QVERIFY(!HostRows().join(' ').contains("printers"));
    inside();
    QCOMPARE(HostRows(), typed);
    up();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
    QCOMPARE(plan_->node(), maskcraft::NodePath{*maskcraft::ParseBlock("10.16.0.0/12")});
    QCOMPARE(HostRows(), before);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(HostRows(), typed);
}

// A network designed top down: a plan inside a row's subnet, planned in its
// turn and split by hand; every step undone and redone; the tree kept in its
// file whole; Alt+Up back to the row it came from.
void BlockPlanTest::plansInsideSubnetsMakeATree() {
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    Enter({"10.0.0.0/8", kPrefix, "/12"});
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    auto* block = plan_->findChild<QLineEdit*>("blockEdit");
    auto* outline = plan_->findChild<QTreeView*>("outline");
    auto* crumb = plan_->findChild<QLabel*>("breadcrumb");
    QVERIFY(outline->isHidden());
    const auto rowOf = [&](int row) {
        table->setFocus();
        table->setCurrentIndex(model().index(row, maskcraft::PlanListing::NetworkColumn));
    };
    const auto rows = [&] { return static_cast<int>(model().listing().RowCount().Low()); };
    const auto steps = [&](QKeySequence keys, int times) {
        for (int i = 0; i < times; ++i) QTest::keySequence(QApplication::focusWidget(), keys);
    };

    rowOf(1);
    QTest::keyClick(table, Qt::Key_Return);
    using maskcraft::AnyBlock;
    const maskcraft::NodePath europe{*maskcraft::ParseBlock("10.16.0.0/12")};
    QCOMPARE(plan_->node(), europe);
    QCOMPARE(block->text(), "10.16.0.0/12");
    QVERIFY(block->isReadOnly());
    QVERIFY(outline->isVisible());
    QCOMPARE(crumb->text(), QString("10.0.0.0/8 \u203a 10.16.0.0/12"));
    QCOMPARE(QApplication::focusWidget(), plan_->findChild<QLineEdit*>("sizeEdit"));
    QCOMPARE(rows(), 2);  // a plan inside starts as two halves
    plan_->findChild<QComboBox*>("planBy")->setCurrentIndex(kPrefix);
    QTest::keyClicks(plan_->findChild<QLineEdit*>("sizeEdit"), "/16");
    QCOMPARE(rows(), 16);
    // The outline follows the plan's way as it is typed.
    QCOMPARE(outline->currentIndex().data().toString(), "10.16.0.0/12: /16 subnets");
    rowOf(0);
    QTest::keySequence(table, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    QCOMPARE(rows(), 17);
    QVERIFY(plan_->tree().Find(europe)->ByHand());
    QVERIFY(plan_->findChild<QLabel*>("treeNote")->text().contains("by hand"));
    const maskcraft::PlanTree designed = plan_->tree();

    // Back step by step: the split, the typing, the way of planning, the plan inside.
    steps(QKeySequence::Undo, 1);
    QCOMPARE(rows(), 16);
    QVERIFY(!plan_->tree().Find(europe)->ByHand());
    steps(QKeySequence::Undo, 2);
    QCOMPARE(rows(), 2);
    steps(QKeySequence::Undo, 1);
    QCOMPARE(plan_->tree().Find(europe), nullptr);
    QVERIFY(plan_->node().empty());
    QVERIFY(outline->isHidden());
    steps(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 4);
    QVERIFY(plan_->tree() == designed);
    QCOMPARE(plan_->node(), europe);

    // Kept for recovery whole, with the plan the fields belong to.
    QVERIFY(QTest::qWaitFor([&] {
        const auto kept = RecoveryFiles();
        if (kept.size() != 1) return false;
        const auto tree = maskcraft::ReadPlanTree(kept[0].Tree);
        return tree && *tree == designed && kept[0].Node == std::vector<std::string>{"10.16.0.0/12"};
    }, 10000));

    // Kept whole in its file, and shown whole from it.
    QTemporaryDir dir;
    QVERIFY(SaveTo(*plan_, dir.filePath("tree.mcplan")));
    QFile file(dir.filePath("tree.mcplan"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString why;
    const auto read = BlockPlan::Plannable(file.readAll().toStdString(), &why);
    QVERIFY2(read, qPrintable(why));
    QVERIFY(*read == designed);
    BlockPlan reopened;
    reopened.setPlan(*read, dir.filePath("tree.mcplan"));
    QVERIFY(reopened.tree() == designed);
    QVERIFY(!reopened.isWindowModified());

    // Alt+Up: the parent, on the row of the plan left.
    QTest::keyClick(table, Qt::Key_Up, Qt::AltModifier);
    QVERIFY(plan_->node().empty());
    QCOMPARE(model().listing().RowAt(model().planRow(table->currentIndex().row())).Block, europe.front());

    // A new prefix that leaves 10.16.0.0/12 out sets its plan aside, shown
    // greyed in the outline; taking the prefix back brings it back.
    auto* size = plan_->findChild<QLineEdit*>("sizeEdit");
    size->selectAll();
    QTest::keyClicks(size, "/11");
    QCOMPARE(plan_->tree().Find(europe), nullptr);
    QVERIFY(plan_->findChild<QLabel*>("treeNote")->text().contains("10.16.0.0/12"));
    const QModelIndex aside = outline->model()->index(0, 0, outline->model()->index(0, 0));
    QCOMPARE(aside.data().toString(), "set aside: 10.16.0.0/12: by hand, 17 subnets");
    QVERIFY(!(outline->model()->flags(aside) & Qt::ItemIsEnabled));
    QTest::keySequence(size, QKeySequence::Undo);
    QVERIFY(plan_->tree().Find(europe));
    QVERIFY(plan_->tree() == designed);
}

namespace {

// The outline as "depth text" lines, depth first.
QStringList OutlineLines(const BlockPlan& plan) {
    QStringList lines;
    const QAbstractItemModel* model = plan.findChild<QTreeView*>("outline")->model();
    const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex item = model->index(row, 0, parent);
            lines << QString::number(depth) + " " + item.data().toString();
            walk(item, depth + 1);
        }
    };
    walk({}, 0);
    return lines;
}

}  // namespace

// The outline changed item by item as plans are made inside subnets, taken
// back and put back, is the outline a tree opened whole shows.
void BlockPlanTest::outlineFollowsTheTree() {
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    Enter({"10.0.0.0/8", kPrefix, "/12"});
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    const auto inside = [&](int row) {
        table->setFocus();
        table->setCurrentIndex(model().index(row, maskcraft::PlanListing::NetworkColumn));
        QTest::keyClick(table, Qt::Key_Return);
    };
    const auto up = [&] { QTest::keyClick(table, Qt::Key_Up, Qt::AltModifier); };
    inside(2);
    up();
    inside(1);
    inside(0);
    const QStringList made{"0 10.0.0.0/8: /12 subnets", "1 10.16.0.0/12: 2 subnets", "2 10.16.0.0/13: 2 subnets",
                           "1 10.32.0.0/12: 2 subnets"};
    QCOMPARE(OutlineLines(*plan_), made);
    const auto whole = [&] {
        BlockPlan opened;
        opened.setPlan(plan_->tree());
        return OutlineLines(opened);
    };
    QCOMPARE(whole(), made);
    QTest::keySequence(table, QKeySequence::Undo);
    QCOMPARE(OutlineLines(*plan_), (QStringList{made[0], made[1], made[3]}));
    QCOMPARE(whole(), OutlineLines(*plan_));
    QTest::keySequence(table, QKeySequence::Undo);
    QCOMPARE(OutlineLines(*plan_), (QStringList{made[0], made[3]}));
    QTest::keySequence(table, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QTest::keySequence(table, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(OutlineLines(*plan_), made);
    QCOMPARE(plan_->findChild<QTreeView*>("outline")->currentIndex().data().toString(), "10.16.0.0/13: 2 subnets");
}

// A subnet's name, note and VLAN are typed in its cells, each one step;
// a VLAN outside 1 to 4094 is refused, saying so; a VLSM subnet's name is
// its request's; saved files carry them.
void BlockPlanTest::subnetsCarryNamesNotesAndVlans() {
    using maskcraft::SubnetTableModel;
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    Enter({"10.0.0.0/24", kCount, "4"});
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    QAbstractItemModel* cells = table->model();
    const auto office = *maskcraft::ParseBlock("10.0.0.0/26");
    const auto info = [&] { return plan_->tree().Root().Info(office); };
    QVERIFY(!table->isColumnHidden(maskcraft::PlanListing::NameColumn));
    QVERIFY(cells->setData(cells->index(0, maskcraft::PlanListing::NameColumn), "Office"));
    QVERIFY(cells->setData(cells->index(0, SubnetTableModel::NoteColumn), "2nd floor"));
    QVERIFY(cells->setData(cells->index(0, SubnetTableModel::VlanColumn), "20"));
    QVERIFY(info());
    QCOMPARE(info()->Name, "Office");
    QCOMPARE(info()->Note, "2nd floor");
    QCOMPARE(info()->Vlan, 20);
    QCOMPARE(cells->index(0, SubnetTableModel::VlanColumn).data().toString(), "20");
    auto* note = plan_->findChild<QLabel*>("treeNote");
    const struct {
        const char* typed;
        const char* says;
    } refused[] = {{"5000", "VLAN 5000 is outside 1 to 4094"}, {"ten", "\"ten\" is none"}};
    for (const auto& vlan : refused) {
        cells->setData(cells->index(0, SubnetTableModel::VlanColumn), vlan.typed);
        QVERIFY2(note->text().contains(vlan.says), qPrintable(note->text()));
        QCOMPARE(info()->Vlan, 20);
    }
    QTemporaryDir dir;
    QCOMPARE(Write(dir.filePath("p.csv"), SaveFormat::Csv, plan_).state, JobResult::State::Done);
    QFile csv(dir.filePath("p.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(csv.readAll());
    QVERIFY2(saved.contains("Office") && saved.contains("2nd floor") && saved.contains(",20"), qPrintable(saved));
    QTest::keySequence(table, QKeySequence::Undo);
    QCOMPARE(info()->Vlan, 0);
    QCOMPARE(info()->Note, "2nd floor");

    Enter({"10.0.0.0/24", kHosts, "a=50\nb=20"});
    QVERIFY(cells->setData(cells->index(0, maskcraft::PlanListing::NameColumn), "Sales"));
    QCOMPARE(HostRows().first(), "Sales=50");

    // Kept: b stays at 10.0.0.64/27 when a larger request comes first.
    QVERIFY(!table->isColumnHidden(SubnetTableModel::KeepColumn));
    QVERIFY(cells->setData(cells->index(1, SubnetTableModel::KeepColumn), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(cells->index(1, SubnetTableModel::KeepColumn).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    plan_->hosts().setRequests({});
    plan_->pasteHosts("big=100\nSales=50\nb=20");
    QCoreApplication::processEvents();
    const auto placed = [this](const QString& name) {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().index(row, maskcraft::PlanListing::NameColumn).data().toString() == name)
                return model().index(row, maskcraft::PlanListing::NetworkColumn).data().toString();
        return QString();
    };
    QTRY_COMPARE(placed("b"), QString("10.0.0.64/27"));
    QCOMPARE(placed("big"), QString("10.0.0.128/25"));
}

// What is typed while the plan file is written is not in it: the plan
// stays unsaved, and kept for recovery.
void BlockPlanTest::typingWhileSavingStaysUnsaved() {
    QTemporaryDir dir;
    Enter({"10.0.0.0/24", kCount, "4"});
    std::optional<bool> saved;
    plan_->savePlanTo(dir.filePath("p.mcplan"), [&saved](bool done) { saved = done; });
    QTest::keyClicks(plan_->findChild<QLineEdit*>("blockEdit"), "0");
    QTRY_COMPARE(saved, std::optional<bool>(true));
    QVERIFY(plan_->isWindowModified());
    QVERIFY(KeptWithBlock("10.0.0.0/240"));
}

// A save asked for while one runs is refused at once, never run inside the
// first one's wait; the first still lands.
void BlockPlanTest::aSaveIsNotStacked() {
    QTemporaryDir dir;
    Enter({"10.0.0.0/24", kCount, "4"});
    std::optional<bool> first, second;
    plan_->savePlanTo(dir.filePath("first.mcplan"), [&first](bool done) { first = done; });
    plan_->savePlanTo(dir.filePath("second.mcplan"), [&second](bool done) { second = done; });
    QCOMPARE(second, std::optional<bool>(false));
    QVERIFY(!first);
    QTRY_COMPARE(first, std::optional<bool>(true));
    QVERIFY(QFile::exists(dir.filePath("first.mcplan")));
    QVERIFY(!QFile::exists(dir.filePath("second.mcplan")));
    QCOMPARE(plan_->planPath(), dir.filePath("first.mcplan"));
}

// The figures, the table and the refusals follow the provider chosen: its
// reserved addresses, and the sizes it takes.
void BlockPlanTest::providerRulesThePlan_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QString>("field");  // the figure or error label that speaks
    QTest::addColumn<QString>("says");   // a figure whole, or part of an error
    QTest::addColumn<QString>("firstHost");
    QTest::newRow("AWS split: five addresses kept") << Inputs{"10.0.0.0/24", kPrefix, "/26", true, {}, Provider::Aws}
                                                   << "usableHosts" << "59" << "10.0.0.4";
    QTest::newRow("OCI split: three kept") << Inputs{"10.0.0.0/24", kCount, "4", true, {}, Provider::Oci}
                                          << "usableHosts" << "61" << "10.0.0.2";
    QTest::newRow("Azure refuses a /30") << Inputs{"10.0.0.0/24", kPrefix, "/30", true, {}, Provider::Azure}
                                         << "sizeError" << "Azure subnets are /2 to /29" << "";
    QTest::newRow("AWS refuses a request for a /29") << Inputs{"10.0.0.0/24", kHosts, "lab=/29", true, {}, Provider::Aws}
                                                     << "hostsError" << "AWS subnets are /16 to /28" << "";
}

void BlockPlanTest::providerRulesThePlan() {
    QFETCH(Inputs, inputs);
    QFETCH(QString, field);
    QFETCH(QString, says);
    QFETCH(QString, firstHost);
    Enter(inputs);
    auto* label = plan_->findChild<QLabel*>(field);
    if (firstHost.isEmpty()) {
        QVERIFY2(label->text().contains(says), qPrintable(label->text()));
        QVERIFY(label->isVisible());
        QVERIFY(model().stale());
    } else {
        QCOMPARE(label->text(), says);
        QCOMPARE(Cells(maskcraft::PlanListing::FirstHostColumn, 1), QStringList{firstHost});
        QCOMPARE(Cells(maskcraft::PlanListing::UsableHostsColumn, 1), QStringList{says});
    }
}

// Chosen with the keyboard alone, AWS's rules size a VLSM plan's subnets and
// count their hosts, in one step back; the choice is kept for recovery.
void BlockPlanTest::providerIsChosenFromTheKeyboard() {
    using maskcraft::PlanListing;
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    Enter({"10.0.0.0/16", kHosts, "500\n250\n60"});
    QCOMPARE(Cells(PlanListing::NetworkColumn), (QStringList{"10.0.0.0/23", "10.0.2.0/24", "10.0.3.0/26"}));
    auto* provider = plan_->findChild<QComboBox*>("provider");
    plan_->findChild<QLineEdit*>("blockEdit")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), provider);
    QTest::keyClick(provider, Qt::Key_Down);
    QCOMPARE(ProviderShown(), "AWS");
    QCOMPARE(Cells(PlanListing::NetworkColumn), (QStringList{"10.0.0.0/23", "10.0.2.0/24", "10.0.3.0/25"}));
    QCOMPARE(Cells(PlanListing::UsableHostsColumn), (QStringList{"507", "251", "123"}));
    QVERIFY(QTest::qWaitFor([] {
        const auto kept = RecoveryFiles();
        return kept.size() == 1 && kept[0].Provider == Provider::Aws;
    }, 10000));
    QTest::keySequence(provider, QKeySequence::Undo);
    QCOMPARE(ProviderShown(), "Standard");
    QCOMPARE(Cells(PlanListing::NetworkColumn).last(), "10.0.3.0/26");
    QCOMPARE(Cells(PlanListing::UsableHostsColumn).last(), "62");
}

// A plan inside a subnet starts with its parent's provider and may be given
// its own; each shows its own on coming back to it. A plan by hand keeps
// its rows when its provider changes.
void BlockPlanTest::eachPlanShowsItsProvider() {
    plan_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(plan_));
    Enter({"10.0.0.0/16", kPrefix, "/20", true, {}, Provider::Aws});
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    auto* provider = plan_->findChild<QComboBox*>("provider");
    PlanInside(1);
    const maskcraft::NodePath lab{*maskcraft::ParseBlock("10.0.16.0/20")};
    QCOMPARE(plan_->node(), lab);
    QCOMPARE(ProviderShown(), "AWS");
    provider->setCurrentText("GCP");
    QCOMPARE(plan_->tree().Find(lab)->Inputs().Provider, Provider::Gcp);
    GoUp();
    QCOMPARE(ProviderShown(), "AWS");
    PlanInside(1);
    QCOMPARE(ProviderShown(), "GCP");

    // By hand: the rows stay, their hosts follow the new rules.
    table->setFocus();
    table->setCurrentIndex(model().index(0, maskcraft::PlanListing::NetworkColumn));
    QTest::keySequence(table, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    QVERIFY(plan_->tree().Find(lab)->ByHand());
    const QStringList rows = Cells(maskcraft::PlanListing::NetworkColumn);
    provider->setCurrentText("OCI");
    const maskcraft::PlanNode* hand = plan_->tree().Find(lab);
    QVERIFY(hand->ByHand());
    QCOMPARE(hand->Inputs().Provider, Provider::Oci);
    QCOMPARE(Cells(maskcraft::PlanListing::NetworkColumn), rows);
    QCOMPARE(model().listing().Rules(), Provider::Oci);
    QTest::keySequence(table, QKeySequence::Undo);
    QCOMPARE(ProviderShown(), "GCP");
    QCOMPARE(plan_->tree().Find(lab)->Inputs().Provider, Provider::Gcp);
    QVERIFY(plan_->tree().Find(lab)->ByHand());
}

QTEST_MAIN(BlockPlanTest)
// The map shows the plan in the table: a click on a rectangle makes its row
// current, however far down; a row made current is the one highlighted;
// inputs that cannot be planned grey it with the table.
void BlockPlanTest::mapFollowsThePlan() {
    plan_->resize(1000, 800);
    plan_->show();
    QVERIFY(QTest::qWaitForWindowExposed(plan_));
    const auto& map = plan_->map();
    const auto pointOf = [&map](const maskcraft::UInt128& row) -> std::optional<QPoint> {
        for (int y = 0; y < map.height(); y += 2)
            for (int x = 0; x < map.width(); x += 2)
                if (map.rowAt({x, y}) == row) return QPoint(x, y);
        return std::nullopt;
    };
    // The point that shows the plan's last row, or the farthest it reaches.
    const auto lastPoint = [&map] {
        std::optional<std::pair<maskcraft::UInt128, QPoint>> far;
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                if (const auto row = map.rowAt({x, y}); row && (!far || *row > far->first)) far = {{*row, {x, y}}};
        return far;
    };
    const auto currentRow = [this] {
        const QModelIndex current = plan_->findChild<QTableView*>("subnetTable")->currentIndex();
        return model().planRow(current.row());
    };
    Enter({"10.20.0.0/16", kHosts, "a=300\nb=120\nc=/26", true, "10.20.0.0/24\n10.20.4.0/22\n10.20.9.0/24"});
    QCOMPARE(map.listing().get(), &model().listing());
    QVERIFY(!map.stale());
    for (const std::uint64_t row : {2u, 4u, 0u}) {
        const auto point = pointOf(maskcraft::UInt128{row});
        QVERIFY2(point, qPrintable(QString::number(row)));
        QTest::mouseClick(const_cast<maskcraft::AddressMap*>(&map), Qt::LeftButton, {}, *point);
        QCOMPARE(currentRow(), maskcraft::UInt128{row});
        QCOMPARE(map.selectedRow(), maskcraft::UInt128{row});
    }
    // Far down a plan of four million rows: the table scrolls there.
    Enter({"10.0.0.0/8", kPrefix, "/30"});
    const auto last = lastPoint();
    QVERIFY(last && last->first > maskcraft::UInt128{4'000'000});
    QTest::mouseClick(const_cast<maskcraft::AddressMap*>(&map), Qt::LeftButton, {}, last->second);
    QCOMPARE(currentRow(), last->first);
    QCOMPARE(map.selectedRow(), currentRow());
    // Past the rows an int counts, the table shows the very row clicked.
    Enter({"::/0", kPrefix, "/64"});
    const auto beyond = lastPoint();
    QVERIFY(beyond && beyond->first > maskcraft::UInt128{std::uint64_t(INT_MAX)});
    QTest::mouseClick(const_cast<maskcraft::AddressMap*>(&map), Qt::LeftButton, {}, beyond->second);
    QCOMPARE(currentRow(), beyond->first);
    Enter({"10.0.0.0/33", kPrefix, "/30"});
    QVERIFY(map.stale());
}

// Save As writes the map alone as PNG and SVG; Copy Map puts it on the clipboard.
// Zoomed into a subnet that holds a plan, the map outlines that plan's
// subnets, which it asks of the tree as it draws; planned again, the map
// stays zoomed, and another plan is shown whole.
void BlockPlanTest::mapZoomsIntoPlansInside() {
    plan_->resize(1000, 800);
    plan_->show();
    QVERIFY(QTest::qWaitForWindowExposed(plan_));
    Enter({"10.0.0.0/8", kPrefix, "/16"});
    auto* table = plan_->findChild<QTableView*>("subnetTable");
    auto& map = *plan_->findChild<maskcraft::AddressMap*>("addressMap");
    const auto inside = [&](int row) {
        table->setFocus();
        table->setCurrentIndex(model().index(row, maskcraft::PlanListing::NetworkColumn));
        QTest::keyClick(table, Qt::Key_Return);
    };
    inside(1);
    QTest::keyClick(table, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(map.selectedRow(), maskcraft::UInt128{1});
    const QList<maskcraft::UInt128> one{maskcraft::UInt128{1}};
    const auto outlined = [&map] {
        map.grab();
        const auto& rows = map.picture().outlinedInside();
        return QList<maskcraft::UInt128>(rows.begin(), rows.end());
    };
    QVERIFY(outlined().isEmpty());  // 256 subnets: too narrow to outline
    map.setFocus();
    for (int i = 0; i < 2; ++i) QTest::keyClick(&map, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(map.zoomed());
    QCOMPARE(outlined(), one);
    auto* size = plan_->findChild<QLineEdit*>("sizeEdit");
    QTest::keyClick(size, Qt::Key_Backspace);
    QTest::keyClicks(size, "6");
    QVERIFY(map.zoomed());
    QCOMPARE(outlined(), one);
    inside(1);
    QVERIFY(!map.zoomed());
    // Thousands of subnets inside: those drawn are the ones in view, at its end.
    plan_->findChild<QComboBox*>("planBy")->setCurrentIndex(kPrefix);
    size->clear();
    QTest::keyClicks(size, "/28");
    QCOMPARE(model().listing().RowCount(), maskcraft::UInt128{4096});
    QTest::keyClick(table, Qt::Key_Up, Qt::AltModifier);
    QVERIFY(!map.zoomed());
    for (int i = 0; i < 6; ++i) map.zoomIn(maskcraft::UInt128{0x01f800});
    QCOMPARE(map.windowText(), "10.1.240.0 to 10.1.255.255");
    QCOMPARE(outlined(), one);
}

void BlockPlanTest::mapSavesAsImageAndDrawing() {
    Enter({"10.0.0.0/24", kHosts, "sales=100\noffice=50", true, "10.0.0.192/28"});
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath("map.png"), SaveFormat::Png, plan_).state == JobResult::State::Done);
    const QImage png(dir.filePath("map.png"));
    QCOMPARE(png.size(), QSize(maskcraft::kMapImageWidth, maskcraft::kMapImageHeight));
    QVERIFY(Write(dir.filePath("map.svg"), SaveFormat::Svg, plan_).state == JobResult::State::Done);
    QFile svg(dir.filePath("map.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray drawing = svg.readAll();
    QVERIFY(drawing.startsWith("<?xml") && drawing.contains("sales") && drawing.contains("office"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"map.png", "map.svg"}));
    QApplication::clipboard()->clear();
    plan_->findChild<QAction*>("copymapmenu")->trigger();
    QCOMPARE(QApplication::clipboard()->image().size(), png.size());
    // The classful report has no map to save.
    maskcraft::JobControl control;
    const JobResult refused = maskcraft::WriteDocument(
        dir.filePath("none.png"), SaveFormat::Png,
        maskcraft::LinesContent("report", std::make_shared<std::vector<std::string>>(),
                                std::make_shared<std::vector<std::string>>()),
        control);
    QCOMPARE(refused.state, JobResult::State::Failed);
    QVERIFY(!QFile::exists(dir.filePath("none.png")));
}


// View > Columns > Reverse Zone: each subnet's zones, the first and last of
// many with their number, none for an unused block; kept for the next window.
void BlockPlanTest::reverseZonesAreAColumnOnRequest() {
    const int column = maskcraft::SubnetTableModel::ReverseColumn;
    const auto table = [this] { return plan_->findChild<QTableView*>("subnetTable"); };
    const auto action = [this] { return plan_->findChild<QAction*>("reversezonemenu"); };
    Enter({"10.20.0.0/16", kPrefix, "/20"});
    QVERIFY(table()->isColumnHidden(column));
    QCOMPARE(action()->text(), QString("&Reverse Zone"));
    action()->trigger();
    QVERIFY(!table()->isColumnHidden(column));
    QCOMPARE(model().headerData(column, Qt::Horizontal).toString(), QString("Reverse zone"));
    QCOMPARE(model().index(0, column).data().toString(),
             QString("0.20.10.in-addr.arpa \u2026 15.20.10.in-addr.arpa (16 zones)"));
    Enter({"192.0.2.0/24", kHosts, "lab=50\nx=10"});
    QCOMPARE(Cells(column, 3), (QStringList{"0/26.2.0.192.in-addr.arpa", "64/28.2.0.192.in-addr.arpa", ""}));
    Enter({"2001:db8::/48", kPrefix, "/50"});
    QCOMPARE(model().index(0, column).data().toString(),
             QString("0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa 1.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa "
                     "2.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa 3.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"));
    delete plan_;
    plan_ = new BlockPlan;
    plan_->show();
    Enter({"10.20.0.0/16", kPrefix, "/24"});
    QVERIFY(action()->isChecked());
    QVERIFY(!table()->isColumnHidden(column));
    QCOMPARE(model().index(1, column).data().toString(), QString("1.20.10.in-addr.arpa"));
    action()->trigger();
    QVERIFY(table()->isColumnHidden(column));
}

// The block's special-purpose entry beside the figures, and a warning for a
// plan where hosts cannot go or that straddles two entries.
void BlockPlanTest::addressSpaceIsNamed_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");
    QTest::newRow("private") << "10.20.0.0/16" << "Private-Use" << "";
    QTest::newRow("documentation") << "2001:db8::/48" << "Documentation" << "";
    QTest::newRow("multicast") << "224.1.0.0/16" << "Multicast" << "Multicast";
    QTest::newRow("straddles") << "10.0.0.0/7" << "" << "straddles Private-Use and Global Unicast";
}

void BlockPlanTest::addressSpaceIsNamed() {
    QFETCH(QString, block);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    Enter({block, kCount, "4"});
    auto* space = plan_->findChild<QLabel*>("addressSpace");
    const QString whole = space->toolTip();
    QVERIFY2(whole.startsWith(name) && whole.contains(warning), qPrintable(whole));
    QCOMPARE(whole.contains('('), !warning.isEmpty());
    if (warning.isEmpty()) QCOMPARE(space->text(), name);
}

// A table from an IPAM export or a spreadsheet, pasted or imported, gives
// the Taken list its address column; an import lands after what was typed,
// as one step; a file that cannot be read is told and changes nothing.
void BlockPlanTest::takenComesFromIpamTables() {
    const auto rows = [this] {
        QStringList typed;
        for (int row = 0; row < plan_->taken().rowCount(); ++row)
            if (const QString cell = plan_->taken().index(row, 0).data().toString(); !cell.isEmpty()) typed << cell;
        return typed;
    };
    Enter({"10.0.0.0/16", kCount, "4"});
    plan_->findChild<QTableView*>("takenList")->setFocus();
    plan_->pasteTaken("Prefix,Status,Description\r\n10.0.1.0/24,active,\"Lab, east\"\r\n10.0.2.5-10.0.2.9,reserved,x\r\n");
    QCOMPARE(rows(), (QStringList{"10.0.1.0/24", "10.0.2.5-10.0.2.9"}));
    QVERIFY(Text("takenError").isEmpty());

    QTemporaryDir dir;
    const auto written = [&dir](const char* name, const char* bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0) qFatal("cannot write %s", name);
        return file.fileName();
    };
    plan_->importTakenFile(written("infoblox.csv", "network,netmask,comment\n10.0.8.0,255.255.255.0,branch\n"));
    QTRY_COMPARE(rows(), (QStringList{"10.0.1.0/24", "10.0.2.5-10.0.2.9", "10.0.8.0/255.255.255.0"}));
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
    QCOMPARE(rows(), (QStringList{"10.0.1.0/24", "10.0.2.5-10.0.2.9"}));

    const QString bad = written("names.csv", "name,vlan\nlab,10\n");
    plan_->importTakenFile(bad);
    QTRY_VERIFY(Shown("importNotice"));
    auto* notice = qobject_cast<QMessageBox*>(Shown("importNotice"));
    QVERIFY2(notice->text().contains(QDir::toNativeSeparators(bad) + " could not be imported: line 1: "),
             qPrintable(notice->text()));
    notice->close();
    QCOMPARE(rows(), (QStringList{"10.0.1.0/24", "10.0.2.5-10.0.2.9"}));

    const QString empty = written("header.csv", "Prefix,Status\n");
    plan_->importTakenFile(empty);
    QTRY_VERIFY(Shown("importNotice"));
    QCOMPARE(qobject_cast<QMessageBox*>(Shown("importNotice"))->text(),
                 QDir::toNativeSeparators(empty) + " holds no blocks to import.");
    Shown("importNotice")->close();
    // A table with a bad row is told by that row, and nothing lands.
    plan_->pasteTaken("Prefix,Description\n10.0.3.0/24,a\n,b\n");
    QTRY_VERIFY(Shown("pasteNotice"));
    auto* pasteNotice = qobject_cast<QMessageBox*>(Shown("pasteNotice"));
    QCOMPARE(pasteNotice->text(), QString("The pasted table could not be read: line 3: \",b\": its \"Prefix\" cell is empty"));
    pasteNotice->close();
    QCOMPARE(rows(), (QStringList{"10.0.1.0/24", "10.0.2.5-10.0.2.9"}));
    plan_->pasteTaken("Prefix,Status\r\n");
    QTRY_VERIFY(Shown("pasteNotice"));
    QCOMPARE(qobject_cast<QMessageBox*>(Shown("pasteNotice"))->text(), QString("The pasted table holds no blocks."));
    Shown("pasteNotice")->close();
}

// A paste landing on typed rows and running past the last: each row where
// it was pasted, one blank row after, and one step back and forth.
void BlockPlanTest::pasteOverRowsAndPastTheEnd() {
    maskcraft::TakenListModel list;
    list.setBlocks({"10.0.0.0/24", "10.0.1.0/24", "10.0.2.0/24"});
    const auto rows = [&list] {
        QStringList cells;
        for (int row = 0; row < list.rowCount(); ++row) cells << list.index(row, 0).data().toString();
        return cells;
    };
    const QStringList before = rows();
    QCOMPARE(list.pasteLines(1, "10.1.0.0/24\n# a comment\n\n  10.2.0.0/24\n10.3.0.0-10.3.0.9\n2001:db8::/48"), 5);
    const QStringList after{"10.0.0.0/24", "10.1.0.0/24", "10.2.0.0/24", "10.3.0.0-10.3.0.9", "2001:db8::/48", ""};
    QCOMPARE(rows(), after);
    QCOMPARE(*list.taken().typed,
             (std::vector<std::string>{"10.0.0.0/24", "10.1.0.0/24", "10.2.0.0/24", "10.3.0.0-10.3.0.9", "2001:db8::/48"}));
    const maskcraft::EditableListModel::Change change = list.lastChange();
    QVERIFY(list.put(change, true));
    QCOMPARE(rows(), before);
    QVERIFY(list.put(change, false));
    QCOMPARE(rows(), after);
}

#include "blockplan_test.moc"
