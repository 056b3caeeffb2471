#pragma once
// Writes small Fuji RAF files for tests: a Bayer camera (X-A1) and an X-Trans camera (X-E1), as
// LibRaw identifies them, uncompressed (or, for the import's checks, an X-Trans file whose data is
// a compressed header alone: see `compressedTail`). The picture is a sample photograph made linear, taken to
// XYZ, lit by the as-shot white instead of its own D65 (Bradford), mapped to camera values
// through the model's XYZ-to-camera matrix, scaled so that the
// camera's response to a chosen as-shot white (D65 by default: the photograph's own white) peaks
// at `exposure` of the range between the black and white levels, and sampled through the
// sensor's colour filter. The white-balance levels written are that white's.
//
// The file: the RAF header (model, the offsets of the preview, the metadata directory and the raw
// container), a JPEG preview whose EXIF names the maker and model, the metadata directory (raw
// and visible size, sensor layout, the X-Trans pattern, the as-shot white-balance levels) and the
// raw container (a little-endian TIFF whose private directory gives the size, the bits, the
// samples' place and the black levels per pattern position); the samples are 16-bit big-endian,
// row by row over the whole raw area.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace FujiRafFixture {

enum class Sensor { Bayer, Xtrans };

struct Options
{
    Sensor sensor = Sensor::Bayer;
    QImage photo;     // any format; its top-left part is the visible area
    int width = 96;   // visible size: a multiple of 6
    int height = 72;
    double exposure = 0.85;              // the neutral's brightest channel of the photo's white lands here
    double asShotXyz[3] = {0, 0, 0};     // the as-shot white as XYZ; all 0 is D65
    // 0 or more (X-Trans only, a raw width a multiple of 24 from 768): the raw data is a compressed
    // header for the raw size followed by this many zero bytes instead of the samples, so LibRaw
    // takes the file for compressed; no strip of it decodes.
    int compressedTail = -1;
};

struct Result
{
    QString make, model;           // as LibRaw names them
    int rawWidth = 0, rawHeight = 0;
    int left = 0, top = 0;         // the visible area in the raw area
    int width = 0, height = 0;
    int white = 0;
    int blackRepeat = 0;           // the black levels' pattern: blackRepeat x blackRepeat from the raw origin
    std::vector<int> black;        // row by row
    uint8_t layout[6][6] = {};     // colour at raw (x, y): layout[y % 6][x % 6] (Bayer: its 2x2 repeated); 0 R, 1 G, 2 B
    int asShotLevels[3] = {0, 0, 0}; // the white-balance levels written (R, G, B; G is 512)
    double neutral[3] = {1, 1, 1};   // the camera's response to the as-shot white, peak 1
    double xyzToCamera[9] = {};      // the model's matrix, as LibRaw holds it
    std::vector<uint16_t> samples;   // as written, rawWidth x rawHeight
    QByteArray preview;              // the embedded JPEG
};

// Writes the file (through a temporary in the same folder, renamed over `path` when complete).
// False, with `error`, when the options do not fit or the file cannot be written.
bool write(const QString& path, const Options& options, Result& result, QString* error = nullptr);

} // namespace FujiRafFixture
