// When a layer retouches faces at all, and the face-data dump's refusals: each retouching setting
// counts only switched on and above level 0, and a dump of no rows writes no file.
#include "ParametersLV.h"
#include "SFB.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

struct Setting {
    const char* name;
    bool ParametersLV::*on;
    int32_t ParametersLV::*level;
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all = {
        {"smoothing", &ParametersLV::fbSmoothOn, &ParametersLV::fbSmooth},
        {"skin toning", &ParametersLV::fbSkinToningOn, &ParametersLV::fbSkinToning},
        {"blush", &ParametersLV::fbBlushOn, &ParametersLV::fbBlush},
        {"lip sharpening", &ParametersLV::fbLipSharpOn, &ParametersLV::fbLipSharp},
        {"teeth", &ParametersLV::fbTeethOn, &ParametersLV::fbTeeth},
        {"face slimming", &ParametersLV::fbFaceSlimOn, &ParametersLV::fbFaceSlim},
        {"eye enhancement", &ParametersLV::fbEyeEnhanceOn, &ParametersLV::fbEyeEnhance},
        {"eye enlargement", &ParametersLV::fbEyeEnlargeOn, &ParametersLV::fbEyeEnlarge},
        {"dark circles", &ParametersLV::fbEyeCirclesOn, &ParametersLV::fbEyeCircles},
        {"catch-lights", &ParametersLV::fbCatchlightOn, &ParametersLV::fbCatchlight},
        {"blemishes", &ParametersLV::fbBlemishOn, &ParametersLV::fbBlemish},
        {"de-flash", &ParametersLV::fbDeflashOn, &ParametersLV::fbDeflash},
        {"mascara", &ParametersLV::fbMascaraOn, &ParametersLV::fbMascara},
        {"eye shadow", &ParametersLV::fbEyeshadowOn, &ParametersLV::fbEyeshadow},
        {"eyeliner", &ParametersLV::fbEyelinerOn, &ParametersLV::fbEyeliner},
        {"lipstick", &ParametersLV::fbLipstickOn, &ParametersLV::fbLipstick},
        {"lip liner", &ParametersLV::fbLiplinerON, &ParametersLV::fbLipliner},
    };
    return all;
}

// Every setting off at level 0: a layer that retouches nothing.
ParametersLV noRetouching()
{
    ParametersLV p;
    for (const Setting& s : settings()) {
        p.*s.on = false;
        p.*s.level = 0;
    }
    return p;
}

}  // namespace

// Each setting alone, on each side of its level's bound and with its switch either way, with
// every other setting off; then on at level 0 beside another that is off above it.
TEST(FaceSwitches, EachSettingRetouchesOnlySwitchedOnAboveLevelZero)
{
    ASSERT_FALSE(noRetouching().doFB());
    const struct {
        bool on;
        int32_t level;
        bool retouches;
    } cases[] = {{true, 1, true}, {true, 100, true}, {true, 0, false}, {true, -1, false}, {false, 1, false},
                 {false, 100, false}};
    for (const Setting& s : settings()) {
        SCOPED_TRACE(s.name);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.on) + " at " + std::to_string(c.level));
            ParametersLV p = noRetouching();
            p.*s.on = c.on;
            p.*s.level = c.level;
            EXPECT_EQ(p.doFB(), c.retouches);
        }
        // Switched on at 0, and another one off at a level: nothing still.
        for (const Setting& other : settings()) {
            if (&other == &s)
                continue;
            ParametersLV p = noRetouching();
            p.*s.on = true;
            p.*other.level = 50;
            EXPECT_FALSE(p.doFB()) << "beside " << other.name;
        }
    }
}

// A dump names its geometry in its file names; one without rows, stride, pixels, name or prefix
// writes nothing at all.
TEST(FaceDataDump, ADumpOfNoRowsOrNoStrideWritesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string prefix = dir.filePath("face").toStdString();
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SFB_CONFIG config{};
    const struct {
        const char* what;
        const char* prefix;
        const uint8_t* data;
        const char* name;
        int width, height, stride;
        const char* written;  // the raw file's name, or null
    } cases[] = {
        {"one row", prefix.c_str(), data, "a", 2, 1, 6, "face_a_2x1_stride_6.raw"},
        {"no rows", prefix.c_str(), data, "b", 2, 0, 6, nullptr},
        {"rows below zero", prefix.c_str(), data, "c", 2, -1, 6, nullptr},
        {"no stride", prefix.c_str(), data, "d", 2, 2, 0, nullptr},
        {"a stride below zero", prefix.c_str(), data, "e", 2, 2, -6, nullptr},
        {"no pixels", prefix.c_str(), nullptr, "f", 2, 2, 6, nullptr},
        {"no name", prefix.c_str(), data, nullptr, 2, 2, 6, nullptr},
        {"no prefix", nullptr, data, "g", 2, 2, 6, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        SFB_dump_data(c.prefix, c.data, c.name, c.width, c.height, c.stride, &config);
        QStringList added = QDir(dir.path()).entryList(QDir::Files);
        for (const QString& name : before)
            added.removeAll(name);
        added.sort();
        if (!c.written) {
            EXPECT_TRUE(added.isEmpty()) << added.join(QStringLiteral(", ")).toStdString();
            continue;
        }
        const QString raw = QString::fromUtf8(c.written);
        QString config = raw;
        config.replace(QStringLiteral(".raw"), QStringLiteral(".config"));
        EXPECT_EQ(added, QStringList({config, raw}));
        QFile f(dir.filePath(raw));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.size(), qint64(c.height) * c.stride);
    }
}
