// The platform layer: finding and starting programs, printing the report,
// and help.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <memory>

#include "maskcraft/refresh.h"
#include "maskcraft/report.h"
#include "platform/help.h"
#include "platform/printing.h"
#include "platform/process.h"

namespace {

// Tests starting programs, printing the report and showing help, with shell scripts, PDFs and
// missing files kept in a temporary directory. Printing goes through a QPrinter set to write a
// PDF; PdfLines then reads the words and their positions back, so both text and columns can be
// checked. The print and help calls answer at once by their return value, and the tests look for
// the notice or browser straight after. init and cleanup wrap each test and restore PATH, the
// windows and the directory.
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
    // Trimming after the replacement also removes a blank left at either end, so a line of tabs
    // alone comes out empty and is skipped by the report test.
    return line.replace(blanks, QStringLiteral(" ")).trimmed();
}

// One word on a page, with x its left edge in points.
struct Word {
    double x;
    QString text;
};

// The words pdftotext finds, by line (top edge rounded to a point).
QList<QList<Word>> PdfLines(const QString& pdf) {
    QProcess tool;
    // With -bbox the tool gives each word's box, and "-" sends the result to standard output.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // An empty list stands for a tool that did not start, did not finish in time or failed; the
    // caller checks for it.
    if (!tool.waitForFinished() || tool.exitCode() != 0) return {};
    // Captures the left edge, the top edge and the text, in that order, and skips the rest of the
    // box.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    QMap<long long, QList<Word>> byLine;  // pages one after the other, by file order
    int page = 0;
    const QString xml = QString::fromUtf8(tool.readAllStandardOutput());
    // The piece before the first "<page " is the document's head and takes number 0, so real pages
    // count from 1.
    for (const QString& chunk : xml.split(QStringLiteral("<page "))) {
        for (const auto& m : word.globalMatch(chunk)) {
            const auto top = qRound64(m.captured(2).toDouble());
            // Page and top edge make one sortable key: on page 2 a word at 72.4 gets 200072. The
            // factor is far larger than a page is high, so pages cannot mix. Words join a line in
            // the order the tool gives them.
            byLine[page * 100000LL + top].append({m.captured(1).toDouble(), m.captured(3)});
        }
        ++page;
    }
    // QMap yields its values by rising key, which is page by page and from top to bottom.
    return byLine.values();
}

}  // namespace

// Each slot runs between init and cleanup, and a slot with a partner ending in _data runs once per
// row.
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
    void noDefaultPrinterGivesNotice();
    void missingHelpFileIsNamed();
    void helpOpensAtTopicInOneWindow();
    void helpTopic_data();
    void helpTopic();

private:
    // Held for cleanup, because the program search test changes PATH for the whole process.
    QByteArray savedPath_;
    std::unique_ptr<QTemporaryDir> temp_;
};

void PlatformTest::init() {
    savedPath_ = qgetenv("PATH");
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
}

// Windows are closed first and the help browser waited for, since it can go a little after
// close(). Only then is the directory removed.
void PlatformTest::cleanup() {
    qputenv("PATH", savedPath_);
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QTRY_VERIFY(!maskcraft::HelpBrowser());
    temp_.reset();
}

void PlatformTest::findSystemInfoProgram_data() {
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QString>("expected");

    // The expected preference runs the other way, with hardinfo2 first, so the order here gives no
    // help to a search that ignores rank.
    const QStringList all{"kinfocenter", "hardinfo", "hardinfo2"};
    QTest::newRow("all three") << all << QStringList{} << "hardinfo2";
    QTest::newRow("hardinfo before kinfocenter") << QStringList{"kinfocenter", "hardinfo"} << QStringList{}
                                                 << "hardinfo";
    QTest::newRow("kinfocenter alone") << QStringList{"kinfocenter"} << QStringList{} << "kinfocenter";
    // Without the check for execute permission, hardinfo2 would be the answer here.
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
    const QString dir = temp_->filePath(QStringLiteral("with blank"));
    QVERIFY(QDir().mkpath(dir));
    for (const QString& name : executables) WriteExecutable(dir + '/' + name, "#!/bin/sh\n");
    for (const QString& name : plainFiles) WriteExecutable(dir + '/' + name, "#!/bin/sh\n", false);
    // The only directory on PATH, so what the machine has installed cannot change the result.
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
    // Written to a side file and moved into place, so that the output is complete by the time it
    // exists. The count comes first, then the arguments, each ended by a bar.
    WriteExecutable(program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" +
                                 QFile::encodeName(out) + "'\n");
    QVERIFY(maskcraft::StartProgram(program, {QStringLiteral("a b"), QStringLiteral("$HOME;*")}));
    QTRY_VERIFY(QFile::exists(out));
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // "a b" is still one argument and "$HOME;*" is untouched, which holds only if no shell has
    // read them.
    QCOMPARE(result.readAll(), QByteArray("2|a b|$HOME;*|"));
#endif
}

void PlatformTest::printedReportKeepsLinesAndColumns() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed, so the PDF cannot be read back.");

    // Fourteen class B subnets: one- and two-digit subnet numbers and
    // addresses of different lengths, which only tab stops line up.
    maskcraft::NetworkPlan plan;
    // Fills plan and returns the captions; the report below is composed from both.
    const auto captions = maskcraft::RefreshPlan("172", "14", plan);
    const QString report = QString::fromStdString(maskcraft::ComposeRangeReport(
        {"172", "16", "0", "0", "14", captions.AddressClass, captions.SubnetMask, captions.Increment}, plan));
    QVERIFY(report.contains(QStringLiteral("SubNet 14: \t")));

    const QString pdf = temp_->filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file lets the test run without a printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(maskcraft::PrintReportText(report, printer));

    const QList<QList<Word>> lines = PdfLines(pdf);
    QVERIFY(!lines.isEmpty());
    QStringList printed;
    for (const auto& words : lines) {
        QStringList texts;
        for (const Word& w : words) texts << w.text;
        printed << texts.join(' ');
    }
    for (const QString& line : report.split(QStringLiteral("\r\n"))) {
        // Blank lines put no words on the page, so there is nothing to look for.
        if (Normalised(line).isEmpty()) continue;
        QVERIFY2(printed.contains(Normalised(line)), qPrintable(QStringLiteral("missing: ") + line));
    }

    // "SubNet", "n:", first address, "to", last address: both addresses start
    // on the same half-inch tab stop on every line.
    QList<double> firstColumn, lastColumn;
    for (const auto& words : lines) {
        // Picks the range lines, which read "SubNet", number, address, "to", address: five words.
        if (words.size() != 5 || words[0].text != QLatin1String("SubNet")) continue;
        // Distances are taken from the start of the line, which leaves the margin out.
        firstColumn << words[2].x - words[0].x;
        lastColumn << words[4].x - words[0].x;
    }
    // Every subnet must have given one line, or the checks below would pass on fewer.
    QCOMPARE(firstColumn.size(), 14);
    const double halfInch = 36.0;  // points
    for (const QList<double>& column : {firstColumn, lastColumn}) {
        for (double x : column) {
            QVERIFY2(qAbs(x - column.first()) < 0.5, qPrintable(QString::number(x)));
            // Dividing by 36 must give nearly a whole number: 144.3 points gives 4.008 and passes,
            // while 150 gives 4.167 and fails.
            QVERIFY2(qAbs(x / halfInch - qRound(x / halfInch)) < 0.02, qPrintable(QString::number(x)));
        }
    }
}

// The output folder does not exist, so printing cannot start and the function has to return false.
void PlatformTest::printFailureIsReported() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp_->filePath(QStringLiteral("no such folder/report.pdf")));
    QVERIFY(!maskcraft::PrintReportText(QStringLiteral("text\r\n"), printer));
}

void PlatformTest::noDefaultPrinterGivesNotice() {
    // Skipped where a default printer is set, since the call below would then use paper.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("This machine has a default printer; the test would print on it.");
    QWidget parent;
    QVERIFY(!maskcraft::PrintToDefaultPrinter(QStringLiteral("text\r\n"), &parent));
    // The notice is looked up as a child of the window passed in, so it has to be parented to it.
    auto* notice = parent.findChild<QMessageBox*>(QStringLiteral("printNotice"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    // It must not block the rest of the program while it is open.
    QVERIFY(!notice->isModal());
    QVERIFY(notice->text().contains(QStringLiteral("No default printer")));
}

void PlatformTest::missingHelpFileIsNamed() {
    const QString missing = temp_->filePath(QStringLiteral("gone/maskcraft.html"));
    QVERIFY(!maskcraft::ShowHelpFile(missing, QStringLiteral("report")));
    // A missing file must not leave an empty help window behind.
    QVERIFY(!maskcraft::HelpBrowser());
    QMessageBox* message = nullptr;
    // The message is given no parent by the test, so it is sought among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("helpMissing")) message = qobject_cast<QMessageBox*>(w);
    QVERIFY(message);
    QVERIFY(message->isVisible());
    QVERIFY(message->text().contains(QDir::toNativeSeparators(missing)));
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
    // The second topic has to open in the browser already there, not in a second window.
    QCOMPARE(maskcraft::HelpBrowser(), browser);
    QCOMPARE(browser->source().fragment(), QStringLiteral("about"));
}

void PlatformTest::helpTopic_data() {
    QTest::addColumn<QString>("windowTopic");
    QTest::addColumn<QString>("fieldTopic");
    QTest::addColumn<QString>("expected");

    // The columns give the window's topic, the field's topic and the expected one: the field's own
    // comes first, then the window's, then "contents".
    QTest::newRow("from the window") << "notices" << "" << "notices";
    QTest::newRow("the field's own") << "network-details" << "report" << "report";
    QTest::newRow("none anywhere") << "" << "" << "contents";
}

void PlatformTest::helpTopic() {
    QFETCH(QString, windowTopic);
    QFETCH(QString, fieldTopic);
    QFETCH(QString, expected);

    QWidget window;
    // Has no topic of its own, so the search has to climb past it. Being declared after window, it
    // is destroyed first and is gone when the parent deletes its children.
    QWidget box(&window);  // an ancestor between the field and the window
    auto* field = new QLineEdit(&box);
    if (!windowTopic.isEmpty()) window.setProperty("helpTopic", windowTopic);
    if (!fieldTopic.isEmpty()) field->setProperty("helpTopic", fieldTopic);
    maskcraft::InstallHelpKey(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Works only once the window is active, hence the wait above.
    field->setFocus();
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(maskcraft::CurrentHelpTopic(), expected);

    // F1 opens help there.
    QTest::keyClick(field, Qt::Key_F1);
    QVERIFY(maskcraft::HelpBrowser());
    QCOMPARE(maskcraft::HelpBrowser()->source().fragment(), expected);
}

QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
