// Long random sessions on the real windows: after every step the captions,
// field limits, notices and report must still agree with the core.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "classful/form1.h"
#include "maskcraft/fields.h"
#include "maskcraft/numeric.h"
#include "maskcraft/refresh.h"
#include "maskcraft/report.h"
#include "classful/mdiform1.h"
#include "classful/notices.h"
#include "classful/report.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

using namespace maskcraft;

namespace {

constexpr unsigned kDefaultSeed = 20240611;
constexpr int kSteps = 3000;
constexpr int kWarmUpSteps = 500;
constexpr long kRssSlackKiB = 20 * 1024;

// What a user might type, including the prefixes and exponents ReadNumber knows.
const std::array<const char*, 26> kTokens = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "+", " ",
                                             ".", "a", "F", "z", "Q", "&H", "&O", "E", "D", "e", "d", "&h", "7"};

// Resident memory in KiB, or -1 where /proc is not available.
long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

template <typename Notice>
int CountNotices(bool visibleOnly) {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Notice*>(w) && (!visibleOnly || w->isVisible())) ++count;
    return count;
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void randomSession();
    void memoryStaysFlat();

private:
    QLineEdit* Field(int i) const { return frame_->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i)); }
    QString Caption(const char* name) const { return frame_->findChild<QLabel*>(name)->text(); }
    std::string RandomText(std::size_t tokens) {
        std::string text;
        for (std::size_t i = 0; i < tokens; ++i) text += kTokens[Pick(kTokens.size())];
        return text;
    }
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    void Step();
    // One session from the seed; the resident memory after the warm-up goes
    // to `rssAfterWarmUp`.
    void RunSession(long* rssAfterWarmUp);
    // Empty when all is well, else what went wrong.
    QString CheckInvariants();
    QString Replay(int step, const QString& problem) const;

    // The first octet before this step, and whether it has changed since
    // the window opened: until then only the fourth octet is locked.
    QString firstBefore_;
    bool firstEverChanged_ = false;
    unsigned seed_ = kDefaultSeed;
    std::mt19937 rng_;
    NetworkPlan plan_;
    MDIForm1* frame_ = nullptr;
    QString lastAction_;
    bool reportFresh_ = false;
    NetworkPlan planAtReport_;
    ReportInputs inputsAtReport_;
    // A session that never reaches ranges or notices would prove little.
    int reportsWithRanges_ = 0;
    int mostRanges_ = 0;
};

void SoakTest::Step() {
    reportFresh_ = false;
    firstBefore_ = Field(1)->text();
    const int fieldNo = std::array{1, 1, 1, 2, 3, 4, 5, 5, 5}[Pick(9)];
    QLineEdit* field = Field(fieldNo);
    const std::size_t kind = Pick(100);
    if (kind < 40) {
        const QString typed = QString::fromStdString(RandomText(1 + Pick(3)));
        lastAction_ = QStringLiteral("type \"%1\" into Text%2").arg(typed).arg(fieldNo);
        QTest::keyClicks(field, typed);
    } else if (kind < 60) {
        // Pasting replaces the selection; a user cannot paste into a locked field.
        const std::size_t tokens = fieldNo == 5 ? (Pick(4) == 0 ? 100 + Pick(200) : 1 + Pick(6)) : 1 + Pick(4);
        const QString pasted = QString::fromStdString(RandomText(tokens));
        lastAction_ = QStringLiteral("paste \"%1\" into Text%2").arg(pasted).arg(fieldNo);
        if (!field->isReadOnly()) {
            field->selectAll();
            field->insert(pasted);
        }
    } else if (kind < 80) {
        const int at = int(Pick(std::size_t(field->text().size()) + 1));
        const std::size_t how = Pick(3);
        lastAction_ = QStringLiteral("%1 at %2 in Text%3")
                          .arg(how == 0 ? "Backspace" : how == 1 ? "Delete" : "clear")
                          .arg(at)
                          .arg(fieldNo);
        field->setCursorPosition(at);
        if (how == 0) QTest::keyClick(field, Qt::Key_Backspace);
        else if (how == 1) QTest::keyClick(field, Qt::Key_Delete);
        else field->clear();
    } else if (kind < 90) {
        lastAction_ = QStringLiteral("close notices");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RangeNotice*>(w) && w->isVisible()) w->close();
    } else if (kind < 95) {
        lastAction_ = QStringLiteral("idle");
    } else if (Pick(2) == 0) {
        lastAction_ = QStringLiteral("Show Addresses");
        planAtReport_ = plan_;
        inputsAtReport_ = frame_->networkDetails()->collectReportInputs();
        frame_->showAddresses();
        reportFresh_ = true;
    } else {
        lastAction_ = QStringLiteral("Network Details");
        frame_->showNetworkDetails();
    }
}

QString SoakTest::CheckInvariants() {
    // The locks follow the first octet as it stands; a step that changed it
    // also reset the other octets to the rules' texts. Their texts are not
    // checked otherwise: clearing a locked field is a programmatic change.
    const std::string text1 = Field(1)->text().toStdString();
    const bool firstChanged = Field(1)->text() != firstBefore_;
    firstEverChanged_ = firstEverChanged_ || firstChanged;
    DetailsFields rules = StartFields();
    if (firstEverChanged_) {
        const auto octets = OctetFieldRules(ReadNumber(text1));
        std::copy(octets.begin(), octets.end(), rules.begin() + 1);
    }
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const QLineEdit* field = Field(int(i) + 1);
        const FieldRule& want = rules[i];
        const QPalette::ColorRole role = want.Background == FieldColour::ButtonFace ? QPalette::Button : QPalette::Base;
        const bool textFollows = firstChanged && i > 0 && i < kSubnetCountField;
        if ((textFollows && field->text().toStdString() != want.Text) || field->isReadOnly() != want.ReadOnly ||
            (field->focusPolicy() == Qt::StrongFocus) != want.TabStop ||
            field->palette().color(QPalette::Base) != frame_->networkDetails()->palette().color(role))
            return QStringLiteral("Text%1 holds \"%2\"%3, the core's rules \"%4\"%5")
                .arg(i + 1)
                .arg(field->text(), field->isReadOnly() ? " locked" : "", QString::fromStdString(want.Text),
                     want.ReadOnly ? " locked" : "");
    }
    const std::string text5 = Field(5)->text().toStdString();
    NetworkPlan fresh;
    const Captions want = RefreshPlan(text1, text5, fresh);
    const Captions have{Caption("Label2").toStdString(), Caption("Label6").toStdString(),
                        Caption("Label8").toStdString()};
    if (have != want)
        return QStringLiteral("captions \"%1\" / \"%2\" / \"%3\", core gives \"%4\" / \"%5\" / \"%6\"")
            .arg(QString::fromStdString(have.AddressClass), QString::fromStdString(have.SubnetMask),
                 QString::fromStdString(have.Increment), QString::fromStdString(want.AddressClass),
                 QString::fromStdString(want.SubnetMask), QString::fromStdString(want.Increment));

    for (int i = 1; i <= 5; ++i) {
        const double limit = i == 5 ? kMaxSubnetCount : kMaxOctet;
        if (ReadNumber(Field(i)->text().toStdString()) > limit) return QStringLiteral("Text%1 over its limit").arg(i);
    }

    if (CountNotices<Error255>(true) > 1 || CountNotices<Error254>(true) > 1)
        return QStringLiteral("a notice is shown twice");

    if (reportFresh_) {
        const QString shown = frame_->reportWindow()->reportText();
        NetworkPlan copy = planAtReport_;
        QString composed = QString::fromStdString(ComposeRangeReport(inputsAtReport_, copy));
        composed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (shown != composed) return QStringLiteral("report differs from the composed one");
        const QStringList lines = shown.split('\n');
        if (lines.size() < kReportHeaderLines) return QStringLiteral("report has only %1 lines").arg(lines.size());
        const auto ranges = std::count_if(lines.begin(), lines.end(),
                                          [](const QString& l) { return l.startsWith(QLatin1String("SubNet ")); });
        if (ranges > copy.MaxSubnets)
            return QStringLiteral("%1 range lines for at most %2 subnets").arg(ranges).arg(copy.MaxSubnets);
        if (ranges > 0) ++reportsWithRanges_;
        mostRanges_ = std::max(mostRanges_, int(ranges));
    }
    return {};
}

QString SoakTest::Replay(int step, const QString& problem) const {
    QString fields;
    for (int i = 1; i <= 5; ++i) fields += QStringLiteral(" Text%1=\"%2\"").arg(i).arg(Field(i)->text());
    return QStringLiteral("step %1, seed %2, after %3: %4;%5")
        .arg(step)
        .arg(seed_)
        .arg(lastAction_, problem, fields);
}

void SoakTest::randomSession() { RunSession(nullptr); }

// Allocators keep freed memory, so only a real leak should grow past the
// slack over a session.
void SoakTest::memoryStaysFlat() {
#ifdef SOAK_UNDER_ASAN
    QSKIP("memory growth is not measured under AddressSanitizer, whose quarantine grows by design");
#endif
    if (ResidentKiB() < 0) QSKIP("memory growth is not measured: no /proc/self/status");
    long rssAfterWarmUp = -1;
    RunSession(&rssAfterWarmUp);
    if (QTest::currentTestFailed()) return;
    const long rssAtEnd = ResidentKiB();
    qInfo("VmRSS %ld KiB after warm-up, %ld KiB at the end", rssAfterWarmUp, rssAtEnd);
    QVERIFY2(rssAtEnd <= rssAfterWarmUp + std::max(kRssSlackKiB, rssAfterWarmUp / 2),
             qPrintable(QStringLiteral("VmRSS grew from %1 to %2 KiB").arg(rssAfterWarmUp).arg(rssAtEnd)));
}

void SoakTest::RunSession(long* rssAfterWarmUp) {
    // MASKCRAFT_SOAK_SEED replays another session.
    bool given = false;
    const unsigned fromEnv = qEnvironmentVariable("MASKCRAFT_SOAK_SEED").toUInt(&given);
    if (given) seed_ = fromEnv;
    rng_.seed(seed_);
    qInfo("soak seed %u, %d steps", seed_, kSteps);

    plan_ = {};
    MDIForm1 frame(plan_);
    frame_ = &frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(frame.findChild<QTimer*>(QStringLiteral("Timer1")));
    firstEverChanged_ = false;

    for (int step = 1; step <= kSteps; ++step) {
        Step();
        // Every few hundred steps wait long enough for real timer ticks.
        QTest::qWait(step % 300 == 0 ? 260 : 1);
        if (const QString problem = CheckInvariants(); !problem.isEmpty()) QFAIL(qPrintable(Replay(step, problem)));
        if (step == kWarmUpSteps && rssAfterWarmUp) *rssAfterWarmUp = ResidentKiB();
    }

    qInfo("%d reports listed ranges, at most %d", reportsWithRanges_, mostRanges_);
    QVERIFY(reportsWithRanges_ > 0);

    QTest::qWait(10);  // closed notices are deleted later
    QVERIFY2(CountNotices<Error255>(false) <= 1, "Error255 exists twice");
    QVERIFY2(CountNotices<Error254>(false) <= 1, "Error254 exists twice");

    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<RangeNotice*>(w)) w->close();
    frame_ = nullptr;
}

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
