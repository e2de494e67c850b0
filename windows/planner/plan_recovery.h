// A planner's unsaved inputs kept in a file of their own, so that a program
// that is killed or crashes loses nothing: written a second after the last
// change, atomically and off the window's thread; removed once the plan is
// saved or its changes discarded. The next start finds a file that no
// running planner holds and offers it back.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "maskcraft/recovery_file.h"

namespace maskcraft {

// A recovery file and its lock; used on the writer's thread only.
struct RecoveryHold;

// A file a program left when it ended with unsaved changes, locked while
// it is held, so that no other running Maskcraft offers it as well.
struct LeftOverPlan {
    TypedInputs inputs;
    QDateTime changed;
    std::shared_ptr<RecoveryHold> hold;
};

class PlanRecovery : public QObject {
    Q_OBJECT

public:
    // What is kept: `snapshot`, called on the window's thread, takes what
    // the plan holds (cheaply: copies that share) and gives the function
    // that makes the file's inputs of it on the writer's thread.
    using Snapshot = std::function<std::function<TypedInputs()>()>;
    PlanRecovery(Snapshot snapshot, QObject* parent);

    // The plan has changes that are not saved.
    void changed();
    // Writes what `changed` waits to write, at once: the window is going.
    void flush();
    // The plan was saved, or its changes discarded: its file goes.
    void settled();
    // A left-over file restored into this plan: it is this plan's from now on.
    void adopt(const LeftOverPlan& plan);

    // Where the files are: the program's own data folder.
    static QString Folder();
    // Looks for the newest left-over file off the window's thread, and
    // calls `found` with it (or none) on `context`'s thread.
    static void FindLeftOver(QObject* context, std::function<void(std::optional<LeftOverPlan>)> found);
    // Lets a left-over file go: removed, or kept for the next start.
    static void Release(const LeftOverPlan& plan, bool remove);
    // At exit, once the windows are gone: what was asked is done.
    static void FinishWrites();

signals:
    // A write failed: once, until one succeeds again.
    void failed(const QString& why);

private:
    void write();

    Snapshot snapshot_;
    QTimer timer_;
    std::shared_ptr<RecoveryHold> hold_;
    bool failing_ = false;
};

}  // namespace maskcraft
