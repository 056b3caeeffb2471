// Binding of LibRaw's compressed X-Trans decoder to the library's buffers; see
// XtransCompressed.h.

// Makes LibRaw's class read internal/libraw_internal_funcs.h (ours, beside this file).
#define LIBRAW_LIBRARY_BUILD 1
#include <libraw/libraw.h>
#undef LIBRAW_LIBRARY_BUILD

#include "cameras/XtransCompressed.h"
#include "cameras/SideBySide.h"

#include "Utilities/BError.h"
#include "Utilities/Image/ICancellationSource.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"

#include <QDebug>
#include <QMutex>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace {
const QString kSource = QStringLiteral("src/cameras/XtransCompressed");

// LibRaw's data stream over the caller's buffer: absolute positions, a lock for strips read
// on several threads.
class BufferStream : public LibRaw_abstract_datastream
{
public:
    BufferStream(IMemoryBufferPtr<unsigned char>& buffer, bool locking) : m_buffer(buffer), m_locking(locking) {}
    int valid() override { return 1; }
    // Clips the request to the bytes left and returns whole items, yet moves by bytes: with 7
    // bytes left, ten items of 2 copy 7, return 3 and leave the position at the end. It does not
    // lock; as m_pos and the buffer's cursor are shared, a seek and its read must sit together
    // between lock() and unlock().
    int read(void* ptr, size_t size, size_t count) override
    {
        const uint64_t total = m_buffer.size();
        const uint64_t want = uint64_t(size) * uint64_t(count);
        if (size == 0 || m_pos >= total)
            return 0;
        const uint64_t n = std::min<uint64_t>(want, total - m_pos);
        m_buffer.seek((unsigned long)m_pos);
        m_buffer.copyTo(static_cast<unsigned char*>(ptr), (unsigned long)n);
        m_pos += n;
        return int(n / size);
    }
    int seek(INT64 offset, int) override
    {
        // A position past the end is accepted here; the next read there returns 0.
        m_pos = offset < 0 ? 0 : uint64_t(offset);
        return 0;
    }
    INT64 tell() override { return INT64(m_pos); }
    INT64 size() override { return INT64(m_buffer.size()); }
    int get_char() override
    {
        unsigned char c = 0;
        return read(&c, 1, 1) == 1 ? c : -1;
    }
    char* gets(char*, int) override { return nullptr; }
    int scanf_one(const char*, void*) override { return -1; }
    int eof() override { return m_pos >= m_buffer.size(); }
    void* make_jas_stream() override { return nullptr; }
    int lock() override
    {
        if (m_locking)
            m_mutex.lock();
        return 1;
    }
    void unlock() override
    {
        if (m_locking)
            m_mutex.unlock();
    }

private:
    // Held by reference, so the caller's buffer pointer must outlive the stream and the decoder
    // that owns it.
    IMemoryBufferPtr<unsigned char>& m_buffer;
    bool m_locking;
    uint64_t m_pos = 0;
    QMutex m_mutex;
};

// LibRaw's failures surface as its exception codes; these carry one back to decompress.
struct LibRawFailure
{
    int code;
};
} // namespace

// Deriving from LibRaw opens its internal fields and lets the strip loop be replaced. parseHeader
// fills the sizes, load calls LibRaw's loader, and that calls back into fuji_decode_loop, which
// spreads the strips over threads. What the loop throws comes back out through load.
class XtransCompressed::Private : public LibRaw
{
public:
    Private(IMemoryBufferPtr<unsigned char>& buffer, unsigned concurrency)
        : LibRaw(LIBRAW_OPTIONS_NONE), m_concurrency(concurrency ? concurrency : 1),
          m_stream(buffer, m_concurrency > 1)
    {
        libraw_internal_data.internal_data.input = &m_stream;
        // LibRaw frees raw_alloc itself; the pixels belong to m_image, so this stays null and they
        // are not freed twice.
        imgdata.rawdata.raw_alloc = nullptr;
        set_dataerror_handler(&Private::dataError, this);
        set_memerror_handler(&Private::memoryError, this);
    }
    ~Private() override
    {
        // The base destructor runs after the members are gone, so LibRaw must hold no pointer to
        // m_stream or the image by then.
        libraw_internal_data.internal_data.input = nullptr;
        releaseImage();
    }

    bool parseHeader()
    {
        // Parsing moves the offset, so a repeated parse has to start again from 0. The zeroed
        // sizes let the test below tell a header LibRaw turned down from values left by an earlier
        // one.
        libraw_internal_data.unpacker_data.data_offset = 0;
        libraw_internal_data.unpacker_data.fuji_total_lines = 0;
        imgdata.sizes.raw_width = imgdata.sizes.raw_height = 0;
        m_headerOk = false;
        // LibRaw reads its 16-byte header without checking that it got all of it.
        if (m_stream.size() < 16)
            return false;
        try {
            parse_fuji_compressed_header();
        } catch (...) {
            return false;
        }
        m_headerOk = libraw_internal_data.unpacker_data.fuji_total_lines > 0 && imgdata.sizes.raw_width > 0 &&
                     imgdata.sizes.raw_height > 0;
        return m_headerOk;
    }
    bool headerOk() const { return m_headerOk; }
    QSize size() const { return m_headerOk ? QSize(imgdata.sizes.raw_width, imgdata.sizes.raw_height) : QSize(0, 0); }

    void setCancellationSource(const ICancellationSource& cancel) { m_cancel = &cancel; }

    // Decodes into a raw image of its own; false for data that ended early.
    bool load(const char (&pattern)[6][6], IMemoryBufferPtr<unsigned short>& out)
    {
        const size_t w = imgdata.sizes.raw_width, h = imgdata.sizes.raw_height;
        std::memcpy(imgdata.idata.xtrans, pattern, 36);
        std::memcpy(imgdata.idata.xtrans_abs, pattern, 36);
        // The pitch is in bytes, two for each sample: a width of 6000 gives 12000.
        imgdata.sizes.raw_pitch = unsigned(w * 2);
        releaseImage();
        m_image.reset(new unsigned short[w * h]());
        imgdata.rawdata.raw_image = m_image.get();
        // The data offset moved past the 16-byte header when it was parsed; the table of strip
        // sizes follows, padded to 16 bytes.
        const INT64 blocks = libraw_internal_data.unpacker_data.fuji_total_blocks;
        INT64 tableEnd = 4 * blocks;
        // Each table entry takes 4 bytes, so only bits 2 and 3 can break the alignment. Nine
        // strips take 36 bytes: 36 & 0xC is 4, 12 are added, and the table ends at 48 before the
        // data offset is added.
        if (tableEnd & 0xC)
            tableEnd += 0x10 - (tableEnd & 0xC);
        tableEnd += libraw_internal_data.unpacker_data.data_offset;
        if (blocks <= 0 || tableEnd > m_stream.size()) {
            releaseImage();
            qCritical() << "LibRawEmbedded: loading compressed X-Trans file failed:" << "unexpected end of input file";
            return false;
        }
        try {
            fuji_compressed_load_raw();
        } catch (const LibRaw_exceptions& e) {
            releaseImage();
            // Lack of memory becomes the standard exception and a cancellation passes on
            // unchanged; the other LibRaw codes are logged and reported as false.
            if (e == LIBRAW_EXCEPTION_ALLOC)
                throw std::bad_alloc();
            if (e == LIBRAW_EXCEPTION_CANCELLED_BY_CALLBACK)
                throw;
            qCritical() << "LibRawEmbedded: loading compressed X-Trans file failed:"
                        << (e == LIBRAW_EXCEPTION_IO_EOF || e == LIBRAW_EXCEPTION_IO_CORRUPT
                                ? "unexpected end of input file"
                                : libraw_strerror(int(e)));
            return false;
        } catch (...) {
            // What is not a LibRaw code, such as an exception from the cancellation poll, goes to
            // the caller once the image is freed.
            releaseImage();
            throw;
        }
        out.seek(0);
        out.copy(m_image.get(), (unsigned long)(w * h));
        // Leaves the caller's cursor at the first sample again.
        out.seek(0);
        releaseImage();
        return true;
    }

protected:
    void fuji_decode_loop(const struct fuji_compressed_params* common, int count, INT64* offsets,
                          unsigned* sizes) override
    {
        if (count <= 0)
            return;
        // LibRaw 0.20 cannot pass an exception out of a strip (the process would end), so a
        // strip the data does not hold in full is refused before any strip is decoded.
        const INT64 total = m_stream.size();
        // A strip may end exactly at the end of the data: of 1000 bytes, offset 900 with size 100
        // passes, and size 101 is refused.
        for (int i = 0; i < count; ++i)
            if (offsets[i] < 0 || sizes[i] == 0 || offsets[i] + INT64(sizes[i]) > total)
                throw LIBRAW_EXCEPTION_IO_EOF;
        const QVector<int> ranges = XtransCompressed::stripRanges(count, int(m_concurrency));
        const int workers = ranges.size() - 1;
        auto runRange = [&](int first, int last) {
            for (int strip = first; strip < last; ++strip) {
                // Polled before each strip, so a strip already begun is finished before its range
                // stops.
                if (m_cancel)
                    m_cancel->throwIfCancelled(kSource, __LINE__);
                fuji_decode_strip(common, strip, offsets[strip], sizes[strip]);
            }
        };
        // A range's failure is kept and passed on once every range has ended (a thread the
        // system refuses leaves its range to this one).
        std::vector<std::exception_ptr> failures(static_cast<size_t>(workers));
        // Each range writes only its own slot of failures, so no lock is needed. The catch has to
        // be inside the lambda, as an exception leaving a thread's function ends the process.
        // Range 0 runs on the calling thread.
        runSideBySide(workers, [&](int k) {
            try {
                runRange(ranges[k], ranges[k + 1]);
            } catch (...) {
                failures[size_t(k)] = std::current_exception();
            }
        });
        // The first failure in range order is passed on, not the earliest in time; the others are
        // dropped.
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    }

private:
    static void dataError(void*, const char*, const int)
    {
        qCritical() << "LibRawEmbedded: raw data error was detected.";
    }
    static void memoryError(void*, const char*, const char* where)
    {
        qCritical() << "LibRawEmbedded: memory allocation failed in" << where;
    }
    void releaseImage()
    {
        // LibRaw's pointer is cleared along with the memory it points to, so it cannot dangle
        // between loads.
        imgdata.rawdata.raw_image = nullptr;
        m_image.reset();
    }

    // Must stay declared before m_stream, whose locking flag is computed from it during
    // construction.
    unsigned m_concurrency;
    BufferStream m_stream;
    const ICancellationSource* m_cancel = nullptr;
    std::unique_ptr<unsigned short[]> m_image;
    bool m_headerOk = false;
};

QVector<int> XtransCompressed::stripRanges(int strips, int workers)
{
    QVector<int> starts;
    // One empty range, so that the entries less one still give a valid number of ranges.
    if (strips <= 0)
        return {0, 0};
    // No more ranges than strips, so none is empty. Ten strips for four workers give per = 2 and
    // rest = 2; the first two ranges take one extra each, and the starts are 0, 3, 6, 8, 10.
    const int W = std::max(1, std::min(workers, strips));
    const int per = strips / W;
    int rest = strips - W * per;
    int at = 0;
    starts.append(0);
    for (int k = 0; k + 1 < W; ++k) {
        at += per;
        // The rest is at most W - 1, the number of turns of this loop, so it is used up before the
        // last range.
        if (rest > 0) {
            ++at;
            --rest;
        }
        starts.append(at);
    }
    starts.append(strips);
    return starts;
}

XtransCompressed::XtransCompressed(IMemoryBufferPtr<unsigned char>& buffer)
{
    unsigned concurrency = 1;
    // Without a CPU resource one worker decodes and the stream skips its mutex. The lower bound of
    // 1 also keeps a negative count from turning into a huge unsigned one.
    if (TMResource* cpu = ResourceManager::cpu())
        concurrency = unsigned(std::max(1, cpu->maxConcurrent()));
    d = new Private(buffer, concurrency);
}

XtransCompressed::~XtransCompressed() { delete d; }

bool XtransCompressed::parseXtransHeader() { return d->parseHeader(); }

QSize XtransCompressed::rawSize() const { return d->size(); }

bool XtransCompressed::decompress(const char (&pattern)[6][6], IMemoryBufferPtr<unsigned short>& out,
                                  const ICancellationSource& cancel)
{
    // Needs a parseXtransHeader that succeeded, since the sizes and the data offset come from it.
    if (!d->headerOk())
        return false;
    const QSize s = d->size();
    // Counted in samples and multiplied in 64 bits; a larger buffer is accepted, and only its
    // first width times height samples are written.
    if (out.size() < uint64_t(s.width()) * uint64_t(s.height()))
        return false;
    // Only the address is kept, so the source has to live until load returns; each call sets its
    // own.
    d->setCancellationSource(cancel);
    return d->load(pattern, out);
}
