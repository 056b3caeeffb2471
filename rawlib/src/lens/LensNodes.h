#pragma once
// The records of the lens database: cameras, lenses and their correction values at given focal
// lengths. Names are UTF-8 byte strings; focal lengths are in millimetres.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// Radial distortion polynomial at one focal length.
struct Coefficients {
    double focal = 0.0;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

struct VignettingEntry {
    double focal = 0.0;
    int32_t radius = 50;
    double strength = 0.5;
};

// Red/cyan and blue/yellow shifts at one focal length.
struct ChromaticAberrationEntry {
    double focal = 0.0;
    double rc = 0.0;
    double by = 0.0;
};

// An EXIF lens id and the maker of the lens id table it belongs to.
struct LensExifEntry {
    std::string exifId;
    std::string exifMaker;
};

struct CameraNode {
    std::vector<std::string> mounts;  // trimmed, lower case, no repeats
    std::string menuMaker;            // set on insertion from exifMaker
    std::string exifMaker;
    std::string model;
    double cropMultiplier = 1.0;
    bool skip = false;
};

struct LensNode {
    std::vector<Coefficients> distortion;
    std::vector<std::string> mounts;
    std::string name;
    double converterFactor = 1.0;
    bool converterDetected = false;
    double cropMultiplier = 1.0;
    // An empty range (minimum above maximum) until a profile sets it.
    double focalMin = 10000.0;
    double focalMax = 0.0;
    double aperture = 0.0;  // widest aperture as an f-number
    bool skip = false;
    std::vector<LensExifEntry> exifIds;
    std::vector<VignettingEntry> vignetting;
    std::vector<ChromaticAberrationEntry> chromaticAberration;
};

// The lens correction selection with the values found for it.
struct LensCorrectionInfo {
    LensCorrectionInfo();
    QString maker;
    QString model;
    QString lens;
    bool calibrated = false;
    Coefficients coefficients;
    VignettingEntry vignetting;
    ChromaticAberrationEntry chromaticAberration;
};

// The EXIF facts of one image that the lens guess works from.
struct LensGuessInfo {
    QString maker;
    QString model;
    double focalLength = 0.0;
    double minFocalLength = 0.0;
    double maxFocalLength = 0.0;
    double aperture = 0.0;  // APEX
};
