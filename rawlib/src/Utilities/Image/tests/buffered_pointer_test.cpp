// Strip-buffered sample pointers over a test block source: geometry and reservation, the
// cursor, sharing, fills from devices, streams and TIFF handles, and the refusals.

#include "Asset/AnonAllocator.h"
#include "Utilities/Image/BImagePool.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Asset/MemoryManager.h"
#include "StripTestSource.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The pipeline's tile cache (the library registers it), so that reservations can be counted.
StackTileAllocator* tileCache()
{
    // The cast gives null when the registered object is of another type, and the callers
    // dereference the result at once, so the tile cache has to be registered before the first
    // SourceScope is built.
    return dynamic_cast<StackTileAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("StackTile")));
}

// Installs a source for one test and checks that everything went back.
struct SourceScope
{
    // The count is taken first because other users of the cache may already hold reservations. The
    // source must outlive the scope and the pointers under test must be gone before it ends, so
    // the tests declare them in the order source, scope, pointer.
    explicit SourceScope(TestSource& s) : source(s), pinnedBefore(tileCache()->pinned())
    {
        previous = StripSource::install(&s);
    }
    ~SourceScope()
    {
        // The source dies with the test body shortly after this, so the previous one has to be
        // back in place by then.
        StripSource::install(previous);
        EXPECT_EQ(source.live.load(), 0) << "every strip given back";
        EXPECT_EQ(tileCache()->pinned(), pinnedBefore) << "every reservation given back";
    }
    // Reservations made since the scope began, so expected values can be written as plain counts.
    int pinned() const { return tileCache()->pinned() - pinnedBefore; }
    TestSource& source;
    int pinnedBefore;
    StripSource* previous = nullptr;
};

template <class T>
T valueAt(uint64_t i)
{
    // Neighbours differ by 7, so a shift by one element shows. The moduli fit the element type,
    // and neither period divides a strip: for bytes, 4000 % 251 is 235, so a strip that is
    // repeated or skipped shows too. Example: i = 40 gives 283 % 251 = 32.
    return T(sizeof(T) == 1 ? (i * 7 + 3) % 251 : (i * 7 + 3) % 65521);
}

// Writes valueAt(i) to every element i through copy, which crosses strip ends by itself. The
// cursor ends at 0, because copy leaves it where seek put it.
template <class T>
void fillPattern(MemoryBufferPtrImpl<T>& p)
{
    std::vector<T> v(p.size());
    for (uint64_t i = 0; i < v.size(); ++i)
        v[i] = valueAt<T>(i);
    p.seek(0);
    p.copy(v.data(), (unsigned long)v.size());
}

template <class T>
struct Buffered : ::testing::Test
{
    static constexpr unsigned kBlock = 4000;
    // 4000 for bytes and 2000 for 16-bit elements. The tests state positions in terms of S so that
    // both kinds meet the same strip ends.
    static constexpr uint64_t S = kBlock / sizeof(T); // elements per strip
};
using Types = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(Buffered, Types);

} // namespace

TYPED_TEST(Buffered, StripsAndReservation)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    struct Row { uint64_t count; int strips; int pinned; uint64_t lastSize; };
    // A strip counts towards the reservation once it is at least half used. For bytes, 10000
    // elements leave 2000 in the third strip and reserve 3, while 9600 leave 1600 and reserve 2;
    // one element short of half a strip reserves nothing.
    const Row rows[] = {
        {0, 0, 0, 0},
        {S / 2 - 1, 1, 0, S / 2 - 1},
        {S / 2, 1, 1, S / 2},
        {S, 1, 1, S},
        {S * 5 / 2, 3, 3, S / 2},
        {S * 12 / 5, 3, 2, S * 12 / 5 - 2 * S},
        {3 * S, 3, 3, S},
    };
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        {
            TBufferedPointer<T> p;
            p.allocate((unsigned long)r.count, -1);
            MemoryBufferPtrImpl<T> w(p);
            EXPECT_EQ(w.size(), r.count);
            EXPECT_EQ(w.blockSize(), TestFixture::kBlock) << "in bytes for both kinds";
            EXPECT_EQ(p.stripElements(), r.count == 0 ? 0 : S);
            ASSERT_EQ(p.stripCount(), r.strips);
            EXPECT_EQ(scope.pinned(), r.pinned);
            EXPECT_EQ(source.live.load(), r.strips);
            uint64_t expectStart = 0;
            // The map is keyed by the index of the first element in each strip, so keys advance by
            // S, and the last strip alone may be shorter.
            for (auto it = p.stripMap().begin(); it != p.stripMap().end(); ++it) {
                EXPECT_EQ(it.key(), expectStart);
                EXPECT_EQ(it.value()->start, expectStart);
                const bool last = it + 1 == p.stripMap().end();
                EXPECT_EQ(it.value()->size, last ? r.lastSize : S);
                expectStart += S;
            }
            // available counts to the end of the current strip, not of the buffer; it is the
            // length that may be used through a plain pointer.
            EXPECT_EQ(w.available(), r.count == 0 ? 0 : int(std::min(r.count, S)));
            EXPECT_EQ(w.position(), 0u);
            // A second allocate on a sole pointer replaces everything.
            p.allocate(10, -1);
            EXPECT_EQ(p.stripCount(), 1);
            // Ten elements are far less than half a strip, so the reservation falls back to
            // nothing although one strip is held.
            EXPECT_EQ(scope.pinned(), 0);
        }
        EXPECT_EQ(source.live.load(), 0);
        EXPECT_EQ(scope.pinned(), 0);
    }
}

TYPED_TEST(Buffered, SpanRoundsTheStripDownToWholeRows)
{
    using T = TypeParam;
    TestSource source(4500);
    SourceScope scope(source);
    TBufferedPointer<T> p;
    p.allocate(9000, 1000);
    // For bytes, 4500 / 1000 gives 4 whole rows, hence 4000; for 16-bit elements the block holds
    // 2250, which is 2 rows, hence 2000. Without the rounding, the byte row from 4000 to 4999
    // would be split at 4500.
    EXPECT_EQ(p.stripElements(), sizeof(T) == 1 ? 4000u : 2000u);
    EXPECT_EQ(p.spanSize(), 1000);
    MemoryBufferPtrImpl<T> w(p);
    fillPattern(w);
    // After seekSpan a whole row lies behind the plain pointer.
    for (unsigned long row = 0; row < 9; ++row) {
        w.seekSpan(row);
        // Exactly 1000 at row 8, the last one, since the final strip ends with the data.
        ASSERT_GE(w.available(), 1000) << row;
        const T* line = w;
        EXPECT_EQ(line[999], valueAt<T>(row * 1000 + 999));
    }
}

TYPED_TEST(Buffered, CursorMovesAndClamps)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    TBufferedPointer<T> p;
    const uint64_t n = S * 5 / 2;
    p.allocate((unsigned long)n, -1);
    MemoryBufferPtrImpl<T> w(p);
    fillPattern(w);
    w.seek(0);

    // Every element in turn, across the strip ends.
    for (uint64_t i = 0; i + 1 < n; ++i) {
        ASSERT_EQ(*w, valueAt<T>(i)) << i;
        // What the strip holds, less the offset within it. For bytes at i = 9998 the strip starts
        // at 8000 and holds 2000, so 2000 - 1998 = 2 remain.
        ASSERT_EQ(w.available(), int(std::min(S, n - (i - i % S)) - i % S));
        ++w;
    }
    EXPECT_EQ(w.position(), n - 1);
    EXPECT_EQ(w.available(), 1);
    EXPECT_EQ(w.totalAvailable(), 1u);

    // Past the end: the position rests on the last element.
    ++w;
    EXPECT_EQ(w.position(), n - 1);
    // The position is the same as on the last element, so available() being 0 is what tells the
    // two states apart.
    EXPECT_EQ(w.available(), 0);
    EXPECT_EQ(*w, valueAt<T>(n - 1));
    const unsigned last = valueAt<T>(n - 1);
    // Both halves of the read come from the last element, as the cursor cannot advance. For bytes
    // that element is 69996 % 251 = 218 (0xDA), which gives 0xDADA.
    EXPECT_EQ(w.read16_Big(), uint16_t((last << 8) | last));
    w += 1000;
    EXPECT_EQ(w.position(), n - 1);
    --w;
    // The step back counts from the resting position n - 1, so it lands on n - 2 and not on the
    // last element.
    EXPECT_EQ(w.position(), n - 2);
    EXPECT_EQ(w.available(), 2) << "out of the past-the-end state";

    // Relative and absolute jumps.
    w -= int(S + 3);
    EXPECT_EQ(w.position(), n - 2 - S - 3);
    EXPECT_EQ(*w, valueAt<T>(n - 5 - S));
    // Moves below 0 stop at the first element and, unlike those beyond the end, leave the whole
    // strip available.
    w.seek(0);
    --w;
    EXPECT_EQ(w.position(), 0u);
    EXPECT_EQ(w.available(), int(S));
    w -= 5;
    EXPECT_EQ(w.position(), 0u);
    w += int(S);
    EXPECT_EQ(w.position(), S);
    EXPECT_EQ(*w, valueAt<T>(S));
    // seek to the size or beyond ends in the same state as stepping off the end: position n - 1
    // with nothing available.
    w.seek(n);
    EXPECT_EQ(w.position(), n - 1);
    EXPECT_EQ(w.available(), 0);
    w.seek(n + 100);
    EXPECT_EQ(w.position(), n - 1);
    EXPECT_EQ(w.available(), 0);
    w.seek(S - 1);
    EXPECT_EQ(w.available(), 1);

    // Indexing never moves; outside the buffer it gives the element at the position.
    w.seek(S - 2);
    EXPECT_EQ(w[1], valueAt<T>(S - 1));
    EXPECT_EQ(w[5], valueAt<T>(S + 3)) << "in the next strip";
    EXPECT_EQ(w[int(n)], valueAt<T>(S - 2));
    EXPECT_EQ(w[-int(S)], valueAt<T>(S - 2));
    EXPECT_EQ(w.position(), S - 2);
    // The reference returned for an index in another strip is writable and refers to the stored
    // element, as the read after the seek confirms.
    w[5] = T(42);
    w.seek(S + 3);
    EXPECT_EQ(*w, T(42));
}

TYPED_TEST(Buffered, BulkCopiesAndReads)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    TBufferedPointer<T> p;
    const uint64_t n = S * 5 / 2;
    p.allocate((unsigned long)n, -1);
    MemoryBufferPtrImpl<T> w(p);
    fillPattern(w);

    // Three elements come from the first strip, S from the second and 7 from the third, so a
    // single copy crosses two strip ends.
    w.seek(S - 3);
    std::vector<T> out(S + 10, T(0));
    EXPECT_EQ(w.copyTo(out.data(), (unsigned long)out.size()), out.data());
    for (uint64_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], valueAt<T>(S - 3 + i)) << i;
    EXPECT_EQ(w.position(), S - 3) << "copies do not move";
    // A null source is tolerated; the test only has to get past this call.
    w.copy(nullptr, 5);

    // A read that runs into the end copies the rest and returns one less.
    w.seek(n - 10);
    std::vector<T> tail(50, T(0xEE));
    // The ten elements from n - 10 to n - 1 all arrive, yet the result is 9, which matches how far
    // the cursor can move before it rests on n - 1. A caller that takes the result as the number
    // copied loses one at the end.
    EXPECT_EQ(w.read(tail.data(), 50), 9);
    EXPECT_EQ(tail[9], valueAt<T>(n - 1));
    EXPECT_EQ(tail[10], T(0xEE)) << "nothing past the data";
    w.seek(5);
    // Away from the end the result is the full count, and the cursor moves with it, unlike copyTo.
    EXPECT_EQ(w.read(tail.data(), 4), 4);
    EXPECT_EQ(w.position(), 9u);

    // The fill value is a byte, so a 16-bit element becomes 0xABAB. Checking the last element
    // shows that the fill goes on beyond the current strip.
    w.memset(0xAB);
    w.seek(n - 1);
    EXPECT_EQ(*w, T(sizeof(T) == 1 ? 0xAB : 0xABAB));
}

TYPED_TEST(Buffered, EndianReadsOnKnownElements)
{
    using T = TypeParam;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    TBufferedPointer<T> p;
    p.allocate(4, -1);
    MemoryBufferPtrImpl<T> w(p);
    // One byte value per element: the endian reads combine elements, not bytes of memory, so both
    // element types must give the same results.
    const T e[4] = {0x12, 0x34, 0x56, 0x78};
    w.copy(e, 4);
    EXPECT_EQ(w.read16_Big(), 0x1234);
    // The read before it advanced by two elements, so this one combines 0x56 and 0x78.
    EXPECT_EQ(w.read16_Little(), 0x7856);
    w.seek(0);
    EXPECT_EQ(w.read32_Big(), 0x12345678u);
    w.seek(0);
    EXPECT_EQ(w.read32_Little(), 0x78563412u);
    EXPECT_EQ(w.available(), 0) << "ended past the end";
    if (sizeof(T) == 2) {
        // Sixteen-bit elements are shifted by 8 all the same, and the result cut to 16 bits.
        const T wide[2] = {T(0x1234), T(0x5678)};
        w.seek(0);
        w.copy(wide, 2);
        // 0x1234 shifted by 8 and cut is 0x3400; combined with 0x5678 the high parts overlap and
        // give 0x7678.
        EXPECT_EQ(w.read16_Big(), uint16_t(0x3400 | 0x5678));
    }
}

TYPED_TEST(Buffered, SharingCopiesAndClones)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    {
        TBufferedPointer<T> a;
        a.allocate((unsigned long)(2 * S), -1);
        MemoryBufferPtrImpl<T> wa(a);
        fillPattern(wa);
        wa.seek(S + 1);
        TBufferedPointer<T> b(a);
        EXPECT_EQ(a.shareCount(), 2);
        EXPECT_EQ(b.position(), 0u) << "a copy starts at 0";
        // Each pointer has a strip map of its own, although the strips listed in them are shared.
        EXPECT_NE(&a.stripMap(), &b.stripMap());

        // Shared: allocate changes nothing.
        a.allocate(7, -1);
        EXPECT_EQ(a.size(), 2 * S);
        EXPECT_EQ(a.position(), S + 1);
        EXPECT_EQ(source.live.load(), 2);

        // Clones write through to the same strips.
        std::unique_ptr<IMemoryBufferPtr<T>> c(wa.clonedPtr());
        EXPECT_EQ(c->position(), 0u);
        (*c)[3] = T(99);
        wa.seek(3);
        EXPECT_EQ(*wa, T(99));
        EXPECT_EQ(a.shareCount(), 3);
        c.reset();
        EXPECT_EQ(a.shareCount(), 2);

        // Detached: fresh strips, the copy keeps the old ones.
        a.deref();
        EXPECT_TRUE(a.detached());
        EXPECT_EQ(b.shareCount(), 1);
        a.allocate(7, -1);
        EXPECT_EQ(a.size(), 7u);
        // Two strips are still held by the copy, and the seven elements take a third.
        EXPECT_EQ(source.live.load(), 3);
        MemoryBufferPtrImpl<T> wb(b);
        wb.seek(3);
        EXPECT_EQ(*wb, T(99));
        // Both come from the copy's full strips; seven elements are below the half-strip mark.
        EXPECT_EQ(scope.pinned(), 2);
    }
    {
        // A copy of an empty pointer shares its record too.
        TBufferedPointer<T> e;
        TBufferedPointer<T> f(e);
        // The copy counts as shared even with no strips to share, so allocate is refused until the
        // other side lets go.
        f.allocate(10, -1);
        EXPECT_EQ(f.size(), 0u);
        e.deref();
        f.allocate(10, -1);
        EXPECT_EQ(f.size(), 10u);
        TBufferedPointer<T> g(e);
        EXPECT_EQ(g.shareCount(), 1) << "a copy of a detached pointer is a buffer of its own";
    }
}

TYPED_TEST(Buffered, OwningWrappersFromTheFactoriesRelease)
{
    using T = TypeParam;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    std::unique_ptr<IMemoryBufferPtr<T>> p;
    // The two factories return different pointer types, so the branch that does not match T must
    // not be compiled.
    if constexpr (sizeof(T) == 1)
        p.reset(createNewUint8Buffer());
    else
        p.reset(createNewUint16Buffer());
    EXPECT_EQ(p->size(), 0u);
    p->allocate(5000, -1);
    // 5000 bytes need 5000 / 4000 + 1 = 2 strips and 10000 bytes need 3. Adding one is right here
    // because neither size is a multiple of the block.
    EXPECT_EQ(source.live.load(), 5000 * int(sizeof(T)) / 4000 + 1);
    std::unique_ptr<IMemoryBufferPtr<T>> q(p->clonedPtr());
    p.reset();
    EXPECT_GT(source.live.load(), 0) << "the clone keeps the strips";
    q->dealloc();
    EXPECT_EQ(q->size(), 0u);
}

TYPED_TEST(Buffered, RefusalsLeaveNothingBehind)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    {
        TestSource dry(TestFixture::kBlock, 2);
        SourceScope scope(dry);
        TBufferedPointer<T> p;
        // The request needs four strips from a source built with 2. The failure must return what
        // was taken before it and leave the pointer empty but usable.
        EXPECT_THROW(p.allocate((unsigned long)(4 * S), -1), std::bad_alloc);
        EXPECT_EQ(p.size(), 0u);
        EXPECT_EQ(p.stripCount(), 0);
        EXPECT_EQ(dry.live.load(), 0);
        EXPECT_EQ(scope.pinned(), 0);
        MemoryBufferPtrImpl<T> w(p);
        ++w;
        EXPECT_THROW(*w, IBError);
    }
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    TBufferedPointer<T> p;
    p.allocate(10, -1);
    // A row longer than a block, and more elements than positions can count.
    EXPECT_THROW(p.allocate(10, int(S + 1)), IBError);
    // 2147483648 is one more than a signed 32-bit int can hold.
    EXPECT_THROW(p.allocate(2147483648ul, -1), IBError);
    EXPECT_EQ(p.size(), 10u) << "refused before anything changed";
    // The two refused calls asked the source for no strip; the single one made is from the first
    // allocate.
    EXPECT_EQ(source.made, 1);
    p.allocate(10, int(S)); // a row of exactly one block still fits
    EXPECT_EQ(p.stripElements(), S);

    TBufferedPointer<T> empty;
    MemoryBufferPtrImpl<T> e(empty);
    // On an empty buffer, access to an element throws IBError, whereas moves and bulk reads do
    // nothing and return 0.
    EXPECT_THROW(*e, IBError);
    EXPECT_THROW(e[0], IBError);
    EXPECT_THROW(e.read16_Big(), IBError);
    EXPECT_THROW(e.read32_Little(), IBError);
    EXPECT_THROW(static_cast<T*>(e), IBError);
    e.seek(3);
    ++e;
    T sink[2];
    EXPECT_EQ(e.read(sink, 2), 0);
    EXPECT_EQ(e.position(), 0u);
}

namespace {
// Counts how often it is asked and says yes from the given call on: 1 cancels at the first
// question, 1000 does not cancel within these tests. The counter is mutable because isCancelled is
// const.
struct CountingCancel : ICancellationSource
{
    explicit CountingCancel(int answerTrueFrom) : from(answerTrueFrom) {}
    void throwIfCancelled(QString, int) const override {}
    bool isCancelled() const override { return ++asked >= from; }
    int from;
    mutable int asked = 0;
};

QByteArray patternBytes(int n)
{
    QByteArray b(n, '\0');
    // 13 is odd, so the bytes repeat after 256, and 256 does not divide a 4000-byte strip. Data
    // that lands one strip off therefore differs from what is expected.
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 13 + 5);
    return b;
}

// Reads the whole buffer as one vector. The cursor belongs to the pointer and is seen by every
// wrapper around it, so it is put back; otherwise the position checks after a comparison would
// fail.
template <class T>
std::vector<T> contents(TBufferedPointer<T>& p)
{
    std::vector<T> v(p.size());
    MemoryBufferPtrImpl<T> w(p);
    const uint64_t at = w.position();
    w.seek(0);
    w.copyTo(v.data(), (unsigned long)v.size());
    w.seek(at);
    return v;
}

// Compares raw memory, with no change of byte order. The start and count are in elements, src is
// compared from its first byte, and both sides must hold that many elements.
template <class T>
bool sameAsBytes(TBufferedPointer<T>& p, const QByteArray& src, uint64_t from, uint64_t elements)
{
    const std::vector<T> v = contents(p);
    return std::memcmp(v.data() + from, src.constData(), elements * sizeof(T)) == 0;
}
} // namespace

TYPED_TEST(Buffered, FillsFromADevice)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    const uint64_t n = S * 5 / 2;
    // The 100 extra bytes come first and serve as the offset to be skipped.
    QByteArray bytes = patternBytes(int(n * sizeof(T)) + 100);
    QBuffer dev(&bytes);
    ASSERT_TRUE(dev.open(QIODevice::ReadOnly));
    const QByteArray body = bytes.mid(100);

    TBufferedPointer<T> p;
    p.allocate((unsigned long)n, -1);
    MemoryBufferPtrImpl<T> w(p);
    // The count goes in as elements and comes back as bytes: 10000 for both kinds. Unlike a read
    // into memory, a fill leaves the cursor where it was.
    EXPECT_EQ(w.read(&dev, 100, (unsigned long)n, nullptr), int64_t(n * sizeof(T))) << "bytes";
    EXPECT_TRUE(sameAsBytes(p, body, 0, n));
    EXPECT_EQ(w.position(), 0u);

    // From the middle of a strip, and a source that runs short.
    w.seek(S - 10);
    QByteArray shortBytes = patternBytes(int(30 * sizeof(T)));
    QBuffer shortDev(&shortBytes);
    shortDev.open(QIODevice::ReadOnly);
    EXPECT_EQ(w.read(&shortDev, 0, 1000, nullptr), int64_t(30 * sizeof(T)));
    EXPECT_TRUE(sameAsBytes(p, shortBytes, S - 10, 30));
    EXPECT_EQ(w.position(), S - 10);

    // Cancelled after the first following strip: the first chunk and one strip arrive.
    w.seek(0);
    CountingCancel cancel(1);
    // The question comes after a strip has been stored, so a cancelled read still reports two full
    // strips, 8000 bytes.
    EXPECT_EQ(w.read(&dev, 100, (unsigned long)n, &cancel), int64_t(2 * S * sizeof(T)));
    EXPECT_EQ(cancel.asked, 1);
    CountingCancel never(1000);
    EXPECT_EQ(w.read(&dev, 100, (unsigned long)n, &never), int64_t(n * sizeof(T)));
    // Three strips are filled, so there are two questions.
    EXPECT_EQ(never.asked, 2) << "asked after each strip but the first";

    // A seek that fails reads nothing.
    EXPECT_EQ(w.read(&dev, bytes.size() + 10, 10, nullptr), 0);
    EXPECT_EQ(w.read(static_cast<QIODevice*>(nullptr), 0, 10, nullptr), 0);
}

TYPED_TEST(Buffered, FillsFromAStream)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    const uint64_t n = S * 5 / 2;
    const QByteArray bytes = patternBytes(int(n * sizeof(T)) + 64);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    ASSERT_NE(file, nullptr);

    TBufferedPointer<T> p;
    p.allocate((unsigned long)n, -1);
    MemoryBufferPtrImpl<T> w(p);
    // The stream form returns elements, whereas the device form returns bytes.
    EXPECT_EQ(w.read(file, 64, (unsigned long)n, nullptr), int64_t(n)) << "elements";
    EXPECT_TRUE(sameAsBytes(p, bytes.mid(64), 0, n));
    CountingCancel cancel(1);
    EXPECT_EQ(w.read(file, 0, (unsigned long)n, &cancel), int64_t(2 * S));
    // Short file: what is there arrives.
    EXPECT_EQ(w.read(file, (unsigned long)(bytes.size() - 3 * sizeof(T)), (unsigned long)n, nullptr), 3);
    // A stream can be positioned beyond its end, so here it is the read that finds nothing.
    EXPECT_EQ(w.read(file, (unsigned long)bytes.size() + 100, 10, nullptr), 0);
    // Read as a signed offset, the value is -1.
    EXPECT_EQ(w.read(file, ~0ul, 10, nullptr), 0) << "a seek the stream refuses";
    EXPECT_EQ(w.read(static_cast<FILE*>(nullptr), 0, 10, nullptr), 0);
    std::fclose(file);
}

TYPED_TEST(Buffered, FillsFromATiffHandle)
{
    using T = TypeParam;
    const uint64_t S = TestFixture::S;
    TestSource source(TestFixture::kBlock);
    SourceScope scope(source);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("strip.tif"));
    const int width = 100, height = 100; // 10000 bytes in one strip
    const QByteArray pixels = patternBytes(width * height);
    {
        TIFF* out = TIFFOpen(path.constData(), "w");
        ASSERT_NE(out, nullptr);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        // All rows in one strip, so that strip 0 is the whole picture. With no compression its raw
        // bytes equal the pixels, which the comparisons below depend on.
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        ASSERT_EQ(TIFFWriteEncodedStrip(out, 0, const_cast<char*>(pixels.constData()), pixels.size()), pixels.size());
        TIFFClose(out);
    }
    TIFF* tif = TIFFOpen(path.constData(), "rc"); // one strip, not chopped into pieces
    ASSERT_NE(tif, nullptr);
    const uint64_t elements = uint64_t(pixels.size()) / sizeof(T);

    TBufferedPointer<T> p;
    p.allocate((unsigned long)(4 * S), -1);
    MemoryBufferPtrImpl<T> w(p);
    // What fits in the current strip goes straight in.
    EXPECT_EQ(w.readRawStrip(tif, 0, 3000), 3000);
    EXPECT_TRUE(sameAsBytes(p, pixels.left(3000), 0, 3000 / sizeof(T)));
    // More than the strip holds goes through a temporary, across the strip ends.
    w.seek(S - 10);
    // For bytes the data is spread as 10, 4000, 4000 and 1990 over four strips; for 16-bit
    // elements as 10, 2000, 2000 and 990.
    EXPECT_EQ(w.readRawStrip(tif, 0, (unsigned long)pixels.size()), pixels.size());
    EXPECT_TRUE(sameAsBytes(p, pixels, S - 10, elements));
    EXPECT_EQ(w.position(), S - 10);
    EXPECT_EQ(w.readRawStrip(nullptr, 0, 10), 0);

    // The raw stream at its current offset, through the handle's own procedures.
    uint64_t* offsets = nullptr;
    // The offsets array belongs to the handle and must not be freed or used after TIFFClose.
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    TIFFGetSeekProc(tif)(TIFFClientdata(tif), toff_t(offsets[0]), SEEK_SET);
    w.seek(S - 4);
    EXPECT_EQ(w.read(tif, (unsigned long)elements, nullptr), pixels.size()) << "bytes";
    EXPECT_TRUE(sameAsBytes(p, pixels, S - 4, elements));
    // This form reads from wherever the handle stands, and the read before has moved it, so it has
    // to be set back to the pixel data.
    TIFFGetSeekProc(tif)(TIFFClientdata(tif), toff_t(offsets[0]), SEEK_SET);
    w.seek(0);
    CountingCancel cancel(1);
    EXPECT_EQ(w.read(tif, (unsigned long)(4 * S), &cancel), int64_t(2 * S * sizeof(T)));
    EXPECT_EQ(w.read(static_cast<TIFF*>(nullptr), 10, nullptr), 0);
    TIFFClose(tif);
}

TEST(BufferedDump, WritesEveryStripWhole)
{
    TestSource source(4000);
    SourceScope scope(source);
    QTemporaryDir dir;
    TBufferedPointer<unsigned short> p;
    p.allocate(5001, -1);
    MemoryBufferPtrImpl<unsigned short> w(p);
    fillPattern(w);
    const QString path = dir.filePath("dump.raw");
    w.dump(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // The strips hold 2000, 2000 and 1001 elements. The file is exactly as long as the data, so it
    // has no header and the last strip is cut to its used part.
    ASSERT_EQ(all.size(), 2 * 5001);
    EXPECT_TRUE(sameAsBytes(p, all, 0, 5001));
    w.dump(dir.filePath("missing/dump.raw")); // logged, nothing written
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/dump.raw")));
}

TEST(BufferedPool, StripsComeFromTheImagePool)
{

    BImagePool* pool = BImagePool::instance();
    const size_t freeBefore = pool->freeBufferCount();
    const int pinnedBefore = tileCache()->pinned();
    {
        TBufferedPointer<unsigned char> p;
        // No test source is installed here, so the pool provides the buffers. Two and a half
        // buffers give three strips, and the half-used one is reserved too.
        p.allocate(pool->bufferSize * 2 + pool->bufferSize / 2, -1);
        EXPECT_EQ(p.stripElements(), pool->bufferSize);
        EXPECT_EQ(tileCache()->pinned() - pinnedBefore, 3);
        // With fewer than three free buffers the count could not fall by three, so the check
        // applies only when enough were free.
        if (freeBefore >= 3) {
            EXPECT_EQ(pool->freeBufferCount(), freeBefore - 3);
        }
    }
    EXPECT_EQ(pool->freeBufferCount(), freeBefore);
    EXPECT_EQ(tileCache()->pinned(), pinnedBefore);
}

TEST(BufferedThreads, PointersOfOneGroupOnEightThreads)
{
    TestSource source(4000);
    SourceScope scope(source);
    auto* base = new TBufferedPointer<unsigned char>;
    base->allocate(20000, -1);
    {
        MemoryBufferPtrImpl<unsigned char> w(*base);
        fillPattern(w);
    }
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop variable changes while the threads run.
        // Mismatches go into an atomic counter that is read after the joins.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                TBufferedPointer<unsigned char> mine(*base);
                MemoryBufferPtrImpl<unsigned char> w(mine);
                // The highest position is 7 * 2000 + 199 = 14199, well inside the 20000 elements.
                w.seek((unsigned long)(t * 2000 + round));
                if (*w != valueAt<unsigned char>(uint64_t(t * 2000 + round)))
                    ++bad;
                // The clone starts at 0 whatever the position of w, so the step of 4001 lands in
                // the second strip.
                std::unique_ptr<IMemoryBufferPtr<unsigned char>> c(w.clonedPtr());
                *c += 4001;
                if (**c != valueAt<unsigned char>(4001))
                    ++bad;
                // Gives up this share while the clone still holds one, so the count is changed
                // from several threads in every round.
                mine.deref();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    // Every copy and clone must have been released exactly once; base is then the sole user, and
    // deleting it frees the strips before the scope checks them.
    EXPECT_EQ(base->shareCount(), 1);
    delete base;
}
