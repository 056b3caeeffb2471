#include "Pipe/TiffRows.h"

#include "../../../shims/imageio/TiffDamage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The text after the codec's name; a file's name libtiff gives in that place stays out (the
// reason is told with the file's own name).
QString withModule(TIFF* tif, const char* module, const QString& text)
{
    if (!module || !*module || (tif && std::strcmp(module, TIFFFileName(tif)) == 0))
        return text;
    return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(module), text);
}

// libtiff's first error on the handle that tells of damage (see lmv::tiffdamage::errorIsDamage).
int keepFirstError(TIFF* tif, void* reason, const char* module, const char* format, va_list ap)
{
    auto* text = static_cast<QString*>(reason);
    if (text->isEmpty()) {
        char buffer[512];
        vsnprintf(buffer, sizeof buffer, format, ap);
        if (!lmv::tiffdamage::errorIsDamage(buffer))
            return 1;
        *text = withModule(tif, module, QString::fromLocal8Bit(buffer));
        if (text->isEmpty())
            *text = QStringLiteral("libtiff reported an error");
    }
    return 1;
}

// Most warnings (odd tags a writer left) are no damage; which ones are is the image layer's one
// rule for TIFF reads, in every phase (a tag whose data lie past the end, a JPEG strip's corrupt
// data, a fax line that ends early, data that run out).
int keepDamageWarning(TIFF* tif, void* reason, const char* module, const char* format, va_list ap)
{
    auto* kept = static_cast<QString*>(reason);
    if (!kept->isEmpty())
        return 1;
    char buffer[512];
    vsnprintf(buffer, sizeof buffer, format, ap);
    if (lmv::tiffdamage::warningIsDamage(tif, module, buffer)) {
        const std::string cut = lmv::tiffdamage::tagPastTheEnd(buffer);
        *kept = cut.empty() ? withModule(tif, module, QString::fromLocal8Bit(buffer)) : QString::fromStdString(cut);
    }
    return 1;
}

uint16_t fromFloat(float v)
{
    if (!(v > 0.0f))
        return 0; // NaN too
    return v >= 1.0f ? uint16_t(65535) : uint16_t(v * 65535.0f + 0.5f);
}

// Most bytes of decoded samples one byte of a strip's data can give, by compression: what the
// codec can reach at best (an image of one flat colour), with room to spare. A header whose
// sizes need more than this is damaged, and is refused before anything is allocated for it.
uint64_t mostDecodedPerDataByte(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 4; // YCbCr held subsampled
    case COMPRESSION_PACKBITS: return 128;
    case COMPRESSION_LZW:             // about 1,360 with 12-bit codes
    case COMPRESSION_ADOBE_DEFLATE:   // 1,032
    case COMPRESSION_DEFLATE:
    case COMPRESSION_JPEG:            // two bits a block of 64 samples at best
    case COMPRESSION_OJPEG: return 2048;
    default: return 65536;
    }
}

QString kindOfOneSample(uint16_t photometric, uint16_t bits)
{
    if (photometric == PHOTOMETRIC_PALETTE)
        return QStringLiteral("it is a palette image");
    if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && bits == 1)
        return QStringLiteral("it is a bilevel (black and white) image");
    return QStringLiteral("it is a greyscale image");
}

} // namespace

TIFFOpenOptions* TiffRows::openOptions(QString* errors)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, keepDamageWarning, errors);
    return options;
}

QString TiffRows::begin(TIFF* tif, const QString* errors)
{
    end();
    m_tif = tif;
    m_errors = errors;
    m_damaged = false;
    m_row = 0;
    m_bandFirst = m_bandRows = 0;
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, format = SAMPLEFORMAT_UINT,
             compression = COMPRESSION_NONE;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1 ||
        width == 0 || height == 0) {
        m_damaged = true;
        return QStringLiteral("it gives no image width or length");
    }
    if (TIFFIsTiled(tif))
        return QStringLiteral("its image is stored in tiles");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool havePhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    if (samples == 1 || samples == 2)
        return kindOfOneSample(photometric, bits) +
               QStringLiteral(" (%1 sample%2 a pixel; colour images of 3 or 4 samples are rendered)")
                   .arg(QString::number(samples), samples == 1 ? QString() : QStringLiteral("s"));
    if (samples != 3 && samples != 4)
        return QStringLiteral("it has %1 samples a pixel (colour images of 3 or 4 samples are rendered)").arg(samples);
    // Sizes that the strips' data cannot hold (a flipped bit in the width) are damage, found before
    // a row is allocated.
    uint64_t data = 0;
    for (uint32_t i = 0, n = TIFFNumberOfStrips(tif); i < n; ++i)
        data += TIFFGetStrileByteCount(tif, i);
    // Strips chopped on reading have the counts their rows need, whatever the file holds.
    data = std::min<uint64_t>(data, uint64_t(TIFFGetSizeProc(tif)(TIFFClientdata(tif))));
    // At most 2^32 x 2^32 pixels of 65535 samples of 65535 bits: no overflow in 128 bits.
    const unsigned __int128 decoded = (unsigned __int128)width * height * samples * bits / 8;
    if (decoded > (unsigned __int128)data * mostDecodedPerDataByte(compression)) {
        m_damaged = true;
        return QStringLiteral("its header gives %1 x %2 pixels, more than its %3 bytes of image data can hold")
            .arg(QString::number(width), QString::number(height), QString::number(data));
    }
    if (!havePhotometric)
        photometric = PHOTOMETRIC_RGB; // what three or four samples without a word mean
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    m_rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, height));
    m_width = width;
    m_height = height;
    m_fileSamples = samples;
    m_float = false;
    if (format == SAMPLEFORMAT_IEEEFP) {
        if (bits != 32)
            return QStringLiteral("its samples are %1-bit floating point (32-bit ones are rendered)").arg(bits);
        if (photometric != PHOTOMETRIC_RGB)
            return QStringLiteral("its floating-point samples are not RGB");
        m_float = true;
        m_kind = planar == PLANARCONFIG_SEPARATE ? Kind::Planes : Kind::Scanline;
        m_samples = samples;
        m_bytesPerSample = 2;
        m_line.resize(size_t(width) * samples * 4);
    } else if (photometric == PHOTOMETRIC_RGB && (bits == 8 || bits == 16) && format == SAMPLEFORMAT_UINT) {
        m_kind = planar == PLANARCONFIG_SEPARATE ? Kind::Planes : Kind::Scanline;
        m_samples = samples;
        m_bytesPerSample = bits / 8;
    } else if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && planar == PLANARCONFIG_CONTIG &&
               bits == 8 && samples == 3) {
        // The codec turns its YCbCr into RGB a scanline at a time.
        // Refused, the rows would come as YCbCr and be read as RGB.
        if (TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1)
            return QStringLiteral("its JPEG data cannot be turned into RGB");
        m_kind = Kind::Scanline;
        m_samples = 3;
        m_bytesPerSample = 1;
    } else {
        // Every other colour layout libtiff reads (YCbCr, old-style JPEG, CMYK, Lab, other depths)
        // as 8-bit RGBA, one strip at a time, in the file's own row order.
        char message[1024] = {0};
        if (!TIFFRGBAImageOK(tif, message))
            return QStringLiteral("its colour layout cannot be read (%1)").arg(QString::fromLocal8Bit(message));
        if (!TIFFRGBAImageBegin(&m_rgba, tif, 0, message)) {
            // Damage where libtiff said so as it began; else a layout it has no reader for (CMYK of
            // 16 bits, say), which is no fault of the file.
            if (failed()) {
                m_damaged = true;
                return *m_errors;
            }
            return QStringLiteral("its colour layout cannot be read (%1)").arg(QString::fromLocal8Bit(message));
        }
        m_rgbaBegun = true;
        m_rgba.orientation = ORIENTATION_TOPLEFT;
        m_rgba.req_orientation = ORIENTATION_TOPLEFT;
        m_kind = Kind::Rgba;
        m_samples = 4;
        m_bytesPerSample = 1;
    }
    if (m_kind == Kind::Scanline &&
        TIFFScanlineSize(tif) != tmsize_t(width) * samples * (m_float ? 4 : m_bytesPerSample)) {
        m_damaged = true;
        return QStringLiteral("its scanlines are not as long as its width says");
    }
    if (failed()) {
        m_damaged = true;
        return *m_errors;
    }
    // A tag cut off with the file is damage, whether libtiff reads it or not (a strip is, once its
    // rows are reached).
    const std::string cut = lmv::tiffdamage::dataOutsideTheFile(tif, false);
    if (!cut.empty()) {
        m_damaged = true;
        return QString::fromStdString(cut);
    }
    return QString();
}

uint32_t TiffRows::strip() const
{
    return m_tif ? TIFFComputeStrip(m_tif, std::min(m_row, m_height ? m_height - 1 : 0), 0) : 0;
}

bool TiffRows::stripInFile(uint32_t strip)
{
    const std::string why = lmv::tiffdamage::pieceOutsideTheFile(m_tif, strip);
    if (why.empty())
        return true;
    // Told through the handle's own handler, as libtiff's errors are.
    TIFFErrorExtR(m_tif, nullptr, "%s", why.c_str());
    return false;
}

bool TiffRows::readBand()
{
    m_bandFirst = m_row - m_row % m_rowsPerStrip;
    m_bandRows = std::min(m_rowsPerStrip, m_height - m_bandFirst);
    // Every strip of the band: one for each plane, or (read as RGBA) the strip of the band's rows.
    for (int s = 0; s < (m_kind == Kind::Planes ? m_fileSamples : 1); ++s)
        if (!stripInFile(TIFFComputeStrip(m_tif, m_bandFirst, uint16_t(s))))
            return m_bandRows = 0, false;
    try {
        if (m_kind == Kind::Rgba) {
            m_band.resize(size_t(m_width) * m_bandRows * 4);
            m_rgba.row_offset = int(m_bandFirst);
            m_rgba.col_offset = 0;
            if (!TIFFRGBAImageGet(&m_rgba, reinterpret_cast<uint32_t*>(m_band.data()), m_width, m_bandRows))
                return m_bandRows = 0, false;
            return !failed();
        }
        const size_t planeBytes = size_t(m_width) * m_bandRows * (m_float ? 4 : m_bytesPerSample);
        m_band.resize(planeBytes * size_t(m_fileSamples));
        for (int s = 0; s < m_fileSamples; ++s) {
            const tmsize_t got = TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, m_bandFirst, uint16_t(s)),
                                                      m_band.data() + planeBytes * size_t(s), tmsize_t(planeBytes));
            if (got != tmsize_t(planeBytes) || failed())
                return m_bandRows = 0, false;
        }
    } catch (const std::bad_alloc&) {
        return m_bandRows = 0, false;
    }
    return true;
}

bool TiffRows::next(uint8_t* row)
{
    if (!m_tif || m_row >= m_height || failed())
        return false;
    if (m_kind == Kind::Scanline) {
        if (m_row % m_rowsPerStrip == 0 && !stripInFile(TIFFComputeStrip(m_tif, m_row, 0)))
            return false;
        if (!m_float) {
            if (TIFFReadScanline(m_tif, row, m_row, 0) != 1 || failed())
                return false;
        } else {
            if (TIFFReadScanline(m_tif, m_line.data(), m_row, 0) != 1 || failed())
                return false;
            const auto* from = reinterpret_cast<const float*>(m_line.data());
            auto* to = reinterpret_cast<uint16_t*>(row);
            for (size_t i = 0, n = size_t(m_width) * size_t(m_samples); i < n; ++i)
                to[i] = fromFloat(from[i]);
        }
        ++m_row;
        return true;
    }
    if (m_bandRows == 0 || m_row >= m_bandFirst + m_bandRows)
        if (!readBand())
            return false;
    const size_t y = m_row - m_bandFirst;
    if (m_kind == Kind::Rgba) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(m_band.data()) + y * m_width;
        for (uint32_t x = 0; x < m_width; ++x) {
            row[4 * x] = uint8_t(TIFFGetR(from[x]));
            row[4 * x + 1] = uint8_t(TIFFGetG(from[x]));
            row[4 * x + 2] = uint8_t(TIFFGetB(from[x]));
            row[4 * x + 3] = uint8_t(TIFFGetA(from[x]));
        }
    } else {
        const size_t sampleBytes = m_float ? 4 : size_t(m_bytesPerSample);
        const size_t planeBytes = size_t(m_width) * m_bandRows * sampleBytes;
        for (int s = 0; s < m_samples; ++s) {
            const uint8_t* plane = m_band.data() + planeBytes * size_t(s) + y * m_width * sampleBytes;
            for (uint32_t x = 0; x < m_width; ++x) {
                uint8_t* to = row + (size_t(x) * size_t(m_samples) + size_t(s)) * size_t(m_bytesPerSample);
                if (m_float) {
                    float v;
                    std::memcpy(&v, plane + size_t(x) * 4, 4);
                    const uint16_t u = fromFloat(v);
                    std::memcpy(to, &u, 2);
                } else {
                    std::memcpy(to, plane + size_t(x) * sampleBytes, sampleBytes);
                }
            }
        }
    }
    ++m_row;
    return true;
}

void TiffRows::end()
{
    if (m_rgbaBegun)
        TIFFRGBAImageEnd(&m_rgba);
    m_rgbaBegun = false;
    m_tif = nullptr;
    m_band.clear();
    m_band.shrink_to_fit();
    m_line.clear();
    m_bandRows = 0;
}
