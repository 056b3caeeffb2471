// The look set: photographs of Debian's packages and of the project's own test data on which the
// built-in presets are judged, the figures a photographer looks at (brightness, blocked shadows,
// clipped whites, colour, contrast), and the correction of one photograph by one built-in preset
// through the platform object, as the applications correct it.
#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

#include <string>
#include <vector>

#include "Scenes.h"

class Preset;
class PresetGroup;

namespace lookset {

// What a photograph is, for what a correction must do to it.
enum class Kind {
    WellExposed,   // keep its shadows and whites and its brightness
    Flat,          // haze, fog, a dull day: more contrast
    UnderExposed,  // more light
    Backlit,       // a bright background behind a dark subject
    Night,         // dark by nature: keep the mood, never darker
    Cast,          // a colour cast to take off
};
const char* kindName(Kind kind);

struct Photo {
    const char* name;
    const char* path;   // absolute, or relative to the project's testdata/photos
    Kind kind;
    // Removing the haze or cast the photograph has lowers its mean brightness by more than ten
    // levels: the why, or null when it must not darken.
    const char* darkerBecause;
};

// The look set, in report order; the Debian packages that hold its photographs are installed by
// scripts/install-deps.sh.
const std::vector<Photo>& photos();
std::string pathOf(const Photo& photo);

struct Figures {
    double meanL = 0;          // mean luma (Rec. 601), levels
    double shadows = 0;        // pixels with luma below 20, percent
    double clipped = 0;        // pixels with a channel at 253 or above, percent
    double colourfulness = 0;  // Hasler and Suesstrunk's M
    double contrast = 0;       // RMS contrast: standard deviation of luma, levels
};
Figures measure(const Rgb8& image);

// Reads a photograph and brings it to at most `longSide` pixels on its long side (box filter),
// so that the whole set corrects in seconds: every figure is a share or a mean.
bool load(const std::string& path, int longSide, Rgb8& out, std::string& error);
bool savePng(const std::string& path, const Rgb8& image, std::string& error);

// The built-in presets of the applications' resource bundle, in file and group order.
struct BuiltIn {
    QString file;   // "corevia"
    QString group;  // "Lumivant Corevia"
    QSharedPointer<Preset> preset;
    QString name() const;
};
class BuiltInPresets {
public:
    BuiltInPresets();
    ~BuiltInPresets();
    BuiltInPresets(const BuiltInPresets&) = delete;
    BuiltInPresets& operator=(const BuiltInPresets&) = delete;
    const std::vector<BuiltIn>& all() const { return m_all; }
    // The preset the application, the export session and the filter plug-in start with.
    const BuiltIn* find(const QString& name) const;

private:
    QList<PresetGroup*> m_groups;
    std::vector<BuiltIn> m_all;
};
extern const char* const kDefaultPreset;

// Corrects the PNG file `input` with `preset` through a new platform object and its full-scale
// save into the PNG file `output`. `libraryDir` holds the engine and red-eye libraries.
bool correct(const std::string& libraryDir, const std::string& input, const std::string& output,
             Preset& preset, std::string& error);

}  // namespace lookset
