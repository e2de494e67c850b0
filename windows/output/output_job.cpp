/*
 * Runs long work on a thread of its own behind a progress dialog, and formats the figures shown
 * with it. StartJob enters each thread in a registry with the JobControl it shares with the
 * window: the work writes its progress there, a timer in the dialog polls it, and Cancel sets a
 * flag the work has to look at. The JobResult is read on the window's thread once the work has
 * returned. CancelJobsAndWait stops through the same registry what is still running. Grouped and
 * SizeText stand apart and turn counts and byte sizes into text.
 */
#include "output/output_job.h"

#include <QElapsedTimer>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace maskcraft {
namespace {

constexpr int kShowAfterMs = 1000;
constexpr int kUpdateEveryMs = 100;
constexpr int kSteps = 1000;

struct Running {
    QThread* thread;
    std::shared_ptr<JobControl> control;
};

// Jobs are started and finished on the window's thread only.
QList<Running>& Registry() {
    static QList<Running> running;
    return running;
}

QString Remaining(double seconds) {
    if (seconds < 1.5) return QObject::tr("about a second left");
    if (seconds < 90) return QObject::tr("about %1 s left").arg(qRound(seconds));
    if (seconds < 90 * 60) return QObject::tr("about %1 min left").arg(qRound(seconds / 60));
    return QObject::tr("about %1 h left").arg(qRound(seconds / 3600));
}

// A total of zero, as before the work has set one, gives 0 instead of a division by zero; the cap
// at 1 keeps the bar within its range.
double Share(const JobControl& control) {
    const auto [done, total] = control.DoneOfTotal();
    return total == UInt128{} ? 0 : std::min(1.0, done.ToDouble() / total.ToDouble());
}

QString ProgressText(const JobDescription& description, const JobControl& control, qint64 elapsedMs) {
    const auto [done, total] = control.DoneOfTotal();
    QString text = description.title;
    if (control.Cancelled()) return text + QLatin1Char('\n') + QObject::tr("Cancelling...");
    if (total == UInt128{}) return text;
    const double share = Share(control);
    text += QLatin1Char('\n') +
            QObject::tr("%1 of %2 %3 (%4%)").arg(Grouped(done), Grouped(total), description.unit).arg(qFloor(share * 100));
    // Assumes a steady pace: 10 s spent on a share of 0.25 leaves 10 * 0.75 / 0.25 = 30 s. Near
    // the start the estimate would swing too widely, and at 0 it would divide by zero.
    if (share > 0.001) text += QStringLiteral(", ") + Remaining(static_cast<double>(elapsedMs) / 1000.0 * (1 - share) / share);
    return text;
}

}  // namespace

void StartJob(QWidget* parent, JobDescription description, std::function<JobResult(JobControl&)> work,
              std::function<void(const JobResult&)> finished) {
    auto control = std::make_shared<JobControl>();
    auto result = std::make_shared<JobResult>();
    // The thread holds its own references to control and result, so both outlast a window or
    // dialog that goes first.
    QThread* thread = QThread::create([control, result, work = std::move(work)] { *result = work(*control); });
    Registry().append({thread, control});

    // Made now and shown only once the job has run for a second.
    auto* progress = new QProgressDialog(parent);
    progress->setObjectName(QStringLiteral("jobProgress"));
    progress->setWindowTitle(QStringLiteral("Maskcraft"));
    progress->setRange(0, kSteps);
    // Keeps QProgressDialog from showing itself by its own estimate; the single-shot timer below
    // decides.
    progress->setMinimumDuration(INT_MAX);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setWindowModality(Qt::WindowModal);
    progress->setLabelText(description.title);
    progress->hide();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* update = new QTimer(progress);
    const auto refresh = [progress, control, description, clock] {
        progress->setValue(static_cast<int>(Share(*control) * kSteps));
        progress->setLabelText(ProgressText(description, *control, clock->elapsed()));
    };
    QObject::connect(update, &QTimer::timeout, progress, refresh);
    // QProgressDialog hides itself when cancelled, but the work runs on until it next looks at the
    // flag, so the dialog is shown again with the cancelling text.
    QObject::connect(progress, &QProgressDialog::canceled, progress, [progress, control, description, clock] {
        control->Cancel();
        progress->setLabelText(ProgressText(description, *control, clock->elapsed()));
        progress->show();
    });
    // With the dialog as context, a job that ends within the first second deletes it and this
    // never runs.
    QTimer::singleShot(kShowAfterMs, progress, [progress, update, refresh] {
        update->start(kUpdateEveryMs);
        refresh();
        progress->show();
    });

    // Queued to this thread, which owns the thread object; the dialog may
    // have gone with its window by then.
    QPointer<QWidget> context(parent);
    QPointer<QProgressDialog> dialog(progress);
    QObject::connect(thread, &QThread::finished, thread, [thread, dialog, result, context, finished] {
        Registry().removeIf([thread](const Running& r) { return r.thread == thread; });
        thread->deleteLater();
        if (dialog) dialog->deleteLater();
        if (context && finished) finished(*result);
    });
    thread->start();
}

int RunningJobs() { return static_cast<int>(Registry().size()); }

// All jobs are cancelled before the first wait, so they wind down side by side. The wait blocks
// the window's thread, so the handlers queued to it have not run when this returns and RunningJobs
// still counts those jobs.
void CancelJobsAndWait() {
    const QList<Running> running = Registry();
    for (const Running& job : running) job.control->Cancel();
    for (const Running& job : running) job.thread->wait();
}

namespace {

// How the user's locale groups digits, read off its own numbers, since
// Qt formats none as long as 2^128: the separator, the size of the last
// group and of those before it (3 and 2 in India), and how many digits a
// number needs before it is grouped at all (5 in Spain).
struct Grouping {
    QString separator = QStringLiteral(",");
    int last = 3, before = 3, least = 4;
};

Grouping LocaleGrouping(const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);  // C's omits the separator
    Grouping g;
    g.separator = locale.groupSeparator();
    const qsizetype digit = std::max<qsizetype>(1, locale.zeroDigit().size());
    // Groups of three end in 456 and 789; India's end in 56 and 789, which gives `before` 2 and
    // `last` 3.
    const QStringList groups = grouped.toString(qulonglong{1234567890123456789}).split(g.separator);
    if (groups.size() >= 3 && !g.separator.isEmpty()) {
        g.last = static_cast<int>(groups.last().size() / digit);
        g.before = static_cast<int>(groups[groups.size() - 2].size() / digit);
    }
    // A `before` of zero would keep the loop in Grouped from ever ending.
    if (g.last < 1 || g.before < 1 || g.last > 6) return Grouping{};
    qulonglong n = 1;  // the least number a digit longer than the last group
    for (int i = 0; i < g.last; ++i) n *= 10;
    // For a last group of 3 this tries 1000, then 10000: if only the second is separated, `least`
    // is 5. It gives up after three more digits, so n stays far below overflow.
    for (g.least = g.last + 1; g.least < g.last + 4 && !grouped.toString(n).contains(g.separator); ++g.least) n *= 10;
    return g;
}

}  // namespace

QString Grouped(std::string_view decimal) {
    QString digits = QString::fromLatin1(decimal.data(), static_cast<qsizetype>(decimal.size()));
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        return digits;
    // Learnt again only when the locale changes.
    thread_local std::optional<std::pair<QLocale, Grouping>> known;
    const QLocale locale;
    if (!known || known->first != locale) known.emplace(locale, LocaleGrouping(locale));
    const Grouping& g = known->second;
    if (digits.size() < g.least) return digits;
    // Goes from right to left, so an insertion leaves the places still to come where they were:
    // 4194304 is split at 4, then at 1.
    for (qsizetype at = digits.size() - g.last; at > 0; at -= g.before) digits.insert(at, g.separator);
    return digits;
}

QString Grouped(const UInt128& n) { return Grouped(n.ToDecimal()); }

QString SizeText(double bytes) {
    if (bytes < 1000) return QObject::tr("%1 bytes").arg(qRound64(bytes));
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    double value = bytes / 1000;
    // 370400000 bytes start as 370400 kB and become 370.4 MB, which is rounded to 370 MB below.
    while (unit + 1 < 6 && value >= 1000) {
        value /= 1000;
        ++unit;
    }
    // Two significant digits, as a size is only ever about right.
    QString number;
    // Reached only when the units have run out, from 1000 EB up; the cap keeps the cast within 64
    // bits.
    if (value >= 1000) number = Grouped(UInt128{static_cast<std::uint64_t>(std::min(value, 1.8e19))});
    else if (value >= 100) number = QString::number(std::round(value / 10) * 10, 'f', 0);
    else if (value >= 10) number = QString::number(std::round(value), 'f', 0);
    else number = QString::number(value, 'f', 1);
    if (value >= 1.8e19) number = QString::number(value, 'g', 2);
    return number + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

}  // namespace maskcraft
