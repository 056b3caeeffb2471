#include "BitmapUtils.h"

#include "WorkThreads.h"

#include "Environment.h"
#include "FileTypes.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include <emmintrin.h>

namespace io = lmv::imageio;

bool BitmapUtils::isRaw(const QString& path)
{
    // Whatever the image layer does not know by its extension goes to the raw library.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty())
        return true;
    return io::fileTypeOfExtension(ext.toStdString()) == io::FileType::Unknown;
}

bool BitmapUtils::isCameraRaw(const QString& path)
{
    // The raw library's list holds one layered type that is no camera's.
    const QString ext = QFileInfo(path).suffix();
    if (!Environment::isSupportedRawExtension(ext) || ext.compare(QLatin1String("psd"), Qt::CaseInsensitive) == 0)
        return false;
    // A raw is a TIFF structure or a maker's own; a JPEG or PNG under a raw's name is what it holds.
    const io::FileType held = io::sniffFileType(QFile::encodeName(path).toStdString());
    return held == io::FileType::Tiff || held == io::FileType::Unknown;
}

QString BitmapUtils::cameraRawRefusal(const QString& path)
{
    return QStringLiteral("'%1' is a camera raw file: open it in LumivantOmnis or develop it with lmv-develop first")
        .arg(path);
}

bool BitmapUtils::CreateImageFromPath(const std::string& path, LmvBitmap& out, io::SourceInfo& info,
                                      std::string& error)
{
    io::ReadOptions options;
    options.jpegAsRgba = true;  // the working layout, without a widening copy
    if (!io::readImage(path, out, info, error, options))
        return false;
    // A damaged part that carries nothing of the picture was left out: said in the log.
    if (!info.leftOut.empty())
        qWarning().noquote() << QString::fromStdString("'" + path + "': " + info.leftOut);
    if (info.type == io::FileType::Jpeg && info.model != io::ColorModel::Rgb) {
        qWarning("invalid or non-RGB source image, unsupported");
        error = "'" + path + "': greyscale and CMYK JPEG files are not supported";
        out = LmvBitmap();
        return false;
    }
    return true;
}

bool BitmapUtils::toSRGBA(LmvBitmap& image, const std::vector<uint8_t>& icc, int bits, std::string& error)
{
    // An embedded profile that cannot be used leaves the pixels as they are, read as sRGB.
    if (!icc.empty() && io::isUsableRgbProfile(icc)) {
        if (image.channels == 3 && image.bitsPerSample == 8 && bits == 8) {
            // The usual case, an 8-bit RGB file: converted and widened in one pass.
            LmvBitmap out;
            if (!out.allocate(image.width, image.height, 4, 8, LmvBitmap::Fill::None)) {
                error = "image too large";
                return false;
            }
            if (!io::convertProfileWidened(image, out, icc, {}, error, lmvplatform::imageJobs()))
                return false;
            image = std::move(out);
            return true;
        }
        if (!io::convertProfile(image, icc, {}, error, lmvplatform::imageJobs()))
            return false;
    }
    if (image.channels == 4 && image.bitsPerSample == bits)
        return true;  // already the working layout: nothing to copy
    LmvBitmap out;
    if (!out.allocate(image.width, image.height, 4, bits, LmvBitmap::Fill::None)) {
        error = "image too large";
        return false;
    }
    const int inCh = image.channels;
    if (inCh == 3 && image.bitsPerSample == 8 && bits == 8) {
        // The usual case (an 8-bit RGB file): widen each row, in bands.
        lmvplatform::inRowBands(image.height, 64, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uint8_t* s = image.row(y);
                uint8_t* d = out.row(y);
                for (int x = 0; x < image.width; ++x, s += 3, d += 4) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    d[3] = 255;
                }
            }
        });
        image = std::move(out);
        return true;
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                unsigned v;
                if (c < inCh) {
                    v = image.bitsPerSample == 16
                            ? reinterpret_cast<const uint16_t*>(image.row(y))[size_t(x) * inCh + c]
                            : image.row(y)[size_t(x) * inCh + c];
                } else {
                    v = image.bitsPerSample == 16 ? 65535 : 255;
                }
                if (bits == 8) {
                    if (image.bitsPerSample == 16)
                        v = (v + 128) / 257;
                    out.row(y)[size_t(x) * 4 + c] = uint8_t(v);
                } else {
                    if (image.bitsPerSample == 8)
                        v *= 257;
                    reinterpret_cast<uint16_t*>(out.row(y))[size_t(x) * 4 + c] = uint16_t(v);
                }
            }
        }
    }
    image = std::move(out);
    return true;
}

bool BitmapUtils::sRGBA8imageFromFileName(const std::string& path, LmvBitmap& out, int* iso, int* orientation,
                                          bool* flashNotFired, std::string* cameraModel, bool* hasCameraModel,
                                          std::string* error, io::SourceInfo* infoOut, int* decodedBits)
{
    std::string err;
    io::SourceInfo info;
    if (io::sniffFileType(path) == io::FileType::Unknown) {
        qWarning().noquote() << QString("Plugin: file open failed create CGImage from %1").arg(QString::fromStdString(path));
        if (error) {
            // The reader tells a missing or unreadable file from one of another type.
            LmvBitmap none;
            if (!io::readImage(path, none, info, *error) && error->empty())
                *error = "'" + path + "' cannot be opened as an image file";
        }
        return false;
    }
    qInfo("image type= %s", io::fileTypeName(io::sniffFileType(path)));
    const bool decoded = CreateImageFromPath(path, out, info, err);
    const std::string refused = decoded ? colourModelRefusal(path, info) : std::string();
    if (!decoded || !refused.empty()) {
        if (decoded) {
            qWarning("invalid or non-RGB source image, unsupported");
            err = refused;
        } else {
            qWarning().noquote() << QString::fromStdString(err);  // the reader's own reason
        }
        out = LmvBitmap();
        if (error)
            *error = err;
        return false;
    }
    io::Metadata meta;
    io::readMetadata(path, meta);
    if (orientation)
        *orientation = meta.orientation;
    if (iso && meta.iso >= 0)
        *iso = std::min(meta.iso, 3200);
    if (flashNotFired)
        *flashNotFired = meta.hasFlash && (meta.flash & 1) == 0;
    const bool has = meta.hasMake || meta.hasModel;
    if (cameraModel)
        *cameraModel = has ? meta.make + " " + meta.model : std::string();
    if (hasCameraModel)
        *hasCameraModel = has;
    if (infoOut)
        *infoOut = info;
    if (decodedBits)
        *decodedBits = out.bitsPerSample;
    if (!toSRGBA(out, info.iccProfile, 8, err)) {
        out = LmvBitmap();
        if (error)
            *error = err;
        return false;
    }
    return true;
}

std::string BitmapUtils::colourModelRefusal(const std::string& path, const io::SourceInfo& info)
{
    if (info.model == io::ColorModel::Grey || info.model == io::ColorModel::Cmyk)
        return "'" + path + "': greyscale and CMYK images are not supported";
    return std::string();
}

bool BitmapUtils::saveKeepsTheWindowsColourModels(const std::string& path, std::string& why)
{
    why.clear();
    if (isRaw(QString::fromStdString(path)))
        return true;
    const io::FileType type = io::sniffFileType(path);
    if (type != io::FileType::Png && type != io::FileType::Tiff)
        return true;
    LmvBitmap decoded;
    io::SourceInfo info;
    std::string error;
    if (!CreateImageFromPath(path, decoded, info, error))
        return true;
    why = colourModelRefusal(path, info);
    return why.empty();
}

bool BitmapUtils::getExifOrientation(int* orientation, int* iso, const std::string& path)
{
    if (io::sniffFileType(path) == io::FileType::Unknown)
        return false;
    // Damaged EXIF data tell no orientation for sure: a failure, not the upright 1 a caller would
    // write over sideways pixels.
    if (!io::exifDamage(path).empty())
        return false;
    io::Metadata meta;
    io::readMetadata(path, meta);
    if (orientation)
        *orientation = meta.orientation;
    if (iso)
        *iso = meta.iso >= 0 ? std::min(meta.iso, 3200) : -1;
    return true;
}

namespace {

// Source pixel of upright pixel (x, y) for orientation n of a stored w x h image.
inline void sourceOf(int n, int x, int y, int w, int h, int& sx, int& sy)
{
    switch (n) {
    case 2: sx = w - 1 - x; sy = y; break;
    case 3: sx = w - 1 - x; sy = h - 1 - y; break;
    case 4: sx = x; sy = h - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = y; sy = h - 1 - x; break;
    case 7: sx = w - 1 - y; sy = h - 1 - x; break;
    case 8: sx = w - 1 - y; sy = x; break;
    default: sx = x; sy = y; break;
    }
}

// A turned or mirrored copy for orientation n, 2 to 8.
LmvBitmap oriented(const LmvBitmap& src, int n)
{
    const bool swap = n > 4;
    LmvBitmap out;
    if (!out.allocate(swap ? src.height : src.width, swap ? src.width : src.height, src.channels, src.bitsPerSample,
                      LmvBitmap::Fill::None))
        return out;
    const size_t bpp = src.bytesPerPixel();
    // Each output row is its own: the rows go to the machine's threads.
    lmvplatform::inRowBands(out.height, 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* d = out.row(y);
            for (int x = 0; x < out.width; ++x) {
                int sx, sy;
                sourceOf(n, x, y, src.width, src.height, sx, sy);
                std::memcpy(d + size_t(x) * bpp, src.row(sy) + size_t(sx) * bpp, bpp);
            }
        }
    });
    return out;
}

}  // namespace

LmvBitmap BitmapUtils::convertedBits(LmvBitmap&& src, int bits)
{
    if (src.bitsPerSample == bits)
        return std::move(src);
    return convertedBits(static_cast<const LmvBitmap&>(src), bits);
}

LmvBitmap BitmapUtils::convertedBits(const LmvBitmap& src, int bits)
{
    if (src.bitsPerSample == bits)
        return src;
    LmvBitmap out;
    if (!out.allocate(src.width, src.height, src.channels, bits, LmvBitmap::Fill::None))
        return out;
    lmvplatform::inRowBands(src.height, 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int i = 0; i < src.width * src.channels; ++i) {
                if (bits == 8)
                    out.row(y)[i] = uint8_t((reinterpret_cast<const uint16_t*>(src.row(y))[i] + 128u) / 257u);
                else
                    reinterpret_cast<uint16_t*>(out.row(y))[i] = uint16_t(src.row(y)[i] * 257u);
            }
    });
    return out;
}

namespace {

struct Tap {
    int first;
    std::vector<float> weights;
};

std::vector<Tap> taps(int inSize, int outSize)
{
    std::vector<Tap> t(static_cast<size_t>(outSize));
    const double scale = double(inSize) / outSize;
    const double support = std::max(1.0, scale);
    for (int i = 0; i < outSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int lo = std::max(0, int(std::floor(centre - support)) + 1);
        const int hi = std::min(inSize - 1, int(std::ceil(centre + support)) - 1);
        Tap& tap = t[size_t(i)];
        tap.first = lo;
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs(j - centre) / support);
            tap.weights.push_back(float(w));
            sum += w;
        }
        if (tap.weights.empty()) {
            tap.first = std::clamp(int(std::lround(centre)), 0, inSize - 1);
            tap.weights.push_back(1.0f);
            sum = 1;
        }
        for (float& w : tap.weights)
            w = float(w / sum);
    }
    return t;
}

// A pixel's four samples as floats.
inline __m128 fourSamples(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero), zero);
    return _mm_cvtepi32_ps(wide);
}

inline __m128 fourSamples(const uint16_t* p)
{
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(four, _mm_setzero_si128()));
}

// clamp(lround(v), 0, top) of four sums of non-negative weights times samples (never negative):
// the whole part, one more where what is left is at least a half (lround's halves go up), exact
// in floats below 2^23.
inline __m128i roundedSamples(__m128 v, int top)
{
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 rest = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(rest, _mm_set1_ps(0.5f)));
    const __m128i r = _mm_sub_epi32(whole, up);  // a true lane is -1
    // At most `top`: the sums of weights reach 1 only up to float rounding.
    const __m128i over = _mm_cmpgt_epi32(r, _mm_set1_epi32(top));
    return _mm_or_si128(_mm_and_si128(over, _mm_set1_epi32(top)), _mm_andnot_si128(over, r));
}

inline void storeRounded(uint8_t* d, __m128 v)
{
    const __m128i r = roundedSamples(v, 255);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r, r), _mm_setzero_si128());
    const uint32_t four = uint32_t(_mm_cvtsi128_si32(bytes));
    std::memcpy(d, &four, 4);
}

inline void storeRounded(uint16_t* d, __m128 v)
{
    alignas(16) int32_t r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), roundedSamples(v, 65535));
    for (int c = 0; c < 4; ++c)
        d[c] = uint16_t(r[c]);
}

// Rows a vertical tap reads in the four-sample path; wider taps (reductions past 32 times) take
// the general path.
constexpr size_t kMaxTaps = 64;

template <typename T>
void resampleInto(const LmvBitmap& src, LmvBitmap& out, int bands)
{
    const int ch = src.channels;
    const double max = sizeof(T) == 1 ? 255.0 : 65535.0;
    const auto tx = taps(src.width, out.width);
    const auto ty = taps(src.height, out.height);
    // The rows resampled across are kept only while the vertical taps still need them: a ring
    // as deep as the widest tap, instead of the whole narrowed frame.
    size_t depth = 1;
    for (const Tap& t : ty)
        depth = std::max(depth, t.weights.size());
    const size_t rowFloats = size_t(out.width) * size_t(ch);
    // Output rows [y0, y1) with a ring of their own: a band resamples across the source rows its
    // taps read (the few at its edges again), so any number of bands gives the same pixels.
    auto band = [&](int y0, int y1) {
        if (y0 >= y1)
            return;
        std::vector<float> ring(depth * rowFloats);
        int done = ty[size_t(y0)].first;  // source rows resampled across so far
        auto across = [&](int y) {
            const T* s = reinterpret_cast<const T*>(src.row(y));
            float* m = ring.data() + (size_t(y) % depth) * rowFloats;
            if (ch == 4) {
                // The four samples of a pixel side by side, each lane summing its taps in the
                // order below: the same products and sums, so the same floats.
                for (int x = 0; x < out.width; ++x) {
                    const Tap& t = tx[size_t(x)];
                    const T* p = s + size_t(t.first) * 4;
                    __m128 acc = _mm_setzero_ps();
                    for (size_t k = 0; k < t.weights.size(); ++k)
                        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(t.weights[k]), fourSamples(p + k * 4)));
                    _mm_storeu_ps(m + size_t(x) * 4, acc);
                }
                return;
            }
            for (int x = 0; x < out.width; ++x)
                for (int c = 0; c < ch; ++c) {
                    float acc = 0;
                    const Tap& t = tx[size_t(x)];
                    for (size_t k = 0; k < t.weights.size(); ++k)
                        acc += t.weights[k] * float(s[size_t(t.first + int(k)) * ch + c]);
                    m[size_t(x) * ch + c] = acc;
                }
        };
        for (int y = y0; y < y1; ++y) {
            T* d = reinterpret_cast<T*>(out.row(y));
            const Tap& t = ty[size_t(y)];
            const int last = t.first + int(t.weights.size());
            done = std::max(done, t.first);
            for (; done < last; ++done)
                across(done);
            if (ch == 4) {
                const float* rows[kMaxTaps];
                const size_t taps = t.weights.size();
                if (taps <= kMaxTaps) {
                    for (size_t k = 0; k < taps; ++k)
                        rows[k] = ring.data() + (size_t(t.first + int(k)) % depth) * rowFloats;
                    for (int x = 0; x < out.width; ++x) {
                        __m128 acc = _mm_setzero_ps();
                        for (size_t k = 0; k < taps; ++k)
                            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(t.weights[k]),
                                                             _mm_loadu_ps(rows[k] + size_t(x) * 4)));
                        storeRounded(d + size_t(x) * 4, acc);
                    }
                    continue;
                }
            }
            for (int x = 0; x < out.width; ++x)
                for (int c = 0; c < ch; ++c) {
                    float acc = 0;
                    for (size_t k = 0; k < t.weights.size(); ++k)
                        acc += t.weights[k] *
                               ring[(size_t(t.first + int(k)) % depth) * rowFloats + size_t(x) * ch + size_t(c)];
                    d[size_t(x) * ch + c] = T(std::clamp(std::lround(acc), 0L, long(max)));
                }
        }
    };
    const int n = std::max(1, std::min(bands > 0 ? bands : lmvplatform::workThreads(), out.height / 32));
    lmvplatform::inJobs(n, [&](int i) { band(out.height * i / n, out.height * (i + 1) / n); });
}

}  // namespace

LmvBitmap BitmapUtils::resampled(const LmvBitmap& src, int width, int height, int bands)
{
    if (width == src.width && height == src.height)
        return src;
    LmvBitmap out;
    if (width <= 0 || height <= 0 || !out.allocate(width, height, src.channels, src.bitsPerSample, LmvBitmap::Fill::None))
        return LmvBitmap();
    if (src.bitsPerSample == 16)
        resampleInto<uint16_t>(src, out, bands);
    else
        resampleInto<uint8_t>(src, out, bands);
    return out;
}

namespace {

// scaledImageRep's work. `owned` is the source when the caller gives it up (else null): a step
// with nothing to do then hands on that buffer, and only a plain request copies.
LmvBitmap scaleOrTurn(const LmvBitmap& source, LmvBitmap* owned, int orientation, int maxSide, int bitsPerSample)
{
    const int n = std::abs(orientation);
    int w = source.width, h = source.height;
    if (n > 4 && n <= 8)
        std::swap(w, h);
    float scale = 1;
    if (maxSide > 0 && (w > maxSide || h > maxSide))
        scale = std::min(float(maxSide) / float(w), float(maxSide) / float(h));
    const int nw = std::max(1, int(float(w) * scale)), nh = std::max(1, int(float(h) * scale));
    // Back from upright into the stored layout is the inverse turn (6 and 8 swap).
    const int turn = orientation < 0 ? (n == 6 ? 8 : n == 8 ? 6 : n) : n;
    const int bits = bitsPerSample == 16 ? 16 : 8;

    const LmvBitmap* current = &source;
    LmvBitmap step;
    if (source.bitsPerSample != bits) {
        step = BitmapUtils::convertedBits(source, bits);
        current = owned = &step;
    }
    if (turn >= 2 && turn <= 8) {
        LmvBitmap turned = oriented(*current, turn);
        step = std::move(turned);
        current = owned = &step;
    }
    if (scale != 1)
        return BitmapUtils::resampled(*current, nw, nh);
    if (owned)
        return std::move(*owned);
    return *current;
}

}  // namespace

LmvBitmap BitmapUtils::scaledImageRep(const LmvBitmap& source, int orientation, int maxSide, int bitsPerSample)
{
    return scaleOrTurn(source, nullptr, orientation, maxSide, bitsPerSample);
}

LmvBitmap BitmapUtils::scaledImageRep(LmvBitmap&& source, int orientation, int maxSide, int bitsPerSample)
{
    LmvBitmap given = std::move(source);
    return scaleOrTurn(given, &given, orientation, maxSide, bitsPerSample);
}

void BitmapUtils::bitmapExifCompensated(LmvBitmap& bitmap, int orientation, bool invert)
{
    if (orientation == 1)
        return;
    const int side = std::max(bitmap.width, bitmap.height), bits = bitmap.bitsPerSample;
    bitmap = scaledImageRep(std::move(bitmap), invert ? -orientation : orientation, side, bits);
}

LumivantImageTransfer BitmapUtils::transferOf(LmvBitmap& b)
{
    LumivantImageTransfer t{};
    t.iFormat = b.bitsPerSample == 8 ? 0 : 1;
    t.iWidth = b.width;
    t.iHeight = b.height;
    t.iStride = int32_t(b.stride);
    t.iColumnStep = int32_t(b.bytesPerPixel());
    const int sample = b.bitsPerSample / 8;
    t.pRed = b.pixels.data();
    t.pGreen = t.pRed + sample;
    t.pBlue = t.pRed + 2 * sample;
    return t;
}
