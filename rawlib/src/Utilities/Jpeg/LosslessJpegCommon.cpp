// Byte cursor, header reader and Huffman tables shared by the lossless JPEG readers.

#include "Utilities/Jpeg/LosslessJpegCommon.h"

#include <cstring>

namespace LosslessJpegCommon {

ByteSource::ByteSource(IMemoryBufferPtr<unsigned char>& buffer) : m_buffer(&buffer)
{
    // The whole buffer is reachable (restarts look back); reading starts at its cursor, or at
    // its end when the cursor stands past the last byte.
    m_size = buffer.size();
    // m_pos counts from the start of the buffer, not from the cursor it had on entry, so seek()
    // can go back before that point.
    m_pos = buffer.available() > 0 ? buffer.position() : m_size;
}

ByteSource::ByteSource(const unsigned char* data, uint64_t size) : m_size(data ? size : 0)
{
    // Plain memory is one block covering the whole stream, so next() reaches slowNext() only at
    // the end, where the missing m_buffer gives -1.
    m_block = data;
    m_blockStart = 0;
    m_blockEnd = m_size;
}

// Runs when m_pos lies outside the loaded block, after crossing a strip or seeking back. It moves
// the buffer to m_pos and takes what is contiguous there as the new block.
int ByteSource::slowNext()
{
    if (m_pos >= m_size || !m_buffer)
        return -1;
    m_buffer->seek((unsigned long)(m_origin + m_pos));
    const int avail = m_buffer->available();
    if (avail <= 0)
        return -1;
    m_block = static_cast<unsigned char*>(*m_buffer);
    m_blockStart = m_pos;
    m_blockEnd = m_pos + uint64_t(avail);
    if (m_blockEnd > m_size)
        m_blockEnd = m_size;
    return m_block[m_pos++ - m_blockStart];
}

bool ByteSource::read(unsigned char* dst, uint64_t n)
{
    // Checked before copying, so a request that is too long leaves the cursor where it was.
    if (n > remaining())
        return false;
    for (uint64_t i = 0; i < n; ++i)
        dst[i] = (unsigned char)next();
    return true;
}

void ByteSource::syncBuffer()
{
    // The buffer's own cursor stays at the start of the last loaded block while next() serves
    // bytes from it, so it has to be moved before others read on. An empty buffer is not touched.
    if (m_buffer && m_buffer->size() > 0)
        m_buffer->seek((unsigned long)(m_origin + m_pos));
}

static bool readWord(ByteSource& in, int& word)
{
    const int a = in.next();
    const int b = in.next();
    if (a < 0 || b < 0)
        return false;
    word = (a << 8) | b;
    return true;
}

bool readHeader(ByteSource& in, FrameHeader& h, QByteArray& huffman)
{
    int word = 0;
    if (!readWord(in, word) || word != 0xFFD8)
        return false;
    huffman.clear();
    for (;;) {
        int marker = 0, length = 0;
        if (!readWord(in, marker) || !readWord(in, length))
            return false;
        if (marker < 0xFF01)
            return false;
        // The stored length counts its own two bytes: a length of 10 leaves 8 body bytes.
        const int bodyLength = (length - 2) & 0xFFFF;
        if (length < 2 || bodyLength > 4096)
            return false;
        QByteArray body(bodyLength, Qt::Uninitialized);
        if (!in.read(reinterpret_cast<unsigned char*>(body.data()), uint64_t(bodyLength)))
            return false;
        const auto* b = reinterpret_cast<const unsigned char*>(body.constData());
        switch (marker) {
        case 0xFFC3:
            if (bodyLength < 8)
                return false;
            // Product of the first component's sampling factors, less one: 0x11 gives 0, 0x21
            // gives 1 and 0x22 gives 3. With three frame components, 0x21 therefore makes
            // components 4: two luminance samples and two chrominance samples.
            h.subSampling = ((b[7] >> 4) * (b[7] & 15) - 1) & 3;
            // fall through
        case 0xFFC0:
            if (bodyLength < 6)
                return false;
            h.precision = b[0];
            h.height = (b[1] << 8) | b[2];
            h.width = (b[3] << 8) | b[4];
            h.components = b[5] + h.subSampling;
            h.sawFrame = true;
            break;
        case 0xFFC4:
            huffman = body;
            break;
        case 0xFFDA: {
            if (bodyLength < 1)
                return false;
            // The scan body is the component count, two bytes per component, then the predictor,
            // one unused byte and the point transform in a low nibble. With ns = 2 these are b[5]
            // and b[7], so at least 8 bytes are needed. Returning here leaves the cursor on the
            // first byte of coded data.
            const int ns = b[0];
            if (bodyLength < 4 + 2 * ns)
                return false;
            h.predictor = b[1 + 2 * ns];
            h.precision -= b[3 + 2 * ns] & 15;
            h.sawScan = true;
            return true;
        }
        case 0xFFDD:
            if (bodyLength < 2)
                return false;
            // A zero interval is ignored, so it cannot become the divisor in decodeRow.
            if (((b[0] << 8) | b[1]) != 0)
                h.restartInterval = (b[0] << 8) | b[1];
            break;
        default:
            break;
        }
        if (in.remaining() <= 1)
            return false;
    }
}

// Expands the code lengths into a direct lookup on the next L bits. One code of length 1 and two
// of length 2 give L = 2: the short code fills entries 1 and 2, the others take 3 and 4. With all
// counts zero, L is 0 and decodeRow reads no code bits.
HuffTable makeTable(const QByteArray& body, int& pos)
{
    const auto* b = reinterpret_cast<const unsigned char*>(body.constData());
    if (pos < 0 || pos + 16 > body.size())
        return nullptr;
    int counts[17] = {0};
    int total = 0, L = 0;
    for (int i = 1; i <= 16; ++i) {
        counts[i] = b[pos + i - 1];
        total += counts[i];
        if (counts[i])
            L = i;
    }
    if (pos + 16 + total > body.size())
        return nullptr;
    auto table = std::make_shared<QVector<uint16_t>>(1 + (1 << L), uint16_t(0));
    uint16_t* t = table->data();
    t[0] = uint16_t(L);
    const unsigned char* sym = b + pos + 16;
    int h = 1;
    const int limit = 1 << L;
    for (int len = 1; len <= L; ++len) {
        for (int i = 0; i < counts[len]; ++i) {
            const uint16_t e = uint16_t((len << 8) | *sym++);
            for (int r = 0; r < (1 << (L - len)); ++r) {
                // Counts can describe more codes than L bits hold; the surplus is dropped here,
                // while sym still steps past its symbols.
                if (h <= limit)
                    t[h++] = e;
            }
        }
    }
    pos += 16 + total;
    return table;
}

uint16_t* outputRow(IMemoryBufferPtr<unsigned short>& out, int y, int width)
{
    // Computed in 64 bits before the size check. Row 3 at width 100 starts at 300 and needs 400
    // samples. The seek moves out's cursor, so callers fetch a new pointer for each row.
    const uint64_t start = uint64_t(y) * uint64_t(width);
    if (start + uint64_t(width) > out.size())
        return nullptr;
    out.seek((unsigned long)start);
    if (out.available() < width)
        return nullptr;
    return static_cast<unsigned short*>(out);
}

} // namespace LosslessJpegCommon
