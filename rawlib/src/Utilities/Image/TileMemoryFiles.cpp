/*
 * Lets a strip buffer be used as a file, with open, seek, read, write and close on small integer
 * descriptors, so that the TIFF codec can work in memory. A descriptor indexes a set of parallel
 * tables, and its slot goes from free to open to closed and back to free, so mfstile_close must
 * come before mfstile_destroy. Positions are stored from the buffer's beginning, while the file
 * itself starts at the window, which is where the buffer's cursor stood at open.
 */
#include "Utilities/Image/TileMemoryFiles.h"

#include "Utilities/Image/ImageServices.h"

#include <QDebug>
#include <QMutex>

#include <cstdint>

// Shared with the plain memory files: open, close and destroy of both families.
extern QMutex mfsLock;

namespace {
struct Tables {
    int64_t state[kMfsTileMaxFiles];
    IMemoryBufferPtr<unsigned char>* buffer[kMfsTileMaxFiles];
    int64_t windowStart[kMfsTileMaxFiles];
    int mode[kMfsTileMaxFiles];
    // The file's position and the end of what was written, both from the buffer's beginning:
    // the buffer's own cursor cannot stand one past its last element.
    int64_t position[kMfsTileMaxFiles];
    int64_t end[kMfsTileMaxFiles];
    bool owned[kMfsTileMaxFiles];
};
Tables g;
bool g_initialised = false;

constexpr int64_t kFree = -1, kOpen = 0, kClosed = -2;

bool isOpen(long fd) { return fd >= 0 && fd < kMfsTileMaxFiles && g_initialised && g.state[fd] == kOpen; }
// A closed file still exists: its size and buffer can be asked for until it is destroyed.
bool exists(long fd) { return fd >= 0 && fd < kMfsTileMaxFiles && g_initialised && g.state[fd] != kFree; }

int64_t bufferSize(long fd) { return int64_t(g.buffer[fd]->size()); }

// Puts the buffer's cursor on the file position (the last element when at the very end).
void placeCursor(long fd) { g.buffer[fd]->seek((unsigned long)g.position[fd]); }
} // namespace

int mfstile_open(IMemoryBufferPtr<unsigned char>& buffer, const char* mode)
{
    QMutexLocker locker(&mfsLock);
    if (!g_initialised) {
        for (int i = 0; i < kMfsTileMaxFiles; ++i) {
            g.state[i] = kFree;
            g.buffer[i] = nullptr;
            g.owned[i] = false;
        }
        g_initialised = true;
    }
    if (!mode)
        return -1;
    int fd = -1;
    for (int i = 0; i < kMfsTileMaxFiles; ++i)
        if (g.state[i] == kFree) {
            fd = i;
            break;
        }
    if (fd < 0)
        return -1;
    IMemoryBufferPtr<unsigned char>* use = &buffer;
    bool owned = false;
    int64_t start = int64_t(buffer.position());
    int64_t end = start;
    switch (mode[0]) {
    case 'w':
        if (buffer.size() == 0) {
            // An empty buffer opened for writing is left as it is, and the file gets one of its
            // own with a fixed capacity. The caller reaches that one through mfstile_map.
            use = createNewUint8Buffer();
            try {
                use->allocate(32769, -1);
            } catch (...) {
                // The slot is marked open only further down, so a failed allocation leaves it
                // free.
                delete use;
                return -1;
            }
            owned = true;
            start = end = 0;
        }
        break;
    case 'a':
        break;
    case 'r':
        if (buffer.size() == 0)
            return -1;
        // A file to be read ends where its buffer ends; one to be written starts out ending at the
        // window start.
        end = int64_t(buffer.size());
        break;
    default:
        return -1;
    }
    g.state[fd] = kOpen;
    g.buffer[fd] = use;
    g.windowStart[fd] = start;
    g.mode[fd] = mode[0];
    g.position[fd] = start;
    g.end[fd] = end;
    g.owned[fd] = owned;
    return fd;
}

int mfstile_lseek(long fd, int offset, int whence)
{
    if (!isOpen(fd) || (offset < 0 && whence == 0))
        return -1;
    int64_t pos;
    switch (whence) {
    case 0:
        pos = g.windowStart[fd] + offset;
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
    // A position equal to the buffer size is allowed, as in a file read to its end.
    if (pos < g.windowStart[fd] || pos > bufferSize(fd))
        return -1;
    g.position[fd] = pos;
    // Seeking past the written end moves the end there, without touching the bytes between.
    if (pos > g.end[fd])
        g.end[fd] = pos;
    placeCursor(fd);
    // Counted from the buffer's beginning, unlike mfstile_tell: with a window start of 10, seeking
    // to offset 5 returns 15, and mfstile_tell then gives 5.
    return int(pos);
}

int mfstile_tell(long fd) { return isOpen(fd) ? int(g.position[fd] - g.windowStart[fd]) : -1; }

int mfstile_read(long fd, void* dst, int size)
{
    if (!isOpen(fd) || size < 0 || !dst)
        return -1;
    // All or nothing: with 100 bytes in the buffer and the position at 98, a read of 4 returns 0
    // and moves nothing.
    if (g.position[fd] + size > bufferSize(fd))
        return 0;
    placeCursor(fd);
    g.buffer[fd]->copyTo(static_cast<unsigned char*>(dst), (unsigned long)size);
    g.position[fd] += size;
    placeCursor(fd);
    return size;
}

int mfstile_write(long fd, const void* src, int size)
{
    if (!isOpen(fd) || g.mode[fd] == 'r' || size < 0 || !src)
        return -1;
    if (g.position[fd] + size > bufferSize(fd))
        return -1; // the strips cannot grow
    placeCursor(fd);
    g.buffer[fd]->copy(static_cast<const unsigned char*>(src), (unsigned long)size);
    g.position[fd] += size;
    if (g.position[fd] > g.end[fd])
        g.end[fd] = g.position[fd];
    placeCursor(fd);
    return size;
}

bool mfstile_readWordB(long fd, unsigned short& word)
{
    unsigned char b[2];
    if (mfstile_read(fd, b, 2) != 2)
        return false;
    // High byte first: 0x12 then 0x34 gives 0x1234. On a failed read the word keeps its old value.
    word = static_cast<unsigned short>(b[0] << 8 | b[1]);
    return true;
}

int mfstile_size(long fd) { return exists(fd) ? int(bufferSize(fd)) : -1; }

int mfstile_map(long fd, IMemoryBufferPtr<unsigned char>** buffer)
{
    if (!exists(fd) || !buffer)
        return -1;
    *buffer = g.buffer[fd];
    return 0;
}

int mfstile_unmap(long) { return 0; }

int mfstile_close(long fd)
{
    QMutexLocker locker(&mfsLock);
    if (!isOpen(fd))
        return -1;
    // The buffer stays in the table, so the slot cannot be opened again before mfstile_destroy.
    g.state[fd] = kClosed;
    return 0;
}

int mfstile_destroy(long fd, bool freeBuffer)
{
    QMutexLocker locker(&mfsLock);
    if (fd < 0 || fd >= kMfsTileMaxFiles || !g_initialised || g.state[fd] != kClosed) {
        qDebug("Mfs bad destroy");
        return -1;
    }
    g.state[fd] = kFree;
    // Only a buffer made at open is deleted here, never the caller's. Without freeBuffer it lives
    // on, and whoever took it through mfstile_map has to delete it.
    if (freeBuffer && g.owned[fd])
        delete g.buffer[fd];
    g.buffer[fd] = nullptr;
    g.owned[fd] = false;
    return 0;
}

TIFF* TIFFTileMemOpen(int fd, const char* name, const char* mode)
{
    if (!isOpen(fd))
        return nullptr;
    const int64_t start = g.windowStart[fd];
    ImageServices::TiffProcs procs;
    // The mfstile functions count in int, so a larger request is refused rather than cut short by
    // the conversion.
    procs.read = [fd](void* b, int64_t n) -> int64_t { return n > INT32_MAX ? -1 : mfstile_read(fd, b, int(n)); };
    procs.write = [fd](const void* b, int64_t n) -> int64_t { return n > INT32_MAX ? -1 : mfstile_write(fd, b, int(n)); };
    // The codec counts from the window start.
    procs.seek = [fd, start](int64_t off, int whence) -> int64_t {
        if (off > INT32_MAX || off < -int64_t(INT32_MAX))
            return -1;
        const int r = mfstile_lseek(fd, int(off), whence);
        return r < 0 ? r : r - start;
    };
    procs.size = [fd, start]() -> int64_t {
        const int s = mfstile_size(fd);
        return s < 0 ? s : s - start;
    };
    // Closing through the codec only marks the descriptor closed; mfstile_destroy must still
    // follow to free the slot.
    procs.close = [fd]() -> int { return mfstile_close(fd); };
    TIFF* tif = ImageServices::openTiff(std::move(procs), name ? name : "memory", mode);
    if (tif)
        TIFFSetFileno(tif, fd);
    return tif;
}
