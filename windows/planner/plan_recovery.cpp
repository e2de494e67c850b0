#include "planner/plan_recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>

#include "common/text_conversion.h"
#include "maskcraft/bounded_input.h"

namespace maskcraft {

struct RecoveryHold {
    QString path;
    std::unique_ptr<QLockFile> lock;
};

namespace {

constexpr int kWriteDelayMs = 1000;

// One thread, so that the files' writes and removals happen in the order
// asked.
QThreadPool& Writer() {
    static QThreadPool* const pool = [] {
        auto* writer = new QThreadPool;
        writer->setMaxThreadCount(1);
        return writer;
    }();
    return *pool;
}

// A hold's lock file goes with it, on the writer's thread wherever the last
// reference was dropped.
std::shared_ptr<RecoveryHold> NewHold(const QString& path) {
    return {new RecoveryHold{path, nullptr}, [](RecoveryHold* hold) { Writer().start([hold] { delete hold; }); }};
}

// The lock is held by this process while it runs; only a dead process's
// lock is stale, however old.
bool Lock(RecoveryHold& hold) {
    if (hold.lock) return true;
    auto lock = std::make_unique<QLockFile>(hold.path + QLatin1String(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    hold.lock = std::move(lock);
    return true;
}

// Empty when written.
QString Write(RecoveryHold& hold, const TypedInputs& inputs) {
    if (!QDir().mkpath(QFileInfo(hold.path).absolutePath()))
        return QObject::tr("the folder %1 cannot be made").arg(QDir::toNativeSeparators(QFileInfo(hold.path).absolutePath()));
    if (!Lock(hold)) return QObject::tr("the file %1 is held by another program").arg(QDir::toNativeSeparators(hold.path));
    QSaveFile file(hold.path);
    const std::string text = WriteRecoveryFile(inputs);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit())
        return file.errorString();
    return {};
}

void Remove(RecoveryHold& hold) {
    QFile::remove(hold.path);
    if (hold.lock) hold.lock->unlock();
    hold.lock.reset();
}

std::optional<LeftOverPlan> FindOne() {
    const QDir folder(PlanRecovery::Folder());
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.") + QLatin1String(kRecoveryFileExtension)},
                                                     QDir::Files, QDir::Time);
    for (const QFileInfo& info : files) {
        auto hold = NewHold(info.absoluteFilePath());
        if (!Lock(*hold)) continue;  // a running planner's
        QFile file(hold->path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.read(static_cast<qint64>(kLargestInput) + 1);
        // One that cannot be read is left where it is, for the user to look at.
        auto inputs = ReadRecoveryFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!inputs) continue;
        return LeftOverPlan{std::move(*inputs), info.lastModified(), std::move(hold)};
    }
    return std::nullopt;
}

}  // namespace

PlanRecovery::PlanRecovery(Snapshot snapshot, QObject* parent)
    : QObject(parent), snapshot_(std::move(snapshot)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kWriteDelayMs);
    connect(&timer_, &QTimer::timeout, this, &PlanRecovery::write);
}

QString PlanRecovery::Folder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1String("/recovery");
}

void PlanRecovery::changed() { timer_.start(); }

void PlanRecovery::flush() {
    if (timer_.isActive()) write();
}

void PlanRecovery::write() {
    timer_.stop();
    if (!hold_)
        hold_ = NewHold(Folder() + QLatin1String("/plan-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                        QLatin1Char('.') + QLatin1String(kRecoveryFileExtension));
    Writer().start([hold = hold_, make = snapshot_(), self = QPointer<PlanRecovery>(this)] {
        const QString why = Write(*hold, make());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, why] {
                if (!self) return;
                if (!why.isEmpty() && !self->failing_) emit self->failed(why);
                self->failing_ = !why.isEmpty();
            },
            Qt::QueuedConnection);
    });
}

void PlanRecovery::settled() {
    timer_.stop();
    if (!hold_) return;
    Writer().start([hold = std::move(hold_)] { Remove(*hold); });
}

void PlanRecovery::adopt(const LeftOverPlan& plan) {
    settled();
    hold_ = plan.hold;
}

void PlanRecovery::FindLeftOver(QObject* context, std::function<void(std::optional<LeftOverPlan>)> found) {
    Writer().start([context = QPointer<QObject>(context), found = std::move(found)] {
        auto left = FindOne();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, found, left = std::move(left)] {
                if (context) found(left);
            },
            Qt::QueuedConnection);
    });
}

void PlanRecovery::FinishWrites() { Writer().waitForDone(); }

void PlanRecovery::Release(const LeftOverPlan& plan, bool remove) {
    if (remove) Writer().start([hold = plan.hold] { Remove(*hold); });
}

}  // namespace maskcraft
