// Lossless JPEG decoding for raw readers; see LosslessJpegDecoder.h.

#include "Utilities/Jpeg/LosslessJpegDecoder.h"

#include "Utilities/BError.h"
#include "Utilities/Image/ICancellationSource.h"
#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"
#include "Utilities/Jpeg/LosslessJpegServices.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <QMutex>

using namespace LosslessJpegCommon;

namespace {
const QString kSource = QStringLiteral("src/Utilities/Jpeg/LosslessJpegDecoder");

// The segment bytes are kept beside the tables because the map key is only a hash; a hit counts
// only when the bytes match too.
struct CacheEntry
{
    QByteArray body;
    LosslessJpegDecoder::Slots tables;
};
// Guards s_mapHuffs(), which all decoder instances share.
QMutex s_huffLock;
QMap<uint32_t, CacheEntry>& s_mapHuffs()
{
    static QMap<uint32_t, CacheEntry> map;
    return map;
}

// Takes the caller's __LINE__ so the error names the failing check. decode() catches the
// exception, frees the output and rethrows it.
[[noreturn]] void badData(int line)
{
    throw BError(QStringLiteral("Bad data in JPEG stream"), IBError::CorruptJpegData, kSource, line);
}
} // namespace

// The engine's table is preferred and the library's is the fallback. Either way the decoder owns
// m_wb and deletes it in the destructor.
LosslessJpegDecoder::LosslessJpegDecoder(const ICameraReaderEngine* engine) : m_engine(engine)
{
    m_wb = LosslessJpegServices::engineTable(engine);
    if (!m_wb)
        m_wb = LosslessJpegServices::libraryTable();
}

LosslessJpegDecoder::~LosslessJpegDecoder()
{
    delete[] m_rowBuffer;
    delete m_wb;
}

int LosslessJpegDecoder::cachedTableSets()
{
    QMutexLocker lock(&s_huffLock);
    return s_mapHuffs().size();
}

// Values are the number of slices before the last, the width of those slices, and the width of the
// last, in samples. A first value of 0 selects the unsliced path in decode(). Null keeps the
// current setting.
void LosslessJpegDecoder::setCr2Slice(const unsigned short* slice)
{
    if (!slice)
        return;
    for (int i = 0; i < 3; ++i)
        m_slice[i] = slice[i];
}

void LosslessJpegDecoder::setWb(unsigned int black, int white, const float* gains)
{
    unsigned int blacks[4] = {black, black, black, black};
    setWb(blacks, white, gains);
}

// Null blacks are stored as -1, which decode() later turns into 0; null gains become 1. A white of
// -1 asks decode() to use the largest value of the stream's precision.
void LosslessJpegDecoder::setWb(unsigned int* blacks, int white, const float* gains)
{
    for (int c = 0; c < 4; ++c) {
        m_black[c] = blacks ? int(blacks[c]) : -1;
        m_gains[c] = gains ? gains[c] : 1.0f;
    }
    m_white = white;
}

// Parses the header and prepares the tables, leaving the cursor at the coded data. The limit of
// six components matches the six table slots, and precision up to 16 lets a sample fit uint16_t.
bool LosslessJpegDecoder::readHeader(ByteSource& in)
{
    m_header.sawFrame = m_header.sawScan = false;
    QByteArray huffman;
    if (!LosslessJpegCommon::readHeader(in, m_header, huffman))
        return false;
    const FrameHeader& h = m_header;
    // Streams the tables, row buffer or output cannot hold are refused here.
    if (!h.sawFrame || h.precision < 1 || h.precision > 16 || h.components < 1 || h.components > 6 ||
        h.width < 1 || h.height < 1)
        return false;
    if (!initDecoder(huffman))
        return false;
    // A component without a table cannot be decoded.
    for (int c = 0; c < h.components; ++c)
        if (!m_rec.tables[size_t(c)])
            return false;
    return true;
}

// Fills m_rec.tables from the shared cache or by parsing the segment. The lock is released while
// tables are built, so two threads may build the same set; the later one finds the key present and
// keeps its own copy.
bool LosslessJpegDecoder::initDecoder(const QByteArray& body)
{
    if (body.isEmpty())
        return false;
    m_tableKey = qHash(body, 0);
    {
        QMutexLocker lock(&s_huffLock);
        auto it = s_mapHuffs().constFind(m_tableKey);
        if (it != s_mapHuffs().constEnd() && it->body == body) {
            m_rec.tables = it->tables;
            return true;
        }
    }
    Slots tables;
    int pos = 0;
    while (pos < body.size()) {
        // Each definition starts with its table number. A value above 3 ends the parsing, and
        // tables read before it are kept.
        const int t = static_cast<unsigned char>(body[pos]);
        if (t > 3)
            break;
        ++pos;
        HuffTable table = makeTable(body, pos);
        if (!table)
            return false; // a definition running past its segment
        tables[size_t(t)] = table;
    }
    // An undefined slot takes over the table before it, so a segment defining just table 0 serves
    // all six slots. Slot 0 has no predecessor; if it is missing, readHeader() refuses the stream.
    for (size_t k = 1; k < 6; ++k)
        if (!tables[k])
            tables[k] = tables[k - 1];
    m_rec.tables = tables;
    QMutexLocker lock(&s_huffLock);
    auto& map = s_mapHuffs();
    // A different segment with the same hash is decoded correctly but not cached.
    if (!map.contains(m_tableKey))
        map.insert(m_tableKey, CacheEntry{body, tables});
    return true;
}

// Decodes one JPEG row into a two-row buffer and returns a pointer into it. Rows must come in
// order from 0, since prediction reads the previous row and the bit state carries on. The result
// is overwritten two rows later. Truncated or invalid codes throw; a sample out of range returns
// null.
const uint16_t* LosslessJpegDecoder::decodeRow(int row, ByteSource& in)
{
    const FrameHeader& h = m_header;
    DecodeRec& rec = m_rec;
    const int comps = h.components;
    const int rowLen = h.width * comps;
    uint16_t* cur = m_rowBuffer + (row & 1) * rowLen;
    const uint16_t* prev = m_rowBuffer + ((row & 1) ^ 1) * rowLen;

    // Also true for row 0, which sets up the bit state and first predictors. Restarts are tested
    // at row starts: width 50 and interval 100 reset at rows 0, 2 and 4.
    if (int64_t(h.width) * row % h.restartInterval == 0) {
        rec.bitBuffer = 0;
        rec.bitCount = 0;
        // Half the sample range: 8192 for 14 bits.
        for (int& p : rec.firstColumn)
            p = 1 << (h.precision - 1);
        if (row > 0) {
            // fill() may already have consumed the restart marker, so the search starts two bytes
            // back and stops after the first 0xFFD0 to 0xFFDF word.
            in.seek(in.position() >= 2 ? in.position() - 2 : 0);
            int mark = 0;
            for (;;) {
                const int b = in.next();
                if (b < 0)
                    break;
                mark = ((mark << 8) | b) & 0xFFFF;
                if ((mark & 0xFFF0) == 0xFFD0)
                    break;
            }
        }
    }

    uint32_t buf = rec.bitBuffer;
    int count = rec.bitCount;
    // Tops buf up bytewise and simply stops at the end of the stream, so callers must check count.
    // Needs are at most 16 bits, so count stays within 23 and fits the 32-bit buffer.
    auto fill = [&](int need) {
        while (count < need) {
            const int b = in.next();
            if (b < 0)
                return;
            // The byte after 0xFF is stuffing and carries no data, so it is dropped.
            if (b == 0xFF)
                in.next();
            buf = (buf << 8) | uint32_t(b);
            count += 8;
        }
    };

    const int sub = h.subSampling;
    const int precisionLimit = 1 << h.precision;
    int subNeighbour = 0;
    for (int x = 0; x < h.width; ++x) {
        for (int c = 0; c < comps; ++c) {
            const QVector<uint16_t>& T = *rec.tables[size_t(c)];
            const int L = T[0];
            int k = 0;
            if (L > 0) {
                fill(L);
                // Near the end fewer than L bits may remain. They are padded with zeros on the
                // right so a short last code is still found; if the code found is longer than the
                // bits left, count goes negative below.
                const uint32_t bits = count >= L ? (buf >> (count - L)) & ((1u << L) - 1)
                                                 : (buf << (L - count)) & ((1u << L) - 1);
                const uint16_t e = T[1 + int(bits)];
                count -= e >> 8;
                if (count < 0)
                    badData(__LINE__);
                k = e & 255;
            }
            int v = 0;
            if (k > 0) {
                // Categories beyond 16 are not in the format; treat as corrupt.
                if (k > 16)
                    badData(__LINE__);
                fill(k);
                if (count < k)
                    badData(__LINE__);
                v = int((buf >> (count - k)) & ((1u << k) - 1));
                count -= k;
            }
            // With k = 3, the bits 101 give 5, while 010 has its top bit clear and gives 2 - 7 =
            // -5.
            const int diff = diffValue(k, v);
            const int idx = x * comps + c;
            int p;
            // Luminance samples of a sub-sampled pixel follow one another. With sub = 1,
            // components 0 and 1 each predict from the luminance sample decoded just before, even
            // across pixels, while 2 and 3 use their own left neighbour.
            if (sub > 0 && c <= sub && !(x == 0 && c == 0)) {
                p = subNeighbour;
            } else if (x == 0) {
                // After adding diff, firstColumn holds this very sample, so the next row predicts
                // from the one above. At 14 bits a first diff of 10 gives 8202, which row 1 starts
                // from.
                p = rec.firstColumn[c];
                rec.firstColumn[c] += diff;
            } else {
                p = cur[idx - comps];
            }
            // Row 0 and the first column lack the neighbours needed, so they keep the simple
            // prediction. Elsewhere p serves as the left value.
            if (row > 0 && x > 0)
                p = predict(h.predictor, p, prev[idx], prev[idx - comps]);
            const int sample = p + diff;
            // This bound also keeps the lookup index row[i] + offset within one precision-sized
            // span.
            if (sample < 0 || sample >= precisionLimit) {
                qDebug() << "CLosslessJpegDngDecoder::decodeRow: Corrupt data in JPEG stream - " << sample;
                rec.bitBuffer = buf;
                rec.bitCount = count;
                return nullptr;
            }
            cur[idx] = uint16_t(sample);
            if (c <= sub)
                subNeighbour = sample;
        }
    }
    rec.bitBuffer = buf;
    rec.bitCount = count;
    return cur;
}

// Checks, before any row is decoded, that the whole frame has room, so the write loops need no
// bounds test per sample. Products are 64-bit to avoid overflow.
bool LosslessJpegDecoder::fitsOutput(const IMemoryBufferPtr<unsigned short>& out) const
{
    const FrameHeader& h = m_header;
    const uint64_t frameSamples = uint64_t(h.width) * uint64_t(h.height) * uint64_t(h.components);
    const uint64_t rowLen = uint64_t(h.width) * uint64_t(h.components);
    // Samples are written in pairs, so both the raw width and the JPEG row length must be even.
    if (m_rawWidth < 2 || m_rawHeight < 1 || (m_rawWidth & 1) || (rowLen & 1))
        return false;
    if (out.size() < uint64_t(m_rawWidth) * uint64_t(m_rawHeight))
        return false;
    if (m_slice[0] == 0)
        return frameSamples <= uint64_t(m_rawWidth) * uint64_t(m_rawHeight);
    // Slices {2, 100, 60} cover 2 * 100 + 60 = 260 columns, so the raw width must be at least 260.
    // Odd widths are refused because pairs would straddle a slice edge.
    const uint64_t n = m_slice[0], w = m_slice[1], wl = m_slice[2];
    if ((w & 1) || (wl & 1) || w == 0 || wl == 0 || n * w + wl > uint64_t(m_rawWidth))
        return false;
    return frameSamples <= (n * w + wl) * uint64_t(m_rawHeight);
}

// Runs the whole decode: header, size checks, lookup table, then one of the two stream loops. A
// false return leaves out allocated, possibly partly written; an exception releases it first.
bool LosslessJpegDecoder::decode(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& input,
                                 const ICancellationSource& cancel)
{
    // ByteSource moves the cursor of its buffer, which the const input does not allow. The clone
    // must outlive in, which keeps a pointer to it.
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> clone(input.clonedPtr());
    ByteSource in(*clone);
    if (!m_engine) {
        qDebug() << BError(QStringLiteral("NULL CameraReader."), IBError::NullCameraReader, kSource, __LINE__)
                        .errorMessage();
        return false;
    }
    try {
        m_rawWidth = LosslessJpegServices::rawWidth(m_engine);
        m_rawHeight = LosslessJpegServices::rawHeight(m_engine);
        if (!readHeader(in) || !fitsOutput(out))
            return false;
        cancel.throwIfCancelled(QString(), -1);
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        // Room for the current and the previous row, which decodeRow() swaps by row parity.
        m_rowBuffer = new uint16_t[size_t(2) * size_t(m_header.width) * size_t(m_header.components)];
        if (m_white == -1)
            m_white = (1 << m_header.precision) - 1;
        // One negative level discards all four, not just the one affected.
        if (m_black[0] < 0 || m_black[1] < 0 || m_black[2] < 0 || m_black[3] < 0)
            for (int& b : m_black)
                b = 0;
        unsigned int blacks[4] = {unsigned(m_black[0]), unsigned(m_black[1]), unsigned(m_black[2]),
                                  unsigned(m_black[3])};
        // Must follow the black and white defaults above, since the lookup table is built from
        // them and from the header's precision.
        if (!m_wb->init(m_header.precision, blacks, m_white, m_gains) || !m_wb->lut()) {
            delete[] m_rowBuffer;
            m_rowBuffer = nullptr;
            return false;
        }
        const bool ok = m_slice[0] == 0 ? decodeStream(out, in, cancel) : decodeStreamCR2(out, in, cancel);
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        return ok;
    } catch (...) {
        delete[] m_rowBuffer;
        m_rowBuffer = nullptr;
        out.dealloc();
        throw;
    }
}

// Writes samples as one continuous run, so JPEG rows and raw rows need not match: 100 samples per
// JPEG row and a raw width of 200 put two JPEG rows in one output row. A shorter frame leaves the
// remaining output untouched.
bool LosslessJpegDecoder::decodeStream(IMemoryBufferPtr<unsigned short>& out, ByteSource& in,
                                       const ICancellationSource& cancel)
{
    const unsigned short* lut = m_wb->lut();
    const int grx = LosslessJpegServices::grx(m_engine), gry = LosslessJpegServices::gry(m_engine);
    const int rowLen = m_header.width * m_header.components;
    int x = 0, y = 0, o0 = 0, o1 = 0;
    rowOffsets(*m_wb, y, grx, gry, o0, o1);
    uint16_t* dst = outputRow(out, y, m_rawWidth);
    if (!dst)
        return false;
    for (int r = 0; r < m_header.height; ++r) {
        if (r % 64 == 63)
            cancel.throwIfCancelled(kSource, __LINE__);
        const uint16_t* row = decodeRow(r, in);
        if (!row)
            return false;
        for (int i = 0; i < rowLen; i += 2) {
            dst[x] = lut[row[i] + o0];
            dst[x + 1] = lut[row[i + 1] + o1];
            x += 2;
            if (x >= m_rawWidth) {
                x = 0;
                if (++y >= m_rawHeight) {
                    if (i + 2 < rowLen || r + 1 < m_header.height)
                        return false; // checked before decoding; never reached
                    return true;
                }
                // The 2x2 colour pattern changes with each raw row, so offsets and row pointer are
                // renewed together.
                rowOffsets(*m_wb, y, grx, gry, o0, o1);
                dst = outputRow(out, y, m_rawWidth);
                if (!dst)
                    return false;
            }
        }
    }
    return true;
}

// Fills one vertical slice from top to bottom before moving right. With slices {2, 100, 60} and a
// raw height of 50, the first 5000 samples go to columns 0-99, the next 5000 to 100-199 and the
// last 3000 to 200-259.
bool LosslessJpegDecoder::decodeStreamCR2(IMemoryBufferPtr<unsigned short>& out, ByteSource& in,
                                          const ICancellationSource& cancel)
{
    const unsigned short* lut = m_wb->lut();
    const int grx = LosslessJpegServices::grx(m_engine), gry = LosslessJpegServices::gry(m_engine);
    const int n = m_slice[0], w = m_slice[1], wl = m_slice[2];
    const int rowLen = m_header.width * m_header.components;
    int slice = 0, left = 0, width = n > 0 ? w : wl;
    int x = 0, y = 0, o0 = 0, o1 = 0;
    rowOffsets(*m_wb, y, grx, gry, o0, o1);
    uint16_t* dst = outputRow(out, y, m_rawWidth);
    if (!dst)
        return false;
    for (int r = 0; r < m_header.height; ++r) {
        if (r % 64 == 63)
            cancel.throwIfCancelled(kSource, __LINE__);
        const uint16_t* row = decodeRow(r, in);
        if (!row)
            return false;
        for (int i = 0; i < rowLen; i += 2) {
            if (slice > n)
                return false; // checked before decoding; never reached
            dst[left + x] = lut[row[i] + o0];
            dst[left + x + 1] = lut[row[i + 1] + o1];
            x += 2;
            if (x >= width) {
                x = 0;
                if (++y >= m_rawHeight) {
                    // The slice is full: go back to the top row and move left to the next slice's
                    // first column.
                    y = 0;
                    ++slice;
                    left = w * slice;
                    width = slice == n ? wl : w;
                }
                // Offsets depend on the row alone: slice widths are even, so left is even and o0
                // still belongs to even raw columns.
                rowOffsets(*m_wb, y, grx, gry, o0, o1);
                dst = outputRow(out, y, m_rawWidth);
                if (!dst)
                    return false;
            }
        }
    }
    return true;
}
