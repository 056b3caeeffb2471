#include "cameras/DngRawDecoder.h"

#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Image/ICancellationSource.h"
#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"

#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const QString kSource = QStringLiteral("src/cameras/DngRawDecoder");

// Rows of an uncompressed piece unpacked together: a strip of many rows is cut into parts of
// this many, unpacked side by side.
constexpr int kPartRows = 64;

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
    const std::vector<uint16_t*>& rows; // each raw row's samples (a row never straddles two strips)
    int offsets[4];
    int limit;

    Placer(const DngLayout& layout, const IWhiteBalanceLookupTable& t, const std::vector<uint16_t*>& r)
        : l(layout), table(t), rows(r)
    {
        offsets[0] = t.redOffset();
        offsets[1] = t.rGreenOffset();
        offsets[2] = t.bGreenOffset();
        offsets[3] = t.blueOffset();
        limit = t.maxPad() - 1;
    }

    // Writes `count` values of raw row y from column x on.
    void put(const uint16_t* values, int x, int y, int count) const
    {
        const unsigned short* lut = table.lut();
        const int o[2] = {offsets[l.channelAt(x, y)], offsets[l.channelAt(x + 1, y)]};
        const uint16_t* curve = l.linearization.isEmpty() ? nullptr : l.linearization.constData();
        const int curveLast = l.linearization.size() - 1;
        uint16_t* row = rows[size_t(y)] + x;
        for (int i = 0; i < count; ++i) {
            int v = values[i];
            if (curve)
                v = curve[std::min(v, curveLast)];
            row[i] = lut[o[i & 1] + std::min(v, limit)];
        }
    }
};

// Whether the pieces are the cells of one grid, each once and every cell there: then each sample
// of the frame is written by exactly one piece.
bool isGrid(const DngLayout& l)
{
    if (l.pieces.isEmpty())
        return false;
    const int w = l.pieces[0].width, h = l.pieces[0].rows;
    if (w <= 0 || h <= 0)
        return false;
    const int64_t columns = (int64_t(l.width) + w - 1) / w, rows = (int64_t(l.height) + h - 1) / h;
    if (columns * rows != l.pieces.size())
        return false;
    std::vector<char> seen(size_t(columns * rows), 0);
    for (const DngPiece& p : l.pieces) {
        // Strips end with a shorter one.
        if (p.width != w || (p.rows != h && p.y + p.rows != l.height) || p.x < 0 || p.y < 0 || p.x % w || p.y % h || p.x >= l.width ||
            p.y >= l.height)
            return false;
        char& cell = seen[size_t(int64_t(p.y / h) * columns + p.x / w)];
        if (cell)
            return false;
        cell = 1;
    }
    return true;
}

} // namespace

bool DngRawDecoder::gather(const DngLayout& l, QIODevice& device, IMemoryBufferPtr<unsigned char>& raw,
                           QString& error)
{
    if (l.rawBytes == 0 || l.rawBytes > kMaxBufferedElements) {
        error = QStringLiteral("the raw image holds no data the reader can take");
        return false;
    }
    raw.allocate((unsigned long)l.rawBytes, -1);
    // A piece is read a few megabytes at a time: one strip of a whole frame needs no frame-sized
    // copy of its own.
    constexpr uint64_t kChunk = uint64_t(4) << 20;
    std::vector<char> chunk;
    uint64_t at = 0;
    for (const DngPiece& p : l.pieces) {
        if (!device.seek(qint64(p.offset))) {
            error = QStringLiteral("%1 bytes at offset %2 could not be read")
                .arg(QString::number(p.length), QString::number(p.offset));
            raw.dealloc();
            return false;
        }
        for (uint64_t done = 0; done < p.length;) {
            const uint64_t n = std::min(kChunk, p.length - done);
            chunk.resize(size_t(n));
            if (device.read(chunk.data(), qint64(n)) != qint64(n)) {
                error = QStringLiteral("%1 bytes at offset %2 could not be read")
                    .arg(QString::number(p.length), QString::number(p.offset));
                raw.dealloc();
                return false;
            }
            raw.seek((unsigned long)(at + done));
            raw.copy(reinterpret_cast<const unsigned char*>(chunk.data()), (unsigned long)n);
            done += n;
        }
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
        error = QStringLiteral("the raw bytes (%1) do not match the file's layout (%2)")
            .arg(QString::number(raw.size()), QString::number(l.rawBytes));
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
        // The pieces are independent (each its own rows or tile): they are unpacked on all cores,
        // straight into the buffer's rows.
        std::vector<uint16_t*> rowAt(size_t(l.height));
        for (int y = 0; y < l.height; ++y) {
            out.seek((unsigned long)(uint64_t(y) * uint64_t(l.width)));
            rowAt[size_t(y)] = static_cast<unsigned short*>(out);
        }
        const bool grid = isGrid(l);
        const Placer placer(l, table, rowAt);
        std::vector<uint64_t> starts(size_t(l.pieces.size()) + 1, 0);
        for (int n = 0; n < l.pieces.size(); ++n)
            starts[size_t(n) + 1] = starts[size_t(n)] + l.pieces[n].length;
        // The work: each piece, an uncompressed one of many rows in parts of rows side by side.
        struct Part
        {
            int piece, firstRow, rows;
        };
        std::vector<Part> parts;
        for (int n = 0; n < l.pieces.size(); ++n) {
            const int visibleRows = std::min(l.pieces[n].rows, l.height - l.pieces[n].y);
            if (l.compression == 1 && grid && visibleRows > 2 * kPartRows) {
                for (int r = 0; r < visibleRows; r += kPartRows)
                    parts.push_back({n, r, std::min(kPartRows, visibleRows - r)});
            } else {
                parts.push_back({n, 0, -1});
            }
        }
        std::atomic<int> next(0), failed(-1), rowsDone(0);
        std::atomic<bool> stop(false);
        std::mutex rawLock, cancelLock;
        std::exception_ptr cancelled;
        auto work = [&] {
            std::vector<uint16_t> values;
            std::vector<uint8_t> bytes;
            for (int k; !stop.load() && (k = next.fetch_add(1)) < int(parts.size());) {
                const Part part = parts[size_t(k)];
                const int n = part.piece;
                const DngPiece& p = l.pieces[n];
                const size_t rowBytes = (size_t(p.width) * size_t(l.bits) + 7) / 8;
                // A part's rows alone, or the whole piece; an uncompressed piece holds its rows whole.
                const uint64_t from = part.rows < 0 ? 0 : uint64_t(part.firstRow) * rowBytes;
                const uint64_t length = part.rows < 0 ? p.length : uint64_t(part.rows) * rowBytes;
                bytes.resize(size_t(length));
                {
                    // The raw bytes lie in strips behind one cursor.
                    std::lock_guard<std::mutex> hold(rawLock);
                    raw.seek((unsigned long)(starts[size_t(n)] + from));
                    raw.copyTo(bytes.data(), (unsigned long)length);
                }
                const int visibleWidth = std::min(p.width, l.width - p.x);
                const int visibleRows = part.rows < 0 ? std::min(p.rows, l.height - p.y) : part.rows;
                if (visibleWidth <= 0 || visibleRows <= 0)
                    continue;
                if (l.compression == 1) {
                    values.resize(size_t(p.width));
                    for (int r = 0; r < visibleRows; ++r) {
                        unpackRow(bytes.data() + size_t(r) * rowBytes, visibleWidth, l.bits, l.littleEndian, values.data());
                        placer.put(values.data(), p.x, p.y + part.firstRow + r, visibleWidth);
                    }
                } else {
                    // The decoder lays the frame's samples out one after the other in rows of the
                    // raw width; the scratch holds the piece and one spare row.
                    const uint64_t samples = uint64_t(p.width) * uint64_t(p.rows);
                    const uint64_t rows = samples / uint64_t(l.width) + 2;
                    values.assign(size_t(rows * uint64_t(l.width)), 0);
                    if (!jpeg->decode(bytes.data(), int(bytes.size()), reinterpret_cast<unsigned char*>(values.data()),
                                      int(std::min<uint64_t>(values.size() * 2, 0x7fffffff)), nullptr)) {
                        int none = -1;
                        failed.compare_exchange_strong(none, n);
                        stop = true;
                        return;
                    }
                    for (int r = 0; r < visibleRows; ++r)
                        placer.put(values.data() + size_t(r) * size_t(p.width), p.x, p.y + r, visibleWidth);
                }
                const int before = rowsDone.fetch_add(visibleRows);
                if ((before + visibleRows) / 256 != before / 256) {
                    // One look at a time, and none once a look has given up.
                    std::lock_guard<std::mutex> hold(cancelLock);
                    if (stop.load())
                        return;
                    try {
                        cancel.throwIfCancelled(kSource, __LINE__);
                    } catch (...) {
                        cancelled = std::current_exception();
                        stop = true;
                        return;
                    }
                }
            }
        };
        // The lossless JPEG decoder keeps its state in itself: its pieces go one after another,
        // as do pieces that may overlap (the last one written wins).
        const int threads = l.compression == 1 && grid
                                ? std::max(1, std::min<int>(int(std::thread::hardware_concurrency()), int(parts.size())))
                                : 1;
        // A thread the system refuses leaves its parts to the others and this one.
        std::vector<std::thread> helpers;
        try {
            for (int t = 1; t < threads; ++t)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
        }
        work();
        for (std::thread& t : helpers)
            t.join();
        if (cancelled)
            std::rethrow_exception(cancelled);
        if (failed.load() >= 0) {
            error = QStringLiteral("lossless JPEG %1 %2 could not be decoded")
                        .arg(QLatin1String(l.tiled ? "tile" : "strip"), QString::number(failed.load()));
            out.dealloc();
            return false;
        }
    } catch (...) {
        out.dealloc();
        throw;
    }
    out.seek(0);
    return true;
}
