// Writing a file so that the target is either the old file or the complete new one. The bytes go
// to an unnamed file in the target's folder (O_TMPFILE), which is linked in and renamed over the
// target only after every write succeeded, the data reached the disk and its size matches what
// was written. A run killed midway leaves nothing behind. Where the file system has no unnamed
// files a hidden ".NAME.tmp-XXXXXX" file stands in (and the unnamed file has that name for a
// moment before the rename); such files older than a day (left by killed runs) are removed on the
// next save into the folder, whichever kind of temporary it uses.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "Codecs.h"

namespace lmv::imageio {
namespace {
std::atomic<bool> g_failBeforeCommit{false};
std::atomic<bool> g_dropLastByte{false};
std::atomic<bool> g_failSync{false};
std::atomic<int> g_syncs{0};
std::atomic<bool> g_refuseDirect{false};
}
void testing::failWritesBeforeCommit(bool fail) { g_failBeforeCommit = fail; }
void testing::dropLastByteBeforeCommit(bool drop) { g_dropLastByte = drop; }
void testing::failSyncBeforeCommit(bool fail) { g_failSync = fail; }
int testing::dataSyncs() { return g_syncs.load(); }
void testing::refuseDirectWrites(bool refuse) { g_refuseDirect = refuse; }
}  // namespace lmv::imageio

namespace lmv::imageio::detail {

namespace {

constexpr char kTempMarker[] = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // the XXXXXX of mkstemp
constexpr time_t kStaleAge = 24 * 60 * 60;
constexpr size_t kDirectFrom = size_t(1) << 20;  // bytes: smaller writes gain nothing from it

// A full disk is said as the other programs of the suite say it, not as the system call's text.
std::string errnoText(int code) { return code == ENOSPC || code == EDQUOT ? "the disk is full" : strerror(code); }

// Why a file cannot be replaced: one marked immutable or append-only refuses it to anyone (EPERM),
// and the mark, which the user can take off, is named.
std::string replaceRefusal(const std::string& target, int code)
{
    if (code != EPERM)
        return errnoText(code);
    const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    int flags = 0;
    const bool flagged = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        (void)close(fd);  // opened for reading only: closing it loses nothing
    if (!flagged || (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) == 0)
        return errnoText(code);
    return std::string("it is marked ") + (flags & FS_IMMUTABLE_FL ? "immutable" : "append-only") + " (" +
           strerror(code) + ")";
}

// Brings the temporary file's data to the disk; tests count it and make it fail as a failing
// disk would.
int syncData(int fd)
{
    ++g_syncs;
    if (g_failSync) {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}

// ".NAME.tmp-XXXXXX": the name a temporary file of ours has in `dir`.
bool isOurTemporaryName(const char* name)
{
    const size_t n = strlen(name);
    const size_t marker = sizeof kTempMarker - 1;
    if (n < 1 + 1 + marker + kTempSuffixLength || name[0] != '.')
        return false;
    return memcmp(name + n - kTempSuffixLength - marker, kTempMarker, marker) == 0;
}

// The XXXXXX of a temporary's name.
std::string randomSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::string suffix(kTempSuffixLength, 'X');
    for (char& c : suffix)
        c = kChars[rng() % (sizeof kChars - 1)];
    return suffix;
}

}  // namespace

void removeStaleTemporaries(const std::string& dir, time_t now)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const int dfd = dirfd(d);
    while (const dirent* e = readdir(d)) {
        if (!isOurTemporaryName(e->d_name))
            continue;
        struct stat st;
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime > kStaleAge)
            unlinkat(dfd, e->d_name, 0);
    }
    closedir(d);
}

AtomicFile::AtomicFile(std::string target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0)
        (void)close(m_fd);  // never committed: the temporary goes, nothing of it is kept
    if (!m_committed && !m_temp.empty())
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)unlink(m_temp.c_str());
}

bool AtomicFile::create(std::string& error)
{
    const size_t slash = m_target.rfind('/');
    m_dir = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash == 0 ? 1 : slash);
    m_base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    if (m_base.empty()) {
        error = "no file name in output path '" + m_target + "'";
        return false;
    }
    // A file being replaced keeps its permissions. A new one is created as any program's new
    // file is, 0666 less the umask (or the folder's default ACL): the kernel applies it.
    struct stat st {};
    const bool replacing = stat(m_target.c_str(), &st) == 0;
    const mode_t kept = st.st_mode & 07777;
    // Until it has the kept mode the data is the owner's alone.
    const mode_t createMode = replacing ? 0600 : 0666;
    // A run killed between linking its unnamed file in and the rename leaves a named one too.
    removeStaleTemporaries(m_dir, time(nullptr));
#ifdef O_TMPFILE
    // Naming the file at the end needs /proc (or a capability that root has).
    if (m_allowUnnamed && (access("/proc/self/fd", F_OK) == 0 || geteuid() == 0)) {
        m_fd = open(m_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, createMode);
        if (m_fd >= 0) {
            if (replacing)
                fchmod(m_fd, kept);
            return true;
        }
        // Folders that cannot be written fail the same way below, with the usual message.
    }
#endif
    // mkstemp's files are 0600 whatever the umask: the name is made here instead.
    int code = 0;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const std::string name = m_dir + "/." + m_base + kTempMarker + randomSuffix();
        m_fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        code = errno;
        if (m_fd >= 0)
            m_temp = name;
        else if (code != EEXIST)
            break;
    }
    if (m_fd < 0) {
        error = "cannot create a file in '" + m_dir + "': " + errnoText(code);
        return false;
    }
    if (replacing)
        fchmod(m_fd, kept);
    return true;
}

bool AtomicFile::setDirect(bool on)
{
    const int flags = fcntl(m_fd, F_GETFL);
    return flags >= 0 && fcntl(m_fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

// The whole blocks of a large write go straight to the disk where the file system takes them so:
// the data is brought to the disk before the rename anyway, and a copy in the page cache only
// costs the kernel fresh pages for every photograph (and pushes other files out of the cache in a
// batch). The rest, and everything where direct writing is refused, goes the usual way.
bool AtomicFile::write(const void* data, size_t size, std::string& error)
{
    const char* p = static_cast<const char*>(data);
    size_t direct = 0;
#ifdef STATX_DIOALIGN
    struct statx sx {};
    if (size >= kDirectFrom && statx(m_fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 &&
        (sx.stx_mask & STATX_DIOALIGN) && sx.stx_dio_mem_align > 0 && sx.stx_dio_offset_align > 0 &&
        reinterpret_cast<uintptr_t>(p) % sx.stx_dio_mem_align == 0 && m_written % sx.stx_dio_offset_align == 0) {
        direct = size / sx.stx_dio_offset_align * sx.stx_dio_offset_align;
        if (!setDirect(true))
            direct = 0;
    }
#endif
    if (direct > 0) {
        const uint64_t before = m_written;
        const bool ok = writeAll(p, direct, true, error);
        setDirect(false);
        if (!ok)
            return false;
        const size_t done = size_t(m_written - before);
        p += done;
        size -= done;
    }
    return writeAll(p, size, false, error);
}

// With `direct`, stops (true) at the first write the file system refuses to take directly or
// takes in part, for the rest to go the usual way.
bool AtomicFile::writeAll(const char* p, size_t size, bool direct, std::string& error)
{
    while (size > 0) {
        ssize_t n;
        if (direct && g_refuseDirect) {
            n = -1;
            errno = EINVAL;
        } else {
            n = ::write(m_fd, p, size);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (direct && n < 0 && errno == EINVAL)
            return true;
        if (n <= 0) {
            error = "cannot write '" + m_target + "': " + errnoText(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        size -= size_t(n);
        m_written += uint64_t(n);
        if (direct && size > 0)
            return true;
    }
    return true;
}

bool AtomicFile::linkIntoFolder(std::string& error)
{
    // A hidden name beside the target, then a rename over it: linkat cannot replace a file.
    char procPath[64];
    snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = m_dir + "/." + m_base + kTempMarker + randomSuffix();
        int rc = linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (rc != 0 && errno != EEXIST)
            rc = linkat(AT_FDCWD, procPath, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (rc == 0) {
            m_temp = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = "cannot write '" + m_target + "': " + errnoText(errno);
    return false;
}

bool AtomicFile::commit(std::string& error)
{
    if (m_fd < 0) {
        error = "cannot write '" + m_target + "': the file was not created";
        return false;
    }
    if (g_failBeforeCommit) {
        error = "cannot write '" + m_target + "': " + errnoText(ENOSPC);
        return false;
    }
    if (syncData(m_fd) != 0) {
        error = "cannot write '" + m_target + "': " + errnoText(errno);
        return false;
    }
    if (g_dropLastByte && m_written > 0)
        (void)!ftruncate(m_fd, off_t(m_written - 1));
    struct stat st;
    if (fstat(m_fd, &st) != 0 || uint64_t(st.st_size) != m_written) {
        error = "cannot write '" + m_target + "': the file came out " + std::to_string(uint64_t(st.st_size)) +
                " bytes instead of " + std::to_string(m_written);
        return false;
    }
    if (m_temp.empty() && !linkIntoFolder(error))
        return false;
    if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int why = errno;
        error = "cannot replace '" + m_target + "': " + replaceRefusal(m_target, why);
        return false;
    }
    m_committed = true;
    (void)close(m_fd);  // flushed and checked before: the close has nothing left to report
    m_fd = -1;
    // The rename itself reaches the disk only with the folder.
    const int dir = open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // Some file systems cannot flush a folder; the file itself was flushed and checked.
        (void)fsync(dir);
        (void)close(dir);  // a folder opened to be flushed: nothing was written through it
    }
    return true;
}

}  // namespace lmv::imageio::detail
