// Work whose cost grows with the plan (saving, printing) runs as a job on a
// thread of its own: the window keeps answering, a job that has run for a
// second shows its progress and what remains, and Cancel stops it at the
// next part, within a fraction of a second.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "maskcraft/uint128.h"

class QWidget;

namespace maskcraft {

// What a job and the window share: the job reports how far it got and
// looks at `Cancelled()` between parts.
class JobControl {
public:
    bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    void Cancel() noexcept { cancelled_ = true; }
    // Parts done of `total`, in the unit the job was started with.
    void SetTotal(const UInt128& total) {
        const std::lock_guard lock(mutex_);
        total_ = total;
    }
    void SetDone(const UInt128& done) {
        const std::lock_guard lock(mutex_);
        done_ = done;
    }
    std::pair<UInt128, UInt128> DoneOfTotal() const {
        const std::lock_guard lock(mutex_);
        return {done_, total_};
    }

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    UInt128 done_, total_;
};

struct JobResult {
    enum class State { Done, Cancelled, Failed };
    State state = State::Done;
    QString error;  // for Failed: the real reason, ready to show
    static JobResult Failure(QString why) { return {State::Failed, std::move(why)}; }
};

struct JobDescription {
    QString title;  // "Saving plan.csv"
    QString unit;   // what Done() counts: "subnets", "pages"
};

// Starts `work` on a thread of its own and returns at once. `finished` runs
// on the window's thread once the work has returned, unless `parent` is
// gone by then.
void StartJob(QWidget* parent, JobDescription description, std::function<JobResult(JobControl&)> work,
              std::function<void(const JobResult&)> finished);

// Jobs still running. At exit each is cancelled and waited for, which takes
// no longer than its next part.
int RunningJobs();
void CancelJobsAndWait();

// Whole numbers grouped as the user's locale groups them, as messages and
// figures state sizes: "4,194,304", "4.194.304", "41,94,304". Text that is
// not all digits ("varies") is left as it is.
QString Grouped(const UInt128& n);
QString Grouped(std::string_view decimal);
// A size in bytes as a reader takes it in: "370 MB", "1.2 GB", "512 bytes".
QString SizeText(double bytes);

}  // namespace maskcraft
