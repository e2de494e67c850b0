// The platform layer: finding and starting programs, printing the report,
// and help.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <atomic>
#include <future>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "maskcraft/refresh.h"
#include "pdf_words.h"
#include "maskcraft/report.h"
#include "platform/help.h"
#include "platform/print_service.h"
#include "platform/printing.h"
#include "platform/process.h"
#include "output/print_document.h"
#include "classful/report.h"
#include "output/saving.h"

namespace {

void WriteExecutable(const QString& path, const QByteArray& body, bool executable = true) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    file.close();
    if (executable) QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

// Tabs and runs of blanks count as one blank; nothing else is dropped, so a
// stray glyph still shows.
QString Normalised(QString line) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return line.replace(blanks, QStringLiteral(" ")).trimmed();
}

using maskcraft::PrintOutcome;
using Result = PrintOutcome::Result;

// Answers every job with one outcome, after `gate` opens when there is one.
class FakePrintService : public maskcraft::PrintService {
public:
    // A default-made shared_future is not valid, and submit takes that to mean there is no gate
    // and answers at once.
    explicit FakePrintService(PrintOutcome outcome, std::shared_future<void> gate = {})
        : outcome_(std::move(outcome)), gate_(std::move(gate)) {}
    // May block on the gate for as long as the test likes, so it has to run on another thread than
    // the test's. The file's size is read before the return, while the job still holds the PDF;
    // the other arguments are ignored.
    PrintOutcome submit(const QString& pdfPath, const QString&, const QString&, int, std::chrono::milliseconds) override {
        if (gate_.valid()) gate_.wait();
        pdfSeen = QFileInfo(pdfPath).size() > 0;
        return outcome_;
    }
    // Atomic because submit sets it while the test's thread polls it.
    std::atomic<bool> pdfSeen = false;

private:
    // Neither this nor the gate changes after construction, so submit can read both without a
    // lock.
    const PrintOutcome outcome_;
    const std::shared_future<void> gate_;
};

// Hidden windows are left out, so a notice that was closed but not yet deleted does not count.
QList<QWidget*> TopLevels(const QString& name) {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) found << w;
    return found;
}

// A local socket that takes connections (the kernel queues them) and never
// says a word.
struct SilentListener {
    explicit SilentListener(const QString& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // A path as long as sun_path leaves no room for the closing zero, which comes from the
        // zeroed struct. Such a path is turned down here, and listening stays false for the caller
        // to check.
        if (name.size() >= qsizetype(sizeof address.sun_path)) return;
        std::copy(name.begin(), name.end(), address.sun_path);
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The chain stops at the first call that fails. fd is kept even then, so the destructor
        // still closes a socket that could not be bound.
        listening = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(fd, 16) == 0;
    }
    ~SilentListener() {
        if (fd >= 0) ::close(fd);
    }
    // -1 means no socket was opened, and the destructor then has nothing to close.
    int fd = -1;
    bool listening = false;
};

// Times the event loop's turns, to tell a window that keeps painting from a
// frozen one: the longest gap between two beats of a 50 ms timer.
struct Heartbeat {
    Heartbeat() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // restart() returns the milliseconds since the last beat and starts counting anew.
            // Beats at 50, 100 and 400 ms leave a longest gap of 300. A gap is counted when the
            // beat that ends it arrives.
            longestGap = std::max(longestGap, clock.restart());
        });
        timer.start(50);
    }
    // The timer's slot holds a pointer to this struct, so a Heartbeat has to stay where it was
    // made; the QTimer member already rules out copying it.
    QTimer timer;
    QElapsedTimer clock;
    qint64 longestGap = 0;
};

// A one-page PDF, to hand to a print service.
maskcraft::PdfFile TinyPdf(QString* error) {
    // The result tests false when rendering fails, with the reason in error; callers check it
    // before they submit anything.
    return maskcraft::RenderToPdf(
        [](QPagedPaintDevice& device) {
            // The painter is local to the callback, so it finishes drawing before the callback
            // returns and the device is used further.
            QPainter painter(&device);
            painter.drawText(QPointF(20, 20), QStringLiteral("text"));
            return true;
        },
        maskcraft::DefaultPaper(), error);
}

}  // namespace

// Qt Test calls the private slots in the order declared, with init and cleanup around each one,
// and around each row where a slot has a partner ending in _data.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findSystemInfoProgram_data();
    void findSystemInfoProgram();
    void startProgram();
    void printedReportKeepsLinesAndColumns();
    void printFailureIsReported();
    void renderedPdfReachesTheService();
    void printOutcomeIsTold_data();
    void printOutcomeIsTold();
    void cupsFailureIsNamed_data();
    void cupsFailureIsNamed();
    void stuckServiceIsGivenUpAtDeadline();
    void failureNoticeExistsOnce_data();
    void failureNoticeExistsOnce();
    void missingHelpFileIsNamed();
    void helpOpensAtTopicInOneWindow();
    void helpTopic_data();
    void helpTopic();

private:
    // PATH as it was before the test, since findSystemInfoProgram replaces it for the whole
    // process.
    QByteArray savedPath_;
    // Made anew for each test, so files left by one row cannot be found by the next.
    std::unique_ptr<QTemporaryDir> temp_;
};

void PlatformTest::init() {
    savedPath_ = qgetenv("PATH");
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
}

// Runs after a failed test too. The temporary directory goes last, because the help window may
// still be showing a file from it.
void PlatformTest::cleanup() {
    qputenv("PATH", savedPath_);
    qunsetenv("CUPS_SERVER");
    // Takes away any fake. cupsFailureIsNamed installs none and expects the CUPS client to answer,
    // so one left behind would answer in its place.
    maskcraft::SetPrintService(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    // The help browser may outlive close() by a few turns of the event loop, so wait for it to go;
    // otherwise the next test could meet the old window.
    QTRY_VERIFY(!maskcraft::HelpBrowser());
    temp_.reset();
}

void PlatformTest::findSystemInfoProgram_data() {
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QString>("expected");

    // Listed in the reverse of the expected preference, so taking the first name in this list
    // would fail the "all three" row.
    const QStringList all{"kinfocenter", "hardinfo", "hardinfo2"};
    QTest::newRow("all three") << all << QStringList{} << "hardinfo2";
    QTest::newRow("hardinfo before kinfocenter") << QStringList{"kinfocenter", "hardinfo"} << QStringList{}
                                                 << "hardinfo";
    QTest::newRow("kinfocenter alone") << QStringList{"kinfocenter"} << QStringList{} << "kinfocenter";
    // The plain hardinfo2 would win by rank if mere existence were enough.
    QTest::newRow("not executable is skipped") << QStringList{"kinfocenter"} << QStringList{"hardinfo2"}
                                               << "kinfocenter";
    QTest::newRow("none") << QStringList{} << QStringList{} << "";
}

void PlatformTest::findSystemInfoProgram() {
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, expected);
#ifndef Q_OS_UNIX
    QSKIP("Fake programs here are shell scripts.");
#endif
    // The blank in the directory name checks that the path comes back whole.
    const QString dir = temp_->filePath(QStringLiteral("with blank"));
    QVERIFY(QDir().mkpath(dir));
    for (const QString& name : executables) WriteExecutable(dir + '/' + name, "#!/bin/sh\n");
    for (const QString& name : plainFiles) WriteExecutable(dir + '/' + name, "#!/bin/sh\n", false);
    // PATH is replaced, not extended, so a program installed on the machine cannot be found
    // instead of the fakes.
    qputenv("PATH", QFile::encodeName(dir));

    QCOMPARE(maskcraft::FindSystemInfoProgram(), expected.isEmpty() ? QString() : dir + '/' + expected);
}

void PlatformTest::startProgram() {
    QVERIFY(!maskcraft::StartProgram(temp_->filePath(QStringLiteral("no such program"))));
    QVERIFY(!maskcraft::StartProgram(QString()));
#ifdef Q_OS_UNIX
    // Each argument arrives whole and unexpanded: no shell comes between.
    const QString out = temp_->filePath(QStringLiteral("arguments"));
    const QString program = temp_->filePath(QStringLiteral("with blank/echo args"));
    QVERIFY(QDir().mkpath(temp_->filePath(QStringLiteral("with blank"))));
    // The script writes the argument count and each argument, all followed by a bar, to a side
    // file and then renames it. The renaming matters: the test waits only for the file to exist,
    // and would otherwise risk reading it half written.
    WriteExecutable(program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" +
                                 QFile::encodeName(out) + "'\n");
    QVERIFY(maskcraft::StartProgram(program, {QStringLiteral("a b"), QStringLiteral("$HOME;*")}));
    QTRY_VERIFY(QFile::exists(out));
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // Two arguments arrive, so the count is 2. A shell in between would have split "a b", expanded
    // $HOME and taken the semicolon as the end of a command.
    QCOMPARE(result.readAll(), QByteArray("2|a b|$HOME;*|"));
#endif
}

void PlatformTest::printedReportKeepsLinesAndColumns() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed, so the PDF cannot be read back.");

    // Fourteen class B subnets: one- and two-digit subnet numbers and
    // addresses of different lengths, which only tab stops line up.
    maskcraft::NetworkPlan plan;
    // RefreshPlan fills plan as well as returning the captions, and the report needs both, so it
    // has to come first.
    const auto captions = maskcraft::RefreshPlan("172", "14", plan);
    const QString report = QString::fromStdString(maskcraft::ComposeRangeReport(
        {"172", "16", "0", "0", "14", captions.AddressClass, captions.SubnetMask, captions.Increment}, plan));
    // Makes sure the report does hold a tab after the subnet number; the column checks below rest
    // on it.
    QVERIFY(report.contains(QStringLiteral("SubNet 14: \t")));

    const QString pdf = temp_->filePath(QStringLiteral("report.pdf"));
    maskcraft::JobControl control;
    const maskcraft::JobResult written =
        maskcraft::WriteDocument(pdf, maskcraft::SaveFormat::Pdf, maskcraft::ClassfulReportContent(report), control);
    // Checked before reading back, so a failed write shows its own error and not an empty list of
    // lines.
    QVERIFY2(written.state == maskcraft::JobResult::State::Done, qPrintable(written.error));

    const QList<QList<Word>> lines = PdfLines(pdf);
    QVERIFY(!lines.isEmpty());
    QStringList printed;
    for (const auto& words : lines) {
        QStringList texts;
        for (const Word& w : words) texts << w.text;
        // Joining words with single blanks gives the same form as Normalised, so the two sides can
        // be compared as whole lines.
        printed << texts.join(' ');
    }
    for (const QString& line : report.split(QStringLiteral("\r\n"))) {
        if (Normalised(line).isEmpty()) continue;
        QVERIFY2(printed.contains(Normalised(line)), qPrintable(QStringLiteral("missing: ") + line));
    }

    // "SubNet", "n:", first address, "to", last address: both addresses start
    // on the same half-inch tab stop on every line.
    QList<double> firstColumn, lastColumn;
    for (const auto& words : lines) {
        // Only range lines have five words that begin with "SubNet", such as "SubNet", "14:", an
        // address, "to" and an address. Headings and other lines are passed over.
        if (words.size() != 5 || words[0].text != QLatin1String("SubNet")) continue;
        // Measured from the line's first word, so the page margin drops out.
        firstColumn << words[2].x - words[0].x;
        lastColumn << words[4].x - words[0].x;
    }
    // One entry per subnet. Without this count, range lines that came apart into other than five
    // words would slip past the loops below.
    QCOMPARE(firstColumn.size(), 14);
    const double halfInch = 36.0;  // points
    for (const QList<double>& column : {firstColumn, lastColumn}) {
        for (double x : column) {
            // Within half a point of the first line's column, so "1:" and "14:" must lead to the
            // same stop.
            QVERIFY2(qAbs(x - column.first()) < 0.5, qPrintable(QString::number(x)));
            // The offset has to be close to a whole number of half inches. An offset of 108.5
            // points gives 3.014 and passes; 109 gives 3.028 and fails, the slack being 0.02 of
            // 36, or 0.72 points.
            QVERIFY2(qAbs(x / halfInch - qRound(x / halfInch)) < 0.02, qPrintable(QString::number(x)));
        }
    }
}

// The folder is missing, so the file cannot be created; the job must end as Failed and pass on the
// system's own reason.
void PlatformTest::printFailureIsReported() {
    maskcraft::JobControl control;
    const maskcraft::JobResult result =
        maskcraft::WriteDocument(temp_->filePath(QStringLiteral("no such folder/report.pdf")), maskcraft::SaveFormat::Pdf,
                               maskcraft::ClassfulReportContent(QStringLiteral("text\r\n")), control);
    QCOMPARE(result.state, maskcraft::JobResult::State::Failed);
    QVERIFY2(result.error.contains(QStringLiteral("No such file or directory")), qPrintable(result.error));
}

void PlatformTest::renderedPdfReachesTheService() {
    auto service = std::make_shared<FakePrintService>(PrintOutcome{Result::Printed, "queue", {}, {}});
    maskcraft::SetPrintService(service);
    QWidget window;
    maskcraft::PrintToDefaultPrinter(maskcraft::ClassfulReportContent(QStringLiteral("SubNet 1: \t10.64.0.1\r\n")), &window);
    QTRY_VERIFY(service->pdfSeen);
    // Success is silent, so there is no event to wait for. The pause gives a wrong notice time to
    // appear before the check that there is none.
    QTest::qWait(100);
    QVERIFY(TopLevels(QStringLiteral("printNotice")).isEmpty());
}

void PlatformTest::printOutcomeIsTold_data() {
    // The enum travels as an int and is cast back in printOutcomeIsTold.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("told");

    // Each told list holds fragments the notice must contain, not its full text. The socket path
    // is asked for only where the service could not be reached, and the queue's name only where
    // the queue refused.
    QTest::newRow("no default printer") << int(Result::NoDefaultPrinter) << "" << QStringList{"No default printer"};
    QTest::newRow("service not running") << int(Result::NotRunning) << "Connection refused"
                                         << QStringList{"not running", "/run/cups.sock", "Connection refused"};
    QTest::newRow("service silent") << int(Result::NotResponding) << "" << QStringList{"not responding", "/run/cups.sock"};
    QTest::newRow("queue refuses") << int(Result::Refused) << "Destination \"q\" is not accepting jobs."
                                   << QStringList{"q did not accept", "is not accepting jobs"};
    QTest::newRow("print module missing")
        << int(Result::Unavailable) << "Maskcraft's printing module could not be loaded: cannot open shared object file"
        << QStringList{"Printing is not available", "cannot open shared object file"};
}

void PlatformTest::printOutcomeIsTold() {
    QFETCH(int, result);
    QFETCH(QString, reason);
    QFETCH(QStringList, told);

    // Queue and socket path are the same for all rows; only the result and the reason vary.
    maskcraft::SetPrintService(std::make_shared<FakePrintService>(
        PrintOutcome{Result(result), QStringLiteral("q"), QStringLiteral("/run/cups.sock"), reason}));
    QWidget window;
    maskcraft::PrintToDefaultPrinter(maskcraft::ClassfulReportContent(QStringLiteral("text\r\n")), &window);
    // The outcome arrives after PrintToDefaultPrinter has returned, so the notice has to be waited
    // for.
    QTRY_COMPARE(TopLevels(QStringLiteral("printNotice")).size(), 1);
    auto* notice = qobject_cast<QMessageBox*>(TopLevels(QStringLiteral("printNotice")).first());
    QVERIFY(!notice->isModal());
    for (const QString& part : told) QVERIFY2(notice->text().contains(part), qPrintable(notice->text()));
}

// The real CUPS client against a service that is not there, and against one
// that takes the connection and never answers: each named for what it is,
// within the bound, the event loop turning all the while.
void PlatformTest::cupsFailureIsNamed_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("printers");  // the list of printers asked for, rather than a job submitted
    QTest::addColumn<QStringList>("told");

    // Makes four rows: a job and a printer query, each against a missing socket and a silent one.
    for (const bool printers : {false, true}) {
        const char* what = printers ? "printers" : "job";
        QTest::addRow("%s, not running", what)
            << false << printers << QStringList{"The print service is not running", "No such file or directory"};
        QTest::addRow("%s, never answers", what) << true << printers << QStringList{"The print service is not responding"};
    }
}

void PlatformTest::cupsFailureIsNamed() {
    QFETCH(bool, listening);
    QFETCH(bool, printers);
    QFETCH(QStringList, told);

    const QString socket = temp_->filePath(QStringLiteral("cups.sock"));
    // Optional, so the socket exists only in the rows that want it, and stays open until the test
    // ends.
    std::optional<SilentListener> silent;
    if (listening) QVERIFY(silent.emplace(socket).listening);
    // CUPS takes a server name that begins with a slash as the path of a local socket, which keeps
    // the test away from the machine's own print service.
    qputenv("CUPS_SERVER", QFile::encodeName(socket));

    QWidget window;
    std::optional<PrintOutcome> outcome;
    QString error;
    // Rendered before the clock starts, so the time limits cover only the talk with the service.
    const maskcraft::PdfFile pdf = TinyPdf(&error);
    QVERIFY2(pdf, qPrintable(error));
    // Timed from the submission on: the loop must keep turning while the
    // service is asked, and the answer come within the deadline and its grace.
    QElapsedTimer clock;
    clock.start();
    const std::chrono::milliseconds deadline(1000);
    if (printers) {
        maskcraft::QueryPrinters(
            &window,
            [&outcome](const maskcraft::PrinterList& list) {
                // The printer list is recast as a PrintOutcome without a queue, so both branches
                // share the checks below.
                outcome = PrintOutcome{list.result, {}, list.where, list.reason};
            },
            deadline);
    } else {
        maskcraft::SubmitPrint({pdf, QStringLiteral("test"), {}, 1, deadline}, &window,
                               [&outcome](const PrintOutcome& o) { outcome = o; });
    }
    // The call itself must return promptly; one that waited out the 1000 ms deadline would fail
    // here.
    QVERIFY(clock.elapsed() < 500);
    Heartbeat heartbeat;
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
    // Leaves 2000 ms beyond the deadline for the answer. The 5000 ms above only keeps a lost
    // answer from hanging the test.
    QVERIFY2(clock.elapsed() <= 3000, qPrintable(QString::number(clock.elapsed())));
    // A loop blocked for the whole deadline would show a gap of at least 1000 ms.
    QVERIFY2(heartbeat.longestGap < 1000, qPrintable(QString::number(heartbeat.longestGap)));
    const QString text = maskcraft::PrintFailureText(*outcome, QStringLiteral("the report"));
    for (const QString& part : told) QVERIFY2(text.contains(part), qPrintable(text));
    // Named by the client itself, not by the deadline behind it; but the
    // printers are given up at the deadline itself, for the print dialog.
    if (!printers || !listening) QVERIFY2(text.contains(socket), qPrintable(text));
}

void PlatformTest::stuckServiceIsGivenUpAtDeadline() {
    // Holds the fake service inside submit until set_value. If a check fails earlier, destroying
    // the promise also makes the future ready, so the waiting thread is let go.
    std::promise<void> release;
    maskcraft::SetPrintService(std::make_shared<FakePrintService>(PrintOutcome{Result::Printed, {}, {}, {}},
                                                                  release.get_future().share()));
    QWidget window;
    std::optional<PrintOutcome> outcome;
    QString error;
    const maskcraft::PdfFile pdf = TinyPdf(&error);
    QVERIFY2(pdf, qPrintable(error));
    QElapsedTimer clock;
    clock.start();
    maskcraft::SubmitPrint({pdf, QStringLiteral("test"), {}, 1, std::chrono::milliseconds(300)}, &window,
                           [&outcome](const PrintOutcome& o) { outcome = o; });
    // The service is still blocked, so this answer can only come from the 300 ms deadline.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
    QCOMPARE(outcome->result, Result::NotResponding);
    QVERIFY(clock.elapsed() < 3000);

    // The late answer goes nowhere.
    release.set_value();
    // Gives the freed service time to return its Printed outcome. Were that delivered, it would
    // overwrite NotResponding.
    QTest::qWait(200);
    QCOMPARE(outcome->result, Result::NotResponding);
}

void PlatformTest::failureNoticeExistsOnce_data() {
    QTest::addColumn<QString>("name");
    // The name does double duty: it picks the failure to cause and is the object name of the
    // window to look for.
    QTest::addRow("print failure") << "printNotice";
    QTest::addRow("help missing") << "helpMissing";
}

void PlatformTest::failureNoticeExistsOnce() {
    QFETCH(QString, name);

    maskcraft::SetPrintService(
        std::make_shared<FakePrintService>(PrintOutcome{Result::NoDefaultPrinter, {}, {}, {}}));
    QWidget window;
    const auto fail = [&] {
        if (name == QLatin1String("printNotice"))
            maskcraft::PrintToDefaultPrinter(maskcraft::ClassfulReportContent(QStringLiteral("text\r\n")), &window);
        else
            maskcraft::ShowHelpFile({temp_->filePath(QStringLiteral("gone.html"))});
    };
    fail();
    QTRY_COMPARE(TopLevels(name).size(), 1);
    QWidget* first = TopLevels(name).first();
    // Takes the activation away from the notice, so that the later check can tell whether a
    // repeated failure brings the notice to the front.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    for (int i = 0; i < 3; ++i) fail();
    QTest::qWait(200);
    // Compares pointers, so three more failures must neither add a window nor replace the first.
    QCOMPARE(TopLevels(name), QList<QWidget*>{first});
    QTRY_COMPARE(QApplication::activeWindow(), first);

    // Closed, it comes back afresh.
    first->close();
    // Waits for the old notice to go, so the one counted next has to be new.
    QTRY_VERIFY(TopLevels(name).isEmpty());
    fail();
    QTRY_COMPARE(TopLevels(name).size(), 1);
}

void PlatformTest::missingHelpFileIsNamed() {
    // Neither path exists yet, and the message has to name both.
    const QStringList missing{temp_->filePath(QStringLiteral("gone/maskcraft.html")),
                              temp_->filePath(QStringLiteral("share/maskcraft/maskcraft.html"))};
    QVERIFY(!maskcraft::ShowHelpFile(missing, QStringLiteral("report")));
    QVERIFY(!maskcraft::HelpBrowser());
    const QList<QWidget*> messages = TopLevels(QStringLiteral("helpMissing"));
    QCOMPARE(messages.size(), 1);
    const QString text = qobject_cast<QMessageBox*>(messages.first())->text();
    for (const QString& path : missing) QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));

    // A later candidate that exists is found.
    QVERIFY(QDir().mkpath(QFileInfo(missing.last()).path()));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/maskcraft.html"), missing.last()));
    QVERIFY(maskcraft::ShowHelpFile(missing, QStringLiteral("report")));
    QCOMPARE(maskcraft::HelpBrowser()->source().toLocalFile(), missing.last());
}

void PlatformTest::helpOpensAtTopicInOneWindow() {
    QCOMPARE(maskcraft::HelpFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/maskcraft.html"));
    QVERIFY(maskcraft::ShowHelp(QStringLiteral("report")));
    QTextBrowser* browser = maskcraft::HelpBrowser();
    QVERIFY(browser);
    QCOMPARE(browser->window()->objectName(), QStringLiteral("helpWindow"));
    QCOMPARE(browser->window()->windowTitle(), QStringLiteral("Maskcraft Help"));
    QVERIFY(browser->window()->isVisible());
    QCOMPARE(browser->source().fragment(), QStringLiteral("report"));
    QVERIFY(!browser->toPlainText().isEmpty());

    QVERIFY(maskcraft::ShowHelp(QStringLiteral("about")));
    // The same browser as before: the second call moves the open window to another topic.
    QCOMPARE(maskcraft::HelpBrowser(), browser);
    QCOMPARE(browser->source().fragment(), QStringLiteral("about"));
}

void PlatformTest::helpTopic_data() {
    QTest::addColumn<QString>("windowTopic");
    QTest::addColumn<QString>("fieldTopic");
    QTest::addColumn<QString>("expected");

    QTest::newRow("from the window") << "notices" << "" << "notices";
    // Both are set, and the one nearest the focus wins.
    QTest::newRow("the field's own") << "network-details" << "report" << "report";
    QTest::newRow("none anywhere") << "" << "" << "contents";
}

void PlatformTest::helpTopic() {
    QFETCH(QString, windowTopic);
    QFETCH(QString, fieldTopic);
    QFETCH(QString, expected);

    QWidget window;
    // Declared after window and so destroyed before it. It takes itself off its parent's list of
    // children then, which keeps the parent from deleting an object on the stack.
    QWidget box(&window);  // an ancestor between the field and the window
    auto* field = new QLineEdit(&box);
    // An empty column leaves the property unset, which is the case the "contents" fallback is for.
    if (!windowTopic.isEmpty()) window.setProperty("helpTopic", windowTopic);
    if (!fieldTopic.isEmpty()) field->setProperty("helpTopic", fieldTopic);
    maskcraft::InstallHelpKey(&window);
    window.show();
    window.activateWindow();
    // Focus only counts in the active window, so wait for it before giving the field the focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(maskcraft::CurrentHelpTopic(), expected);

    // F1 opens help there.
    QTest::keyClick(field, Qt::Key_F1);
    QVERIFY(maskcraft::HelpBrowser());
    QCOMPARE(maskcraft::HelpBrowser()->source().fragment(), expected);
}

// Unlike the display test, this one needs a full application object, for its widgets and event
// loop.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
