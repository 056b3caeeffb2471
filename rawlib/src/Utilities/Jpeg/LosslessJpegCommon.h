#pragma once
// Pieces the three lossless JPEG readers share: a byte cursor over a strip-buffered stream or
// plain memory that never reads outside it, the frame header, and the Huffman table layout
// (entry 0 = longest code length L, then 2^L entries of (length << 8) | symbol).

#include "Utilities/Image/BufferedPointer.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <memory>

namespace LosslessJpegCommon {

// Reads forwards (and back) through a byte stream; past its end every read fails.
class ByteSource
{
public:
    // Starts at the buffer's current position; the buffer's own cursor is moved while reading.
    explicit ByteSource(IMemoryBufferPtr<unsigned char>& buffer);
    ByteSource(const unsigned char* data, uint64_t size);

    uint64_t position() const { return m_pos; }
    uint64_t size() const { return m_size; }
    uint64_t remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }
    bool atEnd() const { return m_pos >= m_size; }
    void seek(uint64_t pos) { m_pos = pos > m_size ? m_size : pos; }
    // -1 at the end.
    int next()
    {
        if (m_pos >= m_blockStart && m_pos < m_blockEnd)
            return m_block[m_pos++ - m_blockStart];
        return slowNext();
    }
    int peek()
    {
        const int b = next();
        if (b >= 0)
            --m_pos;
        return b;
    }
    // Copies n bytes; false (nothing consumed) when fewer remain.
    bool read(unsigned char* dst, uint64_t n);
    // Positions the buffer (when there is one) at this cursor.
    void syncBuffer();

private:
    int slowNext();
    IMemoryBufferPtr<unsigned char>* m_buffer = nullptr;
    uint64_t m_origin = 0; // buffer position of stream byte 0
    uint64_t m_pos = 0;
    uint64_t m_size = 0;
    const unsigned char* m_block = nullptr;
    uint64_t m_blockStart = 0;
    uint64_t m_blockEnd = 0;
};

struct FrameHeader
{
    int precision = 0;  // sample precision minus point transform
    int height = 0;
    int width = 0;
    int components = 0; // frame components plus the sub-sampling count
    int subSampling = 0;
    int predictor = 0;
    int restartInterval = 2147483647;
    bool sawFrame = false;
    bool sawScan = false;
};

// Reads the markers up to and including the scan header (start-of-image first). Keeps the
// body of the last Huffman segment in `huffman`. False on any malformed or truncated header.
bool readHeader(ByteSource& in, FrameHeader& header, QByteArray& huffman);

using HuffTable = std::shared_ptr<const QVector<uint16_t>>;

// Builds one table from the 16 counts and the symbols at body[pos]; pos moves past them.
// Null when the definition runs past the end of the body.
HuffTable makeTable(const QByteArray& body, int& pos);

// Difference value of category k with the k extra bits v.
inline int diffValue(int k, int v)
{
    if (k == 0)
        return 0;
    if ((v & (1 << (k - 1))) == 0)
        return v - ((1 << k) - 1);
    return v;
}

// The predictor selection values 1..7; any other value predicts 0.
inline int predict(int psv, int a, int b, int c)
{
    switch (psv) {
    case 1: return a;
    case 2: return b;
    case 3: return c;
    case 4: return a + b - c;
    case 5: return a + ((b - c) >> 1);
    case 6: return b + ((a - c) >> 1);
    case 7: return (a + b) >> 1;
    default: return 0;
    }
}

// Channel offsets of one output row: (even column, odd column) of the 2x2 pattern.
template <class Table>
inline void rowOffsets(const Table& t, int y, int grx, int gry, int& o0, int& o1)
{
    const int gx = grx & 1;
    if ((y & 1) == (gry & 1)) {
        o0 = gx ? t.redOffset() : t.rGreenOffset();
        o1 = gx ? t.rGreenOffset() : t.redOffset();
    } else {
        o0 = gx ? t.bGreenOffset() : t.blueOffset();
        o1 = gx ? t.blueOffset() : t.bGreenOffset();
    }
}

// A row of the output buffer as a pointer, or null when the buffer cannot give `width`
// contiguous samples there.
uint16_t* outputRow(IMemoryBufferPtr<unsigned short>& out, int y, int width);

} // namespace LosslessJpegCommon
