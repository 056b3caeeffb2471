/*
 * Supplies the photographs, the presets and the image steps with which the built-in presets are
 * judged. A photograph's path from pathOf() can go to load(), whose reduced pixels measure() turns
 * into figures and savePng() writes out. The presets come from the resource bundle through
 * BuiltInPresets, which owns their groups; correct() applies one of them from file to file, so its
 * result can be loaded and measured like the photograph. Steps that can fail return false and put
 * the reason in `error`.
 */
#include "LookSet.h"

#include "ImageIO.h"
#include "LMVPlatform.h"
#include "LMVRecords.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "QLMVParams.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace io = lmv::imageio;

namespace lookset {

// BuiltInPresets::find() compares whole English names, so this must be spelled exactly as in the
// preset file. The header's extern declaration gives the constant external linkage, which a const
// at namespace scope would otherwise lack.
const char* const kDefaultPreset = "Zentro '21";

const char* kindName(Kind kind)
{
    // Without a default case the compiler can warn when a new Kind has no name here; the "?" below
    // is only for a value outside the enumeration.
    switch (kind) {
    case Kind::WellExposed: return "well-exposed";
    case Kind::Flat: return "flat";
    case Kind::UnderExposed: return "under-exposed";
    case Kind::Backlit: return "backlit";
    case Kind::Night: return "night";
    case Kind::Cast: return "cast";
    }
    return "?";
}

// opencv's and the test data's photographs come first: the README's contact sheet is the top of
// the default preset's sheet, and those are the ones whose licences let the project show them.
const std::vector<Photo>& photos()
{
// The compiler joins neighbouring string literals, so each entry holds one absolute path. Entries
// without a prefix are relative and need pathOf().
#define OPENCV "/usr/share/doc/opencv-doc/examples/data/"
#define WALLPAPERS "/usr/share/backgrounds/"
    // Built once at the first call, so the returned reference stays valid until the program ends.
    static const std::vector<Photo> set = {
        {"aero1", OPENCV "aero1.jpg", Kind::WellExposed, nullptr},
        {"aloeL", OPENCV "aloeL.jpg", Kind::WellExposed, nullptr},
        {"baboon", OPENCV "baboon.jpg", Kind::WellExposed, nullptr},
        {"butterfly", OPENCV "butterfly.jpg", Kind::WellExposed, nullptr},
        {"home", OPENCV "home.jpg", Kind::WellExposed, nullptr},
        {"leuvenA", OPENCV "leuvenA.jpg", Kind::WellExposed, nullptr},
        {"orange", OPENCV "orange.jpg", Kind::WellExposed, nullptr},
        {"squirrel_cls", OPENCV "squirrel_cls.jpg", Kind::WellExposed, nullptr},
        {"stuff", OPENCV "stuff.jpg", Kind::WellExposed, nullptr},
        {"fruits", OPENCV "fruits.jpg", Kind::WellExposed, nullptr},
        {"building", OPENCV "building.jpg", Kind::WellExposed, nullptr},
        {"messi5", OPENCV "messi5.jpg", Kind::WellExposed, nullptr},
        {"aero3", OPENCV "aero3.jpg", Kind::Flat, nullptr},
        {"leuvenB", OPENCV "leuvenB.jpg", Kind::WellExposed, nullptr},
        {"licenseplate", OPENCV "licenseplate_motion.jpg", Kind::WellExposed, nullptr},
        {"left", OPENCV "left.jpg", Kind::UnderExposed, nullptr},
        {"apple", OPENCV "apple.jpg", Kind::Cast,
         "a yellow-green cast over the whole scan: taking it off lowers the mean luma by 14 levels"},
        {"astronaut", "astronaut.png", Kind::WellExposed, nullptr},
        {"chelsea", "chelsea.png", Kind::WellExposed, nullptr},
        {"coffee", "coffee.png", Kind::WellExposed, nullptr},
        {"rocket", "rocket.jpg", Kind::Night, nullptr},
        {"Kleiber", WALLPAPERS "Kleiber_by_Lukas_Baubkus.jpg", Kind::WellExposed, nullptr},
        {"sunset", WALLPAPERS "sunset_by_Aitzol_Berasategi.jpg", Kind::Backlit, nullptr},
        {"seeding", WALLPAPERS "seeding_by_Clements_Engelhardt.jpg", Kind::Backlit, nullptr},
        {"Dragonfly", WALLPAPERS "Dragonfly_by_Bolly.jpg", Kind::Backlit, nullptr},
        {"Infinite-Sea", WALLPAPERS "Infinite-Sea_by_Aury88.jpg", Kind::Night, nullptr},
        {"life", WALLPAPERS "life_by_Aitzol_Berasategi.jpg", Kind::UnderExposed, nullptr},
        {"Wine", WALLPAPERS "Wine_by_Jakkub_Mede.jpg", Kind::Cast, nullptr},
        {"Picture_1A", WALLPAPERS "Picture_1A_by_freespace.jpg", Kind::Cast, nullptr},
        {"friends", WALLPAPERS "friends_by_Aitzol_Berasategi.jpg", Kind::WellExposed, nullptr},
        {"aitzgorri", WALLPAPERS "aitzgorri_by_Aitzol_Berasategi.jpg", Kind::WellExposed, nullptr},
        {"picosdeeuropa", WALLPAPERS "picosdeeuropa_by_Aitzol_Berasategi.jpg", Kind::WellExposed, nullptr},
    };
#undef OPENCV
#undef WALLPAPERS
    return set;
}

std::string pathOf(const Photo& photo)
{
    const std::string p = photo.path;
    return p[0] == '/' ? p : std::string(LMV_SOURCE_DIR) + "/testdata/photos/" + p;
}

Figures measure(const Rgb8& image)
{
    Figures f;
    const size_t n = image.pixels();
    // An image without pixels keeps all figures at zero and avoids the division by the count.
    if (!n)
        return f;
    double sumL = 0, sumL2 = 0, sumRg = 0, sumRg2 = 0, sumYb = 0, sumYb2 = 0;
    size_t dark = 0, clipped = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &image.px[i * 3];
        const double r = p[0], g = p[1], b = p[2];
        const double l = 0.299 * r + 0.587 * g + 0.114 * b;
        sumL += l;
        sumL2 += l * l;
        dark += l < 20.0;
        // One channel is enough: pure red (255, 0, 0) counts as clipped although its luma is only
        // about 76.
        clipped += std::max({p[0], p[1], p[2]}) >= 253;
        // Two opponent axes, red against green and yellow against blue: (200, 100, 50) gives rg =
        // 100 and yb = 150 - 50 = 100. A grey pixel gives 0 on both.
        const double rg = r - g, yb = 0.5 * (r + g) - b;
        sumRg += rg;
        sumRg2 += rg * rg;
        sumYb += yb;
        sumYb2 += yb * yb;
    }
    const double count = double(n);
    f.meanL = sumL / count;
    // The variance is the mean of the squares less the square of the mean. Rounding can bring it
    // just below zero for an even image, and the root would then be NaN.
    f.contrast = std::sqrt(std::max(0.0, sumL2 / count - f.meanL * f.meanL));
    f.shadows = 100.0 * double(dark) / count;
    f.clipped = 100.0 * double(clipped) / count;
    const double mRg = sumRg / count, mYb = sumYb / count;
    const double vRg = std::max(0.0, sumRg2 / count - mRg * mRg), vYb = std::max(0.0, sumYb2 / count - mYb * mYb);
    // Spread of the colours plus 0.3 times the distance of their mean from grey. An image filled
    // with (200, 100, 50) has no spread and gives 0.3 * 141.4, about 42.4.
    f.colourfulness = std::sqrt(vRg + vYb) + 0.3 * std::sqrt(mRg * mRg + mYb * mYb);
    return f;
}

bool load(const std::string& path, int longSide, Rgb8& out, std::string& error)
{
    io::Image img;
    if (!io::readImage(path, img, error))
        return false;
    if (img.bitsPerSample != 8 || img.channels < 3) {
        error = path + ": not an 8-bit colour image";
        return false;
    }
    // Rounded up, so that the long side never exceeds `longSide`, which must be positive: 1000
    // pixels for 400 give 1399 / 400 = 3 and a side of 333, where a factor of 2 would leave 500. A
    // smaller image keeps factor 1 and is not enlarged.
    const int factor = std::max(1, (std::max(img.width, img.height) + longSide - 1) / longSide);
    out = Rgb8::make(img.width / factor, img.height / factor);
    const size_t bpp = img.bytesPerPixel();
    const int area = factor * factor;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sum[3] = {};
            for (int dy = 0; dy < factor; ++dy) {
                // Steps by the source's bytes per pixel, so a fourth channel is passed over and
                // only the first three are summed.
                const uint8_t* row = img.row(y * factor + dy) + size_t(x) * size_t(factor) * bpp;
                for (int dx = 0; dx < factor; ++dx)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += row[size_t(dx) * bpp + size_t(k)];
            }
            uint8_t* o = out.at(x, y);
            // Half the area is added to round to the nearest level: with area 9, a sum of 1004
            // gives 1008 / 9 = 112 and not 111.
            for (int k = 0; k < 3; ++k)
                o[k] = uint8_t((sum[k] + area / 2) / area);
        }
    return true;
}

bool savePng(const std::string& path, const Rgb8& image, std::string& error)
{
    io::Image img;
    if (!img.allocate(image.width, image.height, 3, 8, io::Image::Fill::None)) {
        error = "no memory for " + path;
        return false;
    }
    for (int y = 0; y < image.height; ++y)
        std::copy(image.at(0, y), image.at(0, y) + size_t(image.width) * 3, img.row(y));
    return io::writeImage(path, img, io::FileType::Png, io::WriteOptions(), error);
}

// The English name whatever the user's language, so that find() gives the same answer everywhere.
QString BuiltIn::name() const { return preset ? preset->name(QStringLiteral("en")) : QString(); }

BuiltInPresets::BuiltInPresets()
{
    // Sorted by name, which fixes the order of the presets and so which of two equal names find()
    // returns.
    const QStringList files = QDir(QStringLiteral(":/presets")).entryList({QStringLiteral("*.preset")}, QDir::Files,
                                                                          QDir::Name);
    for (const QString& f : files) {
        const QList<PresetGroup*> groups =
            PresetFile::fromFile(QStringLiteral(":/presets/") + f, true, false).groups();
        // The groups outlive the temporary PresetFile and belong to this object from here on; the
        // destructor deletes them.
        m_groups += groups;
        for (PresetGroup* g : groups)
            for (const QSharedPointer<Preset>& p : g->presets())
                m_all.push_back({QFileInfo(f).completeBaseName(), g->name(QStringLiteral("en")), p});
    }
}

BuiltInPresets::~BuiltInPresets() { qDeleteAll(m_groups); }

// The result points into m_all, so it is valid only as long as this object; null means that no
// preset has the name.
const BuiltIn* BuiltInPresets::find(const QString& name) const
{
    for (const BuiltIn& b : m_all)
        if (b.name() == name)
            return &b;
    return nullptr;
}

bool correct(const std::string& libraryDir, const std::string& input, const std::string& output, Preset& preset,
             std::string& error)
{
    const std::string work = QDir::tempPath().toStdString();
    // Each call makes its own platform object, so no correction starts from the state of an
    // earlier one.
    ILMVPlatform* p = LmvPlatformCreate("quality_report", libraryDir.c_str(), work.c_str(), "", false, false);
    if (!p) {
        error = "cannot create the platform object";
        return false;
    }
    float scaling = 0;
    // The image is loaded before it is processed, and a failed load skips the save.
    bool ok = p->LoadImageFromPath(input.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr) == LMVSTATUS_OK;
    if (ok) {
        LMVParamsStack stack{};
        preset.paramsStack()->ToLMVParamsStack(&stack);
        LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
        LMVSaveSettings save{};
        save.fJpegQuality = 0.93f;
        save.iColorSpace = 3;
        const int status = p->ProcessImageFromPath(input.c_str(), output.c_str(), &stack, false, &save, &crop, true,
                                                   "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr);
        ok = status == LMVSTATUS_OK;
        if (!ok)
            error = input + ": the save failed with status " + std::to_string(status);
    } else {
        error = "the platform cannot load " + input;
    }
    // Reached after a failed load or save as well as after success, so the object is released on
    // each path that created it.
    p->Release();
    return ok;
}

}  // namespace lookset
