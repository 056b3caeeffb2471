// The preset the application, the export session and the filter plug-in start with, on the look
// set, judged as a photographer judges a correction: a well-exposed photograph keeps its shadows
// and its whites, no photograph comes out darker (but for a haze or cast taken off, said per
// photograph in the look set), a flat or under-exposed one comes out with more contrast or light,
// and the colour is kept on average.
//
// The limits come from the look set's figures: the automatic correction alone (Zentro Classic)
// adds at most 0.6 points of shadows below luma 20 and 2.1 points of whites at 253 and above to a
// well-exposed photograph and darkens none by more than 5 levels, while a black level at the
// 4.1 % percentile with a wide local contrast of 20 added up to 17 points of shadows and 16 of
// whites and darkened nine photographs by up to 46 levels: 3 points and 10 levels part the two.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "LookSet.h"

namespace {

const int kLongSide = 800;
const double kShadowPoints = 3, kClipPoints = 3, kDarkerLevels = 10;

std::string figures(const lookset::Figures& f)
{
    char b[160];
    snprintf(b, sizeof b, "mean L %.1f, shadows %.1f %%, clipped %.1f %%, colourfulness %.1f, RMS contrast %.1f",
             f.meanL, f.shadows, f.clipped, f.colourfulness, f.contrast);
    return b;
}

TEST(LookSet, DefaultPresetKeepsShadowsWhitesAndLightAndHelpsHardPhotographs)
{
    int argc = 1;
    char name[] = "look_set_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const lookset::BuiltInPresets presets;
    const lookset::BuiltIn* preset = presets.find(QString::fromUtf8(lookset::kDefaultPreset));
    ASSERT_NE(preset, nullptr) << "no built-in preset " << lookset::kDefaultPreset;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const std::string libDir = std::string(LMV_STAGE_DIR) + "/lib/lumivant";

    double colourIn = 0, colourOut = 0;
    int clippedPhotographs = 0;
    for (const lookset::Photo& photo : lookset::photos()) {
        SCOPED_TRACE(photo.name);
        const std::string path = lookset::pathOf(photo);
        const std::string in = work.filePath(QString::fromUtf8(photo.name) + ".png").toStdString();
        const std::string out = work.filePath(QString::fromUtf8(photo.name) + "-out.png").toStdString();
        std::string error;
        Rgb8 original, corrected;
        ASSERT_TRUE(lookset::load(path, kLongSide, original, error))
            << error << " (scripts/install-deps.sh installs the packages of the look set)";
        ASSERT_TRUE(lookset::savePng(in, original, error)) << error;
        ASSERT_TRUE(lookset::correct(libDir, in, out, *preset->preset, error)) << error;
        ASSERT_TRUE(lookset::load(out, kLongSide, corrected, error)) << error;
        const lookset::Figures a = lookset::measure(original), b = lookset::measure(corrected);
        const std::string said = std::string(photo.name) + " (" + lookset::kindName(photo.kind) + "): before " +
                                 figures(a) + "; after " + figures(b);
        colourIn += a.colourfulness;
        colourOut += b.colourfulness;
        clippedPhotographs += b.clipped - a.clipped > kClipPoints;

        EXPECT_LE(b.shadows - a.shadows, kShadowPoints) << "blocked shadows: " << said;
        if (photo.kind == lookset::Kind::WellExposed) {
            EXPECT_LE(b.clipped - a.clipped, kClipPoints) << "clipped whites: " << said;
        }
        if (!photo.darkerBecause) {
            EXPECT_LE(a.meanL - b.meanL, kDarkerLevels) << "darkened: " << said;
        }
        if (photo.kind == lookset::Kind::Flat || photo.kind == lookset::Kind::UnderExposed) {
            EXPECT_TRUE(b.contrast > a.contrast || b.meanL > a.meanL) << "neither more contrast nor light: " << said;
        }
    }
    EXPECT_LE(clippedPhotographs, 1) << "photographs with more than " << kClipPoints << " points of whites clipped";
    EXPECT_GE(colourOut, colourIn) << "colourfulness over the look set, before " << colourIn << ", after " << colourOut;
}

}  // namespace
