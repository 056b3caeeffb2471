// Lossless JPEG rows for reduced-size raw; see LosslessJpeg.h.

#include "Utilities/Jpeg/LosslessJpeg.h"

#include "Utilities/BError.h"
#include "Utilities/Jpeg/LosslessJpegCommon.h"

#include <cstring>
#include <vector>

using LosslessJpegCommon::ByteSource;

namespace {
const QString kSource = QStringLiteral("src/Utilities/Jpeg/LosslessJpeg");
}

LosslessJpeg::LosslessJpeg() = default;

LosslessJpeg::~LosslessJpeg() { clear(); }

void LosslessJpeg::clear()
{
    // free owns the tables, while huff holds further pointers to the same ones, several components
    // often sharing a table. Deleting through huff would free a table twice.
    for (unsigned short*& t : m_head.free) {
        delete[] t;
        t = nullptr;
    }
    delete[] m_head.row;
    m_head = jhead();
    m_headerWide = 0;
}

// Builds a lookup table from 16 code counts and the symbols after them. Entry 0 is the longest
// code length L; the 2^L entries after it, indexed by the next L bits, hold length << 8 | symbol.
// With a null end nothing is bounds-checked, and the caller vouches for 16 bytes plus the symbols.
// The caller owns the array.
unsigned short* LosslessJpeg::makeTable(const unsigned char* p, const unsigned char* end,
                                        const unsigned char** next) const
{
    if (end && end - p < 16)
        return nullptr;
    int counts[17] = {0};
    int total = 0, L = 0;
    for (int len = 1; len <= 16; ++len) {
        counts[len] = p[len - 1];
        total += counts[len];
        if (counts[len])
            L = len;
    }
    if (end && end - p < 16 + total)
        return nullptr;
    // Zero-filled, so that bit patterns no code starts keep length 0, which bitHuff reports as
    // corrupt.
    auto* table = new unsigned short[size_t(1) + (size_t(1) << L)]();
    table[0] = (unsigned short)L;
    const unsigned char* sym = p + 16;
    size_t h = 1;
    const size_t limit = size_t(1) << L;
    for (int len = 1; len <= L; ++len)
        for (int i = 0; i < counts[len]; ++i) {
            const unsigned short e = (unsigned short)((len << 8) | *sym++);
            // A code shorter than L fills an entry for each value of the bits behind it. With one
            // code of length 1 and one of length 2, L is 2: "0" fills entries 1 and 2, "10" fills
            // entry 3, and entry 4 ("11") stays 0.
            for (size_t r = 0; r < (size_t(1) << (L - len)); ++r)
                if (h <= limit)
                    table[h++] = e;
        }
    // Lets init go on with the next table of the same segment.
    if (next)
        *next = sym;
    return table;
}

unsigned short* LosslessJpeg::makeDecoderRef(const unsigned char** cursor) const
{
    if (!cursor || !*cursor)
        return nullptr;
    // Moves the cursor past the definition, without a check on its length. The table is not kept
    // in m_head, so the caller has to delete[] it.
    return makeTable(*cursor, nullptr, cursor);
}

void LosslessJpeg::setWide(int wide)
{
    // The row buffer keeps the size init gave it.
    if (wide >= 0 && wide <= m_headerWide)
        m_head.wide = wide;
}

bool LosslessJpeg::init(IMemoryBufferPtr<unsigned char>& buffer)
{
    clear();
    // Stands for no restart interval: so large that in practice only row 0 is a multiple of it.
    m_head.restart = 2147483647;
    ByteSource in(buffer);
    unsigned char start[2];
    if (!in.read(start, 2) || start[1] != 0xD8)
        return false;
    bool ok = false;
    for (;;) {
        unsigned char mark[4];
        if (!in.read(mark, 4))
            break;
        const int marker = (mark[0] << 8) | mark[1];
        const int length = (mark[2] << 8) | mark[3];
        if (marker <= 0xFF00 || length < 2)
            break;
        // The length field counts its own two bytes, so the data is two shorter.
        std::vector<unsigned char> data(size_t(length - 2));
        if (!in.read(data.data(), data.size()))
            break;
        const unsigned char* d = data.data();
        const size_t n = data.size();
        bool done = false;
        switch (marker) {
        case 0xFFC3:
            if (n < 8)
                return false;
            // From the sampling factors of the first component: 1 x 1 gives 0, 2 x 1 gives 1 and 2
            // x 2 gives 3, the number of extra luma samples per pixel group. They are added to the
            // components below, so 3 components become 4 or 6 samples.
            m_head.sraw = ((d[7] >> 4) * (d[7] & 15) - 1) & 3;
            // fall through
        case 0xFFC0:
            if (n < 6)
                return false;
            m_head.bits = d[0];
            m_head.high = (d[1] << 8) | d[2];
            m_head.wide = (d[3] << 8) | d[4];
            m_head.clrs = d[5] + m_head.sraw;
            if (n == 9)
                in.next();
            break;
        case 0xFFC4: {
            const unsigned char* p = d;
            const unsigned char* end = d + n;
            while (p < end) {
                const int c = *p++;
                if (c > 3)
                    break;
                const unsigned char* next = nullptr;
                unsigned short* table = makeTable(p, end, &next);
                if (!table)
                    return false; // a definition running past its segment
                // A later definition of the same table replaces the earlier one, which must be
                // freed here as nothing else points to it yet.
                delete[] m_head.free[c];
                m_head.free[c] = m_head.huff[c] = table;
                p = next;
            }
            break;
        }
        case 0xFFDD:
            if (n < 2)
                return false;
            m_head.restart = (d[0] << 8) | d[1];
            break;
        case 0xFFDA: {
            if (n < 1)
                return false;
            const int ns = d[0];
            if (n < size_t(4 + 2 * ns))
                return false;
            m_head.psv = d[1 + 2 * ns];
            // The low four bits are the point transform: the samples in the stream are that many
            // bits narrower. Should the scan come before any frame header, bits ends below 1 and
            // the stream is refused further down.
            m_head.bits -= d[3 + 2 * ns] & 15;
            done = true;
            break;
        }
        default:
            break;
        }
        if (done) {
            ok = true;
            break;
        }
    }
    // Each public decoding call builds its own ByteSource on the buffer, so the position has to be
    // handed back for the next one to go on at the scan data.
    in.syncBuffer();
    if (!ok)
        return false;
    // A component without a table takes that of the one before it, so a stream with a single table
    // uses it throughout. A missing table 0 stays null and is refused below.
    for (int c = 1; c < 6; ++c)
        if (!m_head.huff[c])
            m_head.huff[c] = m_head.huff[c - 1];
    // Luma samples share table 0 and chroma samples table 1. The chroma entries must be copied
    // first, because the second loop overwrites entry 1: with sraw 1 the samples use tables 0, 0,
    // 1, 1.
    if (m_head.sraw) {
        for (int c = 2; c < 6; ++c)
            m_head.huff[c] = m_head.huff[1];
        for (int c = 1; c <= m_head.sraw; ++c)
            m_head.huff[c] = m_head.huff[0];
    }
    // Streams the row buffer, tables or predictors cannot hold are refused.
    if (m_head.bits < 1 || m_head.bits > 16 || m_head.clrs < 1 || m_head.clrs > 6 || m_head.wide < 1 ||
        m_head.high < 1)
        return false;
    for (int c = 0; c < m_head.clrs; ++c)
        if (!m_head.huff[c])
            return false;
    // A stated interval of 0 means no restarts, and would make decodeRow divide by zero.
    if (m_head.restart == 0)
        m_head.restart = 2147483647;
    try {
        // Room for two rows, the current one and the one above, which decodeRow swaps by the
        // parity of the row number.
        m_head.row = new unsigned short[size_t(2) * size_t(m_head.wide) * size_t(m_head.clrs)]();
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_headerWide = m_head.wide;
    return true;
}

// Returns the next n bits, or with a table the symbol of the next code, of which only the code's
// own length is consumed. n = 0 yields 0 and n = -1 empties the bit buffer after a restart. With n
// at most 25, a byte is added only while 24 bits or fewer wait, so 32 bits hold them all.
unsigned LosslessJpeg::bitHuff(int n, const unsigned short* table, ByteSource& in)
{
    jhead& h = m_head;
    if (n == 0)
        return 0;
    if (n == -1) {
        h.bitbuf = 0;
        h.vbits = 0;
        h.marker = false;
        return 0;
    }
    if (h.vbits < 0 || n > 25)
        return 0;
    while (!h.marker && h.vbits < n && !in.atEnd()) {
        const int c = in.next();
        if (c == 0xFF) {
            const int after = in.next();
            // A zero after 0xFF is stuffing and the 0xFF is data. Anything else is a marker, and
            // no more bytes are taken until the reset with n = -1.
            if (after != 0) {
                h.marker = true;
                break;
            }
        }
        h.bitbuf = (h.bitbuf << 8) | unsigned(c);
        h.vbits += 8;
    }
    // When fewer than n bits are left they are padded with zeros, so that a short last code still
    // decodes. With n = 4 and the bits "10" left, "1000" is looked up; a code of length 2 passes,
    // while one of length 3 brings vbits to -1 and throws.
    const unsigned v = h.vbits >= n ? (h.bitbuf >> (h.vbits - n)) & ((1u << n) - 1)
                                     : (h.bitbuf << (n - h.vbits)) & ((1u << n) - 1);
    if (table) {
        // A pattern no code of the table starts (a zero-length entry) is corrupt data: taken as
        // a code it consumes nothing, and every later sample decodes from the same bits.
        const int length = table[v + 1] >> 8;
        if (length == 0)
            throw BError(QStringLiteral("LosslessJpeg::getbithuff: Error, corrupt data in lossless jpeg stream."),
                         IBError::CorruptJpegData, kSource, __LINE__);
        h.vbits -= length;
        if (h.vbits < 0)
            throw BError(QStringLiteral("LosslessJpeg::getbithuff: Error, corrupt data in lossless jpeg stream."),
                         IBError::CorruptJpegData, kSource, __LINE__);
        return table[v + 1] & 0xFF;
    }
    h.vbits -= n;
    if (h.vbits < 0)
        throw BError(QStringLiteral("LosslessJpeg::getbithuff: Error, corrupt data in lossless jpeg stream."),
                     IBError::CorruptJpegData, kSource, __LINE__);
    return v;
}

// Decodes one difference: first its length in bits, then the bits themselves. Length 16 stands for
// -32768 and has no bits after it.
int LosslessJpeg::diff(const unsigned short* table, ByteSource& in)
{
    const int len = int(bitHuff(table ? table[0] : 0, table, in));
    if (len == 16)
        return -32768;
    if (len == 0)
        return 0;
    // Categories beyond 16 are not in the format: a table that yields one is corrupt.
    if (len > 16)
        throw BError(QStringLiteral("LosslessJpeg::getbithuff: Error, corrupt data in lossless jpeg stream."),
                     IBError::CorruptJpegData, kSource, __LINE__);
    int d = int(bitHuff(len, nullptr, in));
    // A leading 0 bit marks a negative value: of length 3, "101" is 5, and "010" is 2 - 7 = -5.
    if ((d & (1 << (len - 1))) == 0)
        d -= (1 << len) - 1;
    return d;
}

unsigned LosslessJpeg::getbBitHuff(int n, unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer)
{
    ByteSource in(buffer);
    const unsigned v = bitHuff(n, table, in);
    in.syncBuffer();
    return v;
}

unsigned LosslessJpeg::getBits(int n, IMemoryBufferPtr<unsigned char>& buffer) { return getbBitHuff(n, nullptr, buffer); }

unsigned LosslessJpeg::getHuff(unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer)
{
    // Entry 0 of the table is the number of bits to look at.
    return table ? getbBitHuff(table[0], table, buffer) : 0;
}

int LosslessJpeg::ljpegDiff(unsigned short* table, IMemoryBufferPtr<unsigned char>& buffer)
{
    ByteSource in(buffer);
    const int d = diff(table, in);
    in.syncBuffer();
    return d;
}

// Rows must be asked for in order from 0, as each goes on with the bits and the row the last call
// left. The result points into the two-row buffer: it is overwritten two rows later and freed by
// clear.
unsigned short* LosslessJpeg::decodeRow(int r, IMemoryBufferPtr<unsigned char>& buffer)
{
    jhead& h = m_head;
    if (!h.row)
        return nullptr;
    ByteSource in(buffer);
    // The interval counts pixels and is tested only at row starts: 100 pixels wide with an
    // interval of 400, rows 0, 4 and 8 start afresh. The product is 64-bit so that it cannot
    // overflow.
    if (int64_t(r) * h.wide % h.restart == 0) {
        // Predictors restart at half the range, 8192 for 14 bits.
        for (int& p : h.vpred)
            p = 1 << (h.bits - 1);
        if (r != 0) {
            // bitHuff has usually read both bytes of the restart marker already, so the search
            // starts two bytes back.
            in.seek(in.position() >= 2 ? in.position() - 2 : 0);
            int mark = 0;
            for (;;) {
                const int c = in.next();
                if (c < 0)
                    break;
                mark = ((mark << 8) | c) & 0xFFFF;
                if (mark >= 0xFFD0 && mark <= 0xFFDF)
                    break;
            }
        }
        bitHuff(-1, nullptr, in);
    }
    const int rowLen = h.wide * h.clrs;
    // Rows are spaced by the width init allocated for, even after setWide made them narrower.
    unsigned short* cur = h.row + size_t(r & 1) * size_t(m_headerWide) * size_t(h.clrs);
    const unsigned short* prev = h.row + size_t((r & 1) ^ 1) * size_t(m_headerWide) * size_t(h.clrs);
    int s = 0;
    try {
        for (int x = 0; x < h.wide; ++x) {
            for (int c = 0; c < h.clrs; ++c) {
                const int idx = x * h.clrs + c;
                const int d = diff(h.huff[c], in);
                int p;
                // Extra luma samples, and the first one of each later pixel, are predicted from
                // the luma sample decoded just before. x | c is 0 only for the first sample of the
                // row, which takes vpred instead.
                if (h.sraw && c <= h.sraw && (x | c)) {
                    p = s;
                } else if (x > 0) {
                    p = cur[idx - h.clrs];
                } else {
                    p = h.vpred[c];
                    // vpred becomes the value of this row's first sample, from which the first
                    // sample of the next row is predicted.
                    h.vpred[c] += d;
                }
                // The scan's predictor needs the samples above and above left, so the first row
                // and the first column do without it.
                if (r > 0 && x > 0)
                    p = LosslessJpegCommon::predict(h.psv, p, prev[idx], prev[idx - h.clrs]);
                const unsigned short sample = (unsigned short)(p + d);
                cur[idx] = sample;
                // Catches values out of range on both sides: with 14 bits, 16384 is too large, and
                // -2 wraps to 65534 and fails as well.
                if (sample >> h.bits)
                    throw BError(QStringLiteral("LosslessJpeg::decodeRow: Error, corrupt data in lossless jpeg stream."),
                                 IBError::CorruptJpegData, kSource, __LINE__);
                if (c <= h.sraw)
                    s = sample;
            }
        }
    } catch (...) {
        // The read position goes back to the buffer on an error too, before the exception travels
        // on.
        in.syncBuffer();
        throw;
    }
    Q_UNUSED(rowLen);
    in.syncBuffer();
    return cur;
}
