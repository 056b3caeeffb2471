#pragma once
// What the TIFF and JPEG readers share: the white balance of rendered images (multipliers as
// the neutral of an ERIMM-encoded colour, to and from a colour temperature), the name of an
// embedded ICC profile, the IPTC block inside Photoshop image resources, and the walk over a
// JPEG file's marker segments.

#include <QByteArray>
#include <QString>

class ICameraReaderEngine;
class QIODevice;

namespace RenderedImageSupport {

// Temperature and tint of multipliers (red, green, blue): their neutral (1 / multiplier, peak
// 1), ERIMM-encoded and taken to XYZ by the engine, its chromaticity to a temperature. False for
// a multiplier of 0 or below.
bool temperatureOf(const ICameraReaderEngine& engine, float r, float g, float b, double& temperature, double& tint);

// The reading step: temp and tint as `temperatureOf` finds them; the engine's temperature is
// set, and its tint when `tint` is null (as the engine's own step does). 1 or 0.
int calcTemp(ICameraReaderEngine& engine, float r, float g, float b, int* temp, int* tint);

// The multipliers (green 0.25) that make the light of a temperature neutral.
void multipliersOf(double temperature, float& r, float& g, float& b);

// White-balance presets 0..5 by temperature; -1 for the other modes.
int presetWb(float& r, float& g, float& b, int mode);

// The description of an ICC profile, empty when it does not open.
QString profileName(const QByteArray& icc);

// The IPTC block (resource 0x0404) inside Photoshop image resources.
QByteArray iptcOfResources(const QByteArray& resources);

struct JpegSegments
{
    QByteArray exif;      // the TIFF structure of APP1 "Exif"
    qint64 exifStart = 0; // its offset in the file
    QByteArray xmp;
    QByteArray icc;       // chunks of APP2 put together, empty when incomplete
    QByteArray iptc;
    bool exifIdentifierDamaged = false; // an APP1 meant as EXIF names itself wrongly
    bool valid = false;   // the file starts as a JPEG and its segments up to the scan are whole
    // Why its segments, their profile or EXIF directories are damaged as every reader of the
    // suite judges them (lmv/JpegSegments.h, lmv/ProfileDamage.h); empty when they are not.
    QString damage;
};

// Reads the marker segments before the first scan; every length is checked against the file.
JpegSegments readJpegSegments(QIODevice& device);

// Why the TIFF file `device` is damaged in its directories' entries or its colour profile `icc`
// as every reader of the suite judges them (lmv/TiffEntries.h, lmv/ProfileDamage.h); empty when
// it is not.
QString renderedTiffDamage(QIODevice& device, const QByteArray& icc);

// The JPEG thumbnail of an EXIF or TIFF structure (its second directory): offset within the
// structure and length, both checked against its size. False when there is none.
bool exifThumbnail(QIODevice& structure, qint64& offset, qint64& length);
bool exifThumbnail(const QByteArray& exif, qint64& offset, qint64& length);

} // namespace RenderedImageSupport
