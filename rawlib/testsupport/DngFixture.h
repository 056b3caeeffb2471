#pragma once
// Writes small DNG files for tests and benchmarks, over libtiff: an sRGB photograph made
// linear, taken to XYZ, mapped to camera values by a chosen XYZ-to-camera matrix (the file's
// ColorMatrix1), scaled so the camera's white (its neutral) peaks at 1, mosaiced in a chosen
// phase and scaled to the white level above the black level. The file holds the mosaic in
// strips or tiles, either byte order, as 16-bit samples, as 12-bit samples packed first bit
// first under a LinearizationTable, or as lossless JPEG tiles; with an ActiveArea, a default
// crop, the as-shot neutral, XMP and a JPEG preview.
//
// `Result` keeps what was stored (sample codes, before the table) and the values the reader's
// lookup table sees (after the table), for the whole raw area.

#include "LosslessJpegWriter.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace DngFixture {

// LossyJpeg: tiles of 8-bit samples as baseline (DCT) JPEG, under the compression value
// `lossyCompression` (34892, or 7 as some cameras label them).
enum class Storage { Uncompressed16, Packed12Curve, Packed14, LosslessJpeg, LossyJpeg };

struct Options
{
    QImage photo;       // any format; converted to RGB888
    int width = 64;     // visible (active) size taken from the photo's top-left, even
    int height = 48;
    int marginLeft = 4, marginTop = 2, marginRight = 2, marginBottom = 4; // raw samples around the active area
    int cropX = 2, cropY = 2, cropWidth = 56, cropHeight = 40;          // default crop inside the active area
    int redPosition = 0; // 0..3: where red sits in the 2x2 pattern (row by row) from the active area's corner
    double xyzToCamera[9] = {0.9, -0.25, -0.1, -0.35, 1.2, 0.15, -0.05, 0.2, 0.55};
    int illuminant = 21; // D65
    // A second calibration (none when its illuminant is 0): its illuminant and XYZ-to-camera
    // matrix, written as ColorMatrix2, or with `otherFirst` as ColorMatrix1 (the matrix above
    // then being the file's second). The samples are made with the matrix above either way.
    int otherIlluminant = 0;
    double otherXyzToCamera[9] = {0.7, -0.1, -0.05, -0.4, 1.3, 0.2, -0.1, 0.35, 0.8};
    bool otherFirst = false;
    int whiteLevel = 16000;
    bool writeWhiteLevel = true; // false: no WhiteLevel tag (the samples are still made for whiteLevel)
    int black[4] = {512, 520, 516, 508}; // per 2x2 position from the active area's corner
    double exposure = 0.9;               // white of the photo lands at this part of white - black
    Storage storage = Storage::Uncompressed16;
    int lossyCompression = 34892;
    bool bigEndian = false;
    bool tiled = false;
    int tileWidth = 32, tileHeight = 32; // multiples of 16
    int rowsPerStrip = 16;
    QString make = QStringLiteral("Lumivant");
    QString model = QStringLiteral("Test Camera");
    bool preview = true;
    QByteArray xmp = QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
    int orientation = 1;
    bool whiteAsXY = false;      // the as-shot white as chromaticity (AsShotWhiteXY) instead of a neutral
    bool asShotWhite = true;     // false: neither AsShotNeutral nor AsShotWhiteXY is written
    double baselineExposure = 0; // written when not 0
    // The gains the camera put in the samples before they were stored (AnalogBalance, written
    // when not all 1): the stored samples and the as-shot neutral are the camera's times these.
    double analogBalance[3] = {1, 1, 1};
    bool reference = true;       // fill Result's per-pixel cameraRgb and xyz (large for big files)
    // When set, the linear sRGB light of a visible pixel at full precision, in place of the
    // photo's 8-bit samples (which then give only the thumbnail and the preview).
    std::function<void(int x, int y, double rgb[3])> linearLight;
};

struct Result
{
    int rawWidth = 0, rawHeight = 0;
    std::vector<uint16_t> stored; // codes as written (row by row, whole raw area)
    std::vector<uint16_t> linear; // after the linearization table (what the lookup sees)
    double neutral[3] = {1, 1, 1};
    std::vector<double> cameraRgb; // per visible pixel: camera values / neutral (3 per pixel), before mosaicing
    std::vector<double> xyz;       // per visible pixel: the photo's XYZ (D65 white = Y 1)
    QByteArray preview;            // the JPEG preview's bytes
    int grx = 0, gry = 0;          // expected phase in raw coordinates
    int black[4] = {0, 0, 0, 0};   // the black levels as written (after the table)
};

inline double srgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline void srgbToXyz(const double rgb[3], double xyz[3])
{
    static const double m[9] = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                                0.0721750, 0.0193339, 0.1191920, 0.9503041};
    for (int i = 0; i < 3; ++i)
        xyz[i] = m[i * 3] * rgb[0] + m[i * 3 + 1] * rgb[1] + m[i * 3 + 2] * rgb[2];
}

inline QByteArray jpegOf(const QImage& rgb)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(mem), int(size));
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

// The camera's neutral for D65 white under the matrix, peak 1.
inline void neutralOf(const double m[9], double n[3])
{
    const double w[3] = {0.95047, 1.0, 1.08883};
    double peak = 0;
    for (int i = 0; i < 3; ++i) {
        n[i] = m[i * 3] * w[0] + m[i * 3 + 1] * w[1] + m[i * 3 + 2] * w[2];
        peak = std::max(peak, n[i]);
    }
    for (int i = 0; i < 3; ++i)
        n[i] /= peak;
}

inline uint16_t curveValue(int code, int white) { return uint16_t(std::lround(std::pow(code / 4095.0, 2.0) * white)); }

// Writes the file; false when libtiff refuses.
inline bool write(const QString& path, const Options& o, Result& r)
{
    const QImage photo = o.photo.convertToFormat(QImage::Format_RGB888);
    if (photo.width() < o.width || photo.height() < o.height || (o.width & 1) || (o.height & 1))
        return false;
    const int rw = o.width + o.marginLeft + o.marginRight, rh = o.height + o.marginTop + o.marginBottom;
    r.rawWidth = rw;
    r.rawHeight = rh;
    neutralOf(o.xyzToCamera, r.neutral);
    double peak = 0;
    {
        const double w[3] = {0.95047, 1.0, 1.08883};
        for (int i = 0; i < 3; ++i)
            peak = std::max(peak, o.xyzToCamera[i * 3] * w[0] + o.xyzToCamera[i * 3 + 1] * w[1] +
                                      o.xyzToCamera[i * 3 + 2] * w[2]);
    }
    // Colour (0 red, 1 green, 2 blue) and black of a raw sample; the pattern starts at the active area.
    const int ry = o.redPosition / 2, rx = o.redPosition % 2;
    auto colourAt = [&](int x, int y) {
        const int px = ((x - o.marginLeft) % 2 + 2) % 2, py = ((y - o.marginTop) % 2 + 2) % 2;
        if (py == ry)
            return px == rx ? 0 : 1;
        return px == rx ? 1 : 2;
    };
    auto blackAt = [&](int x, int y) {
        const int px = ((x - o.marginLeft) % 2 + 2) % 2, py = ((y - o.marginTop) % 2 + 2) % 2;
        return o.black[py * 2 + px];
    };
    r.gry = (ry + o.marginTop) & 1;
    r.grx = (rx + 1 + o.marginLeft) & 1;

    r.stored.assign(size_t(rw) * size_t(rh), 0);
    r.linear.assign(size_t(rw) * size_t(rh), 0);
    if (o.reference) {
        r.cameraRgb.assign(size_t(o.width) * size_t(o.height) * 3, 0);
        r.xyz.assign(size_t(o.width) * size_t(o.height) * 3, 0);
    }
    const bool curve = o.storage == Storage::Packed12Curve;
    for (int y = 0; y < rh; ++y) {
        for (int x = 0; x < rw; ++x) {
            const int vx = x - o.marginLeft, vy = y - o.marginTop;
            double value = 0; // linear camera value, 0..1 of the range
            if (vx >= 0 && vy >= 0 && vx < o.width && vy < o.height) {
                const uchar* p = photo.constScanLine(vy) + vx * 3;
                double rgb[3] = {srgbToLinear(p[0] / 255.0), srgbToLinear(p[1] / 255.0), srgbToLinear(p[2] / 255.0)};
                if (o.linearLight)
                    o.linearLight(vx, vy, rgb);
                double xyz[3], cam[3];
                srgbToXyz(rgb, xyz);
                for (int i = 0; i < 3; ++i)
                    cam[i] = (o.xyzToCamera[i * 3] * xyz[0] + o.xyzToCamera[i * 3 + 1] * xyz[1] +
                              o.xyzToCamera[i * 3 + 2] * xyz[2]) /
                             peak;
                const size_t k = (size_t(vy) * size_t(o.width) + size_t(vx)) * 3;
                for (int i = 0; o.reference && i < 3; ++i) {
                    r.cameraRgb[k + size_t(i)] = cam[i] / r.neutral[i];
                    r.xyz[k + size_t(i)] = xyz[i];
                }
                value = std::max(0.0, std::min(1.0, cam[colourAt(x, y)] * o.analogBalance[colourAt(x, y)] * o.exposure));
            } else {
                value = ((x * 7 + y * 13) % 17) / 400.0; // masked margin: a little noise above black
            }
            const int black = blackAt(x, y);
            const double level = black + value * (o.whiteLevel - black);
            uint16_t code, lin;
            if (curve) {
                code = uint16_t(std::lround(std::sqrt(std::max(0.0, level) / o.whiteLevel) * 4095.0));
                lin = curveValue(code, o.whiteLevel);
            } else {
                code = lin = uint16_t(std::lround(level));
            }
            r.stored[size_t(y) * size_t(rw) + size_t(x)] = code;
            r.linear[size_t(y) * size_t(rw) + size_t(x)] = lin;
        }
    }

    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), o.bigEndian ? "wb" : "wl");
    if (!tif)
        return false;
    // First directory: a small RGB thumbnail with the DNG tags, as DNG files have it.
    const int tw = 16, th = 12;
    const QImage thumb = photo.scaled(tw, th).convertToFormat(QImage::Format_RGB888);
    const QByteArray make = o.make.toLatin1(), model = o.model.toLatin1();
    const int subCount = o.preview ? 2 : 1;
    toff_t subOffsets[2] = {0, 0};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(tw));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(th));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(th));
    TIFFSetField(tif, TIFFTAG_MAKE, make.constData());
    TIFFSetField(tif, TIFFTAG_MODEL, model.constData());
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(o.orientation));
    TIFFSetField(tif, TIFFTAG_DNGVERSION, "\001\004\000\000");
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, (o.make + QLatin1Char(' ') + o.model).toLatin1().constData());
    float cm[9], neutral[3];
    for (int i = 0; i < 9; ++i)
        cm[i] = float(o.xyzToCamera[i]);
    for (int i = 0; i < 3; ++i)
        neutral[i] = float(r.neutral[i] * o.analogBalance[i]);
    if (o.otherIlluminant == 0) {
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, cm);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(o.illuminant));
    } else {
        float other[9];
        for (int i = 0; i < 9; ++i)
            other[i] = float(o.otherXyzToCamera[i]);
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, o.otherFirst ? other : cm);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(o.otherFirst ? o.otherIlluminant : o.illuminant));
        TIFFSetField(tif, TIFFTAG_COLORMATRIX2, 9, o.otherFirst ? cm : other);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT2, uint16_t(o.otherFirst ? o.illuminant : o.otherIlluminant));
    }
    if (!o.asShotWhite) {
    } else if (o.whiteAsXY) {
        const float d65[2] = {0.31271f, 0.32902f};
        TIFFSetField(tif, TIFFTAG_ASSHOTWHITEXY, d65);
    } else {
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    }
    if (o.baselineExposure != 0)
        TIFFSetField(tif, TIFFTAG_BASELINEEXPOSURE, o.baselineExposure);
    if (o.analogBalance[0] != 1 || o.analogBalance[1] != 1 || o.analogBalance[2] != 1) {
        const float balance[3] = {float(o.analogBalance[0]), float(o.analogBalance[1]), float(o.analogBalance[2])};
        TIFFSetField(tif, TIFFTAG_ANALOGBALANCE, 3, balance);
    }
    if (!o.xmp.isEmpty())
        TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(o.xmp.size()), o.xmp.constData());
    TIFFSetField(tif, TIFFTAG_SUBIFD, subCount, subOffsets);
    for (int y = 0; y < th; ++y)
        TIFFWriteScanline(tif, const_cast<uchar*>(thumb.constScanLine(y)), uint32_t(y), 0);
    if (!TIFFWriteDirectory(tif)) {
        TIFFClose(tif);
        return false;
    }

    // The raw image.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(rw));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rh));
    const bool lossy = o.storage == Storage::LossyJpeg;
    const int bits = curve ? 12 : o.storage == Storage::Packed14 ? 14 : lossy ? 8 : 16;
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(32803));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    const uint16_t repeat[2] = {2, 2};
    uint8_t pattern[4];
    for (int i = 0; i < 4; ++i)
        pattern[i] = uint8_t(colourAt(o.marginLeft + i % 2, o.marginTop + i / 2));
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    TIFFSetField(tif, TIFFTAG_BLACKLEVELREPEATDIM, repeat);
    float blacks[4];
    for (int i = 0; i < 4; ++i)
        blacks[i] = curve ? float(curveValue(int(std::lround(std::sqrt(double(o.black[i]) / o.whiteLevel) * 4095.0)),
                                             o.whiteLevel))
                          : float(o.black[i]);
    for (int i = 0; i < 4; ++i)
        r.black[i] = int(blacks[i]);
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 4, blacks);
    const uint32_t white = uint32_t(o.whiteLevel);
    if (o.writeWhiteLevel)
        TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    const uint32_t active[4] = {uint32_t(o.marginTop), uint32_t(o.marginLeft), uint32_t(o.marginTop + o.height),
                                uint32_t(o.marginLeft + o.width)};
    TIFFSetField(tif, TIFFTAG_ACTIVEAREA, active);
    const float cropOrigin[2] = {float(o.cropX), float(o.cropY)};
    const float cropSize[2] = {float(o.cropWidth), float(o.cropHeight)};
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPORIGIN, cropOrigin);
    TIFFSetField(tif, TIFFTAG_DEFAULTCROPSIZE, cropSize);
    if (curve) {
        std::vector<uint16_t> table(4096);
        for (int c = 0; c < 4096; ++c)
            table[size_t(c)] = curveValue(c, o.whiteLevel);
        TIFFSetField(tif, TIFFTAG_LINEARIZATIONTABLE, 4096, table.data());
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION,
                 uint16_t(o.storage == Storage::LosslessJpeg ? 7 : lossy ? o.lossyCompression : 1));

    const bool tiles = o.tiled || o.storage == Storage::LosslessJpeg || lossy;
    const int pw = tiles ? o.tileWidth : rw;
    const int ph = tiles ? o.tileHeight : o.rowsPerStrip;
    if (tiles) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(o.tileWidth));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(o.tileHeight));
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(o.rowsPerStrip));
    }
    const int across = tiles ? (rw + pw - 1) / pw : 1, down = (rh + ph - 1) / ph;
    for (int t = 0; t < across * down; ++t) {
        const int x0 = (t % across) * pw, y0 = (t / across) * ph;
        const int rows = tiles ? ph : std::min(ph, rh - y0);
        std::vector<uint16_t> samples(size_t(pw) * size_t(rows), 0);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < pw; ++x)
                if (x0 + x < rw && y0 + y < rh)
                    samples[size_t(y) * size_t(pw) + size_t(x)] = r.stored[size_t(y0 + y) * size_t(rw) + size_t(x0 + x)];
        QByteArray bytes;
        if (o.storage == Storage::LosslessJpeg) {
            LosslessJpegWriter::Options jo;
            jo.precision = 16;
            jo.frameComponents = 2;
            bytes = LosslessJpegWriter::encode(samples, pw / 2, rows, jo);
        } else if (lossy) {
            QImage grey(pw, rows, QImage::Format_RGB888);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < pw; ++x) {
                    const int v = samples[size_t(y) * size_t(pw) + size_t(x)] * 255 / std::max(1, o.whiteLevel);
                    grey.setPixel(x, y, qRgb(v, v, v));
                }
            bytes = jpegOf(grey);
        } else if (bits < 16) {
            // First bit first; every row starts on a byte.
            for (int y = 0; y < rows; ++y) {
                uint32_t acc = 0;
                int pending = 0;
                for (int x = 0; x < pw; ++x) {
                    acc = (acc << bits) | samples[size_t(y) * size_t(pw) + size_t(x)];
                    pending += bits;
                    while (pending >= 8) {
                        pending -= 8;
                        bytes.append(char((acc >> pending) & 255));
                    }
                }
                if (pending > 0)
                    bytes.append(char((acc << (8 - pending)) & 255));
            }
        } else {
            for (uint16_t s : samples) {
                if (o.bigEndian) {
                    bytes.append(char(s >> 8));
                    bytes.append(char(s & 255));
                } else {
                    bytes.append(char(s & 255));
                    bytes.append(char(s >> 8));
                }
            }
        }
        const tmsize_t n = tiles ? TIFFWriteRawTile(tif, uint32_t(t), bytes.data(), tmsize_t(bytes.size()))
                                 : TIFFWriteRawStrip(tif, uint32_t(t), bytes.data(), tmsize_t(bytes.size()));
        if (n != tmsize_t(bytes.size())) {
            TIFFClose(tif);
            return false;
        }
    }
    if (!TIFFWriteDirectory(tif)) {
        TIFFClose(tif);
        return false;
    }

    if (o.preview) {
        const QImage small = photo.copy(0, 0, o.width, o.height).scaled(o.width / 2, o.height / 2);
        r.preview = jpegOf(small.convertToFormat(QImage::Format_RGB888));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(small.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(small.height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(small.height()));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(7));
        if (TIFFWriteRawStrip(tif, 0, r.preview.data(), tmsize_t(r.preview.size())) != tmsize_t(r.preview.size()) ||
            !TIFFWriteDirectory(tif)) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

} // namespace DngFixture
