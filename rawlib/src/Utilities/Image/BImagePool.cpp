/*
 * Hands out large image buffers from one arena reserved up front, and falls back to malloc for
 * requests the arena cannot serve. A whole buffer can be halved repeatedly, down to class 3, an
 * eighth of a buffer; free whole buffers wait in freeBuffers and free pieces in freePieces by
 * class. Tags around a block record its class and buddy, so freeing needs only the user pointer
 * and can merge halves back into their parent. Directly malloced blocks carry no tags and are
 * recognised through directBlocks. One recursive mutex guards these shared lists.
 */
#include "Utilities/Image/BImagePool.h"

#include "Utilities/Image/ImageServices.h"
#include "Utilities/Image/TileSize.h"

#include <QDebug>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// Tag sets nested inside a piece that can still be halved 0, 1, 2 or 3 times: successive halvings
// add 2, 4 and 8, hence 2, 6 and 14.
const int BImagePool::interiorTags[4] = {0, 2, 6, 14};

static_assert(sizeof(BImagePool::Tag_Tail) == 20, "tail tag is 20 bytes");
static_assert(sizeof(BImagePool::Tag_Head) == 64, "head tag is 64 bytes");

namespace {
// Tags may sit at addresses that are not pointer-aligned (block lengths are multiples of 4
// only), so they are always copied in and out.
BImagePool::Tag_Head readHead(const char* at)
{
    BImagePool::Tag_Head h;
    std::memcpy(&h, at, sizeof h);
    return h;
}
void writeHead(char* at, const BImagePool::Tag_Head& h) { std::memcpy(at, &h, sizeof h); }
void writeTail(char* at)
{
    BImagePool::Tag_Tail t;
    t.init();
    std::memcpy(at, &t, sizeof t);
}
// Reads just the first four bytes, so magic has to stay the first field of Tag_Head.
uint32_t magicAt(const char* head)
{
    uint32_t m;
    std::memcpy(&m, head, 4);
    return m;
}
} // namespace

void BImagePool::Tag_Tail::init()
{
    for (int i = 0; i < 5; ++i)
        guard[i] = 111 * (i + 1);
}

int TileSize::s_width = 256;
int TileSize::s_height = 256;
int TileSize::s_pad = 4;

void BImagePool::plannedSize(double memory, double preference, unsigned* bufferSize, unsigned* bufferCount)
{
    const double units = std::trunc(memory * preference * 320.0 + 64.0);
    // The product is formed in 64 bits and reduced below 2^31 to fit an unsigned. With the default
    // tile size a buffer takes (264 * 12 + 80) * 264 = 857472 bytes, so 1024 units, or 536870912
    // bytes, give 626 buffers.
    const unsigned budget = unsigned((uint64_t(units) * 524288u) % 2147483648u);
    *bufferSize =
        unsigned(((2 * TileSize::s_pad + TileSize::s_width) * 12 + 80) * (2 * TileSize::s_pad + TileSize::s_height));
    *bufferCount = budget / *bufferSize;
}

BImagePool* BImagePool::instance()
{
    // TileSize is also read during this first call, so it must be set beforehand; later changes do
    // not resize the pool.
    static BImagePool* pool = [] {
        unsigned size, count;
        // The memory manager's size and "KSPMEMORY" preference, read once.
        plannedSize(ImageServices::memorySize(), ImageServices::sizePreference(), &size, &count);
        return new BImagePool(size, count, false);
    }();
    return pool;
}

BImagePool::BImagePool(unsigned bufferSize_, unsigned bufferCount_, bool zeroCopy_)
    : bufferSize(bufferSize_), blockSize(bufferSize_ + 15 * kTagBytes), bufferCount(bufferCount_),
      zeroCopy(zeroCopy_)
{
    if (zeroCopy)
        return;
    for (;;) {
        arenaSize = bufferCount * blockSize;
        if (arenaSize == 0)
            break;
        arena = static_cast<char*>(std::malloc(arenaSize));
        if (arena)
            break;
        // Stopping here keeps the unsigned count from wrapping below zero: 626 is retried as 526,
        // 426 and so on down to 26, then given up.
        if (bufferCount <= 100) {
            // Nothing could be reserved: every request goes to the heap.
            bufferCount = 0;
            arenaSize = 0;
            break;
        }
        bufferCount -= 100;
    }
    qDebug() << "Created" << bufferCount << "buffers of" << bufferSize;
    freeBuffers.reserve(bufferCount);
    for (unsigned i = 0; i < bufferCount; ++i) {
        char* head = arena + size_t(i) * blockSize;
        Tag_Head h{};
        h.magic = kFreeMagic;
        h.sizeClass = 0;
        h.tail = reinterpret_cast<Tag_Tail*>(head + blockSize - sizeof(Tag_Tail));
        h.own.init();
        writeHead(head, h);
        writeTail(head + blockSize - sizeof(Tag_Tail));
        freeBuffers.push_back(head);
    }
}

BImagePool::~BImagePool()
{
    for (char* p : directBlocks)
        std::free(p);
    std::free(arena);
}

// Full length of a class k piece, including its own tags and room for those of every later cut.
// Class 2 is a quarter buffer plus 3 tag sets: one for each class 3 half and one of its own. Class
// 0 would give 15, matching blockSize.
unsigned BImagePool::pieceLength(int k) const
{
    return (bufferSize >> k) + kTagBytes * unsigned(interiorTags[3 - k]) + kTagBytes;
}

// Pass lock as false when the mutex is already held, as allocateLocked does.
char* BImagePool::direct_malloc_p(unsigned size, bool lock)
{
    if (lock)
        mutex.lock();
    // Asking for at least one byte means a null result can only be a failure.
    char* p = static_cast<char*>(std::malloc(size ? size : 1));
    if (!p) {
        if (lock)
            mutex.unlock();
        throw std::bad_alloc();
    }
    try {
        directBlocks.insert(p);
    } catch (...) {
        // Recording the pointer can itself run out of memory; without this the block would leak.
        std::free(p);
        if (lock)
            mutex.unlock();
        throw;
    }
    if (lock)
        mutex.unlock();
    return p;
}

char* BImagePool::allocate_p(unsigned size, CLBuffer** out)
{
    if (out)
        *out = nullptr;
    // For 857472-byte buffers the lower limit is 53592 - 16384 = 37208 bytes.
    if (size > bufferSize || size < (bufferSize >> 4) - 16384u)
        return direct_malloc_p(size, true);
    std::lock_guard<std::recursive_mutex> locker(mutex);
    return allocateLocked(size, out);
}

char* BImagePool::allocateLocked(unsigned size, CLBuffer** out)
{
    int k = 0;
    // Picks the smallest class that still holds the request. For 100000 bytes, 857472, 428736 and
    // 214368 all exceed 200000, so k reaches 3, whose pieces hold 107184.
    while ((bufferSize >> k) > 2 * size && k < 3)
        ++k;

    // For k = 0 only whole buffers count, which is what lets takeWholeBuffer call back()
    // unchecked.
    bool available = !freeBuffers.empty();
    for (int c = k; c >= 1 && !available; --c)
        available = !freePieces[c].empty();
    if (!available)
        return direct_malloc_p(size, false);

    if (k > 0) {
        makeAvailable(k);
        // Found free above, so cut for this class; a piece is never taken from an empty class.
        if (freePieces[k].empty())
            return direct_malloc_p(size, false);
        char* head = *freePieces[k].begin();
        freePieces[k].erase(freePieces[k].begin());
        Tag_Head h = readHead(head);
        h.magic = kUsedMagic;
        h.size = int32_t(size);
        h.userTail = nullptr;
        const unsigned usable = pieceLength(k) - kTagBytes;
        // A second tail goes directly behind the requested bytes if it fits; otherwise userTail
        // stays null.
        if (usable > size + sizeof(Tag_Tail)) {
            char* ut = head + sizeof(Tag_Head) + size;
            writeTail(ut);
            h.userTail = reinterpret_cast<Tag_Tail*>(ut);
        }
        writeHead(head, h);
        if (out)
            *out = h.clBuffer;
        return head + sizeof(Tag_Head);
    }
    return takeWholeBuffer() + sizeof(Tag_Head);
}

// The mutex must be held and freeBuffers must not be empty. The head is rebuilt because an earlier
// cut may have changed it.
char* BImagePool::takeWholeBuffer()
{
    char* head = freeBuffers.back();
    freeBuffers.pop_back();
    Tag_Head h{};
    h.magic = kFreeMagic;
    h.sizeClass = 0;
    h.tail = reinterpret_cast<Tag_Tail*>(head + blockSize - sizeof(Tag_Tail));
    h.own.init();
    writeHead(head, h);
    writeTail(head + blockSize - sizeof(Tag_Tail));
    return head;
}

void BImagePool::makeAvailable(int k)
{
    std::lock_guard<std::recursive_mutex> locker(mutex);
    if (k <= 0 || k > 3 || !freePieces[k].empty())
        return;
    // The nearest larger class with a free piece (0: a whole buffer), cut down one class at a
    // time: a loop, not a recursion, so every class index is plainly within the table.
    int from = k - 1;
    while (from > 0 && freePieces[from].empty())
        --from;
    // With only whole buffers free and k = 3, this leaves one class 1, one class 2 and two class 3
    // pieces free.
    for (int c = from + 1; c <= k; ++c) {
        char* parent;
        if (c == 1) {
            if (freeBuffers.empty())
                return;  // nothing to cut: the caller finds the class still empty
            parent = takeWholeBuffer();
        } else {
            std::set<char*>& larger = freePieces[c - 1];
            if (larger.empty())
                return;
            const auto taken = larger.begin();
            parent = *taken;
            larger.erase(taken);
        }
        Tag_Head ph = readHead(parent);
        // A cut piece must read as used, or freeing its buddy would merge over the pieces inside
        // it. A whole buffer has no buddy.
        if (c > 1)
            ph.magic = kUsedMagic;
        ph.size = 0;
        writeHead(parent, ph);

        const unsigned len = pieceLength(c);
        char* first = parent + sizeof(Tag_Head);
        char* second = first + len;
        for (char* piece : {first, second}) {
            Tag_Head h{};
            h.magic = kFreeMagic;
            h.sizeClass = c;
            h.buddy = reinterpret_cast<Tag_Head*>(piece == first ? second : first);
            h.clBuffer = ph.clBuffer;
            h.tail = reinterpret_cast<Tag_Tail*>(piece + len - sizeof(Tag_Tail));
            h.userTail = nullptr;
            h.size = 0;
            h.own.init();
            writeHead(piece, h);
            writeTail(piece + len - sizeof(Tag_Tail));
            freePieces[c].insert(piece);
        }
    }
}

bool BImagePool::is_cut_buffer_available(int sizeClass) const
{
    std::lock_guard<std::recursive_mutex> locker(mutex);
    if (!freeBuffers.empty())
        return true;
    for (int c = sizeClass; c >= 1; --c)
        if (!freePieces[c].empty())
            return true;
    return false;
}

bool BImagePool::inArena(const char* block) const
{
    return arena && block >= arena && block < arena + arenaSize;
}

void BImagePool::free_p(char* block)
{
    if (!block)
        return;
    std::lock_guard<std::recursive_mutex> locker(mutex);
    freeLocked(block);
}

void BImagePool::freeLocked(char* block)
{
    if (zeroCopy || !inArena(block)) {
        auto it = directBlocks.find(block);
        if (it != directBlocks.end()) {
            directBlocks.erase(it);
            std::free(block);
            return;
        }
        if (!zeroCopy) {
            // A block the pool never handed out: report it and leave it alone rather than
            // reading tags that are not there.
            qDebug("Image Pool: Unexpected block: %8x", unsigned(reinterpret_cast<uintptr_t>(block)));
            return;
        }
    }
    char* head = block - sizeof(Tag_Head);
    Tag_Head h = readHead(head);
    if (h.sizeClass > 0) {
        char* buddy = reinterpret_cast<char*>(h.buddy);
        // Used covers both a buddy handed out and one cut further; either way the parent cannot be
        // rebuilt yet.
        if (magicAt(buddy) == kUsedMagic) {
            h.magic = kFreeMagic;
            h.size = 0;
            h.userTail = nullptr;
            writeHead(head, h);
            freePieces[h.sizeClass].insert(head);
        } else {
            // The buddy must leave the free set before merging, or its memory could be handed out
            // twice. The recursion climbs until a buddy is in use or class 0 is reached.
            freePieces[h.sizeClass].erase(buddy);
            char* lower = head < buddy ? head : buddy;
            // The parent's user area begins with the lower piece's head tag.
            freeLocked(lower);
        }
        return;
    }
    // Blocks listed in clBlocks are only unlisted; their memory is neither freed nor pooled here.
    auto cl = clBlocks.find(head);
    if (cl != clBlocks.end()) {
        clBlocks.erase(cl);
        return;
    }
    if (inArena(block))
        freeBuffers.push_back(head);
    else
        std::free(head);
}

size_t BImagePool::freeBufferCount() const
{
    std::lock_guard<std::recursive_mutex> locker(mutex);
    return freeBuffers.size();
}

size_t BImagePool::freePieceCount(int sizeClass) const
{
    std::lock_guard<std::recursive_mutex> locker(mutex);
    return sizeClass >= 1 && sizeClass <= 3 ? freePieces[sizeClass].size() : 0;
}

size_t BImagePool::directBlockCount() const
{
    std::lock_guard<std::recursive_mutex> locker(mutex);
    return directBlocks.size();
}

// Valid only for blocks preceded by a head tag, so not for those from direct_malloc_p.
int BImagePool::sizeClassOf(const char* block)
{
    return readHead(block - sizeof(Tag_Head)).sizeClass;
}

void qBreak(char* text)
{
    // The fixed format keeps percent signs in text from being interpreted.
    qFatal("%s", text);
}
