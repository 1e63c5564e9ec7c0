#include "files/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>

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

NewFileWrite write(const std::string& folderPath, std::string_view text,
                   const std::function<std::string(int)>& nameFor, int attempts) {
    NewFileWrite result;
    auto fail = [&](const std::string& path, int error) {
        result.error = path + ": cannot write: " + std::generic_category().message(error);
        return result;
    };
    const int folder = ::open(folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return fail(folderPath, errno);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryFileName(attempt);
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        ::close(folder);
        return fail(joined(folderPath, nameFor(1)), error);
    }
    int error = writeToDescriptor(fd, text);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;

    std::string name = nameFor(1);
    for (int n = 1; error == 0 && n <= attempts; ++n) {
        name = nameFor(n);
        const int taken = takeName(folder, temporary, name);
        if (taken == 0) {
            ::fsync(folder);
            ::close(folder);
            result.path = joined(folderPath, name);
            return result;
        }
        if (taken != EEXIST) error = taken;
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    ::close(folder);
    if (error == 0) {
        result.error = joined(folderPath, name) + ": cannot write: " + std::to_string(attempts) + " names taken";
        return result;
    }
    return fail(joined(folderPath, name), error);
}

}  // namespace

NewFileWrite writeNewFile(const std::string& folder, std::string_view text,
                          const std::function<std::string(int)>& nameFor, int attempts) {
    try {
        return write(folder, text, nameFor, attempts);
    } catch (const std::exception& exception) {
        NewFileWrite result;
        result.error = folder + ": cannot write: " + exception.what();
        return result;
    }
}
