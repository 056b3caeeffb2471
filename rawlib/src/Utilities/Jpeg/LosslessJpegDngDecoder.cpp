// DNG lossless JPEG decoding; see LosslessJpegDngDecoder.h.

#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"

#include "Utilities/BError.h"
#include "Utilities/Image/ICancellationSource.h"
#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"
#include "Utilities/Jpeg/LosslessJpegServices.h"

#include <QDebug>
#include <QHash>
#include <QMutex>

#include <memory>

using namespace LosslessJpegCommon;

namespace {
// Decodes a lossless JPEG stream into 16-bit samples. Both decode overloads take over the
// white-balance table, read the header and check that the frame fits the output, then call
// placeInto, which pulls rows from decodeRow and lays them out over output rows or vertical
// slices. Reading the header also builds or fetches the lookup tables decodeRow uses through
// m_fast. Finished tables are shared between decoders behind one mutex. Row buffer, slices and
// predictors are members, so one decoder runs one decode at a time.
const QString kSource = QStringLiteral("src/Utilities/Jpeg/LosslessJpegDngDecoder");

// A block serves only decodes of the segment, precision and component count it was built for.
struct CacheKey
{
    // Hash of the table segment's bytes. Different segments can share it, so a lookup also
    // compares the stored bytes.
    uint32_t hash;
    int precision;
    int components;
    bool operator==(const CacheKey& o) const
    {
        return hash == o.hash && precision == o.precision && components == o.components;
    }
};
uint qHash(const CacheKey& k, uint seed = 0) { return ::qHash(k.hash, seed) ^ uint(k.precision * 31 + k.components); }

struct dsCacheRec
{
    QByteArray body;
    std::shared_ptr<const QVector<CLosslessJpegDngDecoder::fastd>> block;
};
QMutex s_fastdsLock;
// Callers hold s_fastdsLock while they use the map or an iterator into it. An insert under an
// existing key replaces the entry; decoders still using the old block share its ownership.
QHash<CacheKey, dsCacheRec>& s_hashFastds()
{
    static QHash<CacheKey, dsCacheRec> map;
    return map;
}
} // namespace

// Bits of the entropy-coded data, most significant first, stuffed bytes skipped; past the
// end every bit is 0.
class CLosslessJpegDngDecoder::BitReader
{
public:
    explicit BitReader(ByteSource& in) : m_in(in) {}
    // Drops the look-ahead. Needed once the source has been moved, or bits read before the move
    // would be decoded first.
    void reset()
    {
        m_buf = 0;
        m_count = 0;
    }
    // Returns the next 32 bits without using them up. The buffer is left-aligned and topped up to
    // at least 57 bits. A code of up to 16 bits and up to 16 extra bits fit in the 32 returned, so
    // one peek covers a sample.
    uint32_t peek32()
    {
        while (m_count <= 56) {
            int b = m_in.next();
            // The byte after 0xFF is dropped whatever its value, so this loop does not stop at a
            // marker; decodeRow looks for restarts itself.
            if (b < 0)
                b = 0;
            else if (b == 0xFF)
                m_in.next();
            m_buf |= uint64_t(b) << (56 - m_count);
            m_count += 8;
        }
        return uint32_t(m_buf >> 32);
    }
    void consume(int n)
    {
        m_buf <<= n;
        m_count -= n;
    }
    ByteSource& source() { return m_in; }

private:
    ByteSource& m_in;
    uint64_t m_buf = 0;
    int m_count = 0;
};

CLosslessJpegDngDecoder::CLosslessJpegDngDecoder(const ICameraReaderEngine* engine) : m_engine(engine)
{
    m_wb = LosslessJpegServices::engineTable(engine);
}

CLosslessJpegDngDecoder::~CLosslessJpegDngDecoder()
{
    delete[] m_pool;
    delete[] m_rowBuffer;
    delete m_wb;
}

int CLosslessJpegDngDecoder::cachedBlocks()
{
    QMutexLocker lock(&s_fastdsLock);
    return s_hashFastds().size();
}

void CLosslessJpegDngDecoder::setCr2Slice(const unsigned short* slice)
{
    if (!slice)
        return;
    for (int i = 0; i < 3; ++i)
        m_slice[i] = slice[i];
}

bool CLosslessJpegDngDecoder::readHeader(ByteSource& in)
{
    // Cleared so that a frame seen by an earlier decode cannot vouch for this stream.
    m_header.sawFrame = m_header.sawScan = false;
    QByteArray huffman;
    if (!LosslessJpegCommon::readHeader(in, m_header, huffman))
        return false;
    const FrameHeader& h = m_header;
    // Four fast tables; precisions the tables cannot index are refused.
    if (!h.sawFrame || h.precision < 1 || h.precision > 16 || h.components < 1 || h.components > 4 ||
        h.width < 1 || h.height < 1)
        return false;
    return initDecoder(huffman);
}

// Grows the code tree depth first, so leaves appear in the order of the segment's symbols.
// m_symbolCounter is the next symbol to place, and the running sum of the counts gives its code
// length j; a shallower node branches, one at depth j takes the symbol. With one code of length 1
// and two of length 2, the root's 0 child takes the first symbol and its 1 child branches for the
// others: codes 0, 10 and 11.
bool CLosslessJpegDngDecoder::buildDecoder(const QByteArray& body, int countsPos, int depth, Node*& node, int& next)
{
    if (depth == 0)
        m_symbolCounter = 0;
    // The pool cannot grow here, as nodes already point into it.
    if (m_nextFree >= m_poolSize) {
        qDebug() << "CLosslessJpegDngDecoder::buildDecoder: Failed, too many HuffDecodes used";
        throw BError(QStringLiteral("Too many HuffDecodes used."), IBError::TooManyHuffmanTables, kSource, __LINE__);
    }
    node = &m_pool[m_nextFree++];
    const auto* counts = reinterpret_cast<const unsigned char*>(body.constData()) + countsPos;
    int i = 0, j = 0;
    do {
        i += counts[j];
        ++j;
    } while (i <= m_symbolCounter && j < 16);
    if (i > m_symbolCounter) {
        if (depth < j) {
            int ignored = 0;
            if (!buildDecoder(body, countsPos, depth + 1, node->child[0], ignored) ||
                !buildDecoder(body, countsPos, depth + 1, node->child[1], ignored))
                return false;
        } else {
            const int at = countsPos + 16 + m_symbolCounter;
            if (at >= body.size())
                return false; // symbols run past the segment
            node->symbol = static_cast<unsigned char>(body[at]);
            ++m_symbolCounter;
        }
    }
    next = countsPos + 16 + m_symbolCounter;
    return true;
}

bool CLosslessJpegDngDecoder::initDecoder(const QByteArray& body)
{
    if (body.isEmpty())
        return false;
    const int P = m_header.precision, comps = m_header.components;
    m_tableKey = ::qHash(body, 0);
    const CacheKey key{m_tableKey, P, comps};
    {
        // Held for the lookup only. Two decoders may build the same block at once; the later
        // insert then replaces an equal one.
        QMutexLocker lock(&s_fastdsLock);
        auto it = s_hashFastds().constFind(key);
        if (it != s_hashFastds().constEnd() && it->body == body) {
            m_block = it->block;
            // Component c starts at c * 2^P: with P = 14, component 1 starts at entry 16384.
            // m_block must be held as long as these pointers are used.
            for (int c = 0; c < 4; ++c)
                m_fast[c] = c < comps ? m_block->constData() + (size_t(c) << P) : nullptr;
            return true;
        }
    }
    delete[] m_pool;
    m_poolSize = body.size();
    m_pool = new Node[size_t(m_poolSize)];
    m_nextFree = 0;
    // Components pick tables by their own index. One whose table is absent falls back on the first
    // table built, which takes node 0.
    Node* roots[4] = {&m_pool[0], &m_pool[0], &m_pool[0], &m_pool[0]};
    int pos = 0;
    while (pos < body.size()) {
        const int t = static_cast<unsigned char>(body[pos]);
        if (t > 3)
            break;
        // A table is its number, 16 counts, then as many symbols as the counts add up to.
        // buildDecoder reads the counts without a check of its own.
        if (pos + 1 + 16 > body.size())
            return false; // counts past the segment
        int symbols = 0;
        for (int i = 0; i < 16; ++i)
            symbols += static_cast<unsigned char>(body[pos + 1 + i]);
        if (pos + 1 + 16 + symbols > body.size())
            return false; // symbols past the segment
        int next = 0;
        Node* root = nullptr;
        if (!buildDecoder(body, pos + 1, 0, root, next))
            return false;
        roots[t] = root;
        pos = next;
    }
    const size_t perComponent = size_t(1) << P;
    auto block = std::make_shared<QVector<fastd>>(int(perComponent * size_t(comps)));
    fastd* data = block->data();
    for (int c = 0; c < comps; ++c) {
        const Node* root = roots[c < 4 ? c : 0];
        for (size_t v = 0; v < perComponent; ++v) {
            const Node* n = root;
            int d = 0;
            // The P bits of v, then zero bits, 16 in all.
            while (n->child[0] && d < 16) {
                const int bit = d < P ? int((v >> (P - 1 - d)) & 1) : 0;
                n = n->child[bit];
                ++d;
            }
            const int k = n->child[0] ? 0 : n->symbol;
            if (k > 16)
                return false; // categories beyond 16 are not in the format
            // With P = 14, a 3-bit code for category 5 fills all 2^11 = 2048 values that begin
            // with it, each with total 8.
            fastd& e = data[size_t(c) * perComponent + v];
            e.total = uint8_t(d + k);
            e.category = uint8_t(k);
        }
    }
    m_block = block;
    for (int c = 0; c < 4; ++c)
        m_fast[c] = c < comps ? m_block->constData() + (size_t(c) << P) : nullptr;
    QMutexLocker lock(&s_fastdsLock);
    s_hashFastds().insert(key, dsCacheRec{body, block});
    return true;
}

// Returns the decoded row, or null when a sample is out of range. Rows must come in order from 0:
// the buffer holds two, so the other half is the row above, and m_firstColumn carries over between
// calls. A returned row is overwritten two calls later.
const uint16_t* CLosslessJpegDngDecoder::decodeRow(int row, BitReader& bits)
{
    const FrameHeader& h = m_header;
    const int comps = h.components;
    const int rowLen = h.width * comps;
    uint16_t* cur = m_rowBuffer + (row & 1) * rowLen;
    const uint16_t* prev = m_rowBuffer + ((row & 1) ^ 1) * rowLen;
    const int P = h.precision;
    const int shift = 32 - P;
    const int sub = h.subSampling;
    const int limit = 1 << P;

    // The interval counts pixels, and only row starts are tested: width 1000 with interval 4000
    // restarts at rows 0, 4 and 8. Row 0 qualifies under any interval, which sets the first
    // predictors.
    if (int64_t(h.width) * row % h.restartInterval == 0) {
        for (int& p : m_firstColumn)
            p = 1 << (P - 1);
        if (row > 0) {
            // From where the header or the last restart left off: entropy-coded data holds no
            // marker, so the next one found is this row's.
            ByteSource& in = bits.source();
            // The bit reader has read ahead, possibly past the marker, so the source's current
            // position cannot be used.
            in.seek(m_scanPos);
            int mark = 0;
            for (;;) {
                const int b = in.next();
                if (b < 0)
                    break;
                mark = ((mark << 8) | b) & 0xFFFF;
                if ((mark & 0xFFF0) == 0xFFD0)
                    break;
            }
            m_scanPos = in.position();
        }
        bits.reset();
    }
    int subNeighbour = 0;
    for (int x = 0; x < h.width; ++x) {
        for (int c = 0; c < comps; ++c) {
            const uint32_t peek = bits.peek32();
            const fastd e = m_fast[c][peek >> shift];
            int diff = 0;
            if (e.category) {
                const int k = e.category;
                // The extra bits follow the code: a 3-bit code with k = 5 gives total 8, so the
                // shift by 24 leaves eight bits and the mask keeps the lower five.
                const uint32_t v = uint32_t((uint64_t(peek) >> (32 - e.total)) & ((1u << k) - 1));
                diff = diffValue(k, int(v));
            }
            bits.consume(e.total);
            const int idx = x * comps + c;
            int p;
            // With sub above 0, components 0 to sub form one chain, each predicted from the one
            // before it, and component 0 from component sub of the previous pixel. The others look
            // left within their own component.
            if (sub > 0 && c <= sub && !(x == 0 && c == 0)) {
                p = subNeighbour;
            } else if (x == 0) {
                p = m_firstColumn[c];
                m_firstColumn[c] += diff;
            } else {
                p = cur[idx - comps];
            }
            if (row > 0 && x > 0)
                p = predict(h.predictor, p, prev[idx], prev[idx - comps]);
            const int sample = p + diff;
            // This range check also bounds the table index in placeInto, as decode compares the
            // table's size with 2^P.
            if (sample < 0 || sample >= limit) {
                qDebug() << "CLosslessJpegDngDecoder::decodeRow: Corrupt data in JPEG stream - " << sample;
                return nullptr;
            }
            cur[idx] = uint16_t(sample);
            if (c <= sub)
                subNeighbour = sample;
        }
    }
    return cur;
}

// Has to pass before placeInto runs, which writes columns without testing them.
bool CLosslessJpegDngDecoder::fitsOutput(uint64_t outSamples) const
{
    const FrameHeader& h = m_header;
    const uint64_t frameSamples = uint64_t(h.width) * uint64_t(h.height) * uint64_t(h.components);
    const uint64_t rowLen = uint64_t(h.width) * uint64_t(h.components);
    if (m_rawWidth < 1)
        return false;
    // Pairs go through the table: widths must be even then.
    if (m_wb && ((m_rawWidth & 1) || (rowLen & 1)))
        return false;
    if (m_slice[0] == 0)
        return frameSamples <= outSamples;
    // Two slices of 1728 and a last one of 1904 need a raw width of at least 5360.
    const uint64_t n = m_slice[0], w = m_slice[1], wl = m_slice[2];
    if (w == 0 || wl == 0 || n * w + wl > uint64_t(m_rawWidth) || (m_wb && ((w & 1) || (wl & 1))))
        return false;
    const uint64_t height = uint64_t(h.height);
    return frameSamples <= (n * w + wl) * height && uint64_t(m_rawWidth) * height <= outSamples;
}

// Treats the frame as one run of samples, whatever its own row width, and wraps it at the raw
// width or the slice width. With slice values 2, 4, 6 the run fills columns 0 to 3 from top to
// bottom, then 4 to 7, then 8 to 13.
bool CLosslessJpegDngDecoder::placeInto(IMemoryBufferPtr<unsigned short>* out, uint16_t* plain,
                                        uint64_t plainSamples, ByteSource& in, const ICancellationSource* cancel)
{
    const FrameHeader& h = m_header;
    const unsigned short* lut = m_wb ? m_wb->lut() : nullptr;
    const int grx = LosslessJpegServices::grx(m_engine), gry = LosslessJpegServices::gry(m_engine);
    const int rowLen = h.width * h.components;
    const bool sliced = out && m_slice[0] != 0;
    const int n = m_slice[0], w = m_slice[1], wl = m_slice[2];
    const int sliceHeight = h.height;
    int slice = 0, left = 0, width = sliced ? (n > 0 ? w : wl) : m_rawWidth;
    int x = 0, y = 0, o0 = 0, o1 = 0;
    if (lut)
        rowOffsets(*m_wb, y, grx, gry, o0, o1);
    auto rowAt = [&](int yy) -> uint16_t* {
        if (plain) {
            const uint64_t start = uint64_t(yy) * uint64_t(m_rawWidth);
            // The step after the last sample can ask for a row past the array; it gets null, and
            // no sample follows to use it.
            return start + uint64_t(m_rawWidth) <= plainSamples ? plain + start : nullptr;
        }
        return outputRow(*out, yy, m_rawWidth);
    };
    uint16_t* dst = rowAt(0);
    // Taken before the first peek, whose read-ahead moves the source.
    m_scanPos = in.position();
    BitReader bits(in);
    for (int r = 0; r < h.height; ++r) {
        if (cancel && r % 256 == 255)
            cancel->throwIfCancelled(kSource, __LINE__);
        const uint16_t* row = decodeRow(r, bits);
        if (!row)
            return false;
        const int step = lut ? 2 : 1;
        for (int i = 0; i < rowLen; i += step) {
            if (!dst)
                return false; // checked before decoding; never reached
            if (lut) {
                // With a table the raw width and slice widths are even, so left + x is even: o0
                // serves even columns, o1 odd ones.
                dst[left + x] = lut[row[i] + o0];
                dst[left + x + 1] = lut[row[i + 1] + o1];
            } else {
                dst[left + x] = row[i];
            }
            x += step;
            if (x >= width) {
                x = 0;
                ++y;
                if (sliced && y >= sliceHeight) {
                    y = 0;
                    ++slice;
                    left = w * slice;
                    width = slice == n ? wl : w;
                    if (slice > n)
                        dst = nullptr;
                }
                if (slice <= n || !sliced) {
                    if (lut)
                        rowOffsets(*m_wb, y, grx, gry, o0, o1);
                    dst = rowAt(y);
                }
            }
        }
    }
    return true;
}

bool CLosslessJpegDngDecoder::decode(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& input,
                                     const ICancellationSource& cancel, IWhiteBalanceLookupTable* table)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> clone(input.clonedPtr());
    ByteSource in(*clone);
    if (in.atEnd()) {
        qDebug() << "CLosslessJpegDngDecoder::decode - mfs_open() library error.";
        // Not stored in m_wb yet, so the destructor would not free it.
        delete table;
        return false;
    }
    if (!m_engine) {
        qDebug() << BError(QStringLiteral("NULL CameraReader."), IBError::NullCameraReader, kSource, __LINE__)
                        .errorMessage();
        delete table;
        return false;
    }
    m_rawWidth = LosslessJpegServices::rawWidth(m_engine);
    m_rawHeight = LosslessJpegServices::rawHeight(m_engine);
    // From here the destructor frees the table, so later exits need no delete. Each call needs a
    // new table, since the one held is freed first.
    delete m_wb;
    m_wb = table;
    try {
        if (!readHeader(in) || !fitsOutput(out.size()))
            return false;
        if (m_wb && (!m_wb->lut() || m_wb->maxPad() < (1 << m_header.precision)))
            return false; // a table too small for the samples
        cancel.throwIfCancelled(kSource, __LINE__);
        delete[] m_rowBuffer;
        // Null before new[]: if the allocation throws, the handler must not delete the old buffer
        // again.
        m_rowBuffer = nullptr;
        m_rowBuffer = new uint16_t[size_t(2) * size_t(m_header.width) * size_t(m_header.components)];
        const bool ok = placeInto(&out, nullptr, 0, in, &cancel);
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        return ok;
    } catch (...) {
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        // Only an exception, cancelling included, releases the output; a false result leaves the
        // rows written so far.
        out.dealloc();
        throw;
    }
}

bool CLosslessJpegDngDecoder::decode(unsigned char* src, int srcLength, unsigned char* dst, int dstLength,
                                     IWhiteBalanceLookupTable* table)
{
    delete m_wb;
    m_wb = table;
    if (!src || srcLength <= 0 || !dst || dstLength <= 0) {
        qDebug() << "CLosslessJpegDngDecoder::decode - mfs_open() library error.";
        return false;
    }
    if (!m_engine) {
        qDebug() << BError(QStringLiteral("NULL CameraReader."), IBError::NullCameraReader, kSource, __LINE__)
                        .errorMessage();
        return false;
    }
    m_rawWidth = LosslessJpegServices::rawWidth(m_engine);
    m_rawHeight = LosslessJpegServices::rawHeight(m_engine);
    ByteSource in(src, uint64_t(srcLength));
    const unsigned short savedSlice = m_slice[0];
    // Put back on every way out below, so that a later strip buffer decode still finds its slices.
    m_slice[0] = 0; // the plain-memory entry never slices
    try {
        const uint64_t dstSamples = uint64_t(dstLength) / 2;
        const bool ok0 = readHeader(in) && fitsOutput(dstSamples) &&
                         (!m_wb || (m_wb->lut() && m_wb->maxPad() >= (1 << m_header.precision)));
        if (!ok0) {
            m_slice[0] = savedSlice;
            return false;
        }
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        m_rowBuffer = new uint16_t[size_t(2) * size_t(m_header.width) * size_t(m_header.components)];
        // Without a cancellation source this decode cannot be interrupted. dst must be aligned for
        // 16-bit access.
        const bool ok = placeInto(nullptr, reinterpret_cast<uint16_t*>(dst), dstSamples, in, nullptr);
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        m_slice[0] = savedSlice;
        return ok;
    } catch (...) {
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        m_slice[0] = savedSlice;
        throw;
    }
}
