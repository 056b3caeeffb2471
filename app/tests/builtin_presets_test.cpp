// The built-in preset files and pictograms of the resources: their catalogue order, names,
// flags and uids, the product's default preset, and that every built-in preset corrects a real
// photograph through the platform object.
#include "Environment.h"
#include "ParameterHelpers.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetIconGenerator.h"
#include "PresetManager.h"
#include "PresetTestHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamWriter>
#include <QImage>
#include <QSet>

#include <cmath>
#include <memory>

using namespace presettest;

namespace {

// Reads the preset files from the application's resources and checks them both as records and by
// their effect on a picture. BuiltIns loads the files in the order of this list and flattens them
// into groups and presets, which the tests then walk; one test hands the same list to the
// synchronizer instead and looks at the manager it fills. The picture test runs each preset
// through a single platform object and compares the result with the uncorrected photograph. The
// last test writes each preset out as text and compares it with a stored line, so the order of
// this list also fixes the order of those lines.
const QStringList kFiles = {":/presets/corevia.preset",  ":/presets/lifestyle.preset", ":/presets/portraiture.preset",
                            ":/presets/outdoors.preset", ":/presets/exposure.preset",  ":/presets/legacy.preset"};

// Holds the files next to pointers taken from them. The plain group pointers are for use while the
// struct lives, so a test keeps its BuiltIns object until it is done with them.
struct BuiltIns {
    BuiltIns()
    {
        for (const QString& path : kFiles) {
            files.push_back(read(path, true, true));
            for (PresetGroup* g : files.back()->file.groups()) {
                groups.append(g);
                presets += g->presets();
            }
        }
    }
    std::vector<std::unique_ptr<OwnedFile>> files;
    QList<PresetGroup*> groups;
    QList<QSharedPointer<Preset>> presets;
};

// Averages the difference per channel in 8-bit levels: one channel off by 30 in every pixel gives
// 10. The loops follow the first picture's size, so the second must be the same size; the caller
// asserts that beforehand.
double meanAbsoluteDifference(const QImage& a, const QImage& b)
{
    // RGB32 gives four bytes to a pixel, which is what allows the scan lines to be read as QRgb
    // below.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// Average brightness from 0 for black to 255 for white. Rows are taken one at a time and read up
// to the width, because QImage pads each scan line to a multiple of four bytes.
double meanLevel(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int row = 0; row < gray.height(); ++row)
        for (int col = 0; col < gray.width(); ++col)
            sum += gray.constScanLine(row)[col];
    return sum / (gray.width() * gray.height());
}

}  // namespace

TEST(BuiltInPresets, GroupsNamesAndFlags)
{
    BuiltIns b;
    ASSERT_EQ(b.groups.size(), 6);
    EXPECT_EQ(b.groups[0]->name("en"), "Lumivant Corevia");
    EXPECT_EQ(b.groups[0]->preset(0)->name("en"), "Zentro '21");
    // The position and the lookup lead to different presets: "Zentro" finds Zentro Classic,
    // although Zentro '21 stands first in the group.
    EXPECT_EQ(b.groups[0]->preset(QStringLiteral("Zentro"), QStringLiteral("en"))->name("en"), "Zentro Classic");
    // A set drops duplicates, so its size equals the number of presets exactly when no two share a
    // uid.
    QSet<int> uids;
    QSet<int> versions;
    for (PresetGroup* g : b.groups) {
        EXPECT_TRUE(g->isReadOnly()) << g->name().toStdString();
        EXPECT_TRUE(g->builtIn);
        for (const char* lang : {"en", "de", "fr", "es", "zh"})
            EXPECT_TRUE(g->names().contains(lang)) << g->name().toStdString() << " " << lang;
    }
    for (const auto& p : b.presets) {
        SCOPED_TRACE(p->name("en").toStdString());
        uids.insert(p->uid);
        versions.insert(p->version);
        EXPECT_TRUE(p->readOnly);
        EXPECT_TRUE(p->builtIn);
        // Version 2 presets are checked for a single name and description under the key "user".
        // The continue skips the language and pictogram checks that apply to the other versions.
        if (p->version == 2) {
            EXPECT_FALSE(p->names.value("user").isEmpty());
            EXPECT_FALSE(p->descriptions.value("user").isEmpty());
            continue;
        }
        for (const char* lang : {"en", "de", "fr", "es", "zh"}) {
            EXPECT_FALSE(p->names.value(lang).isEmpty()) << lang;
            EXPECT_FALSE(p->descriptions.value(lang).isEmpty()) << lang;
        }
        ASSERT_EQ(p->iconFiles.size(), 1);
        EXPECT_EQ(p->iconFiles[0].format, "builtIn");
        // The icon data of a built-in pictogram is a resource path in UTF-8, not the drawing
        // itself, so it is tested as a file name.
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(p->iconFiles[0].data)));
        EXPECT_FALSE(p->generateIcon().isNull());
    }
    EXPECT_EQ(uids.size(), b.presets.size());
    EXPECT_TRUE(versions.contains(2) && versions.contains(3) && versions.contains(4));
    for (const auto& p : b.groups.last()->presets())
        EXPECT_LT(p->version, 4);
}

TEST(BuiltInPresets, OnlyTheLooksTheDefaultsName)
{
    BuiltIns b;
    LMVParams defaults{};
    // The expected foliage identifiers come from the platform's own defaults rather than from
    // literals, so the test follows a change of those defaults.
    QLMVPlatform::initializeDefaultParams(&defaults);
    for (const auto& p : b.presets) {
        SCOPED_TRACE(p->name("en").toStdString());
        // All four layers must be free of input, output and sky looks. For foliage, layers 0 and 3
        // must match the defaults, while 1 and 2 must hold zero identifiers.
        for (int layer = 0; layer < 4; ++layer) {
            const LMVParams* l = p->params(layer);
            EXPECT_TRUE(l->inLUT == zeroGuid());
            EXPECT_TRUE(l->outLUT == zeroGuid());
            EXPECT_TRUE(l->guidBuiltinInlutSky == zeroGuid());
            // Layers 1 and 2 are the new preset's switched-off vignette: empty records, no looks.
            const bool vignetteLayer = layer == 1 || layer == 2;
            EXPECT_TRUE(l->guidBuiltinInlutFoliageGreen ==
                        (vignetteLayer ? zeroGuid() : defaults.guidBuiltinInlutFoliageGreen));
            EXPECT_TRUE(l->guidBuiltinInlutFoliageBrown ==
                        (vignetteLayer ? zeroGuid() : defaults.guidBuiltinInlutFoliageBrown));
        }
        EXPECT_FALSE(p->paramsStack()->gradFiltersEnabled());
        EXPECT_TRUE(p->params(0)->bGroupTone);  // every one corrects something
    }
}

TEST(BuiltInPresets, PictogramsAreWhiteDrawings)
{
    const QStringList icons = QDir(QStringLiteral(":/Style/preset_icons")).entryList(QDir::Files);
    EXPECT_EQ(icons.size(), 46);
    for (const QString& name : icons) {
        const QByteArray svg = readAll(QStringLiteral(":/Style/preset_icons/") + name);
        // The search is for this exact text, upper case and in double quotes; a drawing that
        // writes white as #fff or by name fails here.
        EXPECT_TRUE(svg.contains("fill=\"#FFFFFF\"") || svg.contains("stroke=\"#FFFFFF\"")) << name.toStdString();
        PresetSvgIconGenerator generator(svg, QSize(36, 36));
        generator.setHighlightColor(QStringLiteral("#F95A00"));
        const QIcon icon = generator.icon();
        // The same size and mode are used for both states, so a difference between the two
        // pictures comes from the On state, which carries the highlight colour.
        const QImage off = icon.pixmap(QSize(36, 36), QIcon::Normal, QIcon::Off).toImage();
        const QImage on = icon.pixmap(QSize(36, 36), QIcon::Normal, QIcon::On).toImage();
        EXPECT_NE(off, on) << name.toStdString();  // the highlight recolours the drawing
    }
}

TEST(BuiltInPresets, ZentroIsTheStandaloneDefault)
{
    // Clears the user's preset folder first. Files left there by another test would make the
    // empty-folder check at the end fail.
    QDir(Environment::presetsLocation()).removeRecursively();
    PresetManager manager;
    // Declared after the manager, so it is destroyed first and does not outlive the object it was
    // given a pointer to.
    PresetFileSystemSynchronizer sync;
    sync.setBuiltInPresetFiles(kFiles);
    sync.setSynchronizedPresetManager(&manager);
    // The file list and the manager are set before watch is called; the groups are expected in the
    // manager as soon as it returns.
    sync.watch();
    ASSERT_EQ(manager.groups().size(), 6);
    EXPECT_EQ(manager.defaultPresetForProduct("Lumivant Omnis v3")->name("en"), "Zentro '21");
    // The default depends on the product name: the PS product gets the very first preset in the
    // manager, while the standalone one is checked by name.
    EXPECT_EQ(manager.defaultPresetForProduct("Lumivant Omnis PS v3"), manager.theVeryFirstPreset());
    EXPECT_EQ(manager.preset(QStringLiteral("Zentro"))->name("en"), "Zentro Classic");
    // Built-in presets must stay in the resources: synchronizing them may not write copies into
    // the user's folder.
    EXPECT_TRUE(QDir(Environment::presetsLocation()).entryList(QDir::Files).isEmpty());
}

TEST(BuiltInPresets, EachCorrectsARealPhotograph)
{
    const QString stageLib = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant");
    QLMVPlatform platform(QStringLiteral("Lumivant Omnis v3"), stageLib, QDir::tempPath(), QString());
    ASSERT_NE(platform.platform(), nullptr);
    ASSERT_EQ(platform.loadImageFromFile(QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png"), nullptr, 256,
                                         nullptr, nullptr, nullptr),
              0);
    QImage original;
    ASSERT_EQ(platform.getImage(original, true, false), 0);
    // A deep copy taken before the first correction. The picture is compared with each preset in
    // the loop, so it must not share memory that a later correction could overwrite.
    original = original.copy();
    BuiltIns b;
    ASSERT_FALSE(b.presets.isEmpty());
    for (const auto& p : b.presets) {
        SCOPED_TRACE(p->name("en").toStdString());
        std::unique_ptr<LMVDetector> detector(QLMVPlatform::defaultDetector());
        QLMVParams stack(p->paramsStack());
        // The platform and its loaded photograph are reused for all presets, while the detector
        // and the parameter stack are made anew for each one.
        ASSERT_EQ(platform.applyCorrection(&stack, detector.get(), false), 0);
        QImage corrected;
        ASSERT_EQ(platform.getImage(corrected, false, false), 0);
        ASSERT_EQ(corrected.size(), original.size());
        EXPECT_GT(meanAbsoluteDifference(original, corrected), 0.5);
        // Bounds the average brightness between 20 and 235, so a preset that turns the picture
        // nearly black or nearly white fails even though it differs from the original.
        const double level = meanLevel(corrected);
        EXPECT_GT(level, 20);
        EXPECT_LT(level, 235);
    }
}

namespace {

// Every value of every built-in preset as the version-4 writer gives it (all blocks, all
// masks), one preset a line.
QStringList recordImages(const BuiltIns& b)
{
    QStringList lines;
    for (const QSharedPointer<Preset>& p : b.presets) {
        QString text;
        QXmlStreamWriter writer(&text);
        // The version is fixed at 4 whatever the preset's own version is, so the lines share one
        // form. The writer's automatic formatting is off by default, so it adds no line breaks of
        // its own, which the format of one preset a line relies on.
        p->writeVersion3Plus(writer, false, 4);
        lines << text;
    }
    return lines;
}

}  // namespace

// The values were written by the reader before its numbers were held to ranges: a range that
// cuts a shipped value shows here.
TEST(BuiltInPresets, ReadAsTheyAlwaysWere)
{
    BuiltIns b;
    const QStringList now = recordImages(b);
    const QString path = QStringLiteral(LMV_APP_TEST_DATA "/builtin_preset_records.txt");
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    // Skipping empty parts drops the piece behind a final line break, which would otherwise count
    // as one record too many.
    const QStringList stored = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Has to be fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(stored.size(), now.size());
    for (int i = 0; i < now.size(); ++i)
        EXPECT_EQ(stored[i].toStdString(), now[i].toStdString()) << "line " << i + 1;
}
