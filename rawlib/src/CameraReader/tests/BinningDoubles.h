// Test doubles of the binning tests: a three-plane 16-bit tile image, the tile and pipe settings
// that hand it to the reader, its uncompressed raw data, and the set-up of a reader and a tile.
#pragma once

#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "Metadata/ExifList.h"
#include "Pipe/ICameraImage.h"
#include "Utilities/Image/BufferedPointer.h"

#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace binning {

// Three planes lie one after another, each with a border of pad pixels on all four sides. For 12 x
// 8 with pad 4 a row is 20 words, a plane 20 x 16 = 320 and the image 960. Words start at 7, far
// below the colour values the edge tests use, so a pixel nobody wrote shows up.
class PlaneImage : public ICameraImage
{
public:
    PlaneImage(int w, int h, int pad) : m_w(w), m_h(h), m_pad(pad), m_data(size_t(3 * (w + 2 * pad) * (h + 2 * pad)), 7)
    {
    }
    int width() const override { return m_w; }
    int height() const override { return m_h; }
    int paddedWidth() const override { return m_w + 2 * m_pad; }
    int paddedHeight() const override { return m_h + 2 * m_pad; }
    int planeWords() const override { return paddedWidth() * paddedHeight(); }
    int rowWords() const override { return paddedWidth(); }
    int nextPixel16() const override { return 1; }
    // Returns the first visible pixel, past the left border; rows from -pad to height + pad - 1
    // are valid. With rows of 20 words and pad 4, row 0 starts at 4 * 20 + 4 = 84 and row -4 at 4.
    uint16_t* scanLine16(int row) const override
    {
        // The method is const but must hand out writable pixels; writing is defined as long as the
        // image object itself is not declared const.
        return const_cast<uint16_t*>(m_data.data()) + size_t((row + m_pad) * paddedWidth() + m_pad);
    }
    // x and y may be negative down to -pad, which is how tests read the padding. Nothing checks
    // the range.
    uint16_t at(int plane, int x, int y) const { return scanLine16(y)[x + plane * planeWords()]; }

private:
    int m_w, m_h, m_pad;
    std::vector<uint16_t> m_data;
};

// An image view that does not own the image (the tile hands out new views).
class ImageView : public ICameraImage
{
public:
    explicit ImageView(PlaneImage* i) : m_i(i) {}
    int width() const override { return m_i->width(); }
    int height() const override { return m_i->height(); }
    int paddedWidth() const override { return m_i->paddedWidth(); }
    int paddedHeight() const override { return m_i->paddedHeight(); }
    int planeWords() const override { return m_i->planeWords(); }
    int rowWords() const override { return m_i->rowWords(); }
    int nextPixel16() const override { return 1; }
    uint16_t* scanLine16(int row) const override { return m_i->scanLine16(row); }

private:
    // The image must outlive its views; deleting a view leaves it alone.
    PlaneImage* m_i;
};

class Settings : public ICameraImagePipeSettings
{
public:
    int mipLevel = 0, pad = 0, iso = 0;
    QSize tile;
    int fileType() const override { return 0; }
    int mip() const override { return mipLevel; }
    // A default QSize is invalid, -1 by -1, so these settings offer no picture size for a level.
    QSize size(int, int) const override { return QSize(); }
    QSize tileSize() const override { return tile; }
    int tilePad() const override { return pad; }
    // Same formula as PlaneImage, so the two agree only if both were given the same tile size and
    // pad.
    int paddedWidth() const override { return tile.width() + 2 * pad; }
    int paddedHeight() const override { return tile.height() + 2 * pad; }
    bool crop() const override { return false; }
    QString versionName() const override { return QString(); }
    ICameraImageExifList* exifList() const override
    {
        // Each call builds a new list from the current iso, so a later change to iso shows only in
        // lists made after it.
        auto* list = new CameraImageExifList(new ExifList, true);
        list->setInt(int(ExifId::kIso), 0, iso);
        return list;
    }
};

class Tile : public ICameraImageTile
{
public:
    // Set this before the tile is used: activeSize() dereferences it unchecked.
    PlaneImage* img = nullptr;
    QSharedPointer<Settings> settings;
    // Position in pixels of the reduced level, not raw samples: with tiles 12 wide the second one
    // starts at tx = 12.
    int tx = 0, ty = 0;
    int col() const override { return 0; }
    int row() const override { return 0; }
    int x() const override { return tx; }
    int y() const override { return ty; }
    int step() const override { return 0; }
    QSize activeSize() const override { return QSize(img->width(), img->height()); }
    bool valid() const override { return true; }
    // A new view per call, so a caller that deletes what it receives does not destroy the image
    // the test reads afterwards.
    ICameraImage* image() override { return new ImageView(img); }
    ICameraImage* tmpImage() override { return nullptr; }
    ICameraImage* originalImage() override { return nullptr; }
    QSharedPointer<ICameraImagePipeSettings> pipeSettings() override { return settings; }
    // Null here; the edge tests pass the raw data to runBin directly.
    QSharedPointer<ICameraImageUncompressedRawData> uncompressedRawData() override { return {}; }
};

class RawData : public ICameraImageUncompressedRawData
{
public:
    RawData(const std::vector<uint16_t>& samples, int width, bool spans)
    {
        // With spans the buffer is told the row width, otherwise -1; the edge tests run both ways
        // and expect the same pixels.
        m_buffer.allocate((unsigned long)samples.size(), spans ? width : -1);
        m_buffer.seek(0);
        m_buffer.copy(samples.data(), (unsigned long)samples.size());
    }
    bool hasBufferedPointer() const override { return true; }
    // Null while hasBufferedPointer() is true, so samples are reachable only through the buffered
    // pointer.
    unsigned short* rawData() const override { return nullptr; }
    IMemoryBufferPtr<unsigned short>* rawBufferedPointer() const override
    {
        return new MemoryBufferPtrImpl<unsigned short>(const_cast<TBufferedPointer<unsigned short>&>(m_buffer));
    }

private:
    TBufferedPointer<unsigned short> m_buffer;
};

// A reader over a rawW x rawH mosaic and one tile of it to bin; EngineT is the test's own reader
// with its plug-in.
template <class EngineT>
struct BinSetupOf
{
    EngineT e;
    Tile tile;
    // The tile keeps a plain pointer to this image, so replacing it means updating tile.img as
    // well.
    std::unique_ptr<PlaneImage> img;
    BinSetupOf(int rawW, int rawH, int tileW, int tileH, int pad, int mip, int iso, int grx = 0, int gry = 0)
        : e([&] {
              // The phase is set before the engine is built, because its constructor takes the
              // finished descriptor.
              auto* d = new CameraDescriptor;
              d->setGrx(grx);
              d->setGry(gry);
              return d;
          }())
    {
        e.reader->setRawWidth(rawW);
        e.reader->setRawHeight(rawH);
        // Starts as the whole mosaic; a test with masked margins narrows it before binning.
        e.reader->rawClipRect() = QRect(0, 0, rawW, rawH);
        img.reset(new PlaneImage(tileW, tileH, pad));
        tile.img = img.get();
        tile.settings.reset(new Settings);
        tile.settings->mipLevel = mip;
        tile.settings->pad = pad;
        tile.settings->iso = iso;
        tile.settings->tile = QSize(tileW, tileH);
    }
};

} // namespace binning
