/*
 * Keeps an image as one padded block of samples plus the numbers needed to walk it, so callers can
 * reach a pixel by plain arithmetic. A 16-bit filter starts at data8, steps rowBytes per row,
 * planeBytes per channel and nextPixel16 per pixel, and adds the border to arrive at image pixel
 * (0, 0); row16 and row8 take a shorter way through rowTable. An image may be divided into
 * stripes, which are BImage objects themselves and can be filtered one after another. The plane
 * filters change samples in place and watch an abort flag owned by the caller, so a stopped run
 * can leave a plane partly filtered.
 */
#pragma once
// The raw library's in-memory image: pixels of 1 to 4 channels of 8-bit, 16-bit or float
// samples, planar or interleaved, surrounded by a border (pad) on all sides so that
// neighbourhood operations need no edge tests. The block comes from BImagePool and holds the
// pixels, a guard word and a table of row addresses.

#include <QImage>
#include <QRect>
#include <cstdint>

#include "Utilities/BString.h"

class CLBuffer;
class PluginImageImpl;
class ICancellationSource;

class BImage
{
public:
    BImage(int stripes, int width, int height, int numChannels, int bytesPerChannel, bool planar, int pad);
    BImage(BImage* parent, int rows, int index, char* storage);
    ~BImage();
    // Copying is off because a memberwise copy would give two objects the same raw pointers and
    // the same ownership flags.
    BImage(const BImage&) = delete;
    BImage& operator=(const BImage&) = delete;

    bool isFormat(int stripes, int width, int height, int numChannels, int bytesPerChannel, bool planar,
                  int pad) const;
    static BImage* imageWithFormat(const BImage* other);
    static BImage* createCopy(BImage* source);
    PluginImageImpl* getProxy() const { return proxy; }

    char* padLine(int n) const;
    uint16_t* padLine16(int n) const;
    // Offsets in 16-bit samples rather than bytes, for use with uint16_t pointers.
    int planeWords() const { return planeBytes / 2; }
    int rowWords() const { return rowBytes / 2; }
    // The border counts on both sides: width 100 with padWidth 4 gives 108.
    int paddedWidth() const { return width + 2 * padWidth; }
    int paddedHeight() const { return height + 2 * padLines; }
    // y is an image row and is not range checked. The pointer is to the first image pixel, past
    // the left border, in channel 0; add p * planeWords() for channel p.
    uint16_t* row16(int y) const { return reinterpret_cast<uint16_t*>(rowTable[y]); }
    uint8_t* row8(int y) const { return reinterpret_cast<uint8_t*>(rowTable[y]); }

    // Pixel operations
    bool copy(BImage* source);
    void clear(unsigned short c0, unsigned short c1, unsigned short c2);
    void warnImage(int low, int high);
    void copyPlanarWithRect(BImage& source, QRect& rect, int stripe);
    void convertToImage(QImage& out, int bits);
    void convertToImageProfiled(QImage& out, BString fromProfile, BString toProfile, volatile bool* abort,
                                bool unused = false);
    static BImage* getBImage(QImage& in, int stripes, int bytesPerChannel, bool planar);
    static BImage* getBImage(BImage* in, int stripes, int bytesPerChannel, bool planar);
    void blur(int) {}

    // Plane filters (16-bit samples, in place)
    void unsharpenPlane(int p, int shift, int kind, volatile bool& abort, int = 0);
    void newunsharpenPlane(int p, int shift, int amount, int threshold, int mode, volatile bool& abort, int = 0);
    void newunsharpenPlaneAlpha(int p, int shift, int amount, int threshold, int mode, volatile bool& abort,
                                int, BImage* alpha, BImage* source);
    void newunsharpenPlaneSIMD(int p, int shift, int amount, int threshold, int mode, volatile bool& abort,
                               int = 0);
    void gausPlane(int p, int shift, volatile bool& abort);
    void gausPlane7(int p, int shift, volatile bool& abort);
    void vgausPlane(int p, float sigma, int shift, volatile bool& abort);
    static int makeKernel(float* kernel, int maxTaps, float sigma, float coverage, float* rawSum = nullptr);
    void susanPlane(int p, int t, volatile bool& abort);
    void medPlane(int p, int, volatile bool& abort);
    void medPlane3(int p, int, volatile bool& abort);
    void medPlane5(int p, int, volatile bool& abort);
    void medPlane5l(int p, int, volatile bool& abort);
    void medPlane7(int p, int, volatile bool& abort);
    void medPlane7l(int p, int, volatile bool& abort);
    void medPlane13(int p, int, volatile bool& abort, short* workBuffer = nullptr);
    void variancePlane(int p, int shift, volatile bool& abort);

    // Scaling and rotation (this image is the destination)
    bool scale(BImage* source, QRect& rect);
    static void pnmscale(BImage& source, BImage& destination, QRect& rect);
    void oldscale(BImage* source, QRect& rect);
    bool rotate(BImage* source, int quarterTurns, int stripe);
    void rotateAngle(BImage* source, float angle, QRect rect, volatile bool* abort);

    // Saving and loading
    unsigned char* saveJpegMemory(int quality, bool unused, int& size);
    [[nodiscard]] bool saveJpeg(BString path, int quality, bool unused);
    [[nodiscard]] bool savePng(BString path, int bits);
    [[nodiscard]] bool saveTiff(QString path);
    void dump(const char* prefix, bool raw);
    static BImage* loadJpegMemory(const unsigned char* data, int size, int bits, int scaleDenominator, int stripes,
                                  bool planar, const ICancellationSource* cancel);
    static BImage* loadJpeg(BString& path, int bits, int scaleDenominator, int stripes, bool planar,
                            const ICancellationSource* cancel);
    static BImage* loadPng(const char*, int) { return nullptr; }

    static const int align = 16;
    // Below 2, newunsharpenPlaneSIMD hands its work to the scalar newunsharpenPlane.
    static int m_snSIMDVersion;
    static constexpr uint64_t kGuard = 0xBAADF00D;

    // Fields, in the order the rest of the library knows them.
    int padLines = 0;
    // Border columns on each side, in pixels. A filter whose window reaches h columns from its
    // centre needs at least h here.
    int padWidth = 0;
    int nextPixel = 1;
    // Distance in 16-bit samples between one channel's values in neighbouring pixels; the filters
    // multiply x by it, so the same loop serves planar and interleaved data.
    int nextPixel16 = 1;
    char* poolBlock = nullptr;
    uint16_t* data16 = nullptr;
    // Top left of the padded block, not of the image: image row 0 begins padLines rows further
    // down.
    uint8_t* data8 = nullptr;
    uint8_t* origin = nullptr;
    int width = 0;
    int height = 0;
    int numChannels = 0;
    int bytesPerChannel = 0;
    // Byte distance from one row to the next, border included.
    int rowBytes = 0;
    // Byte distance from a pixel's sample in one channel to its sample in the next channel.
    int planeBytes = 0;
    bool planar = true;
    BImage* parent = nullptr;
    // Holds stripeCount entries when the image is divided; with a count below 2 the filters treat
    // the image itself as the only stripe.
    BImage** stripes = nullptr;
    uint8_t** rowTable = nullptr;
    int stripeCount = 0;
    int stripeRows = 0;
    int firstRow = 0;
    int originOffset = 0;
    int totalBytes = 0;
    CLBuffer* clBuffer = nullptr;
    PluginImageImpl* proxy = nullptr;

private:
    void computeGeometry(int width, int height, int numChannels, int bytesPerChannel, bool planar, int pad);
    template <typename Fn> void forEachStripe(Fn fn);
    bool ownsRowTable = false;
    bool ownsStorage = false;
};

// Bicubic resampling forms (source rectangle into the whole destination).
int cubetile(BImage* source, BImage* destination, QRect rect);
int cube(BImage* source, BImage* destination, QRect rect);
int oldcube(BImage* source, BImage* destination, QRect rect);
