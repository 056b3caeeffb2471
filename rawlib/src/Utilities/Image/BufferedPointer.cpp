/*
 * Holds a long array of elements in separately allocated strips, all equally long except for a
 * possibly shorter last one, and moves a cursor over them as if they were one array. Strips are
 * keyed by the index of their first element, so a position is found by rounding it down to a
 * multiple of the strip size. Pointers copied from one another form a group that shares the strips
 * and a counted, mutex-guarded Share, while each keeps its own map and cursor. Allocation replaces
 * the strips only while the group has a single member, and the last member to leave deletes them.
 * Bulk copies and fills start at the cursor and leave it where it was.
 */
#include "Utilities/Image/BufferedPointer.h"

#include "Utilities/Image/BImagePool.h"
#include "Utilities/Image/ImageServices.h"

#include <QDebug>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

// ---------------------------------------------------------------- storage and reservation

namespace {
class PoolSource : public StripSource
{
public:
    unsigned blockBytes() const override { return BImagePool::instance()->bufferSize; }
    char* allocate(unsigned bytes) override
    {
        // Failure is reported as null rather than by exception; TBufferedPointer::allocate() tests
        // for null and throws std::bad_alloc itself, so other sources must follow the same
        // convention.
        try {
            return BImagePool::instance()->allocate_p(bytes, nullptr);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    void release(char* block) override { BImagePool::instance()->free_p(block); }
};

PoolSource s_pool;
std::atomic<StripSource*> s_source{&s_pool};
} // namespace

StripSource* StripSource::current() { return s_source.load(); }

StripSource* StripSource::install(StripSource* source)
{
    // The previous source is returned so that a caller can put it back later; passing null
    // reinstates the image pool.
    return s_source.exchange(source ? source : &s_pool);
}

void StripReservation::pin(int blocks)
{
    // Zero is an ordinary argument here, because blocksFor() rounds a small buffer down to no
    // blocks.
    if (blocks > 0)
        ImageServices::pinTiles(blocks);
}

void StripReservation::unpin(int blocks)
{
    if (blocks > 0)
        ImageServices::unpinTiles(blocks);
}

// ---------------------------------------------------------------- strips

template <class T>
bool TBufferedStrip<T>::dump(QIODevice& out) const
{
    // A strip without data counts as success, while a short write counts as failure and makes the
    // caller stop.
    const qint64 bytes = qint64(size * sizeof(T));
    return !data || out.write(reinterpret_cast<const char*>(data), bytes) == bytes;
}

// ---------------------------------------------------------------- sharing and allocation

template <class T>
TBufferedPointer<T>::TBufferedPointer(const TBufferedPointer& other)
{
    // A source that has been through deref() has no Share, so the copy starts a group of its own
    // with an empty buffer.
    Share* s = other.share;
    if (!s) {
        share = new Share;
        allocate(0, -1);
        return;
    }
    // The count is raised before the lock is taken. An allocate() already past its reference check
    // holds the mutex, so the copy waits and sees the finished strips; one that comes later finds
    // a count above 1 and returns without touching them.
    s->refs.ref();
    QMutexLocker lock(&s->mutex);
    share = s;
    elementCount = other.elementCount;
    stripSize = other.stripSize;
    span = other.span;
    // A map of our own: map nodes are never shared between pointers of a group.
    for (auto it = other.strips.constBegin(); it != other.strips.constEnd(); ++it)
        strips.insert(it.key(), it.value());
    // The copy starts at element 0, not at the position of the pointer it was made from.
    if (elementCount != 0)
        land(0, false);
}

// Number of blocks to reserve, which can differ from the number of strips: a remainder counts only
// from half a strip on. With strips of 300, 1000 elements give 3 (remainder 100) and 1050 give 4
// (remainder 150). Pinning and unpinning must both use this formula with the same arguments, or
// the reservation drifts.
template <class T>
int TBufferedPointer<T>::blocksFor(uint64_t count, uint64_t stripSize)
{
    if (stripSize == 0)
        return 0;
    const uint64_t rest = count % stripSize;
    return int(count / stripSize + (rest > 0 && rest >= stripSize / 2 ? 1 : 0));
}

// Replaces the contents with room for count elements and puts the cursor on the first. A positive
// newSpan is the row length, and strips are then cut to whole rows so that no row crosses from one
// strip to the next. With no memory left the buffer ends up empty and std::bad_alloc goes on to
// the caller.
template <class T>
void TBufferedPointer<T>::allocate(unsigned long count, int newSpan)
{
    // Refused before anything changes: a row longer than one block leaves no whole row per
    // strip, and positions are counted in signed 32 bits.
    // An empty buffer without a row length asks nothing of the pool: default construction
    // must not create the pool before the start-up has set the tile size.
    StripSource* source = StripSource::current();
    const bool asksPool = count != 0 || newSpan > 0;
    uint64_t elements = asksPool ? source->blockBytes() / sizeof(T) : 0;
    // For example, a block of 500 elements with rows of 150 gives 450, three whole rows. Rows of
    // 600 give 500 - 500 = 0, which is refused below.
    if (newSpan > 0)
        elements -= elements % uint64_t(newSpan);
    if (asksPool && elements == 0)
        throw BError(QStringLiteral("a row of %1 elements does not fit in one buffer block").arg(newSpan),
                     IBError::InvalidImageSize);
    if (uint64_t(count) > kMaxBufferedElements)
        throw BError(QStringLiteral("%1 elements exceed the largest buffer").arg(count), IBError::InvalidImageSize);

    if (!share)
        share = new Share;
    QMutexLocker lock(&share->mutex);
    // Other pointers of the group hold the same Strip addresses, which doDealloc() would delete
    // under them. In that case the call returns without an error and the buffer keeps its old
    // size.
    if (share->refs.loadAcquire() != 1)
        return;
    // Must run before the fields below change, since it computes the blocks to unpin from the old
    // elementCount and stripSize.
    doDealloc();
    elementCount = count;
    span = newSpan;
    indexInStrip = 0;
    stripStart = 0;
    stripSize = elements;

    if (count == 0)
        return;
    const uint64_t full = count / stripSize;
    const uint64_t rest = count % stripSize;
    const int blocks = blocksFor(count, stripSize);
    // elementCount and stripSize are already set at this point, so if a strip fails below,
    // doDealloc() unpins exactly the number pinned here.
    StripReservation::pin(blocks);
    auto addStrip = [&](uint64_t start, uint64_t size) {
        // The unique_ptr owns the strip until the map has it, so an exception on the way does not
        // leak it.
        std::unique_ptr<Strip> s(new Strip);
        s->data = reinterpret_cast<T*>(source->allocate(unsigned(size * sizeof(T))));
        if (!s->data)
            throw std::bad_alloc();
        // Recorded for each strip because install() may change the current source while this
        // buffer lives.
        s->source = source;
        s->size = size;
        s->start = start;
        strips.insert((unsigned long)start, s.get());
        s.release();
    };
    try {
        // The short last strip comes first, then the full ones from the back. With 1000 elements
        // and strips of 300 the starts are 900 (100 elements), 600, 300 and 0. Lookups go by key,
        // so this order does not affect them.
        if (rest > 0)
            addStrip(full * stripSize, rest);
        for (uint64_t i = full; i-- > 0;)
            addStrip(i * stripSize, stripSize);
    } catch (const std::bad_alloc&) {
        // No half-made buffer: a later move over a missing strip would reach no storage.
        doDealloc();
        throw;
    }
    land(0, false);
}

// Deletes the strips for the whole group, so it may run only when no other pointer shares them;
// both allocate() and deref() check the count under the mutex first. It leaves stripSize and span
// as they are.
template <class T>
void TBufferedPointer<T>::doDealloc()
{
    for (Strip* s : qAsConst(strips))
        delete s;
    strips.clear();
    if (elementCount != 0)
        StripReservation::unpin(blocksFor(elementCount, stripSize));
    currentStrip = nullptr;
    elementCount = 0;
    indexInStrip = 0;
    stripStart = 0;
    availableInStrip = 0;
}

// Leaves the group and turns this pointer into an empty one without a Share. A second call does
// nothing.
template <class T>
void TBufferedPointer<T>::deref()
{
    Share* s = share;
    if (!s)
        return;
    bool last;
    {
        QMutexLocker lock(&s->mutex);
        last = !s->refs.deref();
        if (last)
            doDealloc();
        share = nullptr;
        // For a pointer that is not the last, this drops only its own map entries; the strips and
        // their reservation stay with the rest of the group.
        strips.clear();
        currentStrip = nullptr;
        elementCount = stripSize = 0;
        indexInStrip = 0;
        stripStart = 0;
        availableInStrip = 0;
    }
    // Deleted outside the block above, because the locker must release the mutex before the Share
    // that contains it goes away.
    if (last)
        delete s;
}

// ---------------------------------------------------------------- cursor

template <class T>
T& TBufferedPointer<T>::emptyAccess()
{
    throw BError(QStringLiteral("element access on an empty buffer"), IBError::NullImage);
}

template <class T>
TBufferedStrip<T>* TBufferedPointer<T>::stripHolding(uint64_t pos) const
{
    // The test for a zero stripSize also protects the modulo below. With strips of 300, position
    // 750 gives 750 - 150 = 600, the key of the third strip.
    if (stripSize == 0 || pos >= elementCount)
        return nullptr;
    return strips.value((unsigned long)(pos - pos % stripSize), nullptr);
}

// Puts the cursor on pos, or leaves it unchanged if no strip holds pos. The past-the-end state is
// kept as the last element with availableInStrip at 0, so currentStrip and indexInStrip still name
// real storage.
template <class T>
void TBufferedPointer<T>::land(uint64_t pos, bool pastEnd)
{
    Strip* s = stripHolding(pos);
    if (!s)
        return;
    currentStrip = s;
    stripStart = s->start;
    indexInStrip = int64_t(pos - s->start);
    availableInStrip = pastEnd ? 0 : int32_t(s->size - uint64_t(indexInStrip));
}

template <class T>
void TBufferedPointer<T>::moveBy(int64_t d)
{
    if (!currentStrip)
        return;
    // Short path for moves within the strip: with 300 elements and index 10, a step of 5 changes
    // index and remainder from 10 and 290 to 15 and 285. It is skipped past the end, where
    // indexInStrip still names the last element.
    if (availableInStrip > 0) {
        const int64_t target = indexInStrip + d;
        if (target >= 0 && uint64_t(target) < currentStrip->size) {
            indexInStrip = target;
            availableInStrip = int32_t(availableInStrip - d);
            return;
        }
    }
    const int64_t t = int64_t(position()) + d;
    // Moves are clamped: beyond the last element gives the past-the-end state, before the first
    // gives element 0.
    if (t >= int64_t(elementCount))
        land(elementCount - 1, true);
    else
        land(t < 0 ? 0 : uint64_t(t), false);
}

template <class T>
void TBufferedPointer<T>::seek(uint64_t pos)
{
    if (!currentStrip)
        return;
    if (pos < elementCount)
        land(pos, false);
    else
        land(elementCount - 1, true);
}

// Reads relative to the cursor without moving it. With strips of 300 and the cursor on 310, i =
// -20 falls outside the strip that starts at 300 and is looked up as position 290 in the first
// one. An offset outside the buffer yields the current element; an empty buffer throws.
template <class T>
T& TBufferedPointer<T>::at(int64_t i) const
{
    if (!currentStrip)
        return emptyAccess();
    const int64_t inStrip = indexInStrip + i;
    if (inStrip >= 0 && uint64_t(inStrip) < currentStrip->size)
        return currentStrip->data[inStrip];
    const int64_t p = int64_t(position()) + i;
    if (p >= 0)
        if (Strip* s = stripHolding(uint64_t(p)))
            return s->data[uint64_t(p) - s->start];
    return currentStrip->data[indexInStrip];
}

// Takes four elements as bytes, most significant first, and leaves the cursor behind them: 12 34
// 56 78 (hex) gives 0x12345678. Stepping one element at a time lets the value cross a strip
// boundary.
template <class T>
uint32_t TBufferedPointer<T>::read32_Big()
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        v = (v << 8) | uint32_t(at());
        moveBy(1);
    }
    return v;
}

// The same four elements read least significant first: 12 34 56 78 (hex) gives 0x78563412.
template <class T>
uint32_t TBufferedPointer<T>::read32_Little()
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        v |= uint32_t(at()) << (8 * k);
        moveBy(1);
    }
    return v;
}

// ---------------------------------------------------------------- bulk copies

namespace {
// Walks the strips from the position on: the current strip from the position, each later one
// from its start, until `n` elements are visited. `step(address, count)` sees each piece.
template <class Strips, class Strip, class Step>
void walk(const Strips& strips, Strip* current, int64_t index, unsigned long n, Step step)
{
    if (!current || n == 0)
        return;
    auto it = strips.constFind((unsigned long)current->start);
    uint64_t left = n;
    uint64_t from = uint64_t(index);
    for (; it != strips.constEnd() && left > 0; ++it, from = 0) {
        Strip* s = it.value();
        // From index 250 in strips of 300, 400 elements are visited as pieces of 50, 300 and 50.
        // What exceeds the last strip is dropped without notice.
        const uint64_t k = std::min<uint64_t>(s->size - from, left);
        step(s->data + from, k);
        left -= k;
    }
}
} // namespace

template <class T>
TBufferedPointer<T>& TBufferedPointer<T>::copy(const T* src, unsigned long n)
{
    if (!src)
        return *this;
    // src is captured by reference so that it advances from piece to piece. The strips are shared,
    // so every pointer of the group sees the new values.
    walk(strips, currentStrip, indexInStrip, n, [&src](T* at, uint64_t k) {
        std::memcpy(at, src, size_t(k) * sizeof(T));
        src += k;
    });
    return *this;
}

template <class T>
T* TBufferedPointer<T>::copyTo(T* dst, unsigned long n) const
{
    if (!dst)
        return dst;
    T* out = dst;
    walk(strips, currentStrip, indexInStrip, n, [&out](T* at, uint64_t k) {
        std::memcpy(out, at, size_t(k) * sizeof(T));
        out += k;
    });
    return dst;
}

// ---------------------------------------------------------------- fills

// Fills from the position on without moving it: `chunk(address, elements, first)` reads one
// piece and returns what it delivered in the caller's unit together with the elements placed.
// The fill ends at a short piece, at the end of the strips or when the caller gives up (asked
// after every strip but the first).
template <class T>
template <class Chunk>
int64_t TBufferedPointer<T>::fill(unsigned long n, const ICancellationSource* cancel, Chunk chunk)
{
    if (!currentStrip || n == 0)
        return 0;
    int64_t total = 0;
    uint64_t left = n;
    auto it = strips.constFind((unsigned long)currentStrip->start);
    uint64_t from = uint64_t(indexInStrip);
    for (bool first = true; it != strips.constEnd() && left > 0; ++it, from = 0, first = false) {
        Strip* s = it.value();
        const uint64_t k = std::min<uint64_t>(s->size - from, left);
        int64_t delivered = 0;
        const uint64_t placed = chunk(s->data + from, k, first, delivered);
        total += delivered;
        left -= placed;
        // A short piece means the source has run out or failed; going on would leave a gap before
        // the next strip.
        if (placed < k)
            break;
        // Asked after the strip has been read, so its elements stay in the buffer and are included
        // in the total.
        if (!first && cancel && cancel->isCancelled())
            break;
    }
    return total;
}

template <class T>
int64_t TBufferedPointer<T>::read(QIODevice* device, long long offset, unsigned long n, const ICancellationSource* cancel)
{
    // A device that cannot be positioned would fill the buffer from the wrong place.
    if (!device || !device->seek(offset))
        return 0;
    return fill(n, cancel, [device](T* at, uint64_t k, bool, int64_t& bytes) -> uint64_t {
        // The result is in bytes, while fill() needs whole elements: 7 bytes delivered for 2-byte
        // elements count as 7 in the total but as 3 elements placed. An error value of -1 becomes
        // 0 and ends the fill.
        const qint64 r = device->read(reinterpret_cast<char*>(at), qint64(k * sizeof(T)));
        bytes = r > 0 ? r : 0;
        return uint64_t(bytes) / sizeof(T);
    });
}

// Unlike the other two read() overloads, this one returns elements, not bytes; offset is still in
// bytes from the start of the file.
template <class T>
int64_t TBufferedPointer<T>::read(FILE* file, unsigned long offset, unsigned long n, const ICancellationSource* cancel)
{
    if (!file || std::fseek(file, long(offset), SEEK_SET) != 0)
        return 0;
    constexpr uint64_t kPiece = 65536;
    return fill(n, cancel, [file, cancel](T* at, uint64_t k, bool first, int64_t& elements) -> uint64_t {
        // The piece size counts elements. A first strip of 150000 is read as 65536, 65536 and
        // 18928; with a cancel source, each later strip is read in one call.
        const uint64_t piece = (first || !cancel) ? kPiece : k;
        uint64_t done = 0;
        while (done < k) {
            const uint64_t want = std::min(piece, k - done);
            const size_t got = std::fread(at + done, sizeof(T), size_t(want), file);
            done += got;
            if (got < want)
                break;
        }
        elements = int64_t(done);
        return done;
    });
}

// Calls the handle's own read procedure, so the bytes arrive undecoded and from wherever its
// stream currently stands; there is no seek here.
template <class T>
int64_t TBufferedPointer<T>::read(TIFF* tif, unsigned long n, const ICancellationSource* cancel)
{
    if (!tif)
        return 0;
    TIFFReadWriteProc proc = TIFFGetReadProc(tif);
    thandle_t client = TIFFClientdata(tif);
    return fill(n, cancel, [proc, client](T* at, uint64_t k, bool, int64_t& bytes) -> uint64_t {
        const tmsize_t r = proc(client, at, tmsize_t(k * sizeof(T)));
        bytes = r > 0 ? int64_t(r) : 0;
        return uint64_t(bytes) / sizeof(T);
    });
}

template <class T>
int64_t TBufferedPointer<T>::readRawStrip(TIFF* tif, unsigned int strip, unsigned long nBytes)
{
    if (!tif || !currentStrip)
        return 0;
    // TIFFReadRawStrip needs one contiguous target. If the rest of the current strip is large
    // enough it is read in place; otherwise it goes through a temporary block that copy() spreads
    // over the strips.
    if (uint64_t(availableInStrip) * sizeof(T) >= nBytes)
        return int64_t(TIFFReadRawStrip(tif, strip, address(), tmsize_t(nBytes)));
    std::vector<unsigned char> temp(nBytes);
    const tmsize_t r = TIFFReadRawStrip(tif, strip, temp.data(), tmsize_t(nBytes));
    if (r > 0)
        copy(reinterpret_cast<const T*>(temp.data()), (unsigned long)(uint64_t(r) / sizeof(T)));
    return int64_t(r);
}

template <class T>
void TBufferedPointer<T>::dump(const QString& path) const
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCritical("Error: can't open file \"%s\"", qPrintable(path));
        return;
    }
    // Strips are written in map order, without headers or gaps, so the file holds the elements as
    // one plain array. The first failed write ends the dump and leaves a partial file.
    for (const Strip* s : strips)
        if (!s->dump(out))
            return;
}

// ---------------------------------------------------------------- the interface

template <class T>
void MemoryBufferPtrImpl<T>::memset(unsigned char value)
{
    // Fills the whole buffer regardless of the cursor, and byte by byte: value 1 makes each
    // unsigned short 0x0101, that is 257.
    for (const TBufferedStrip<T>* s : target->stripMap())
        std::memset(s->data, value, size_t(s->size * sizeof(T)));
}

IMemoryBufferPtr<unsigned char>* createNewUint8Buffer()
{
    return new MemoryBufferPtrImpl<unsigned char>(new TBufferedPointer<unsigned char>, true);
}

IMemoryBufferPtr<unsigned short>* createNewUint16Buffer()
{
    return new MemoryBufferPtrImpl<unsigned short>(new TBufferedPointer<unsigned short>, true);
}

// The member templates are defined in this source file, so other sources can link only against the
// element types instantiated here; a new type needs its own lines.
template struct TBufferedStrip<unsigned char>;
template struct TBufferedStrip<unsigned short>;
template class TBufferedPointer<unsigned char>;
template class TBufferedPointer<unsigned short>;
template class MemoryBufferPtrImpl<unsigned char>;
template class MemoryBufferPtrImpl<unsigned short>;
