// Raw byte extraction and the generic unpackers. Every unpacker writes each sample through
// the white-balance table (black, scale, gain, clip in one read) and polls cancellation
// every 256 rows.

#include "CameraReader/CameraReaderPrivate.h"
#include "lmv/RegularQFile.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "Utilities/Image/ICancellationSource.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include <QDebug>
#include <QFile>
#include <cstring>
#include <memory>
#include <new>

namespace {
const QString kSource = QStringLiteral("src/CameraReader");

// Channel offsets (even column, odd column) of row r.
void rowOffsets(const IWhiteBalanceLookupTable& t, int r, int grx, int gry, int& even, int& odd)
{
    // grx and gry give the parity of the column and row of a green site that shares its row with
    // red. With grx 1 and gry 0, row 0 reads red, green and row 1 reads green, blue.
    const bool gx = (grx & 1) != 0;
    if ((r & 1) == (gry & 1)) {
        even = gx ? t.redOffset() : t.rGreenOffset();
        odd = gx ? t.rGreenOffset() : t.redOffset();
    } else {
        even = gx ? t.bGreenOffset() : t.blueOffset();
        odd = gx ? t.blueOffset() : t.bGreenOffset();
    }
}

// Bits of the smallest table from 8 upwards that holds the white level.
int bitsForWhite(int white)
{
    // The test is strict and stops at 16: white 4095 and 4096 both give 12, 4097 gives 13, and
    // 65535 or more gives 16.
    int b = 8;
    while (b < 16 && (1 << b) < white)
        ++b;
    return b;
}

// Source row r: pointer and bytes available in it (0 when the row lies outside the buffer).
const unsigned char* sourceRow(IMemoryBufferPtr<unsigned char>& src, int r, int& avail)
{
    avail = 0;
    // The stride is the buffer's own span in bytes, not the sample width, so the buffer must be
    // allocated with the length of one packed row. The product is formed in 64 bits because row
    // times span can exceed an int.
    const int span = src.spanSize();
    const uint64_t start = uint64_t(r) * uint64_t(span > 0 ? span : 0);
    if (span <= 0 || start >= src.size())
        return nullptr;
    // Seeking moves the buffer's position, which is why callers pass a private clone.
    src.seek((unsigned long)start);
    avail = src.available();
    // Capping at one span keeps a decoder out of the next row; a truncated last row reports just
    // the bytes it has. A null result comes with avail 0, and the row decoders compare their index
    // with avail before they dereference.
    if (avail > span)
        avail = span;
    return avail > 0 ? static_cast<unsigned char*>(src) : nullptr;
}
// Output row r as a pointer to W samples, or null.
unsigned short* outRow(IMemoryBufferPtr<unsigned short>& out, int r, int W)
{
    // A row counts only if all W samples fit, so callers can write the full width without further
    // checks.
    const uint64_t start = uint64_t(r) * uint64_t(W);
    if (start + uint64_t(W) > out.size())
        return nullptr;
    out.seek((unsigned long)start);
    return out.available() >= W ? static_cast<unsigned short*>(out) : nullptr;
}
} // namespace

bool CameraReader::extractData(IMemoryBufferPtr<unsigned char>& buffer, unsigned offset, unsigned length, int width,
                               bool strict)
{
    // An offset or length of zero is taken as no data present, and the buffer is left untouched.
    if (offset == 0 || length == 0)
        return false;
    try {
        QFile file{QString(d->fileName)};
        QString why;
        if (!lmv::openRegular(file, &why))
            throw BError(QStringLiteral("Unable to open device for reading: ") + why,
                         IBError::OpenFailed, kSource, 1668);
        // The width becomes the buffer's span, which sourceRow later uses as its row stride.
        buffer.allocate(length, width);
        // A short read must not leave stale pool memory in the buffer.
        buffer.memset(0);
        const int64_t got = buffer.read(&file, (long long)offset, length, nullptr);
        file.close();
        // Only strict callers see a short read as a failure. Others get true, with zeros behind
        // the bytes that were read.
        if (got < int64_t(length) && strict)
            throw BError(QStringLiteral("CameraReader: Expected %1 bytes, read %2 bytes. Possible corruption.")
                             .arg(QString::number(length), QString::number(got)),
                         IBError::ReadError, kSource, 1675);
        // Hands the buffer over positioned at its first byte.
        buffer.seek(0);
    } catch (const IBError& e) {
        // The errors thrown above end here: they are printed and the caller sees just false.
        e.printMessage();
        return false;
    } catch (const std::bad_alloc&) {
        // Running out of memory must reach the caller, so this handler has to stand before the
        // catch-all, which would turn it into false.
        throw;
    } catch (...) {
        return false;
    }
    return true;
}

bool CameraReader::extractRawData(const BString& fileName, char** data, int* size, long long length, long long offset)
{
    // These argument checks, the open and the seek return without touching *data and *size; the
    // failures further down set them to null and 0. The return value is therefore what tells a
    // caller whether the outputs are usable.
    if (length < 1 || offset < 0 || !data || !size)
        return false;
    QFile file{QString(fileName)};
    QString why;
    if (!lmv::openRegular(file, &why)) {
        qWarning() << "CameraReader::extractRawData failed to open file" << QString(fileName) << "for reading:" << why;
        return false;
    }
    if (!file.seek(offset))
        return false;
    // Lengths beyond what the file holds are refused before anything is allocated.
    if (length > file.size() - offset || length > 0x7FFFFFFF) {
        // Printed, not thrown, as no handler is active yet. The test above subtracts so that
        // offset plus length cannot overflow, and its upper bound exists because *size is an int.
        // A 1000-byte file with offset 900 and length 200 is refused and reported as 100 bytes
        // read; an offset past the end is reported as 0.
        BError(QStringLiteral("CameraReader: Expected %1 bytes, read %2 bytes. Possible corruption.")
                   .arg(QString::number(length), QString::number(qMax<qint64>(0, file.size() - offset))),
               IBError::MakerNoteError, QStringLiteral("src/CameraReader.Utils"), 255)
            .printMessage();
        *data = nullptr;
        *size = 0;
        return false;
    }
    // Declared outside the try so that both handlers can free it; if new itself throws it is still
    // null and delete[] does nothing.
    char* bytes = nullptr;
    try {
        bytes = new char[size_t(length)];
        std::memset(bytes, 0, size_t(length));
        const qint64 got = file.read(bytes, length);
        file.close();
        // Still needed after the size check: the read can fail with -1, or the file can shrink in
        // between.
        if (got < length)
            throw BError(QStringLiteral("CameraReader: Expected %1 bytes, read %2 bytes. Possible corruption.")
                             .arg(QString::number(length), QString::number(got)),
                         IBError::MakerNoteError, QStringLiteral("src/CameraReader.Utils"), 255);
    } catch (const IBError& e) {
        delete[] bytes;
        e.printMessage();
        *data = nullptr;
        *size = 0;
        return false;
    } catch (...) {
        // Allocation failure lands here too and becomes false, unlike in extractData, which lets
        // it through.
        delete[] bytes;
        *data = nullptr;
        *size = 0;
        return false;
    }
    *data = bytes;
    *size = int(length);
    // Ownership passes to the caller, who must release the bytes with delete[].
    return true;
}

// The frame shared by the row-wise unpackers: checks, table, allocation, cancellation every
// 256 rows, release of the output on failure. `decodeRow(row, src, srcBytes, dst, even, odd)`.
template <class RowFn>
static bool unpackRows(CameraReader& engine, IMemoryBufferPtr<unsigned short>& out,
                       const IMemoryBufferPtr<unsigned char>& src, const ICancellationSource& cancel, int bits,
                       int line, uint64_t outCount, RowFn decodeRow)
{
    // These checks and the table setup come before the allocation, so a refusal leaves the output
    // as it was.
    if (src.size() == 0 || !engine.isRawSizeValid())
        return false;
    // sourceRow seeks, which a const source does not permit, so the rows are walked on a clone.
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> cursor(src.clonedPtr());
    WhiteBalanceLookupTable table;
    if (!table.init(bits, engine.blackLevel(), engine.whiteLevel(), engine.whitebal()))
        return false;
    const int W = engine.rawWidth(), H = engine.rawHeight();
    out.allocate((unsigned long)outCount, W);
    try {
        const unsigned short* lut = table.lut();
        for (int r = 0; r < H; ++r) {
            // True for rows 255, 511 and so on; a frame of fewer than 256 rows is decoded without
            // polling.
            if ((r & 0xFF) == 0xFF)
                cancel.throwIfCancelled(kSource, line);
            int avail = 0;
            // A row missing from the source is still decoded, with avail 0, so its samples get the
            // table's entries for 0 and are not left unwritten.
            const unsigned char* s = sourceRow(*cursor, r, avail);
            // Running out of output rows ends the loop but not the call: the rows written so far
            // stand and the result is true.
            unsigned short* dst = outRow(out, r, W);
            if (!dst)
                break;
            int even = 0, odd = 0;
            rowOffsets(table, r, engine.grx(), engine.gry(), even, odd);
            // Adding the offsets here lets a row decoder index by raw value alone. The pointers
            // lead into the local table, so decodeRow must not keep them.
            decodeRow(r, s, avail, dst, lut + even, lut + odd);
        }
    } catch (...) {
        // Cancellation arrives here as an exception; the half-filled image is dropped before the
        // exception goes on to the caller.
        out.dealloc();
        throw;
    }
    return true;
}

// Samples a short source row does not hold decode as 0.
bool CameraReader::decodePacked12(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src,
                                  const ICancellationSource& cancel, bool msbFirst)
{
    const int W = rawWidth();
    return unpackRows(*this, out, src, cancel, 12, 1118, uint64_t(rawPixelCount()),
                      [W, msbFirst](int, const unsigned char* s, int avail, unsigned short* dst,
                                    const unsigned short* evenLut, const unsigned short* oddLut) {
                          int col = 0, i = 0;
                          // Three bytes carry two samples, and the loop takes a group only when
                          // all three bytes and both columns exist.
                          for (; col + 1 < W && i + 2 < avail; col += 2, i += 3) {
                              const unsigned b0 = s[i], b1 = s[i + 1], b2 = s[i + 2];
                              unsigned first, second;
                              // Bytes AB CD EF give ABC and DEF when the high bits come first, and
                              // DAB and EFC otherwise.
                              if (msbFirst) {
                                  first = (b0 << 4) | (b1 >> 4);
                                  second = ((b1 & 0x0F) << 8) | b2;
                              } else {
                                  first = b0 | ((b1 & 0x0F) << 8);
                                  second = (b1 >> 4) | (b2 << 4);
                              }
                              dst[col] = evenLut[first];
                              dst[col + 1] = oddLut[second];
                          }
                          // An odd width leaves one sample without its partner: decoded from
                          // the first half of a group when the bytes are there.
                          for (; col < W; ++col) {
                              unsigned v = 0;
                              if (i + 1 < avail && (col & 1) == 0)
                                  v = msbFirst ? ((unsigned(s[i]) << 4) | (s[i + 1] >> 4))
                                               : (s[i] | ((s[i + 1] & 0x0F) << 8));
                              dst[col] = (col & 1) ? oddLut[0] : evenLut[v];
                              // Also reached when the source row ran short. The step then puts i
                              // beyond avail, so the columns that follow stay 0 and cannot reuse
                              // bytes of the broken group.
                              i += 3;
                          }
                      });
}

bool CameraReader::decodePacked14BigEndian(IMemoryBufferPtr<unsigned short>& out,
                                           const IMemoryBufferPtr<unsigned char>& src,
                                           const ICancellationSource& cancel)
{
    const int W = rawWidth();
    return unpackRows(*this, out, src, cancel, 14, 1220, uint64_t(rawPixelCount()),
                      [W](int, const unsigned char* s, int avail, unsigned short* dst, const unsigned short* evenLut,
                          const unsigned short* oddLut) {
                          // The accumulator starts afresh in each row because rows begin on a byte
                          // boundary. At most 13 bits are left over before a refill and 21 are
                          // pending after it, so 32 bits suffice, and older bits that shift out at
                          // the top have already been used.
                          uint32_t acc = 0;
                          int pending = 0, i = 0;
                          const unsigned short* luts[2] = {evenLut, oddLut};
                          for (int col = 0; col < W; ++col) {
                              while (pending < 14) {
                                  // Past the end of the row zero bits are fed in, so the full
                                  // width is written; a sample cut by the end keeps its real high
                                  // bits.
                                  acc = (acc << 8) | (i < avail ? s[i] : 0u);
                                  ++i;
                                  pending += 8;
                              }
                              // The first sample takes 14 of 16 bits and leaves 2; the next reads
                              // two more bytes, takes 14 of 18 and leaves 4. Four samples use
                              // exactly seven bytes.
                              const unsigned v = (acc >> (pending - 14)) & 0x3FFF;
                              pending -= 14;
                              dst[col] = luts[col & 1][v];
                          }
                      });
}

bool CameraReader::decodeUncompressed16(IMemoryBufferPtr<unsigned short>& out,
                                        const IMemoryBufferPtr<unsigned char>& src, const ICancellationSource& cancel,
                                        bool swapBytes, QVector<unsigned short>* curve)
{
    const int W = rawWidth();
    const int bits = bitsForWhite(whiteLevel());
    // An empty curve counts as no curve, which also keeps size() - 1 below from wrapping.
    const unsigned short* c = curve && !curve->isEmpty() ? curve->data() : nullptr;
    // With a curve the limit is its last index, so the lookup stays inside it; without one,
    // samples are clipped at the white level. For white 4095, a sample of 5000 becomes 4095. The
    // qMax stops a negative level from turning into a huge unsigned limit.
    const unsigned limit = c ? unsigned(curve->size() - 1) : unsigned(qMax(0, whiteLevel()));
    // Curve entries and the white level are kept inside one channel part of the table.
    const unsigned maxIndex = (2u << bits) - 1;
    return unpackRows(*this, out, src, cancel, bits, 1322, uint64_t(rawPixelCount()),
                      [=](int, const unsigned char* s, int avail, unsigned short* dst, const unsigned short* evenLut,
                          const unsigned short* oddLut) {
                          const unsigned short* luts[2] = {evenLut, oddLut};
                          for (int col = 0; col < W; ++col) {
                              const int i = 2 * col;
                              unsigned v = 0;
                              // A sample with only one of its two bytes present counts as missing
                              // and decodes as 0.
                              if (i + 1 < avail)
                                  v = swapBytes ? (unsigned(s[i]) << 8) | s[i + 1] : s[i] | (unsigned(s[i + 1]) << 8);
                              if (v > limit)
                                  v = limit;
                              if (c)
                                  v = c[v];
                              // Needed mainly after a curve, whose entries may be any 16-bit
                              // value: with 12 bits the index is held to 8191.
                              if (v > maxIndex)
                                  v = maxIndex;
                              dst[col] = luts[col & 1][v];
                          }
                      });
}

bool CameraReader::decodeUncompressed8(IMemoryBufferPtr<unsigned short>& out, const IMemoryBufferPtr<unsigned char>& src,
                                       const ICancellationSource& cancel, QVector<unsigned short>* curve)
{
    const int W = rawWidth();
    const int bits = bitsForWhite(whiteLevel());
    const unsigned short* c = curve && !curve->isEmpty() ? curve->data() : nullptr;
    // A curve may have fewer than 256 entries: with 200 of them, a sample of 230 takes entry 199.
    const unsigned limit = c ? unsigned(curve->size() - 1) : unsigned(qMax(0, whiteLevel()));
    const unsigned maxIndex = (2u << bits) - 1;
    return unpackRows(*this, out, src, cancel, bits, 1469, uint64_t(rawPixelCount()),
                      [=](int, const unsigned char* s, int avail, unsigned short* dst, const unsigned short* evenLut,
                          const unsigned short* oddLut) {
                          const unsigned short* luts[2] = {evenLut, oddLut};
                          for (int col = 0; col < W; ++col) {
                              // One byte per sample, so the column is also the byte index.
                              unsigned v = col < avail ? s[col] : 0u;
                              if (v > limit)
                                  v = limit;
                              if (c)
                                  v = c[v];
                              if (v > maxIndex)
                                  v = maxIndex;
                              dst[col] = luts[col & 1][v];
                          }
                      });
}

bool CameraReader::decodePacked12v2LittleEndianWbScaled(IMemoryBufferPtr<unsigned short>& out,
                                                        const IMemoryBufferPtr<unsigned char>& src,
                                                        const ICancellationSource& cancel,
                                                        const IWhiteBalanceLookupTable* table) const
{
    // Unlike the unpackers built on unpackRows, this one does not allocate: out must already hold
    // the whole frame. It also does not release out when cancelled.
    if (src.size() == 0 || !isRawSizeValid())
        return false;
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> cursor(src.clonedPtr());
    // Keeps a table made here alive until the end of the call; a table passed in stays the
    // caller's.
    std::unique_ptr<IWhiteBalanceLookupTable> own;
    if (!table) {
        own.reset(d->objectsFactory ? objectsFactory()->createWhiteBalanceLookupTable() : nullptr);
        if (!own)
            own.reset(new WhiteBalanceLookupTable);
        if (!own->init(12, d->blackLevel, d->whiteLevel, d->whitebal))
            return false;
        table = own.get();
    }
    // Samples run up to 4095, so a supplied table must cover 4096 entries per channel.
    if (!table->lut() || table->maxPad() < 4096)
        return false;
    const unsigned short* lut = table->lut();
    const int W = d->rawWidth, H = d->rawHeight;
    cursor->seek(0);
    // Counts whole 32-bit words, so one to three trailing bytes are ignored. Once the words are
    // used up, zeros are shifted in.
    const uint64_t words = cursor->size() / 4;
    uint64_t wordsRead = 0;
    // The accumulator lives outside the row loop because the bit stream runs on across rows: a row
    // may begin in the middle of a word. At most 11 bits remain before a refill and 43 are pending
    // after it, hence 64 bits.
    uint64_t acc = 0;
    int pending = 0;
    for (int r = 0; r < H; ++r) {
        if ((r & 0xFF) == 0xFF)
            cancel.throwIfCancelled(kSource, 1565);
        unsigned short* dst = outRow(out, r, W);
        if (!dst)
            return false;
        int even = 0, odd = 0;
        rowOffsets(*table, r, grx(), gry(), even, odd);
        const int offs[2] = {even, odd};
        for (int col = 0; col < W; ++col) {
            if (pending < 12) {
                uint32_t w = 0;
                if (wordsRead < words) {
                    w = cursor->read32_Little();
                    ++wordsRead;
                }
                acc = (acc << 32) | w;
                pending += 32;
            }
            // Samples come from the top of each word. Words ABCDEF12 and 3456789A give ABC, DEF,
            // then 123, whose last digit is taken from the second word. Three words hold eight
            // samples.
            const unsigned v = unsigned(acc >> (pending - 12)) & 0xFFF;
            pending -= 12;
            dst[col] = lut[v + offs[col & 1]];
        }
    }
    return true;
}

void CameraReader::drawInvalidImage(IMemoryBufferPtr<unsigned short>& out) const
{
    // Marks a frame as unusable with a diagonal cross on black; out must already be allocated.
    const int W = d->rawWidth, H = d->rawHeight;
    if (W <= 0 || H <= 0 || out.size() == 0)
        return;
    out.seek(0);
    out.memset(0);
    // The brightest value of the bit depth: 12 bits give 4095, 16 give 65535. A depth of 0 gives
    // 0, which leaves the frame plain black.
    const unsigned short fill = (unsigned short)((1u << qBound(0, d->bitDepth, 16)) - 1u);
    for (int r = 0; r < H; ++r) {
        unsigned short* dst = outRow(out, r, W);
        if (!dst)
            return;
        // Scaling by W/H makes the diagonal run from corner to corner whatever the aspect ratio.
        // In a 6000 by 4000 frame, row 1000 gives column 1500 and the mirrored band centres on
        // 4500.
        const int c = int(double(r) * (double(W) / double(H)));
        // Each band is 32 samples wide, and the bounds trim it at the frame's edges.
        for (int x = qMax(0, c - 16); x < qMin(W, c + 16); ++x)
            dst[x] = fill;
        for (int x = qMax(0, W - c - 16); x < qMin(W, W - c + 16); ++x)
            dst[x] = fill;
    }
}
