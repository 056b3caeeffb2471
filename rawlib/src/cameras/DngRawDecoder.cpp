#include "cameras/DngRawDecoder.h"

#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Image/ICancellationSource.h"
#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

namespace {

const QString kSource = QStringLiteral("src/cameras/DngRawDecoder");

// One row of samples of a piece: bytes in, values out (before the curve).
void unpackRow(const uint8_t* src, int count, int bits, bool littleEndian, uint16_t* dst)
{
    if (bits == 8) {
        for (int i = 0; i < count; ++i)
            dst[i] = src[i];
    } else if (bits == 16) {
        for (int i = 0; i < count; ++i, src += 2)
            dst[i] = littleEndian ? uint16_t(src[0] | (src[1] << 8)) : uint16_t((src[0] << 8) | src[1]);
    } else {
        // First bit first, each row starting on a byte.
        uint32_t acc = 0;
        int pending = 0;
        const uint32_t mask = (1u << bits) - 1;
        for (int i = 0; i < count; ++i) {
            while (pending < bits) {
                acc = (acc << 8) | *src++;
                pending += 8;
            }
            pending -= bits;
            dst[i] = uint16_t((acc >> pending) & mask);
        }
    }
}

struct Placer
{
    const DngLayout& l;
    const IWhiteBalanceLookupTable& table;
    IMemoryBufferPtr<unsigned short>& out;
    int offsets[4];
    int limit;
    std::vector<uint16_t> row;

    Placer(const DngLayout& layout, const IWhiteBalanceLookupTable& t, IMemoryBufferPtr<unsigned short>& o)
        : l(layout), table(t), out(o), row(size_t(layout.width))
    {
        offsets[0] = t.redOffset();
        offsets[1] = t.rGreenOffset();
        offsets[2] = t.bGreenOffset();
        offsets[3] = t.blueOffset();
        limit = t.maxPad() - 1;
    }

    // Writes `count` values of raw row y from column x on.
    void put(const uint16_t* values, int x, int y, int count)
    {
        const unsigned short* lut = table.lut();
        const int o[2] = {offsets[l.channelAt(x, y)], offsets[l.channelAt(x + 1, y)]};
        const uint16_t* curve = l.linearization.isEmpty() ? nullptr : l.linearization.constData();
        const int curveLast = l.linearization.size() - 1;
        for (int i = 0; i < count; ++i) {
            int v = values[i];
            if (curve)
                v = curve[std::min(v, curveLast)];
            row[size_t(i)] = lut[o[i & 1] + std::min(v, limit)];
        }
        out.seek((unsigned long)(uint64_t(y) * uint64_t(l.width) + uint64_t(x)));
        out.copy(row.data(), (unsigned long)count);
    }
};

} // namespace

bool DngRawDecoder::gather(const DngLayout& l, QIODevice& device, IMemoryBufferPtr<unsigned char>& raw,
                           QString& error)
{
    if (l.rawBytes == 0 || l.rawBytes > kMaxBufferedElements) {
        error = QStringLiteral("the raw image holds no data the reader can take");
        return false;
    }
    raw.allocate((unsigned long)l.rawBytes, -1);
    std::vector<char> chunk;
    uint64_t at = 0;
    for (const DngPiece& p : l.pieces) {
        chunk.resize(size_t(p.length));
        if (!device.seek(qint64(p.offset)) || device.read(chunk.data(), qint64(p.length)) != qint64(p.length)) {
            error = QStringLiteral("%1 bytes at offset %2 could not be read").arg(p.length).arg(p.offset);
            raw.dealloc();
            return false;
        }
        raw.seek((unsigned long)at);
        raw.copy(reinterpret_cast<const unsigned char*>(chunk.data()), (unsigned long)p.length);
        at += p.length;
    }
    raw.seek(0);
    return true;
}

bool DngRawDecoder::decode(const DngLayout& l, IMemoryBufferPtr<unsigned char>& raw,
                           IMemoryBufferPtr<unsigned short>& out, const IWhiteBalanceLookupTable& table,
                           ILosslessJpegDngDecoder* jpeg, const ICancellationSource& cancel, QString& error)
{
    if (raw.size() != l.rawBytes || l.rawBytes == 0) {
        error = QStringLiteral("the raw bytes (%1) do not match the file's layout (%2)").arg(raw.size()).arg(l.rawBytes);
        return false;
    }
    if (!table.lut() || table.maxPad() < 2) {
        error = QStringLiteral("no lookup table for the samples");
        return false;
    }
    if (l.compression == 7 && !jpeg) {
        error = QStringLiteral("no lossless JPEG decoder");
        return false;
    }
    out.allocate((unsigned long)(uint64_t(l.width) * uint64_t(l.height)), l.width);
    try {
        Placer placer(l, table, out);
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> values;
        uint64_t at = 0;
        int rowsDone = 0;
        for (int n = 0; n < l.pieces.size(); ++n) {
            const DngPiece& p = l.pieces[n];
            bytes.resize(size_t(p.length));
            raw.seek((unsigned long)at);
            raw.copyTo(bytes.data(), (unsigned long)p.length);
            at += p.length;
            const int visibleWidth = std::min(p.width, l.width - p.x);
            const int visibleRows = std::min(p.rows, l.height - p.y);
            if (visibleWidth <= 0 || visibleRows <= 0)
                continue;
            if (l.compression == 1) {
                const size_t rowBytes = (size_t(p.width) * size_t(l.bits) + 7) / 8;
                values.resize(size_t(p.width));
                for (int r = 0; r < visibleRows; ++r) {
                    unpackRow(bytes.data() + size_t(r) * rowBytes, visibleWidth, l.bits, l.littleEndian, values.data());
                    placer.put(values.data(), p.x, p.y + r, visibleWidth);
                }
            } else {
                // The decoder lays the frame's samples out one after the other in rows of the raw
                // width; the scratch holds the piece and one spare row.
                const uint64_t samples = uint64_t(p.width) * uint64_t(p.rows);
                const uint64_t rows = samples / uint64_t(l.width) + 2;
                values.assign(size_t(rows * uint64_t(l.width)), 0);
                if (!jpeg->decode(bytes.data(), int(bytes.size()), reinterpret_cast<unsigned char*>(values.data()),
                                  int(std::min<uint64_t>(values.size() * 2, 0x7fffffff)), nullptr)) {
                    error = QStringLiteral("lossless JPEG %1 %2 could not be decoded")
                                .arg(QLatin1String(l.tiled ? "tile" : "strip"))
                                .arg(n);
                    out.dealloc();
                    return false;
                }
                for (int r = 0; r < visibleRows; ++r)
                    placer.put(values.data() + size_t(r) * size_t(p.width), p.x, p.y + r, visibleWidth);
            }
            rowsDone += visibleRows;
            if (rowsDone >= 256) {
                rowsDone = 0;
                cancel.throwIfCancelled(kSource, __LINE__);
            }
        }
    } catch (...) {
        out.dealloc();
        throw;
    }
    out.seek(0);
    return true;
}
