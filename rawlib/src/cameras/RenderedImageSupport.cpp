/*
 * Serves already rendered images: it converts between white balance multipliers and colour
 * temperature, and pulls metadata out of JPEG and TIFF containers. The temperature half works
 * through ERIMM codes in one direction and inverted ERIMM primaries in the other. The container
 * half walks JPEG segments once, collecting EXIF, XMP, IPTC and the colour profile, then has the
 * headers and profile checked for damage. Lengths and offsets read from a file are compared with
 * the bytes that remain before they are used.
 */
#include "cameras/RenderedImageSupport.h"
#include "cameras/CameraProfileBuilder.h"
#include "CameraReader/WhiteBalanceCoordinates.h"

#include "Utilities/BError.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "TIFF/Tiffer/Tiffer.h"
#include "lmv/ExifSegment.h"
#include "lmv/JpegSegments.h"
#include "lmv/ProfileDamage.h"
#include "lmv/TiffEntries.h"

#include <QBuffer>
#include <QIODevice>
#include <QMap>

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace {

// The engine decodes ERIMM with a linear toe up to code 5170 and a logarithm above it.
constexpr double kToeScale = 0.002718 / 65535.0 * 12.6436;

// The inverse of the engine's decoding, with linear 1.0 giving 3.0 / 5.5 * 65535, or code 35746.
// Brighter values still have room above that before the clamp to 65535.
unsigned short erimmCode(double linear)
{
    double e;
    if (linear <= 5170 * kToeScale)
        e = linear / kToeScale;
    else
        e = (std::log10(linear) + 3.0) / 5.5 * 65535.0;
    return static_cast<unsigned short>(std::lround(std::max(0.0, std::min(65535.0, e))));
}

// Bounds the segment walk on a hostile or endless run of markers; skipped fill bytes use up turns
// as well.
constexpr int kMaxSegments = 4096;

} // namespace

bool RenderedImageSupport::temperatureOf(const ICameraReaderEngine& engine, float r, float g, float b,
                                         double& temperature, double& tint)
{
    // Written as negated comparisons so that NaN is refused along with zero and negative
    // multipliers.
    if (!(r > 0) || !(g > 0) || !(b > 0))
        return false;
    // A multiplier cancels the tint of a neutral, so its reciprocal is that neutral's colour.
    // Multipliers 2, 1, 1.5 give 0.5, 1, 0.67; dividing by the peak then fixes the brightness,
    // which chromaticity does not depend on.
    double n[3] = {1.0 / r, 1.0 / g, 1.0 / b};
    const double peak = std::max(n[0], std::max(n[1], n[2]));
    unsigned short code[3];
    for (int k = 0; k < 3; ++k)
        code[k] = erimmCode(n[k] / peak);
    double xyz[3];
    engine.erimmi2XYZd(code, xyz);
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (!(sum > 0))
        return false;
    DNG::getTemp(xyz[0] / sum, xyz[1] / sum, temperature, tint);
    return std::isfinite(temperature) && std::isfinite(tint);
}

// Returns 0 and changes nothing when no temperature can be found. On success the engine's
// temperature is set in any case, but its tint only when the caller passes no tint pointer.
// Fractions are cut off, not rounded.
int RenderedImageSupport::calcTemp(ICameraReaderEngine& engine, float r, float g, float b, int* temp, int* tint)
{
    double t, d;
    if (!temperatureOf(engine, r, g, b, t, d))
        return 0;
    engine.setTemp(int(t));
    if (temp)
        *temp = int(t);
    if (tint)
        *tint = int(d);
    else
        engine.setTint(int(d));
    return 1;
}

// Finds the ERIMM colour of a neutral at this temperature with tint 0, then takes reciprocals
// scaled to a green of 0.25. A neutral with twice as much red as green gets a red multiplier of
// 0.125.
void RenderedImageSupport::multipliersOf(double temperature, float& r, float& g, float& b)
{
    double x, y;
    DNG::get_xy_coord(temperature, 0, x, y);
    const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
    // ERIMM primaries (the engine's decoding matrix), inverted.
    const double B = Z / 0.82521;
    const double a = 0.797675, bb = 0.135192, c = 0.28804, d = 0.711874;
    // Only blue contributes to Z, so B is known first. Its share is taken out of X and Y, leaving
    // two equations for R and G that are solved by determinants.
    const double x1 = X - 0.0313534 * B, y1 = Y - 0.000086 * B;
    const double det = a * d - bb * c;
    const double R = (d * x1 - bb * y1) / det, G = (a * y1 - c * x1) / det;
    r = float(0.25 * G / R);
    g = 0.25f;
    b = float(0.25 * G / B);
}

// A mode without a positive temperature returns -1 and leaves the multipliers as they were.
int RenderedImageSupport::presetWb(float& r, float& g, float& b, int mode)
{
    const int kelvin = CameraProfileBuilder::presetTemperature(mode);
    if (kelvin <= 0)
        return -1;
    multipliersOf(kelvin, r, g, b);
    return 1;
}

// Gives an empty string for an empty or unreadable profile; the handle is closed once the text has
// been copied out.
QString RenderedImageSupport::profileName(const QByteArray& icc)
{
    if (icc.isEmpty())
        return QString();
    cmsHPROFILE p = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!p)
        return QString();
    char text[256] = {0};
    cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(p);
    return QString::fromLatin1(text).trimmed();
}

// Walks Photoshop image resources and returns the data of the first with id 0x0404, the IPTC
// block, or an empty array when none is found or a block runs past the end.
QByteArray RenderedImageSupport::iptcOfResources(const QByteArray& res)
{
    const uchar* p = reinterpret_cast<const uchar*>(res.constData());
    const int n = res.size();
    int at = 0;
    // Twelve bytes is the smallest block: signature 4, id 2, empty padded name 2, size 4.
    while (at + 12 <= n && res.mid(at, 4) == "8BIM") {
        const int id = (p[at + 4] << 8) | p[at + 5];
        const int nameLength = p[at + 6];
        // The sum counts the length byte: a 3-character name takes 4 bytes, a 4-character name 6.
        int pos = at + 6 + ((nameLength + 2) & ~1); // Pascal name, padded to even
        if (pos + 4 > n)
            break;
        const quint32 size = (quint32(p[pos]) << 24) | (quint32(p[pos + 1]) << 16) | (quint32(p[pos + 2]) << 8) | p[pos + 3];
        pos += 4;
        // Compared unsigned and before the cast to int, so a huge size cannot turn negative.
        if (size > quint32(n - pos))
            break;
        if (id == 0x0404)
            return res.mid(pos, int(size));
        // Data is padded to even as well, so a size of 5 advances by 6.
        at = pos + int((size + 1) & ~1u);
    }
    return QByteArray();
}

// Walks the segments from the start marker to the scan or end marker. Only reaching one of those
// sets valid; other exits return what was gathered so far. The profile is joined after the loop,
// so a return from inside it carries no profile.
RenderedImageSupport::JpegSegments RenderedImageSupport::readJpegSegments(QIODevice& device)
{
    JpegSegments s;
    const qint64 size = device.size();
    auto readAt = [&](qint64 at, qint64 n, QByteArray& out) {
        // Subtracting from size instead of adding to the offset keeps the range test from
        // overflowing.
        if (at < 0 || n < 0 || at > size || n > size - at || !device.seek(at))
            return false;
        out = device.read(n);
        return out.size() == n;
    };
    QByteArray head;
    if (!readAt(0, 2, head) || uchar(head[0]) != 0xFF || uchar(head[1]) != 0xD8)
        return s;
    QMap<int, QByteArray> iccChunks;
    int iccCount = 0;
    qint64 at = 2;
    // The headers judged as the image layer judges them, once walked: up to the scan, or to the
    // end of the file where a segment runs past it.
    const auto judged = [&](qint64 to) {
        QByteArray headers;
        if (readAt(0, std::min(to, size), headers)) {
            const std::string why = lmv::jpegSegmentsDamage(reinterpret_cast<const uint8_t*>(headers.constData()),
                                                            size_t(headers.size()));
            if (!why.empty())
                s.damage = QString::fromStdString(why);
        }
        if (s.damage.isEmpty() && !s.icc.isEmpty()) {
            const std::string why =
                lmv::profileDamage(reinterpret_cast<const uint8_t*>(s.icc.constData()), size_t(s.icc.size()));
            if (!why.empty())
                s.damage = QString::fromStdString(why);
        }
        return s;
    };
    for (int n = 0; n < kMaxSegments; ++n) {
        QByteArray marker;
        // When the walk loses its place, the headers are judged up to the end of the file only if
        // at most 65539 bytes remain; otherwise the result goes back without a damage verdict.
        if (!readAt(at, 4, marker) || uchar(marker[0]) != 0xFF)
            return size - at <= 65539 ? judged(size) : s;
        if (uchar(marker[1]) == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        const int code = uchar(marker[1]);
        if (code == 0xD9 || code == 0xDA) {
            s.valid = true;
            break;
        }
        // The length counts its own two bytes but not the marker. For a segment at 2 with length
        // 16, the body is 14 bytes from offset 6 and the next marker is at 20.
        const int length = (uchar(marker[2]) << 8) | uchar(marker[3]);
        if (length < 2)
            return s;
        QByteArray body;
        if (!readAt(at + 4, length - 2, body))
            return judged(size);
        const lmv::ExifIdentifier id =
            code == 0xE1 ? lmv::exifIdentifierOf(reinterpret_cast<const unsigned char*>(body.constData()), size_t(body.size()))
                         : lmv::ExifIdentifier::Other;
        if (id == lmv::ExifIdentifier::Damaged) {
            s.exifIdentifierDamaged = true;
        } else if (id == lmv::ExifIdentifier::Exif && s.exif.isEmpty()) {
            // The first EXIF segment wins. Its 6-byte identifier is dropped, and exifStart records
            // where the remaining TIFF data begins in the file, 12 for a segment at 2.
            s.exif = body.mid(6);
            s.exifStart = at + 4 + 6;
        } else if (code == 0xE1 && body.startsWith(QByteArray("http://ns.adobe.com/xap/1.0/\0", 29))) {
            s.xmp = body.mid(29);
        } else if (code == 0xE2 && body.startsWith(QByteArray("ICC_PROFILE\0", 12)) && body.size() >= 14) {
            const int seq = uchar(body[12]), count = uchar(body[13]);
            // Chunk numbers start at 1, and a chunk whose total disagrees with the first accepted
            // one is ignored.
            if (seq >= 1 && seq <= count && (iccCount == 0 || iccCount == count)) {
                iccCount = count;
                iccChunks.insert(seq, body.mid(14));
            }
        } else if (code == 0xED && body.startsWith(QByteArray("Photoshop 3.0\0", 14))) {
            s.iptc = iptcOfResources(body.mid(14));
        }
        at += 2 + length;
    }
    // The map iterates by chunk number, so chunks stored out of order are joined correctly. A
    // repeated number replaces its chunk without raising the count, and an incomplete set leaves
    // the profile empty.
    if (iccCount > 0 && iccChunks.size() == iccCount)
        for (const QByteArray& chunk : iccChunks)
            s.icc += chunk;
    // The two extra bytes include the marker that ended the walk in the judged headers.
    return s.valid ? judged(at + 2) : s;
}

// Returns the first damage found, in the directory entries and then in the profile, or an empty
// string.
QString RenderedImageSupport::renderedTiffDamage(QIODevice& device, const QByteArray& icc)
{
    const qint64 size = device.size();
    const std::string entries = lmv::tiffEntriesDamageOf(uint64_t(size > 0 ? size : 0), [&](uint64_t at, size_t n, uint8_t* out) {
        // The offset is tested first so that the unsigned subtraction cannot wrap.
        return at <= uint64_t(size) && n <= uint64_t(size) - at && device.seek(qint64(at)) &&
               device.read(reinterpret_cast<char*>(out), qint64(n)) == qint64(n);
    });
    if (!entries.empty())
        return QString::fromStdString(entries);
    if (!icc.isEmpty()) {
        const std::string why = lmv::profileDamage(reinterpret_cast<const uint8_t*>(icc.constData()), size_t(icc.size()));
        if (!why.empty())
            return QString::fromStdString(why);
    }
    return QString();
}

// Takes the JPEG thumbnail's place from tags 513 (offset) and 514 (length) of the second
// directory. The outputs are written only on success.
bool RenderedImageSupport::exifThumbnail(QIODevice& device, qint64& offset, qint64& length)
{
    const qint64 size = device.size();
    if (size < 8)
        return false;
    try {
        Tiffer tiffer(device, 0);
        ITiffer::IIfdBase* ifd1 = tiffer.getIfd(1);
        if (!ifd1)
            return false;
        ifd1->parse({513, 514}, false);
        if (!ifd1->contains(513) || !ifd1->contains(514))
            return false;
        const qint64 off = ifd1->value(513).toLongLong(), len = ifd1->value(514).toLongLong();
        // In a 1000-byte device, offset 900 with length 200 is refused because only 100 bytes
        // remain.
        if (off <= 0 || len <= 0 || off > size || len > size - off)
            return false;
        offset = off;
        length = len;
        return true;
    } catch (const IBError&) {
        return false;
    }
}

// The offset found is relative to the start of these EXIF bytes, so for a JPEG exifStart must be
// added to get a file position.
bool RenderedImageSupport::exifThumbnail(const QByteArray& exif, qint64& offset, qint64& length)
{
    QByteArray copy = exif;
    QBuffer device(&copy);
    return device.open(QIODevice::ReadOnly) && exifThumbnail(device, offset, length);
}
