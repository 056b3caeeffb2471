/*
 * Keeps a fixed table of memory files as parallel arrays indexed by handle, with file-style calls
 * on top. A slot goes from free to open to closed and back to free: mfs_open claims the first free
 * one, mfs_close stops reads, writes and seeks but leaves the bytes for mfs_size and mfs_map, and
 * mfs_destroy releases the slot. Writes and seeks beyond the capacity pass through ensureCapacity.
 * TIFFMemOpen lays libtiff callbacks over an open slot.
 */
#include "TIFF/MemoryFiles.h"

#include <QDebug>
#include <QMutex>
#include <cstdint>
#include <cstring>
#include <new>

#include "TIFF/TiffClientIo.h"

QMutex mfsLock;

namespace {
struct Tables {
    int64_t state[kMfsMaxFiles];
    char* buffer[kMfsMaxFiles];
    int64_t capacity[kMfsMaxFiles];
    int64_t position[kMfsMaxFiles];
    int64_t end[kMfsMaxFiles];
    int mode[kMfsMaxFiles];
    bool owned[kMfsMaxFiles]; // the buffer was allocated here and may be grown and freed
};
Tables g;
// The zeroed table would read as open in every slot, since kOpen is 0. Handle checks therefore
// test this flag until the first mfs_open has marked all slots free.
bool g_initialised = false;

constexpr int64_t kFree = -1, kOpen = 0, kClosed = -2;
constexpr int64_t kGrowth = 32768;
// Positions and sizes are returned as int, so no file may reach beyond this.
constexpr int64_t kMaxSize = INT32_MAX;

bool isOpen(long fd) { return fd >= 0 && fd < kMfsMaxFiles && g_initialised && g.state[fd] == kOpen; }

// Makes room for `needed` bytes. Caller buffers are never moved or freed: a file over one
// cannot grow past the capacity it was opened with.
bool ensureCapacity(long fd, int64_t needed)
{
    if (needed <= g.capacity[fd])
        return true;
    if (!g.owned[fd] || needed > kMaxSize)
        return false;
    // The spare room saves a reallocation on every small write: a need of 40000 bytes allocates
    // 72768.
    const int64_t size = needed + kGrowth;
    // A failed allocation leaves the old buffer and its contents in place.
    char* grown = new (std::nothrow) char[size_t(size)];
    if (!grown)
        return false;
    if (g.end[fd] > 0)
        std::memcpy(grown, g.buffer[fd], size_t(g.end[fd]));
    delete[] g.buffer[fd];
    g.buffer[fd] = grown;
    g.capacity[fd] = size;
    return true;
}
} // namespace

long mfs_open(void* buffer, int capacity, int length, const char* mode)
{
    QMutexLocker locker(&mfsLock);
    if (!g_initialised) {
        for (int i = 0; i < kMfsMaxFiles; ++i) {
            g.state[i] = kFree;
            g.buffer[i] = nullptr;
            g.capacity[i] = 0;
            g.position[i] = 0;
            g.end[i] = 0;
            g.mode[i] = 0;
            g.owned[i] = false;
        }
        g_initialised = true;
    }
    // Refused before a slot is claimed, so a failed open leaves the table as it was.
    if (!mode || capacity < 0 || length < 0)
        return -1;
    long fd = -1;
    for (int i = 0; i < kMfsMaxFiles; ++i)
        if (g.state[i] == kFree) {
            fd = i;
            break;
        }
    if (fd < 0)
        return -1;
    char* buf = static_cast<char*>(buffer);
    int64_t cap = capacity, end = 0;
    bool owned = false;
    switch (mode[0]) {
    case 'a':
    case 'w':
        if (!buf) {
            buf = new (std::nothrow) char[32769];
            if (!buf)
                return -1;
            cap = 32768;
            owned = true;
        } else if (mode[0] == 'w') {
            // Bytes already in a caller's buffer count as content: capacity 100 and length 40 give
            // a size of 40, while the position still starts at 0.
            end = length;
        }
        break;
    case 'r':
        if (!buf)
            return -1;
        end = length;
        break;
    default:
        return -1;
    }
    if (end > cap)
        end = cap; // never claim data beyond the buffer
    g.state[fd] = kOpen;
    g.buffer[fd] = buf;
    g.capacity[fd] = cap;
    g.position[fd] = 0;
    g.end[fd] = end;
    g.mode[fd] = mode[0];
    g.owned[fd] = owned;
    return fd;
}

int mfs_lseek(long fd, int offset, int whence)
{
    if (!isOpen(fd) || (offset < 0 && whence == 0))
        return -1;
    int64_t pos;
    switch (whence) {
    case 0:
        pos = offset;
        break;
    case 1:
        pos = g.position[fd] + offset;
        break;
    case 2:
        pos = g.end[fd] + offset;
        break;
    default:
        return 0;
    }
    if (pos < 0 || pos > kMaxSize)
        return -1;
    if (pos > g.capacity[fd] && !ensureCapacity(fd, pos))
        return -1;
    g.position[fd] = pos;
    // A seek past the end lengthens the file: with the end at 10, seeking to 100 makes mfs_size
    // return 100.
    if (pos > g.end[fd])
        g.end[fd] = pos;
    return int(pos);
}

int mfs_tell(long fd) { return isOpen(fd) ? int(g.position[fd]) : -1; }

int mfs_read(long fd, void* dst, int size)
{
    if (!isOpen(fd) || size < 0)
        return -1;
    // Reads are all or nothing: at position 8 of a 10-byte file, a read of 4 returns 0 and does
    // not move.
    if (g.position[fd] + size > g.end[fd])
        return 0;
    std::memcpy(dst, g.buffer[fd] + g.position[fd], size_t(size));
    g.position[fd] += size;
    return size;
}

int mfs_write(long fd, const void* src, int size)
{
    if (!isOpen(fd) || g.mode[fd] == 'r' || size < 0)
        return -1;
    // Summed in 64 bits, so a position near INT32_MAX cannot overflow before the capacity check.
    const int64_t newPos = g.position[fd] + size;
    if (newPos > g.capacity[fd] && !ensureCapacity(fd, newPos))
        return -1;
    std::memcpy(g.buffer[fd] + g.position[fd], src, size_t(size));
    g.position[fd] = newPos;
    if (newPos > g.end[fd])
        g.end[fd] = newPos;
    return size;
}

int mfs_size(long fd)
{
    if (fd < 0 || fd >= kMfsMaxFiles || !g_initialised || g.state[fd] == kFree)
        return -1;
    return int(g.end[fd]);
}

int mfs_map(long fd, char** base, unsigned long* size)
{
    // Closed files keep their data until destroyed: a caller whose codec handle closed the
    // file maps it to collect what was written.
    if (fd < 0 || fd >= kMfsMaxFiles || !g_initialised || g.state[fd] == kFree)
        return -1;
    *base = g.buffer[fd];
    *size = static_cast<unsigned long>(g.end[fd]);
    return 0;
}

// Nothing to release, as mfs_map allocates nothing.
int mfs_unmap(long) { return 0; }

int mfs_close(long fd)
{
    QMutexLocker locker(&mfsLock);
    if (!isOpen(fd))
        return -1;
    g.state[fd] = kClosed;
    return 0;
}

int mfs_destroy(long fd, bool freeBuffer)
{
    QMutexLocker locker(&mfsLock);
    // An open file is refused too: mfs_close has to come first.
    if (fd < 0 || fd >= kMfsMaxFiles || !g_initialised || g.state[fd] != kClosed) {
        qDebug("Mfs bad destroy");
        return -1;
    }
    g.state[fd] = kFree;
    // A caller's buffer is left alone even when freeBuffer is true. When it is false, a pointer
    // obtained earlier from mfs_map stays usable after the slot is gone.
    if (freeBuffer && g.owned[fd]) {
        delete[] g.buffer[fd];
    }
    g.buffer[fd] = nullptr;
    g.owned[fd] = false;
    g.capacity[fd] = g.position[fd] = g.end[fd] = 0;
    return 0;
}

bool mfs_readWordB(long fd, unsigned short& word)
{
    if (!isOpen(fd) || g.position[fd] + 2 > g.end[fd])
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(g.buffer[fd] + g.position[fd]);
    // High byte first: 0x12 followed by 0x34 gives 0x1234.
    word = static_cast<unsigned short>(p[0] << 8 | p[1]);
    g.position[fd] += 2;
    return true;
}

TIFF* TIFFMemOpen(int fd, const char* name, const char* mode)
{
    if (!isOpen(fd))
        return nullptr;
    TiffClientIo::RawProcs procs;
    // The callbacks capture the handle by value because they outlive this call.
    procs.read = [fd](void* b, int64_t n) -> int64_t {
        int r = mfs_read(fd, b, int(n));
        return r;
    };
    procs.write = [fd](const void* b, int64_t n) -> int64_t { return mfs_write(fd, b, int(n)); };
    procs.seek = [fd](int64_t off, int whence) -> int64_t {
        // Checked before the narrowing to int, which could turn a huge offset into a valid-looking
        // one.
        if (off > kMaxSize || off < -kMaxSize)
            return -1;
        return mfs_lseek(fd, int(off), whence);
    };
    procs.size = [fd]() -> int64_t { return mfs_size(fd); };
    procs.close = [fd]() -> int { return mfs_close(fd); };
    TIFF* tif = TiffClientIo::open(std::move(procs), name ? name : "memory", mode);
    // Lets TIFFFileno give the memory file handle back.
    if (tif)
        TIFFSetFileno(tif, fd);
    return tif;
}
