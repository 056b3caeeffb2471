// Which TIFF tags the standards the suite reads define (TIFF 6, TIFF/EP, EXIF 2.3, DNG 1.6) in the
// range 32768 and up that TIFF leaves to writers. A tag there that no standard defines is a
// writer's private one, whose form a reader need not know; a defined one has a known form, and
// an entry of it in a form that does not exist is damage (EXIF's own values live there: the
// exposure, the ISO, the colour profile, the EXIF and GPS directories).
// Shared by the image layer, the raw library and the strict judge; needs nothing.
#pragma once

#include <cstdint>

namespace lmv {

inline bool tiffTagDefined(uint32_t tag)
{
    if (tag < 0x8000)
        return true;  // below the private range every number is the standards' own
    struct Range {
        uint16_t from, to;
    };
    static const Range kDefined[] = {
        // TIFF 6 and TIFF/EP
        {0x828D, 0x828F},  // CFARepeatPatternDim, CFAPattern, BatteryLevel
        {0x8298, 0x8298},  // Copyright
        {0x829A, 0x829A},  // ExposureTime
        {0x829D, 0x829D},  // FNumber
        {0x83BB, 0x83BB},  // IPTC-NAA
        {0x8769, 0x8769},  // the EXIF directory
        {0x8773, 0x8773},  // InterColorProfile
        {0x8822, 0x8822},  // ExposureProgram
        {0x8824, 0x8825},  // SpectralSensitivity, the GPS directory
        {0x8827, 0x882B},  // ISOSpeedRatings, OECF, Interlace, TimeZoneOffset, SelfTimerMode
        {0x8830, 0x8835},  // SensitivityType .. ISOSpeedLatitudezzz
        // EXIF 2.3
        {0x9000, 0x9000},  // ExifVersion
        {0x9003, 0x9004},  // DateTimeOriginal, DateTimeDigitized
        {0x9101, 0x9102},  // ComponentsConfiguration, CompressedBitsPerPixel
        {0x9201, 0x9217},  // ShutterSpeedValue .. SensingMethod (TIFF/EP's among them)
        {0x927C, 0x927C},  // MakerNote
        {0x9286, 0x9286},  // UserComment
        {0x9290, 0x9292},  // SubSecTime, SubSecTimeOriginal, SubSecTimeDigitized
        {0xA000, 0xA005},  // FlashpixVersion .. the interoperability directory
        {0xA20B, 0xA20C},  // FlashEnergy, SpatialFrequencyResponse
        {0xA20E, 0xA210},  // FocalPlaneXResolution .. FocalPlaneResolutionUnit
        {0xA214, 0xA215},  // SubjectLocation, ExposureIndex
        {0xA217, 0xA217},  // SensingMethod
        {0xA300, 0xA302},  // FileSource, SceneType, CFAPattern
        {0xA401, 0xA40C},  // CustomRendered .. SubjectDistanceRange
        {0xA420, 0xA420},  // ImageUniqueID
        {0xA430, 0xA435},  // CameraOwnerName .. LensSerialNumber
        {0xA500, 0xA500},  // Gamma
        // DNG 1.6
        {0xC612, 0xC7B5},  // DNGVersion .. the depth and profile tags of 1.5
        {0xCD2D, 0xCD3B},  // ProfileGainTableMap .. the third illuminant's tags of 1.6
    };
    for (const Range& r : kDefined)
        if (tag >= r.from && tag <= r.to)
            return true;
    return false;
}

// A writer's private tag: in the private range and defined by no standard the suite reads.
inline bool tiffTagPrivate(uint32_t tag) { return !tiffTagDefined(tag); }

}  // namespace lmv
