// ReplacingFile on POSIX: O_EXCL names beside the file, fsync, rename, and a
// signal handler that unlinks the one temporary in flight.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "output_path.h"
#include "replacing_file.h"

namespace maskcraft {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP};

// The handler reads only this: a path written while the signals are blocked.
char gTemporary[4096];
volatile std::sig_atomic_t gHaveTemporary = 0;
struct sigaction gPrevious[kSignals.size()];

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (gHaveTemporary) unlink(gTemporary);
    // The disposition the program had before, then the signal again: a
    // killed process must look killed to its parent.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == signal) sigaction(signal, &gPrevious[i], nullptr);
    raise(signal);
}

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

Refusal<std::string> Reason(int error) { return Refusal(std::string(std::strerror(error))); }

// Writes through a buffer of its own straight to the descriptor.
class DescriptorBuffer final : public std::streambuf {
public:
    int fd = -1;

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (!Drain()) return 0;
        if (static_cast<std::size_t>(size) < buffer_.size() - used_) {
            std::memcpy(buffer_.data() + used_, data, static_cast<std::size_t>(size));
            used_ += static_cast<std::size_t>(size);
            return size;
        }
        return Write(data, static_cast<std::size_t>(size));
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return Drain() ? 0 : traits_type::eof();
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        const std::size_t used = used_;
        used_ = 0;
        return Write(buffer_.data(), used) == static_cast<std::streamsize>(used);
    }
    std::streamsize Write(const char* data, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<std::streamsize>(done);
    }
    std::array<char, 1 << 16> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace

struct ReplacingFile::System {
    std::string path, temporary;
    DescriptorBuffer buffer;
    bool open = false;
    bool direct = false;  // written through: no temporary, nothing to rename

    // With the signals blocked: the handler has nothing left to remove.
    void Forget() {
        gHaveTemporary = 0;
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
        open = false;
    }
    void Discard() {
        if (!open) return;
        if (direct) {
            ::close(buffer.fd);
            open = false;
            return;
        }
        SignalsBlocked blocked;
        ::close(buffer.fd);
        ::unlink(temporary.c_str());
        Forget();
    }
};

ReplacingFile::ReplacingFile(std::string path) : system_(std::make_unique<System>()) { system_->path = std::move(path); }

ReplacingFile::~ReplacingFile() { system_->Discard(); }

Checked ReplacingFile::Open() {
    System& s = *system_;
    const OutputPath destination = ResolveOutputPath(s.path);
    if (destination.error != 0) return Reason(destination.error);
    if (destination.direct) {
        const int fd = ::open(s.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return Reason(errno);
        s.buffer.fd = fd;
        s.open = s.direct = true;
        return kDone;
    }
    s.path = destination.path;
    const std::size_t slash = s.path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : s.path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? s.path : s.path.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return Reason(EISDIR);
    // A hidden name that says whose it is; O_EXCL makes it ours alone.
    unsigned salt = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt, salt = salt * 1103515245u + 12345u) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", salt);
        s.temporary = directory + "." + base + suffix;
        if (s.temporary.size() >= sizeof gTemporary) return Reason(ENAMETOOLONG);
        SignalsBlocked blocked;
        const int fd = ::open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Reason(errno);
        }
        // The file keeps its permissions (the umask's are for new files).
        if (destination.existed) ::fchmod(fd, static_cast<mode_t>(destination.mode));
        s.buffer.fd = fd;
        s.open = true;
        std::memcpy(gTemporary, s.temporary.c_str(), s.temporary.size() + 1);
        gHaveTemporary = 1;
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], nullptr, &gPrevious[i]);
            // A signal the caller ignores (nohup) stays ignored.
            if (gPrevious[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
        }
        return kDone;
    }
    return Reason(EEXIST);
}

std::streambuf& ReplacingFile::Buffer() { return system_->buffer; }

Checked ReplacingFile::Commit() {
    System& s = *system_;
    errno = 0;
    if (s.direct) {
        const bool written = s.buffer.pubsync() == 0;
        const int error = errno != 0 ? errno : EIO;
        const bool closed = ::close(s.buffer.fd) == 0;
        s.open = false;
        if (!written) return Reason(error);
        if (!closed) return Reason(errno);
        return kDone;
    }
    if (s.buffer.pubsync() != 0 || ::fsync(s.buffer.fd) != 0) {
        const int error = errno != 0 ? errno : EIO;
        s.Discard();
        return Reason(error);
    }
    {
        SignalsBlocked blocked;
        if (::close(s.buffer.fd) != 0 || ::rename(s.temporary.c_str(), s.path.c_str()) != 0) {
            const int error = errno;
            ::unlink(s.temporary.c_str());
            s.Forget();
            return Reason(error);
        }
        s.Forget();
    }
    // The new name on disk too; a directory that cannot be synced loses nothing now.
    const int dir = ::open(DirectoryOf(s.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return kDone;
}

}  // namespace maskcraft
