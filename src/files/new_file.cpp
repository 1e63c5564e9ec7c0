#include "files/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/caught_error.h"
#include "files/file_io.h"

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Gives the temporary file `temporary` the name `name` if that is free: 0,
// EEXIST when it is taken, or another errno.
int takeName(int folder, const std::string& temporary, const std::string& name) {
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a second link fails just
    // the same when the name is taken.
    if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) return errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    return 0;
}

// Closes the descriptor it holds when it goes.
struct Descriptor {
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string failure(const std::string& path, int error) {
    return path + ": cannot write: " + std::generic_category().message(error);
}

// Gives `temporary` in the open folder the first free name of nameFor(1),
// nameFor(2), ...; the temporary file stays where it is when none is taken.
NewFileWrite nameIn(int folder, const std::string& folderPath, const std::string& temporary,
                    const std::function<std::string(int)>& nameFor, int attempts) {
    NewFileWrite result;
    std::string path = joined(folderPath, nameFor(1));
    int error = 0;
    for (int n = 1; n <= attempts; ++n) {
        const std::string name = nameFor(n);
        path = joined(folderPath, name);
        error = takeName(folder, temporary, name);
        if (error == 0) {
            ::fsync(folder);
            result.path = path;
            return result;
        }
        if (error != EEXIST) break;
    }
    result.error = error == EEXIST
                       ? path + ": cannot write: " + std::to_string(attempts) + " names tried, all taken"
                       : failure(path, error);
    result.path = path;
    return result;
}

// The name the file would take now: the first of nameFor(1), nameFor(2),
// ... that nothing in the open folder holds (a dangling link holds its name).
std::string freeName(int folder, const std::string& folderPath, const std::function<std::string(int)>& nameFor,
                     int attempts) {
    for (int n = 1; n <= attempts; ++n) {
        const std::string name = nameFor(n);
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return joined(folderPath, name);
    }
    return joined(folderPath, nameFor(1));
}

NewFileWrite write(const std::string& folderPath, std::string_view text,
                   const std::function<std::string(int)>& nameFor, int attempts) {
    NewFileWrite result;
    const Descriptor folder(::open(folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        result.path = joined(folderPath, nameFor(1));
        result.error = failure(result.path, errno);
        return result;
    }
    // A failure before the file takes its name speaks of the name it would
    // have taken, not of an older file that holds the first one.
    const std::string firstPath = freeName(folder.fd, folderPath, nameFor, attempts);
    result.path = firstPath;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryFileName(attempt);
        fd = ::openat(folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        result.error = failure(firstPath, errno);
        return result;
    }
    // The data reaches the disk before the file takes a name.
    int error = writeToDescriptor(fd, text);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;

    if (error != 0) {
        ::unlinkat(folder.fd, temporary.c_str(), 0);
        result.error = failure(firstPath, error);
        return result;
    }
    result = nameIn(folder.fd, folderPath, temporary, nameFor, attempts);
    if (!result.ok()) ::unlinkat(folder.fd, temporary.c_str(), 0);
    return result;
}

}  // namespace

std::string timeStampedName(const std::tm& now, int n, std::string_view extension) {
    char stamp[64];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M", &now);
    std::string name(stamp, length);
    if (n > 1) name += " " + std::to_string(n);
    name += extension;
    return name;
}

NewFileWrite nameNewFile(const std::string& folder, const std::string& temporary,
                         const std::function<std::string(int)>& nameFor, int attempts) {
    try {
        NewFileWrite result;
        const Descriptor folderFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folderFd.fd < 0) {
            result.error = failure(joined(folder, nameFor(1)), errno);
            return result;
        }
        return nameIn(folderFd.fd, folder, temporary, nameFor, attempts);
    } catch (...) {
        NewFileWrite result;
        result.error = folder + ": cannot write: " + caughtError("not enough memory");
        return result;
    }
}

NewFileWrite writeNewFile(const std::string& folder, std::string_view text,
                          const std::function<std::string(int)>& nameFor, int attempts) {
    // Only running out of memory should throw here.
    try {
        return write(folder, text, nameFor, attempts);
    } catch (...) {
        NewFileWrite result;
        result.error = folder + ": cannot write: " + caughtError("not enough memory");
        return result;
    }
}
