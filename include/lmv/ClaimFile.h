// A claim that lasts as long as its holder: a file locked (flock) by the process that holds it.
// The kernel lets go of the lock when the holder ends, however it ends, so a claim is free exactly
// when its file is there and unlocked, or is not there at all.
// A new claim's file appears under its name already locked: it is made unnamed (O_TMPFILE, or
// under a name of its own where the file system has none), locked, and only then linked in. A
// process that sweeps the claims of ended holders can therefore never lock and remove the claim
// of a holder that is still making it.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lmv {

namespace claimdetail {

inline std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A locked file of no name (or of a temporary name, given back in `temporary`) in `folder`.
inline int lockedUnnamed(const std::string& path, std::string& temporary)
{
    temporary.clear();
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
#endif
    if (fd < 0) {
        static unsigned counter = 0;
        temporary = path + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
        fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (!temporary.empty())
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)::unlink(temporary.c_str());
        (void)::close(fd);  // failing already: the answer given stands
        errno = error;
        return -1;
    }
    return fd;
}

// Links the locked file in under `path`; false (errno EEXIST among others) when it cannot be.
inline bool linkIn(int fd, const std::string& temporary, const std::string& path)
{
    bool linked;
    if (temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    } else {
        linked = ::link(temporary.c_str(), path.c_str()) == 0;
        const int error = errno;
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)::unlink(temporary.c_str());
        errno = error;
    }
    return linked;
}

}  // namespace claimdetail

// Takes the claim at `path`: the locked descriptor, or -1 with errno EWOULDBLOCK when a live
// holder has it (another errno when it cannot be tried). A free claim is taken over; a missing one
// is made when `make` is set (else -1 with ENOENT).
inline int takeClaim(const std::string& path, bool make = true)
{
    // Each turn loses only to another process that changed the name meanwhile.
    for (int turn = 0; turn < 64; ++turn) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            struct stat held, named;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                (void)::close(fd);  // failing already: the answer given stands
                errno = error;
                return -1;
            }
            // Still the file of that name: the holder before may have removed it meanwhile.
            if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev)
                return fd;
            (void)::close(fd);  // a lock or a folder handle: nothing was written through it
            continue;
        }
        if (errno != ENOENT || !make)
            return -1;
        std::string temporary;
        fd = claimdetail::lockedUnnamed(path, temporary);
        if (fd < 0)
            return -1;
        if (claimdetail::linkIn(fd, temporary, path))
            return fd;
        const int error = errno;
        (void)::close(fd);  // failing already: the answer given stands
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EWOULDBLOCK;
    return -1;
}

// Lets go of a claim taken with takeClaim; with `remove`, its file goes first, while still locked,
// so that no process takes a claim on a file that is gone.
inline void releaseClaim(int fd, const std::string& path, bool remove)
{
    if (fd < 0)
        return;
    if (remove)
        // A claim left behind names a process that is gone, and the next claim takes it over.
        (void)::unlink(path.c_str());
    (void)::close(fd);  // a lock or a folder handle: nothing was written through it
}

}  // namespace lmv
