#include "files/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/caught_error.h"
#include "base/printable.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* temporaryPrefix = ".zelvane-";
constexpr const char* temporarySuffix = ".tmp";

// Symbolic links followed before giving up, as the kernel's own limit.
constexpr int linkHops = 40;

std::string systemError(int error) { return std::generic_category().message(error); }

// Closes the descriptor it holds when it goes, unless closed earlier.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int fd() const { return fd_; }

    // 0, or the errno of a failed close (which can report a lost write).
    int close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Keeps SIGPIPE from this thread while it lives, so that a write to a pipe
// whose reader has gone fails with EPIPE instead of ending the program. A
// SIGPIPE raised meanwhile is taken off the pending set before the old mask
// comes back.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
        sigset_t pending;
        alreadyPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
    ~PipeSignalHeld() {
        const int savedErrno = errno;
        sigset_t pending;
        if (!alreadyPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipeSignal_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        errno = savedErrno;
    }

private:
    sigset_t pipeSignal_;
    sigset_t previous_;
    bool alreadyPending_ = false;
};

// What a file that is not a regular file is, in words.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a special file";
}

FileText refused(std::string error) {
    FileText result;
    result.error = std::move(error);
    return result;
}

std::string tooLarge(const std::string& path, off_t size, std::size_t limitBytes) {
    return path + ": too large: " + std::to_string(size) + " bytes, more than the " + std::to_string(limitBytes) +
           " bytes allowed";
}

// `cut`: the first limitBytes bytes of a larger file, rather than a refusal.
FileText readBounded(const std::string& path, std::size_t limitBytes, bool cut = false) {
    limitBytes = std::min<std::size_t>(limitBytes, SIZE_MAX - 1);  // one byte past it must still count
    // A look before opening, so that no device is opened at all ...
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return refused(path + ": no such file");
        return refused(path + ": cannot read: " + systemError(errno));
    }
    if (!S_ISREG(info.st_mode)) return refused(path + ": " + kindOf(info.st_mode) + ", not a regular file");
    if (!cut && static_cast<std::uintmax_t>(info.st_size) > limitBytes)
        return refused(tooLarge(path, info.st_size, limitBytes));

    // ... and a look at what was opened, since the name may have been given
    // to a fifo or a device in between. O_NONBLOCK keeps the open of a fifo
    // from waiting for a writer.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) {
        if (errno == ENOENT) return refused(path + ": no such file");
        return refused(path + ": cannot open: " + systemError(errno));
    }
    if (::fstat(file.fd(), &info) != 0) return refused(path + ": cannot read: " + systemError(errno));
    if (!S_ISREG(info.st_mode)) return refused(path + ": " + kindOf(info.st_mode) + ", not a regular file");
    if (!cut && static_cast<std::uintmax_t>(info.st_size) > limitBytes)
        return refused(tooLarge(path, info.st_size, limitBytes));

    // The stated size is only a hint (it is 0 for many files under /proc, and
    // a file can grow while it is read), so the buffer grows as needed, to
    // one byte past the limit at most: reading that byte means too large.
    const std::size_t ceiling = cut ? limitBytes : limitBytes + 1;
    FileText result;
    std::string& text = result.text;
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), limitBytes) + (cut ? 0 : 1));
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (cut && used >= ceiling) break;
            if (used >= ceiling)
                return refused(path + ": too large: grew past the " + std::to_string(limitBytes) +
                               " bytes allowed while being read");
            text.resize(std::min(ceiling, std::max<std::size_t>(used * 2, 4096)));
        }
        const ssize_t got = ::read(file.fd(), &text[used], text.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return refused(path + ": cannot read: " + systemError(errno));
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    text.resize(used);
    return result;
}

// Opens `path` for writing with `flags` added, refusing a fifo with no reader
// at once: without O_NONBLOCK the open would wait for a reader forever. Once
// open, writes wait as usual (a full pipe waits for its reader to read).
// Returns the descriptor, or -1 with the reason in `why`.
int openWithoutWaiting(const char* path, int flags, std::string& why) {
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
        why = errno == ENXIO ? "a fifo with no reader" : systemError(errno);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

FileWrite failedWrite(const std::string& path, const std::string& why) { return {path + ": cannot write: " + why}; }

// The file a write to `path` lands in: `path` itself, or the final target of
// the symbolic links it names (which need not exist). Links in the folders
// along the way are left to the kernel. 0, or an errno.
int followLinks(const std::string& path, fs::path& target) {
    fs::path current(path);
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current;
            return 0;
        }
        if (hops == linkHops) return ELOOP;
        std::error_code error;
        const fs::path link = fs::read_symlink(current, error);
        if (error) return error.value();
        // A relative link is relative to the folder that holds it.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
}

FileWrite replaceAtomically(const std::string& path, const fs::path& target, const struct stat* existing,
                            std::string_view text) {
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return failedWrite(path, "a directory");
    fs::path folderPath = target.parent_path();
    if (folderPath.empty()) folderPath = ".";

    // Everything below happens relative to the open folder, so the folder's
    // path is looked up once and its length never matters again.
    Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0) return failedWrite(path, systemError(errno));

    // The rename needs only the folder's permission; a file the user made
    // read-only is refused as the shell would refuse it.
    if (existing != nullptr && ::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return failedWrite(path, systemError(EACCES));

    // O_EXCL: never reuse a file someone else is writing, even a second
    // thread of this process; the next attempt takes the next name.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryFileName(attempt);
        fd = ::openat(folder.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return failedWrite(path, systemError(errno));
    Descriptor out(fd);

    int error = 0;
    if (existing != nullptr) {
        struct stat made {};
        if (::fstat(out.fd(), &made) == 0 && (made.st_uid != existing->st_uid || made.st_gid != existing->st_gid)) {
            // Only root may give a file away; anyone else keeps it as created.
            if (::fchown(out.fd(), existing->st_uid, existing->st_gid) != 0) {
            }
        }
        // After the chown, which clears the set-id bits.
        if (::fchmod(out.fd(), existing->st_mode & 07777) != 0) error = errno;
    }
    // The data reaches the disk before the rename makes it the file's content.
    if (error == 0) error = writeToDescriptor(out.fd(), text);
    if (error == 0 && ::fsync(out.fd()) != 0) error = errno;
    const int closed = out.close();
    if (error == 0) error = closed;
    if (error == 0 && ::renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(folder.fd(), temporary.c_str(), 0);
        return failedWrite(path, systemError(error));
    }
    // The rename itself reaches the disk; if this fails the new text is in
    // place all the same.
    ::fsync(folder.fd());
    return {};
}

// A character device or a fifo: opened and written as the shell would.
FileWrite writeDirectly(const std::string& path, const fs::path& target, std::string_view text) {
    std::string why;
    Descriptor out(openWithoutWaiting(target.c_str(), 0, why));
    if (out.fd() < 0) return failedWrite(path, why);
    struct stat info {};
    if (::fstat(out.fd(), &info) != 0) return failedWrite(path, systemError(errno));
    if (S_ISREG(info.st_mode)) {
        // Replaced by a regular file since the look at it.
        out.close();
        return replaceAtomically(path, target, &info, text);
    }
    if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) return failedWrite(path, kindOf(info.st_mode));

    int error = writeToDescriptor(out.fd(), text);
    const int closed = out.close();
    if (error == 0) error = closed;
    if (error != 0) return failedWrite(path, systemError(error));
    return {};
}

FileWrite writeFile(const std::string& path, std::string_view text) {
    fs::path target;
    if (const int error = followLinks(path, target); error != 0) return failedWrite(path, systemError(error));

    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return failedWrite(path, systemError(errno));
        return replaceAtomically(path, target, nullptr, text);
    }
    if (S_ISREG(info.st_mode)) return replaceAtomically(path, target, &info, text);
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return writeDirectly(path, target, text);
    return failedWrite(path, kindOf(info.st_mode));
}

std::string placeProblem(const std::string& path) {
    fs::path target;
    if (const int error = followLinks(path, target); error != 0) return failedWrite(path, systemError(error)).error;
    struct stat info {};
    const bool exists = ::lstat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return failedWrite(path, systemError(errno)).error;
    if (exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) return {};
    if (exists && !S_ISREG(info.st_mode)) return failedWrite(path, kindOf(info.st_mode)).error;
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return failedWrite(path, "a directory").error;
    fs::path folderPath = target.parent_path();
    if (folderPath.empty()) folderPath = ".";
    Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0) {
        const int error = errno;
        return failedWrite(path, error == ENOENT ? "no such folder" : systemError(error)).error;
    }
    if (exists && ::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return failedWrite(path, systemError(EACCES)).error;
    // The folder must take the temporary file a write goes through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporaryFileName(attempt);
        const int fd = ::openat(folder.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(folder.fd(), temporary.c_str(), 0);
            return {};
        }
        if (errno != EEXIST) return failedWrite(path, systemError(errno)).error;
    }
    return failedWrite(path, systemError(EEXIST)).error;
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// All three work through system calls and error codes; only an allocation
// can throw in them (std::bad_alloc), and that must not end the program. The
// path may hold any bytes but a message shows it printable.
FileText readSmallFile(const std::string& path, std::size_t limitBytes) {
    try {
        FileText result = readBounded(path, limitBytes);
        if (!result.ok()) result.error = printable(result.error);
        return result;
    } catch (...) {
        return refused(printable(path) + ": " + caughtError("not enough memory to read it"));
    }
}

FileText readFileStart(const std::string& path, std::size_t bytes) {
    try {
        FileText result = readBounded(path, bytes, true);
        if (!result.ok()) result.error = printable(result.error);
        return result;
    } catch (...) {
        return refused(printable(path) + ": " + caughtError("not enough memory to read it"));
    }
}

FileWrite writeFileAtomically(const std::string& path, std::string_view text) {
    try {
        FileWrite result = writeFile(path, text);
        if (!result.ok()) result.error = printable(result.error);
        return result;
    } catch (...) {
        return {printable(path) + ": cannot write: " + caughtError("not enough memory")};
    }
}

std::string outputPlaceProblem(const std::string& path) {
    try {
        return printable(placeProblem(path));
    } catch (...) {
        return printable(path) + ": cannot write: " + caughtError("not enough memory");
    }
}

OutputTarget outputTarget(const std::string& path) {
    OutputTarget result;
    try {
        fs::path target;
        if (const int error = followLinks(path, target); error != 0) {
            result.error = systemError(error);
            return result;
        }
        result.path = target.string();
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno != ENOENT) result.error = systemError(errno);
            return result;
        }
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))
            result.stream = true;
        else if (!S_ISREG(info.st_mode))
            result.error = kindOf(info.st_mode);
    } catch (...) {
        result.error = caughtError("not enough memory");
    }
    return result;
}

int copyDescriptor(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        if (const int error = writeToDescriptor(to, std::string_view(buffer, static_cast<std::size_t>(got))); error != 0)
            return error;
    }
}

int openOutputFile(const std::string& path, std::string& why) {
    try {
        return openWithoutWaiting(path.c_str(), O_CREAT | O_TRUNC, why);
    } catch (...) {
        why = caughtError("not enough memory");
        return -1;
    }
}

int writeToDescriptor(int fd, std::string_view text, int stallMilliseconds) {
    PipeSignalHeld held;
    const char* data = text.data();
    std::size_t left = text.size();
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(stallMilliseconds, 0));
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && stallMilliseconds >= 0) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (wait <= 0) return ETIMEDOUT;
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, static_cast<int>(wait)) < 0 && errno != EINTR) return errno;
                continue;
            }
            return errno;
        }
        deadline = Clock::now() + std::chrono::milliseconds(std::max(stallMilliseconds, 0));
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

std::string temporaryFileName(int attempt) {
    return temporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(attempt) + temporarySuffix;
}

bool isTemporaryFileName(std::string_view name) {
    const std::string_view prefix = temporaryPrefix;
    const std::string_view suffix = temporarySuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    return dash != std::string_view::npos && allDigits(middle.substr(0, dash)) && allDigits(middle.substr(dash + 1));
}
