#pragma once
// What a DNG file says about its raw image, read once from its TIFF structure: the CFA image
// (size, bits, compression, strips or tiles), its levels, clip, CFA phase and colour data, and
// where the JPEG previews and the XMP packet lie. Every offset, count and size is checked
// against the file before anything depends on it; a file the reader cannot take is refused
// with a message saying why.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstdint>

class QIODevice;

struct DngPiece
{
    uint64_t offset = 0; // in the file
    uint64_t length = 0; // bytes the decoder reads
    int x = 0, y = 0;    // top-left sample in the raw image
    int width = 0;       // samples per row of the piece (a tile's full width)
    int rows = 0;        // rows of the piece (a tile's full height)
};

struct DngLayout
{
    bool littleEndian = true;
    QString make, model, uniqueCameraModel;
    int orientation = 1;

    // The CFA image.
    int width = 0, height = 0;
    int bits = 0;
    int compression = 0; // 1 uncompressed, 7 lossless JPEG
    bool tiled = false;
    QVector<DngPiece> pieces;
    uint64_t rawBytes = 0; // sum of the pieces' lengths
    uint8_t cfa[4] = {0, 1, 1, 2}; // 2x2 pattern, row by row, relative to the active area
    int grx = 0, gry = 0;          // phase in raw coordinates
    QVector<uint16_t> linearization;
    double black[4] = {0, 0, 0, 0}; // per 2x2 position relative to the active area, row by row
    int whiteLevel = 0;
    QRect activeArea; // raw coordinates
    QRect crop;       // the clip: the default crop inside the active area, raw coordinates

    // Colour.
    bool hasNeutral = false;
    double asShotNeutral[3] = {1, 1, 1};
    // The as-shot white as chromaticity, for files that give it in place of a neutral.
    bool hasWhiteXY = false;
    double asShotWhiteXY[2] = {0.3457, 0.3585};
    double baselineExposure = 0; // EV the file asks its zero point to move by
    // Gains already in the stored samples, per colour; the neutral is given in their space.
    double analogBalance[3] = {1, 1, 1};
    QVector<double> colorMatrix1, colorMatrix2; // 3x3, XYZ to camera, row by row
    int illuminant1 = 0, illuminant2 = 0;

    // Other parts of the file.
    uint64_t previewOffset = 0, previewLength = 0;
    uint64_t thumbnailOffset = 0, thumbnailLength = 0;
    QByteArray xmp;

    // Samples per raw row as the lookup sees them (clamped input range).
    int lookupBits() const;
    // Colour channel (0 red, 1 green of red rows, 2 green of blue rows, 3 blue) of raw (x, y).
    int channelAt(int x, int y) const;
};

namespace DngLayoutReader {
// Reads the layout of the DNG on `device` (open, random access). False with `error` set when
// the file is not a DNG the reader takes, or when its structure does not fit in the file.
bool read(QIODevice& device, DngLayout& layout, QString& error);
}
