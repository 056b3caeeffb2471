/*
 * Holds raster images with a border around the pixels, in one or more horizontal stripes, and
 * exchanges them with QImage, JPEG, PNG, TIFF and dump files. The constructor works out the
 * geometry, takes one block from the pool and builds a row table; later access goes through that
 * table or through data8, which starts at the border's corner. Channel c of pixel x lies c planes
 * and x pixel steps from its row's start, in planar and interleaved layout alike. Methods that
 * return a new image or buffer leave its ownership to the caller.
 */
#include "Utilities/Image/BImage.h"
#include "lmv/RegularQFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "Utilities/SaveFileCommit.h"
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <tiffio.h>

#include "Utilities/BError.h"
#include "Utilities/Image/BImagePool.h"
#include "Utilities/Image/ICancellationSource.h"
#include "Utilities/Image/ImageServices.h"
#include "Utilities/Jpeg/JpegCompressor.h"
#include "Utilities/Jpeg/JpegDecompressor.h"

int BImage::m_snSIMDVersion = 2;

namespace {
int round16(int n) { return (n + 15) / 16 * 16; }
}

// nextPixel counts samples and planeBytes counts bytes. Setting planeBytes to one sample for
// interleaved data lets the same expression, x * nextPixel plus c planes, find a sample in either
// layout.
void BImage::computeGeometry(int w, int h, int n, int b, bool pl, int pad)
{
    padLines = padWidth = pad;
    width = w;
    height = h;
    numChannels = n;
    bytesPerChannel = b;
    planar = pl;
    const int pw = w + 2 * pad, ph = h + 2 * pad;
    // For 100 x 50 pixels, 3 channels of 2 bytes and border 16, a padded row of 132 * 2 = 264
    // bytes is rounded to 272, a plane takes 82 * 272 = 22304 bytes and the first pixel lies at 16
    // * 272 + 32 = 4384.
    if (pl) {
        rowBytes = round16(pw * b);
        planeBytes = ph * rowBytes;
        nextPixel = nextPixel16 = 1;
        originOffset = pad * rowBytes + pad * b;
        totalBytes = rowBytes * n * ph;
    } else {
        // The same image interleaved: 132 * 3 * 2 = 792 bytes are rounded to 800 a row, and the
        // first pixel lies at 16 * 800 + 96 = 12896.
        rowBytes = round16(pw * n * b);
        planeBytes = b;
        nextPixel = nextPixel16 = n;
        originOffset = pad * rowBytes + pad * n * b;
        totalBytes = rowBytes * ph;
    }
}

BImage::BImage(int stripeCount_, int w, int h, int n, int b, bool pl, int pad)
{
    parent = this;
    // Sizes are kept in 32-bit fields: refuse geometries whose block would not fit rather
    // than wrap around and hand out too small a block (image sizes come from file headers).
    if (w > 0 && h > 0 && n > 0 && b > 0 && pad >= 0) {
        const int64_t pw = int64_t(w) + 2 * int64_t(pad), ph = int64_t(h) + 2 * int64_t(pad);
        // The same rounding to 16 as round16(), done in 64 bits before any 32-bit field is
        // computed.
        const int64_t row = ((pl ? pw * b : pw * n * b) + 15) / 16 * 16;
        const int64_t stripes64 = std::max(1, stripeCount_);
        const int64_t total = row * (ph + 2 * int64_t(pad) * stripes64) * (pl ? n : 1) + 8 * int64_t(h) + 55;
        if (pad > 65536 || n > 64 || b > 8 || total > INT32_MAX) {
            qDebug("Bad alloc");
            throw std::bad_alloc();
        }
    }
    // Made before the checks below, so an image that is refused there still has a view for the
    // destructor to delete.
    proxy = ImageServices::newPluginView(this);
    computeGeometry(w, h, n, b, pl, pad);
    // Too many stripes or an empty size give an image without pixels rather than an exception;
    // getBImage() and loadJpegMemory() recognise it by its missing row table.
    if (stripeCount_ < 1 || stripeCount_ > h || w <= 0 || h <= 0 || n <= 0 || b <= 0 || pad < 0) {
        qDebug("You are over-striped");
        return;
    }
    stripeCount = stripeCount_;
    size_t blockBytes;
    size_t stripeBytes = 0;
    if (stripeCount == 1) {
        stripeRows = h;
        // The 55 bytes are up to 15 for alignment, 24 of gap and 8 of guard behind the pixels, and
        // 8 for the extra row table entry.
        blockBytes = size_t(totalBytes) + 55 + 8 * size_t(h);
    } else {
        // Rounded up, so the stripes together may have more rows than the image: 100 rows in 3
        // stripes make 34 each, 102 in all.
        stripeRows = (h + stripeCount - 1) / stripeCount;
        stripeBytes = size_t(stripeRows + 2 * pad) * rowBytes * (pl ? n : 1);
        blockBytes = stripeCount * stripeBytes + 8 * size_t(h) + 55;
        // Planes repeat within each stripe, so their distance is a stripe's padded height. The
        // stripes copy this value, so it must be set before they are made.
        if (pl)
            planeBytes = (stripeRows + 2 * pad) * rowBytes;
    }
    try {
        poolBlock = BImagePool::instance()->allocate_p(unsigned(blockBytes), &clBuffer);
    } catch (const std::bad_alloc&) {
        qDebug("Bad alloc");
        stripeCount = 0;
        ImageServices::deletePluginView(proxy); // the destructor does not run for a constructor that throws
        proxy = nullptr;
        throw;
    }
    // poolBlock keeps the address the pool gave, which goes back to free_p(); the pixels start at
    // the next multiple of 16.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(poolBlock) + 15) & ~uintptr_t(15);
    data8 = reinterpret_cast<uint8_t*>(aligned);
    data16 = reinterpret_cast<uint16_t*>(data8);
    origin = data8 + originOffset;

    size_t pixelBytes = stripeCount == 1 ? size_t(totalBytes) : stripeCount * stripeBytes;
    stripes = new BImage*[stripeCount];
    if (stripeCount == 1) {
        // An unstriped image is its own only stripe, so loops over stripes need no special case.
        stripes[0] = this;
    } else {
        // Stripes borrow their part of the parent's block. stripeBytes is a multiple of rowBytes,
        // so each part stays aligned to 16.
        for (int i = 0; i < stripeCount; ++i)
            stripes[i] = new BImage(this, stripeRows, i, reinterpret_cast<char*>(data8 + i * stripeBytes));
    }
    uint64_t guard = kGuard;
    std::memcpy(data8 + pixelBytes + 24, &guard, 8);
    rowTable = reinterpret_cast<uint8_t**>(data8 + pixelBytes + 32);
    // With 34 rows a stripe, row 70 is row 2 of stripe 2. The table hides the border rows between
    // stripes, which a plain step of rowBytes would run into.
    for (int y = 0; y < h; ++y)
        rowTable[y] = stripes[y / stripeRows]->origin + size_t(y % stripeRows) * rowBytes;
    // One entry past the end repeats the last row, so looking up row h still gives valid pixels.
    rowTable[h] = rowTable[h - 1];
}

// Makes one stripe with the parent's column geometry. Given storage stays the parent's; with a
// null pointer the stripe allocates its own and frees it in the destructor.
BImage::BImage(BImage* parent_, int rows, int index, char* storage)
{
    proxy = ImageServices::newPluginView(this);
    width = parent_->width;
    height = rows;
    numChannels = parent_->numChannels;
    bytesPerChannel = parent_->bytesPerChannel;
    planar = parent_->planar;
    padLines = padWidth = parent_->padWidth;
    rowBytes = parent_->rowBytes;
    planeBytes = parent_->planeBytes;
    originOffset = parent_->originOffset;
    nextPixel = parent_->nextPixel;
    nextPixel16 = parent_->nextPixel16;
    parent = parent_;
    firstRow = index * rows;
    stripeCount = 1;
    stripeRows = rows;
    stripes = new BImage*[1];
    stripes[0] = this;
    totalBytes = (rows + 2 * padLines) * rowBytes * (planar ? numChannels : 1);
    if (!storage) {
        // Up to 15 of the 16 extra bytes go to alignment; poolBlock keeps the raw address for
        // delete[].
        storage = new char[size_t(totalBytes) + 16];
        ownsStorage = true;
        poolBlock = storage;
        storage = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(storage) + 15) & ~uintptr_t(15));
    }
    data8 = reinterpret_cast<uint8_t*>(storage);
    data16 = reinterpret_cast<uint16_t*>(data8);
    origin = data8 + originOffset;
    rowTable = new uint8_t*[rows + 1];
    ownsRowTable = true;
    for (int y = 0; y < rows; ++y)
        rowTable[y] = origin + size_t(y) * rowBytes;
    rowTable[rows] = rowTable[rows - 1];
}

BImage::~BImage()
{
    ImageServices::deletePluginView(proxy);
    // A single entry of stripes is this image itself and must not be deleted.
    if (stripeCount >= 2 && stripes) {
        for (int i = 0; i < stripeCount; ++i)
            delete stripes[i];
    }
    delete[] stripes;
    if (ownsRowTable)
        delete[] rowTable;
    // Heap storage is freed here, a pool block goes back to the pool, and borrowed storage is left
    // to the parent.
    if (ownsStorage)
        delete[] poolBlock;
    else if (parent == this && poolBlock)
        BImagePool::instance()->free_p(poolBlock);
}

// padLines needs no test: it is set together with padWidth to the same value.
bool BImage::isFormat(int s, int w, int h, int n, int b, bool pl, int pad) const
{
    return stripeCount == s && width == w && height == h && numChannels == n && bytesPerChannel == b &&
           planar == pl && padWidth == pad;
}

// Copies the geometry alone, not the pixels. Like the constructor it may throw std::bad_alloc.
BImage* BImage::imageWithFormat(const BImage* o)
{
    if (!o)
        return nullptr;
    return new BImage(o->stripeCount, o->width, o->height, o->numChannels, o->bytesPerChannel, o->planar,
                      o->padWidth);
}

BImage* BImage::createCopy(BImage* source)
{
    BImage* img = imageWithFormat(source);
    if (img)
        img->copy(source);
    return img;
}

// Addresses a border row from its left edge: n = 1 is the first row below the image, n = -1 the
// row just above it and n = 0 the image's first row. With a border of 16 and 50 rows, n = 1 is
// padded row 66. Numbers outside the border give null.
char* BImage::padLine(int n) const
{
    if (!data8)
        return nullptr;
    if (n > 0) {
        if (n > padLines)
            return nullptr;
        return reinterpret_cast<char*>(data8 + size_t(padLines + height - 1 + n) * rowBytes);
    }
    if (n < -padLines)
        return nullptr;
    return reinterpret_cast<char*>(data8 + size_t(padLines + n) * rowBytes);
}

uint16_t* BImage::padLine16(int n) const
{
    return reinterpret_cast<uint16_t*>(padLine(n));
}

// Copies pixels and borders when the padded sizes agree, converting depth and layout where a case
// below allows it; a smaller destination takes a part of the source.
bool BImage::copy(BImage* src)
{
    if (!src || !data8 || !src->data8)
        return false;
    if (stripeCount >= 2 || src->stripeCount >= 2) {
        // Each stripe has its own border rows and planes: the padded area is not one block of
        // the image's rows, so striped images are copied stripe by stripe, like for like.
        if (stripeCount != src->stripeCount || stripeRows != src->stripeRows || width != src->width) {
            qDebug("BImage::copy(): unsupported conversion");
            return false;
        }
        bool ok = true;
        // The stripes are unstriped images themselves, so this goes one level deep.
        for (int i = 0; i < stripeCount && ok; ++i)
            ok = stripes[i]->copy(src->stripes[i]);
        return ok;
    }
    const int SW = src->paddedWidth(), SH = src->paddedHeight();
    const int DW = paddedWidth(), DH = paddedHeight();
    if (SW == DW && SH == DH && src->numChannels == numChannels) {
        if (src->bytesPerChannel == bytesPerChannel && !src->planar && !planar) {
            for (int y = 0; y < DH; ++y)
                std::memcpy(data8 + size_t(y) * rowBytes, src->data8 + size_t(y) * src->rowBytes, rowBytes);
            return true;
        }
        if (src->bytesPerChannel == bytesPerChannel && src->planar && planar) {
            // Same padded size, channels and depth give the same rowBytes and planeBytes, so the
            // block can be copied whole.
            std::memcpy(data8, src->data8, totalBytes);
            return true;
        }
        const int n = numChannels;
        const int db = bytesPerChannel, sb = src->bytesPerChannel;
        // x and y count from the corner of the border. planeBytes is halved because the index
        // counts 16-bit samples.
        auto sample16 = [&](int y, int x, int c) {
            const uint8_t* row = src->data8 + size_t(y) * src->rowBytes;
            return reinterpret_cast<const uint16_t*>(row)[x * src->nextPixel16 + c * (src->planeBytes / 2)];
        };
        auto sample8 = [&](int y, int x, int c) {
            const uint8_t* row = src->data8 + size_t(y) * src->rowBytes;
            return row[x * src->nextPixel + c * src->planeBytes];
        };
        auto put16 = [&](int y, int x, int c, uint16_t v) {
            uint8_t* row = data8 + size_t(y) * rowBytes;
            reinterpret_cast<uint16_t*>(row)[x * nextPixel16 + c * (planeBytes / 2)] = v;
        };
        auto put8 = [&](int y, int x, int c, uint8_t v) {
            uint8_t* row = data8 + size_t(y) * rowBytes;
            row[x * nextPixel + c * planeBytes] = v;
        };
        bool ok = false;
        if (n == 3) {
            if (db == 1 && !planar && sb == 2)
                ok = true; // 8-bit interleaved from 16-bit, either layout: high byte
            else if (db == 2 && !planar && sb == 2 && src->planar)
                ok = true;
            else if (db == 2 && planar && sb == 2 && !src->planar)
                ok = true;
            else if (db == 2 && planar && sb == 1)
                ok = true; // from 8-bit, either layout: x 256
        } else if (n == 1) {
            ok = (db == 1 && sb == 2) || (db == 2 && sb == 1);
        }
        if (!ok) {
            qDebug("BImage::copy(): unsupported conversion");
            return false;
        }
        for (int y = 0; y < DH; ++y)
            for (int x = 0; x < SW; ++x)
                for (int c = 0; c < n; ++c) {
                    // 0xABCD becomes 0xAB, and 0xAB becomes 0xAB00, not 0xABAB: full 8-bit white
                    // is 65280 in 16 bits.
                    if (db == 1)
                        put8(y, x, c, uint8_t(sample16(y, x, c) >> 8));
                    else if (sb == 1)
                        put16(y, x, c, uint16_t(sample8(y, x, c) << 8));
                    else
                        put16(y, x, c, sample16(y, x, c));
                }
        return true;
    }
    if (DW <= SW && DH <= SH && src->numChannels == numChannels) {
        // Rows are cut by the images' own sample size and layout: taken as 16-bit planar, an
        // 8-bit or interleaved pair would write past the pixels into the row table.
        if (src->bytesPerChannel != bytesPerChannel || src->planar != planar) {
            qDebug("BImage::copy(): unsupported conversion");
            return false;
        }
        // Lines up the first image pixels, not the border corners: from border 16 to border 0,
        // destination row 0 takes padded row 16 of the source.
        const int dy = src->padLines - padLines;
        const size_t pixelBytes = size_t(nextPixel) * bytesPerChannel;
        const size_t dx = size_t(src->padWidth - padWidth) * pixelBytes;
        // An interleaved row holds all channels, so it is copied in a single pass.
        const int planes = planar ? numChannels : 1;
        for (int c = 0; c < planes; ++c)
            for (int y = 0; y < DH; ++y) {
                const uint8_t* s = src->data8 + size_t(y + dy) * src->rowBytes + size_t(c) * src->planeBytes + dx;
                uint8_t* d = data8 + size_t(y) * rowBytes + size_t(c) * planeBytes;
                std::memcpy(d, s, size_t(DW) * pixelBytes);
            }
        return true;
    }
    qDebug("BImage::copy() failed: images do not have the same dimensions");
    return false;
}

// The loops run over the padded size, so the border is filled too. A fourth channel keeps its
// values, and 8-bit images take the low byte of each argument, so the colours must be in the
// image's own range.
void BImage::clear(unsigned short c0, unsigned short c1, unsigned short c2)
{
    if (!data8)
        return;
    const unsigned short v[3] = {c0, c1, c2};
    const int channels = numChannels == 1 ? 1 : std::min(numChannels, 3);
    for (int y = 0; y < paddedHeight(); ++y)
        for (int x = 0; x < paddedWidth(); ++x)
            for (int c = 0; c < channels; ++c) {
                uint8_t* row = data8 + size_t(y) * rowBytes;
                if (bytesPerChannel == 1)
                    row[x * nextPixel + c * planeBytes] = uint8_t(v[c]);
                else if (bytesPerChannel == 2)
                    reinterpret_cast<uint16_t*>(row)[x * nextPixel16 + c * (planeBytes / 2)] = v[c];
            }
}

// Marks clipped colours in place in 16-bit, three-channel images; low and high are compared with
// the upper byte of a sample, so they are on a scale of 0 to 255.
void BImage::warnImage(int low, int high)
{
    if (bytesPerChannel != 2 || numChannels != 3 || !rowTable)
        return;
    const int pw = planeBytes / 2;
    for (int y = 0; y < height; ++y) {
        uint16_t* row = row16(y);
        for (int x = 0; x < width; ++x) {
            uint16_t* p[3] = {row + x * nextPixel16, row + x * nextPixel16 + pw, row + x * nextPixel16 + 2 * pw};
            // Taken before anything is written, so the low test sees the original values. With low
            // 5 and high 250, upper bytes 255, 100, 3 end as 0, the second sample unchanged, and
            // 65280.
            int h[3] = {*p[0] >> 8, *p[1] >> 8, *p[2] >> 8};
            // All three too high gives half-strength blue, all three too low half-strength red;
            // otherwise just the channels out of range change.
            if (h[0] > high && h[1] > high && h[2] > high) {
                *p[0] = 0;
                *p[1] = 0;
                *p[2] = 32768;
            } else {
                for (int c = 0; c < 3; ++c)
                    if (h[c] > high)
                        *p[c] = 0;
            }
            if (h[0] < low && h[1] < low && h[2] < low) {
                *p[0] = 32768;
                *p[1] = 0;
                *p[2] = 0;
            } else {
                for (int c = 0; c < 3; ++c)
                    if (h[c] < low)
                        *p[c] = 65280;
            }
        }
    }
}

// Fills one stripe with the matching rows of source, shifted by rect's top left corner. A null
// rect asks for the whole stripe, like for like.
void BImage::copyPlanarWithRect(BImage& source, QRect& rect, int stripe)
{
    if (stripe < 0 || stripe >= stripeCount || !stripes || !source.rowTable || numChannels < 3 ||
        source.numChannels < 3)
        return;
    BImage* dst = stripes[stripe];
    if (rect.isNull()) {
        if (stripe < source.stripeCount)
            dst->copy(source.stripes[stripe]);
        return;
    }
    // Stripe 2 of 34 rows with top 10 starts at source row 78.
    const int firstSourceRow = stripe * dst->height + rect.top();
    // Fewer rows, or none, when the source ends inside or before this stripe; the other
    // destination rows keep their contents.
    const int rows = std::min(dst->height, source.height - firstSourceRow);
    const int srcStep = source.planar ? 1 : source.numChannels;
    for (int r = 0; r < rows; ++r) {
        const int sy = firstSourceRow + r;
        // Row r is skipped but still counted, so later rows land in their right place.
        if (sy < 0)
            continue;
        for (int c = 0; c < 3; ++c) {
            uint8_t* d = dst->rowTable[r] + size_t(c) * dst->planeBytes;
            const uint8_t* s = source.rowTable[sy] + size_t(rect.left()) * bytesPerChannel * srcStep +
                               size_t(c) * source.planeBytes;
            std::memcpy(d, s, size_t(rect.width()) * bytesPerChannel);
        }
    }
}

// bits is the number of significant bits in a 16-bit colour sample. out keeps its memory when size
// and depth already fit.
void BImage::convertToImage(QImage& out, int bits)
{
    if (numChannels == 1) {
        if (out.size() != QSize(width, height) || out.depth() != 8) {
            out = QImage(width, height, QImage::Format_Indexed8);
            // Grey i maps to opaque i, i, i, so the indices written below are the brightness
            // itself.
            QVector<QRgb> table(256);
            for (int i = 0; i < 256; ++i)
                table[i] = 0xFF000000u | unsigned(i) * 0x10000u | unsigned(i) * 0x100u | unsigned(i);
            out.setColorTable(table);
        } else if (out.colorCount() != 256) {
            QVector<QRgb> table(256);
            for (int i = 0; i < 256; ++i)
                table[i] = 0xFF000000u | unsigned(i) * 0x10000u | unsigned(i) * 0x100u | unsigned(i);
            out.setColorTable(table);
        }
    } else if (numChannels == 3 || numChannels == 4) {
        if (out.size() != QSize(width, height) || out.depth() != 32)
            out = QImage(width, height, QImage::Format_RGB32);
    } else {
        qDebug("BIMage::convertToImage() - unsupported number of channels: %d", numChannels);
    }
    if (!rowTable || out.isNull())
        return;
    // Brings the top of the range to 255: 12 bits shift by 4 (4095 becomes 255), 16 bits by 8. The
    // mask drops whatever lies above.
    const int shift = bits > 8 ? bits - 8 : 0;
    const int pw = planeBytes / 2;
    for (int y = 0; y < height; ++y) {
        uint8_t* line = out.scanLine(y);
        // A fourth channel is ignored, and four channels are taken in planar layout alone.
        if (bytesPerChannel == 2 && ((numChannels >= 3 && numChannels <= 4 && planar) || (numChannels == 3 && !planar))) {
            const uint16_t* s = row16(y);
            uint32_t* d = reinterpret_cast<uint32_t*>(line);
            for (int x = 0; x < width; ++x) {
                const uint16_t* p = s + x * nextPixel16;
                d[x] = 0xFF000000u | (unsigned((p[0] >> shift) & 0xFF) << 16) |
                       (unsigned((p[pw] >> shift) & 0xFF) << 8) | unsigned((p[2 * pw] >> shift) & 0xFF);
            }
        } else if (bytesPerChannel == 1 && numChannels == 3) {
            const uint8_t* s = row8(y);
            uint32_t* d = reinterpret_cast<uint32_t*>(line);
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = s + x * nextPixel;
                d[x] = 0xFF000000u | (unsigned(p[0]) << 16) | (unsigned(p[planeBytes]) << 8) | p[2 * planeBytes];
            }
        } else if (bytesPerChannel == 2 && numChannels == 1) {
            const uint16_t* s = row16(y);
            for (int x = 0; x < width; ++x)
                line[x] = uint8_t(s[x * nextPixel16] >> 8);
        } else if (bytesPerChannel == 1 && numChannels == 1) {
            const uint8_t* s = row8(y);
            for (int x = 0; x < width; ++x)
                line[x] = s[x * nextPixel];
        } else {
            qDebug("BImage::convertToImage() unsupported comversion");
            return;
        }
    }
}

void BImage::convertToImageProfiled(QImage& out, BString fromProfile, BString toProfile, volatile bool* abort,
                                    bool)
{
    if (numChannels != 3 && numChannels != 4) {
        qDebug("BIMage::convertToImageProfiled() - unsupported number of channels: %d", numChannels);
        return;
    }
    if (out.size() != QSize(width, height) || out.depth() != 32)
        out = QImage(width, height, QImage::Format_RGB32);
    if (bytesPerChannel != 2) {
        qDebug("BImage::convertToImageProfiled() unsupported comversion");
        return;
    }
    BString names[2] = {fromProfile, toProfile};
    // The service is given a flag in every case, so a null abort is replaced by a local one set to
    // false.
    volatile bool local = false;
    ImageServices::convertProfiled(this, out, names, abort ? *abort : local);
}

BImage* BImage::getBImage(QImage& in, int stripes_, int b, bool pl)
{
    int channels;
    // Bytes of an 8-bit QImage are taken as they are; its colour table is not consulted.
    if (in.depth() == 8)
        channels = 1;
    else if (in.depth() == 32)
        channels = 3;
    else {
        qDebug("getBImage() - unsupported bit depth");
        return nullptr;
    }
    // The new image gets a border of 16, whose pixels are not filled here. Refused geometry, such
    // as more stripes than rows, returns an image without pixels, not null.
    BImage* img = new BImage(stripes_, in.width(), in.height(), channels, b, pl, 16);
    if (!img->rowTable)
        return img;
    const int pw = img->planeBytes / 2;
    for (int y = 0; y < img->height; ++y) {
        const uint8_t* line = in.constScanLine(y);
        if (channels == 1 && b == 2) {
            uint16_t* d = img->row16(y);
            for (int x = 0; x < img->width; ++x)
                d[x * img->nextPixel16] = uint16_t(line[x] << 8);
        } else if (channels == 1 && b == 1) {
            uint8_t* d = img->row8(y);
            for (int x = 0; x < img->width; ++x)
                d[x * img->nextPixel] = line[x];
        } else if (channels == 3 && b == 1) {
            uint8_t* d = img->row8(y);
            const uint32_t* s = reinterpret_cast<const uint32_t*>(line);
            for (int x = 0; x < img->width; ++x) {
                uint8_t* p = d + x * img->nextPixel;
                // A 32-bit QImage pixel is 0xAARRGGBB; the alpha byte is dropped.
                p[0] = uint8_t(s[x] >> 16);
                p[img->planeBytes] = uint8_t(s[x] >> 8);
                p[2 * img->planeBytes] = uint8_t(s[x]);
            }
        } else if (channels == 3 && b == 2) {
            uint16_t* d = img->row16(y);
            const uint32_t* s = reinterpret_cast<const uint32_t*>(line);
            for (int x = 0; x < img->width; ++x) {
                uint16_t* p = d + x * img->nextPixel16;
                p[0] = uint16_t(((s[x] >> 16) & 0xFF) << 8);
                p[pw] = uint16_t(((s[x] >> 8) & 0xFF) << 8);
                p[2 * pw] = uint16_t((s[x] & 0xFF) << 8);
            }
        }
    }
    return img;
}

BImage* BImage::getBImage(BImage* in, int stripes_, int b, bool pl)
{
    if (!in)
        return nullptr;
    BImage* img = new BImage(stripes_, in->width, in->height, in->numChannels, b, pl, 16);
    // The conversion is copy()'s, so only the pairs of formats supported there are possible.
    img->copy(in);
    return img;
}

// Returns a new[] buffer that the caller releases with delete[], and its used length in size; a
// libjpeg error gives null and 0. 16-bit samples lose their low byte.
unsigned char* BImage::saveJpegMemory(int quality, bool, int& size)
{
    size = 0;
    if (!rowTable)
        return nullptr;
    // Room for the raw RGB pixels plus 16384 bytes: 100 x 50 gets 15000 + 16384 = 31384.
    const size_t capacity = size_t(width) * 3 * height + 16384;
    unsigned char* out = new unsigned char[capacity];
    std::unique_ptr<unsigned char[]> row(new unsigned char[size_t(width) * 3]);
    try {
        JpegCompressor c;
        c.create();
        c.setMemoryDestination(out, int(capacity));
        c.setImageWidth(unsigned(width));
        c.setImageHeight(unsigned(height));
        c.setInputComponents(3);
        c.setInputColorSpace(IJpegCompressor::eColorSpace(2));
        // libjpeg derives its defaults from the input colour space, and they overwrite quality and
        // sampling: inputs go before this call, adjustments after it.
        c.setDefaults();
        c.setQuality(quality, true);
        // A luma factor of 1 x 1 equals the chroma one, so colour is stored at full resolution.
        if (quality > 84) {
            c.setComponentHorizontalSamplingFactor(0, 1);
            c.setComponentVerticalSamplingFactor(0, 1);
        }
        c.start(true);
        const int pw = planeBytes / 2;
        // A one- or two-channel image has no planes 1 and 2: its first channel serves all three.
        const int channelStep = numChannels >= 3 ? 1 : 0;
        for (int y = 0; y < height; ++y) {
            unsigned char* d = row.get();
            if (bytesPerChannel == 1) {
                const uint8_t* s = row8(y);
                for (int x = 0; x < width; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        d[x * 3 + ch] = s[x * nextPixel + ch * channelStep * planeBytes];
            } else if (bytesPerChannel == 2) {
                const uint16_t* s = row16(y);
                for (int x = 0; x < width; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        d[x * 3 + ch] = uint8_t(s[x * nextPixel16 + ch * channelStep * pw] >> 8);
            }
            unsigned char* rows[1] = {d};
            c.writeScanlines(rows, 1);
        }
        c.finish();
        // Final once finish() has flushed the last bytes.
        size = int(c.compressedSize());
    } catch (const LibjpegError&) {
        delete[] out;
        size = 0;
        return nullptr;
    }
    return out;
}

bool BImage::saveJpeg(BString path, int quality, bool)
{
    int size = 0;
    std::unique_ptr<unsigned char[]> data(saveJpegMemory(quality, false, size));
    if (!data)
        return false;
    // Written beside the target and moved over it only when complete, so a failed save
    // never leaves a truncated file in place of an existing one.
    QSaveFile f(path.toQString());
    if (!f.open(QIODevice::WriteOnly)) {
        qDebug("Jpeg Open Failed\n");
        return false;
    }
    // A short write counts as failure; the cancelled file never replaces the target.
    if (f.write(reinterpret_cast<const char*>(data.get()), size) != size) {
        f.cancelWriting();
        qDebug("Jpeg write failed\n");
        return false;
    }
    return commitSaveFile(f);
}

bool BImage::savePng(BString path, int bits)
{
    // The PNG gets 8 bits a channel: bits just tells convertToImage() how far to shift.
    QImage image;
    convertToImage(image, bits);
    // Beside the target first, as the other formats: a failed save keeps the old file.
    QSaveFile f(path.toQString());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&f, "png")) {
        f.cancelWriting();
        return false;
    }
    return commitSaveFile(f);
}

bool BImage::saveTiff(QString path)
{
    // The suffix is appended, not exchanged: a.jpg becomes a.jpg.tiff, while A.TIF stays.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "tif" && suffix != "tiff")
        path += ".tiff";
    // Declared outside the try so that the handler can close and delete whatever exists by then.
    QSaveFile* file = nullptr;
    TIFF* tif = nullptr;
    try {
        if (!rowTable)
            throw BError(QString("Error writing TIFF scanline."), IBError::eType(1037), "src/BImage", __LINE__);
        // Written beside the target and moved over it only when complete.
        file = new QSaveFile(path);
        if (!file->open(QIODevice::WriteOnly))
            throw BError(QString("Error opening file for writing: %1").arg(path), IBError::eType(1035), "src/BImage",
                         __LINE__);
        tif = ImageServices::openTiffFile(file, BString(path).local8Bit(), "w");
        if (!tif)
            throw BError(QString("Error opening TIFF for writing: %1").arg(path), IBError::eType(1036),
                         "src/BImage", __LINE__);
        ImageServices::registerTiffFields(tif);
        // A tag libtiff refused would leave the file without it (a size, the layout): none is made.
        bool tagsSet = true;
        const auto set = [&](auto... values) {
            if (TIFFSetField(tif, values...) != 1)
                tagsSet = false;
        };
        set(TIFFTAG_IMAGEWIDTH, uint32_t(width));
        set(TIFFTAG_IMAGELENGTH, uint32_t(height));
        set(TIFFTAG_BITSPERSAMPLE, uint16_t(8 * bytesPerChannel));
        set(TIFFTAG_SAMPLESPERPIXEL, uint16_t(numChannels));
        set(TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        set(TIFFTAG_SAMPLESPERPIXEL, uint16_t(numChannels));
        set(TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        set(TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
        set(TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
        set(TIFFTAG_ROWSPERSTRIP, uint32_t(1));
        set(TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT));
        if (!tagsSet)
            throw BError(QString("Error writing the TIFF tags of %1").arg(path), IBError::eType(1036), "src/BImage",
                         __LINE__);
        // The file is written interleaved whatever the image's layout, so each row is regrouped
        // sample by sample.
        const int step = planar ? 1 : numChannels;
        std::vector<uint8_t> buffer(size_t(width) * numChannels * bytesPerChannel);
        for (int y = 0; y < height; ++y) {
            if (bytesPerChannel == 2) {
                uint16_t* d = reinterpret_cast<uint16_t*>(buffer.data());
                const uint16_t* s = row16(y);
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < numChannels; ++c)
                        d[x * numChannels + c] = s[x * step + c * (planeBytes / 2)];
            } else {
                const uint8_t* s = row8(y);
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < numChannels; ++c)
                        buffer[size_t(x) * numChannels + c] = s[x * step * bytesPerChannel + c * planeBytes];
            }
            if (TIFFWriteScanline(tif, buffer.data(), uint32_t(y), 0) != 1)
                throw BError(QString("Error writing TIFF scanline."), IBError::eType(1037), "src/BImage", __LINE__);
        }
        // The directory is written here: its failure is the file's.
        if (TIFFFlush(tif) != 1)
            throw BError(QString("Error writing TIFF directory."), IBError::eType(1037), "src/BImage", __LINE__);
        // Closed before the commit, since libtiff works on file until then; tif is nulled so the
        // handler cannot close it again.
        TIFFClose(tif);
        tif = nullptr;
        const bool committed = commitSaveFile(*file);
        delete file;
        return committed;
    } catch (const BError& e) {
        e.printMessage();
        // The TIFF handle goes first because closing it may still use file.
        if (tif)
            TIFFClose(tif);
        if (file)
            file->cancelWriting();
        delete file;
        return false;
    }
}

void BImage::dump(const char* prefix, bool raw)
{
    if (!prefix || !data8)
        return;
    char name[1024];
    // The size in the name includes the borders: prefix p and a planar 16-bit image of 100 x 50
    // pixels, 3 channels and border 16 give p_16bit_132x82_3chan_planar.dump when raw.
    std::snprintf(name, sizeof name, "%s_%ibit_%ix%i_%ichan_%s.%s", prefix, bytesPerChannel == 2 ? 16 : 8,
                  paddedWidth(), paddedHeight(), numChannels, planar ? "planar" : "interleaved",
                  raw ? "dump" : "txt");
    if (FILE* f = std::fopen(name, "wb")) {
        const int pw = paddedWidth(), ph = paddedHeight();
        if (!planar) {
            for (int y = 0; y < ph; ++y)
                // A debugging dump: nothing of the user's depends on it.
                (void)std::fwrite(data8 + size_t(y) * rowBytes, 1, size_t(pw) * numChannels * bytesPerChannel, f);
        } else if (raw) {
            // Plane after plane, with borders but without the bytes that round a row up to 16.
            for (int c = 0; c < numChannels; ++c)
                for (int y = 0; y < ph; ++y)
                    // A debugging dump: nothing of the user's depends on it.
                    (void)std::fwrite(data8 + size_t(c) * planeBytes + size_t(y) * rowBytes, 1,
                                size_t(pw) * bytesPerChannel, f);
        } else {
            // Text form: a line per row, the channels of a pixel side by side in hex and a bar
            // behind each pixel.
            for (int y = 0; y < ph; ++y) {
                for (int x = 0; x < pw; ++x) {
                    for (int c = 0; c < numChannels; ++c) {
                        const uint8_t* p = data8 + size_t(c) * planeBytes + size_t(y) * rowBytes;
                        unsigned v = bytesPerChannel == 2 ? reinterpret_cast<const uint16_t*>(p)[x] : p[x];
                        std::fprintf(f, "%#.4x ", v);
                    }
                    std::fprintf(f, "| ");
                }
                std::fprintf(f, "\n");
            }
        }
        // A debugging dump: nothing of the user's depends on it.
        (void)std::fclose(f);
    }
    qDebug("Dumped BImage %s", name);
}

// Decodes the whole picture first and then builds a three-channel image from it. Null means
// cancelled, damaged, too large or unsupported data; the caller owns the image.
BImage* BImage::loadJpegMemory(const unsigned char* data, int size, int bits, int scaleDenominator, int stripes_,
                               bool pl, const ICancellationSource* cancel)
{
    auto cancelled = [cancel] { return cancel && cancel->isCancelled(); };
    if (cancelled() || !data || size <= 0)
        return nullptr;
    std::vector<unsigned char> decoded;
    unsigned outW = 0, outH = 0;
    int comps = 0;
    bool stopped = false;
    try {
        JpegDecompressor d;
        d.create();
        d.setUseIPP(false);
        d.setSourceMemory(const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
        if (d.readHeader(true) != 1)
            return nullptr;
        // A scale of 8 turns 6000 x 4000 into 750 x 500 while decoding; 0 leaves the size as it
        // is. Pictures under 32 pixels on either side are decoded in full.
        if (scaleDenominator != 0) {
            unsigned denom = unsigned(scaleDenominator);
            if (d.imageWidth() < 32 || d.imageHeight() < 32)
                denom = 1;
            d.setScaleNum(1);
            d.setScaleDenom(denom);
        }
        if (!d.start())
            return nullptr;
        outW = d.outputWidth();
        outH = d.outputHeight();
        comps = d.outputComponetsNumber();
        // A few hundred bytes may claim 65000 x 65000 pixels, and a stream that ends early still
        // decodes. Even flat images need a byte per few hundred pixels: refuse sizes that the
        // data cannot hold rather than allocate gigabytes for them.
        const uint64_t pixels = uint64_t(outW) * outH;
        // Up to 16777216 pixels pass whatever the data size; above that each byte may stand for at
        // most 1024 pixels, so 100000 bytes allow 102400000.
        if (pixels > std::max<uint64_t>(uint64_t(1) << 24, uint64_t(size) * 1024)) {
            qDebug("BImage::loadJpegMemory: %ux%u pixels from %d bytes refused", outW, outH, size);
            d.abort();
            return nullptr;
        }
        decoded.resize(size_t(outW) * outH * comps);
        // outputScanline() advances with each row read, so it is both the loop counter and the
        // row's place in decoded.
        while (d.outputScanline() < outH) {
            if (cancelled()) {
                stopped = true;
                break;
            }
            unsigned char* rows[1] = {decoded.data() + size_t(d.outputScanline()) * outW * comps};
            if (d.readScanlines(rows, 1) != 1)
                break;
        }
        // libjpeg refuses to finish while rows are unread, so a cancelled decode has to abort.
        if (stopped)
            d.abort();
        else
            d.finish();
        // Rows the codec made up past damaged or missing data are no picture of the file.
        if (!stopped && (d.outputScanline() < outH || d.damage() != JpegDecompressor::Damage::None)) {
            qDebug("BImage::loadJpegMemory: damaged JPEG data refused (%s)", d.damageReason());
            return nullptr;
        }
    } catch (const LibjpegError&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (stopped || (comps != 1 && comps != 3))
        return nullptr;
    BImage* img;
    try {
        img = new BImage(stripes_, int(outW), int(outH), 3, bits / 8, pl, 16);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!img->rowTable) {
        delete img;
        return nullptr;
    }
    const int pw = img->planeBytes / 2;
    for (int y = 0; y < img->height && !cancelled(); ++y) {
        const unsigned char* s = decoded.data() + size_t(y) * outW * comps;
        for (int x = 0; x < img->width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Grey data has one sample a pixel, used for all three channels.
                unsigned v = s[x * comps + (comps == 1 ? 0 : c)];
                if (bits == 16)
                    img->row16(y)[x * img->nextPixel16 + c * pw] = uint16_t(v << 8);
                else
                    img->row8(y)[x * img->nextPixel + c * img->planeBytes] = uint8_t(v);
            }
        }
    }
    // After a cancel during the loop above img may be half filled, so it is dropped.
    if (cancelled()) {
        delete img;
        return nullptr;
    }
    return img;
}

BImage* BImage::loadJpeg(BString& path, int bits, int scaleDenominator, int stripes_, bool pl,
                         const ICancellationSource* cancel)
{
    if (path.isEmpty())
        return nullptr;
    QFile f(path.toQString());
    if (!lmv::openRegular(f, nullptr, QIODevice::Unbuffered))
        return nullptr;
    const qint64 n = f.size();
    // loadJpegMemory() takes the size as an int, which sets the upper limit; an empty file is
    // refused as well.
    if (n <= 0 || n > INT32_MAX - 1)
        return nullptr;
    // Lack of memory returns null like the other failures instead of throwing.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size_t(n) + 1]);
    if (!buffer)
        return nullptr;
    if (f.read(reinterpret_cast<char*>(buffer.get()), n) != n)
        return nullptr;
    f.close();
    if (cancel && cancel->isCancelled())
        return nullptr;
    return loadJpegMemory(buffer.get(), int(n), bits, scaleDenominator, stripes_, pl, cancel);
}
