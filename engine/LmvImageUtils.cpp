// Image utilities over the imaging core. An engine image is copied into a core image through
// the raw unpacker, one core operation runs, and the result is copied back through the raw
// packer. 16-bit images are processed as a high-byte and a low-byte 8-bit plane.
#include "LmvImageUtils.h"

#include "BufferPool.h"
#include "LmvWorkThreads.h"
#include "WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace {

bool hasAlpha(int format)
{
    return format == LMV_PF_RGBA8 || format == LMV_PF_BGRA16 || format == LMV_PF_BGRA8 || format == LMV_PF_RGBA16;
}

bool is16Bit(int format)
{
    return format == LMV_PF_BGR16 || format == LMV_PF_BGRA16 || format == LMV_PF_RGB16 || format == LMV_PF_RGBA16;
}

bool validFormat(int format)
{
    return format >= 0 && format <= LMV_PF_LAST;
}

int samplesPerPixel(int format)
{
    return hasAlpha(format) ? 4 : 3;
}

int bytesPerPixel(int format)
{
    return samplesPerPixel(format) * (is16Bit(format) ? 2 : 1);
}

const char *modeOf(int format)
{
    return hasAlpha(format) ? "RGBa" : "RGB";
}

// The 8-bit format with the same sample order and alpha as a 16-bit one.
LMVPIXELFORMAT planeFormat(int format)
{
    switch (format) {
    case LMV_PF_BGR16: return LMV_PF_BGR8;
    case LMV_PF_BGRA16: return LMV_PF_BGRA8;
    case LMV_PF_RGB16: return LMV_PF_RGB8;
    case LMV_PF_RGBA16: return LMV_PF_RGBA8;
    default: return static_cast<LMVPIXELFORMAT>(format);
    }
}

// A row must hold the image's width; anything else would read or write past the row.
bool rowsFit(const LMVIMAGE *image)
{
    return image->data && image->width > 0 && image->height > 0 &&
           static_cast<long long>(image->stride) >= static_cast<long long>(image->width) * bytesPerPixel(image->format);
}

// An 8-bit plane record with its own packed buffer, freed by releasePlane.
bool makePlane(LMVIMAGE *plane, int width, int height, int format)
{
    plane->width = width;
    plane->height = height;
    plane->format = planeFormat(format);
    plane->stride = width * samplesPerPixel(format);
    plane->data = std::malloc(static_cast<size_t>(plane->stride) * static_cast<size_t>(height));
    return plane->data != nullptr;
}

void releasePlane(LMVIMAGE *plane)
{
    std::free(plane->data);
    plane->data = nullptr;
}

// 16-bit samples are little-endian words; rows may start at any byte.
inline int load16(const uint8_t *row, int i)
{
    return row[2 * i] | row[2 * i + 1] << 8;
}

inline void store16(uint8_t *row, int i, int v)
{
    row[2 * i] = static_cast<uint8_t>(v & 0xFF);
    row[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

uint8_t *byteRow(LMVIMAGE *image, int y)
{
    return static_cast<uint8_t *>(image->data) + static_cast<size_t>(y) * static_cast<size_t>(image->stride);
}

bool setupState(ImagingCodecStateInstance &state, const LMVIMAGE *image)
{
    state.xsize = image->width;
    state.ysize = image->height;
    state.ystep = 1;
    state.bytes = image->stride;
    return true;
}

int limit16(int v)
{
    return v < 0 ? 0 : (v > 65535 ? 65535 : v);
}

} // namespace

int get_unpacker(ImagingCodecState state, Imaging image, const char *rawmode)
{
    int bits = 0;
    ImagingShuffler shuffle = ImagingFindUnpacker(image->mode, rawmode, &bits);
    if (!shuffle)
        return -1;
    state->shuffle = shuffle;
    state->bits = bits;
    return 0;
}

int get_packer(ImagingCodecState state, Imaging image, const char *rawmode)
{
    int bits = 0;
    ImagingShuffler shuffle = ImagingFindPacker(image->mode, rawmode, &bits);
    if (!shuffle)
        return -1;
    state->shuffle = shuffle;
    state->bits = bits;
    return 0;
}

bool ImagingFromRGB(Imaging image, LMVIMAGE *source, const char *rawmode)
{
    ImagingCodecStateInstance state{};
    if (get_unpacker(&state, image, rawmode) != 0)
        return false;
    setupState(state, source);
    const size_t bytes = static_cast<size_t>(source->height) * static_cast<size_t>(source->stride);
    return ImagingRawDecode(image, &state, static_cast<const uint8_t *>(source->data), bytes) >= 0;
}

bool RGBFromImaging(LMVIMAGE *target, Imaging image, const char *rawmode)
{
    ImagingCodecStateInstance state{};
    if (get_packer(&state, image, rawmode) != 0)
        return false;
    setupState(state, target);
    const size_t bytes = static_cast<size_t>(target->height) * static_cast<size_t>(target->stride);
    return ImagingRawEncode(image, &state, static_cast<uint8_t *>(target->data), bytes) >= 0;
}

void resize8(LMVIMAGE *source, LMVIMAGE *target, const char *mode)
{
    Imaging in = ImagingNewDirty(mode, source->width, source->height);
    if (!in)
        return;
    if (ImagingFromRGB(in, source, mode)) {
        const bool larger = target->width > source->width || target->height > source->height;
        Imaging out = ImagingResample(in, target->width, target->height,
                                      larger ? IMAGING_FILTER_MITCHELL : IMAGING_FILTER_LANCZOS);
        if (out) {
            RGBFromImaging(target, out, mode);
            ImagingDelete(out);
        }
    }
    ImagingDelete(in);
}

// The sharpening takes no engine: it runs on the machine's threads. The blur, the copy and the
// mask give the same bytes on any number of threads.
static int sharpenThreads() { return LmvWorkThreads(); }

// Runs rows(y0, y1) over `bands` bands of [0, height), the first on the calling thread.
template <typename Rows>
static void inBands(int height, int bands, const Rows &rows)
{
    LmvWorkJobs(bands, [&](int i) {
        rows(static_cast<int>(static_cast<long long>(height) * i / bands),
             static_cast<int>(static_cast<long long>(height) * (i + 1) / bands));
    });
}

static int bandsFor(int height) { return std::max(1, std::min(sharpenThreads(), height / 64)); }

// A dirty core image whose block is one of the kept work buffers (it is written whole before it
// is read); null when memory is short. Released with releaseKeptImage.
static Imaging keptImage(const char *mode, int width, int height)
{
    Imaging im = ImagingNewDirty(mode, width, 1);
    if (!im)
        return nullptr;
    const size_t linesize = static_cast<size_t>(im->linesize);
    uint8_t **rows = static_cast<uint8_t **>(std::realloc(im->image, sizeof(uint8_t *) * static_cast<size_t>(height)));
    if (rows)
        im->image = rows;
    uint8_t *block = rows ? static_cast<uint8_t *>(LmvBufferTake(linesize * static_cast<size_t>(height))) : nullptr;
    if (!block) {
        ImagingDelete(im);
        return nullptr;
    }
    std::free(im->block);
    im->block = block;
    im->ysize = height;
    for (int y = 0; y < height; ++y)
        im->image[y] = block + linesize * static_cast<size_t>(y);
    return im;
}

static void releaseKeptImage(Imaging im)
{
    if (!im)
        return;
    LmvBufferGive(im->block, static_cast<size_t>(im->linesize) * static_cast<size_t>(im->ysize));
    im->block = nullptr;
    ImagingDelete(im);
}

// ImagingFromRGB over row bands: each band unpacks its own rows.
static bool ImagingFromRGBInBands(Imaging image, LMVIMAGE *source, const char *rawmode)
{
    ImagingCodecStateInstance probe{};
    if (get_unpacker(&probe, image, rawmode) != 0)
        return false;
    std::atomic<bool> failed{false};
    inBands(source->height, bandsFor(source->height), [&](int y0, int y1) {
        ImagingCodecStateInstance state = probe;
        setupState(state, source);
        state.yoff = y0;
        state.ysize = y1 - y0;
        const uint8_t *from = static_cast<const uint8_t *>(source->data) + static_cast<size_t>(y0) * source->stride;
        const size_t bytes = static_cast<size_t>(y1 - y0) * static_cast<size_t>(source->stride);
        if (y1 > y0 && ImagingRawDecode(image, &state, from, bytes) < 0)
            failed = true;
    });
    return !failed;
}

#ifdef __AVX2__
// The rule below for the first pixels of a row of four samples, eight samples at a time; the
// first pixel left. The quotient is taken in floats only where they give C++'s integer quotient
// exactly (|diff * percent| < 2.6 million: its distance to the next whole hundredth is larger than
// a float's rounding there).
static int unsharpRow8(uint8_t *v, const uint8_t *b, int width, int percent, int threshold)
{
    if (percent < 0 || percent > 10000 || threshold < 0)
        return 0;
    const int samples = width * 4 / 8 * 8;
    int i = 0;
    if (percent <= 128) {
        // |diff * percent| < 2^15: sixteen samples to a register, the quotient by 100 as the product
        // with 5243 / 2^19, floored, which is exact for every such value, then moved toward zero.
        const __m256i scale16 = _mm256_set1_epi16(static_cast<short>(percent));
        const __m256i limit16 = _mm256_set1_epi16(static_cast<short>(std::min(threshold, 255)));
        const __m256i magic = _mm256_set1_epi16(5243);
        const __m256i zero = _mm256_setzero_si256();
        auto sharpen = [&](__m256i in, __m256i blur) __attribute__((always_inline)) {
            const __m256i diff = _mm256_sub_epi16(in, blur);
            const __m256i change = _mm256_cmpgt_epi16(_mm256_abs_epi16(diff), limit16);
            const __m256i product = _mm256_mullo_epi16(diff, scale16);
            __m256i step = _mm256_srai_epi16(_mm256_mulhi_epi16(product, magic), 3);
            step = _mm256_sub_epi16(step, _mm256_srai_epi16(product, 15));
            return _mm256_blendv_epi8(in, _mm256_add_epi16(in, step), change);
        };
        for (; i + 32 <= samples; i += 32) {
            const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(v + i));
            const __m256i blur = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i));
            const __m256i low = sharpen(_mm256_unpacklo_epi8(in, zero), _mm256_unpacklo_epi8(blur, zero));
            const __m256i high = sharpen(_mm256_unpackhi_epi8(in, zero), _mm256_unpackhi_epi8(blur, zero));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(v + i), _mm256_packus_epi16(low, high));
        }
    }
    const __m256 scale = _mm256_set1_ps(static_cast<float>(percent));
    const __m256 hundred = _mm256_set1_ps(100.0f);
    const __m256i limit = _mm256_set1_epi32(threshold);
    for (; i < samples; i += 8) {
        const __m256i in = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + i)));
        const __m256i blur = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + i)));
        const __m256i diff = _mm256_sub_epi32(in, blur);
        const __m256i change = _mm256_cmpgt_epi32(_mm256_abs_epi32(diff), limit);
        const __m256i step = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(diff), scale), hundred));
        const __m256i out = _mm256_blendv_epi8(in, _mm256_add_epi32(in, step), change);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(v + i), _mm_packus_epi16(words, words));
    }
    return i / 4;
}
#endif

// in + (in - blurred) * percent / 100 where |in - blurred| > threshold, for each sample of the
// 8-bit image, in bands of rows on the sharpening's threads.
static void unsharpInto(LMVIMAGE *image, Imaging blurred, int percent, int threshold)
{
    const int samples = samplesPerPixel(image->format);
    auto rows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t *v = byteRow(image, y);
            const uint8_t *b = blurred->image[y];
            int x = 0;
#ifdef __AVX2__
            if (samples == 4)
                x = unsharpRow8(v, b, image->width, percent, threshold);
            v += static_cast<size_t>(x) * samples;
            b += static_cast<size_t>(x) * 4;
#endif
            for (; x < image->width; ++x, v += samples, b += 4)
                for (int c = 0; c < samples; ++c) {
                    const int diff = v[c] - b[c];
                    if (std::abs(diff) > threshold) {
                        const int out = v[c] + diff * percent / 100;
                        v[c] = static_cast<uint8_t>(out < 0 ? 0 : (out > 255 ? 255 : out));
                    }
                }
        }
    };
    inBands(image->height, bandsFor(image->height), rows);
}

bool gaussianBlur8(LMVIMAGE *image, const char *mode, float radius)
{
    Imaging im = ImagingNewDirty(mode, image->width, image->height);
    if (!im)
        return false;
    const bool ok = ImagingFromRGB(im, image, mode) && ImagingGaussianBlur(im, im, radius, 3, sharpenThreads()) &&
                    RGBFromImaging(image, im, mode);
    ImagingDelete(im);
    return ok;
}

void splitToLoHi(LMVIMAGE *source, LMVIMAGE *hi, LMVIMAGE *lo)
{
    if (!is16Bit(source->format))
        return;
    const int n = hi->width * samplesPerPixel(source->format);
    for (int y = 0; y < hi->height; ++y) {
        const uint8_t *s = byteRow(source, y);
        uint8_t *h = byteRow(hi, y);
        uint8_t *l = byteRow(lo, y);
        for (int i = 0; i < n; ++i) {
            h[i] = s[2 * i + 1];
            l[i] = s[2 * i];
        }
    }
}

void combineLoHi(LMVIMAGE *target, LMVIMAGE *hi, LMVIMAGE *lo)
{
    if (!is16Bit(target->format))
        return;
    const int n = hi->width * samplesPerPixel(target->format);
    for (int y = 0; y < hi->height; ++y) {
        uint8_t *t = byteRow(target, y);
        const uint8_t *h = byteRow(hi, y);
        const uint8_t *l = byteRow(lo, y);
        for (int i = 0; i < n; ++i) {
            t[2 * i] = l[i];
            t[2 * i + 1] = h[i];
        }
    }
}

int LMV_Resize(LMVIMAGE *source, LMVIMAGE *target)
{
    if (!source || !target)
        return LMV_ERR_NO_IMAGE;
    if (source->format != target->format || target->width == 0 || target->height == 0)
        return LMV_ERR_FORMAT;
    if (!validFormat(source->format) || !rowsFit(source) || !rowsFit(target))
        return LMV_ERR_FORMAT;
    const char *mode = modeOf(source->format);
    if (!is16Bit(source->format)) {
        resize8(source, target, mode);
        return 0;
    }
    LMVIMAGE hi{}, lo{}, hiOut{}, loOut{};
    if (makePlane(&hi, source->width, source->height, source->format) &&
        makePlane(&lo, source->width, source->height, source->format) &&
        makePlane(&hiOut, target->width, target->height, target->format) &&
        makePlane(&loOut, target->width, target->height, target->format)) {
        splitToLoHi(source, &hi, &lo);
        resize8(&hi, &hiOut, mode);
        resize8(&lo, &loOut, mode);
        combineLoHi(target, &hiOut, &loOut);
    }
    releasePlane(&hi);
    releasePlane(&lo);
    releasePlane(&hiOut);
    releasePlane(&loOut);
    return 0;
}

int LMV_TransposeExif(LMVIMAGE *image, int orientation)
{
    if (!image)
        return LMV_ERR_NO_IMAGE;
    if (image->width == 0 || image->height == 0)
        return LMV_ERR_FORMAT;
    if (orientation == 0 || orientation == 1 || orientation == -1 || orientation < -8 || orientation > 8)
        return 0;
    const int format = image->format;
    if (format != LMV_PF_BGR8 && format != LMV_PF_RGB8 && format != LMV_PF_RGBA8 && format != LMV_PF_BGRA8)
        return LMV_ERR_FORMAT;
    if (!rowsFit(image))
        return LMV_ERR_FORMAT;

    Imaging (*op)(Imaging, Imaging) = nullptr;
    bool swaps = false;
    switch (orientation) {
    case 2: case -2: op = ImagingFlipLeftRight; break;
    case 3: case -3: op = ImagingRotate180; break;
    case 4: case -4: op = ImagingFlipTopBottom; break;
    case 5: case -5: op = ImagingTranspose; swaps = true; break;
    case 6: case -8: op = ImagingRotate270; swaps = true; break;
    case 7: case -7: op = ImagingTransverse; swaps = true; break;
    case 8: case -6: op = ImagingRotate90; swaps = true; break;
    }
    const char *rawmode = hasAlpha(format) ? "RGBa" : "RGB";
    Imaging in = ImagingNewDirty("RGB", image->width, image->height);
    Imaging out = swaps ? ImagingNewDirty("RGB", image->height, image->width)
                        : ImagingNewDirty("RGB", image->width, image->height);
    int result = 0;
    if (!in || !out || !ImagingFromRGB(in, image, rawmode) || !op(out, in)) {
        result = LMV_ERR_FORMAT;
    } else {
        LMVIMAGE turned = *image;
        if (swaps) {
            turned.width = image->height;
            turned.height = image->width;
            // The transposed rows are packed; they fit in the buffer of the padded original.
            turned.stride = turned.width * samplesPerPixel(format);
        }
        if (RGBFromImaging(&turned, out, rawmode))
            *image = turned;
        else
            result = LMV_ERR_FORMAT;
    }
    ImagingDelete(in);
    ImagingDelete(out);
    return result;
}

int LMV_Sharpen(LMVIMAGE *image, int percent, int threshold, float radius)
{
    if (!image)
        return LMV_ERR_NO_IMAGE;
    if (image->width == 0 || image->height == 0)
        return LMV_ERR_FORMAT;
    if (!validFormat(image->format) || !rowsFit(image))
        return LMV_ERR_FORMAT;
    const char *mode = modeOf(image->format);
    if (!is16Bit(image->format)) {
        // The unsharp mask with the image itself as its input: the imaging layer's copy of the
        // image holds the pixels unchanged (its fourth band of an RGB image is never written
        // back), so only the blurred copy is made and the result goes straight into the image.
        Imaging blurred = keptImage(mode, image->width, image->height);
        bool ok = blurred != nullptr;
        if (ok && samplesPerPixel(image->format) == 4) {
            // Four samples a pixel are the core's own layout: the blur reads the image's rows
            // where they are instead of a copy of them.
            std::vector<uint8_t *> rows(static_cast<size_t>(image->height));
            for (int y = 0; y < image->height; ++y)
                rows[static_cast<size_t>(y)] = byteRow(image, y);
            ImagingMemoryInstance view = *blurred;
            view.block = nullptr;
            view.image = rows.data();
            ok = ImagingGaussianBlur(blurred, &view, radius, 3, sharpenThreads()) != nullptr;
        } else if (ok) {
            ok = ImagingFromRGBInBands(blurred, image, mode) &&
                 ImagingGaussianBlur(blurred, blurred, radius, 3, sharpenThreads());
        }
        if (ok)
            unsharpInto(image, blurred, percent, threshold);
        releaseKeptImage(blurred);
        return 0;
    }
    LMVIMAGE hi{}, lo{};
    if (makePlane(&hi, image->width, image->height, image->format) &&
        makePlane(&lo, image->width, image->height, image->format)) {
        splitToLoHi(image, &hi, &lo);
        if (gaussianBlur8(&hi, mode, radius) && gaussianBlur8(&lo, mode, radius)) {
            const int n = image->width * samplesPerPixel(image->format);
            for (int y = 0; y < image->height; ++y) {
                uint8_t *v = byteRow(image, y);
                const uint8_t *h = byteRow(&hi, y);
                const uint8_t *l = byteRow(&lo, y);
                for (int i = 0; i < n; ++i) {
                    const int value = load16(v, i);
                    const int blurred = h[i] * 256 + l[i];
                    const int d = value - blurred;
                    if (d > threshold || d < -threshold)
                        store16(v, i, limit16(d * percent / 100 + value));
                }
            }
        }
    }
    releasePlane(&hi);
    releasePlane(&lo);
    return 0;
}

// The crop has no result of its own; the interface's int is always 0.
int LMV_CropToFill(LMVIMAGE *source, LMVIMAGE *target, int *aspectWidth, int *aspectHeight)
{
    if (!source || !target)
        return 0;
    *target = *source;
    // No usable ratio (a zero or negative side would divide by zero): the view is the whole source.
    if (!aspectWidth || !aspectHeight || *aspectWidth <= 0 || *aspectHeight <= 0 || source->width <= 0 ||
        source->height <= 0)
        return 0;
    const double a = static_cast<double>(source->width) / source->height;
    double b = static_cast<double>(*aspectWidth) / *aspectHeight;
    if ((a < 1 && b > 1) || (a > 1 && b < 1)) {
        const int t = *aspectWidth;
        *aspectWidth = *aspectHeight;
        *aspectHeight = t;
        b = 1.0 / b;
    }
    int top = 0, left = 0;
    if (a < b) {
        target->height = static_cast<int>(source->width / b);
        top = (source->height - target->height) / 2;
    } else {
        target->width = static_cast<int>(source->height * b);
        left = (source->width - target->width) / 2;
    }
    const int bpp = validFormat(source->format) ? bytesPerPixel(source->format) : 3;
    target->data = static_cast<uint8_t *>(source->data) + static_cast<ptrdiff_t>(top) * source->stride +
                   static_cast<ptrdiff_t>(left) * bpp;
    return 0;
}
