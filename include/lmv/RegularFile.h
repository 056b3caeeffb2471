// Every reader of a photograph opens it through here. A name may stand for a pipe, a device or a
// socket: opened the ordinary way, a pipe without a writer blocks the reader for good and a device
// never ends. The file is opened without waiting (O_NONBLOCK) and refused unless what was opened
// is a regular file, so nothing can be swapped in between a check and the open.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lmv {

// The reason a name that is no regular file gives, after "'name' ".
inline const char* notRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder, not a file";
    if (S_ISFIFO(mode))
        return "is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

// A descriptor open for reading on the regular file `path` names, or -1. On -1, errno holds the
// system's reason, or EISDIR (a folder) or ENXIO (a pipe, a device, a socket) for a name that
// opened but is no regular file; `why` (when given) gets the reason in words, to follow "'name' ".
inline int openRegularFile(const char* path, std::string* why = nullptr)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int code = errno;
        struct stat st;
        if (code == ENXIO && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
            if (why)
                *why = notRegularReason(st.st_mode);  // a socket does not open at all
        } else if (why)
            *why = code == ENOENT ? "does not exist" : std::string("cannot be read: ") + std::strerror(code);
        errno = code;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        if (why)
            *why = std::string("cannot be read: ") + std::strerror(code);
        (void)::close(fd);  // opened for reading only: closing it loses nothing
        errno = code;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why)
            *why = notRegularReason(st.st_mode);
        (void)::close(fd);  // opened for reading only: closing it loses nothing
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    // Reads of a regular file never wait; the flag goes so that nothing downstream sees it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The same as a stdio stream ("rb"); nullptr with errno as above.
inline FILE* openRegularStream(const char* path, std::string* why = nullptr)
{
    const int fd = openRegularFile(path, why);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int code = errno;
        (void)::close(fd);  // opened for reading only: closing it loses nothing
        if (why)
            *why = std::string("cannot be read: ") + std::strerror(code);
        errno = code;
    }
    return f;
}

// The whole of a regular file, read rather than mapped (a map of a file cut short while it is read
// kills the reader). False with `why` set when the file cannot be opened, is larger than `limit`
// or cannot be read to its end.
inline bool readRegularFile(const char* path, std::string& bytes, std::string* why = nullptr,
                            uint64_t limit = uint64_t(1) << 32)
{
    bytes.clear();
    const int fd = openRegularFile(path, why);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) > limit) {
        if (why)
            *why = "is too large to be read";
        (void)::close(fd);  // opened for reading only: closing it loses nothing
        return false;
    }
    try {
        bytes.resize(size_t(st.st_size));
    } catch (...) {
        (void)::close(fd);  // memory ran short: passed on, with the file (read only) closed
        throw;
    }
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (why)
                *why = n == 0 ? std::string("was cut short while it was read")
                              : std::string("cannot be read: ") + std::strerror(errno);
            (void)::close(fd);  // opened for reading only: closing it loses nothing
            bytes.clear();
            return false;
        }
        got += size_t(n);
    }
    (void)::close(fd);  // opened for reading only: closing it loses nothing
    return true;
}

}  // namespace lmv
