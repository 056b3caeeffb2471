// The full-size save of the platform layer over the staged engine, pinned by hash for the paths
// that lmv-correct's default correction does not take: one layer with and without the dynamic
// correction (modes 0 to 3, mode 3 correcting its own intermediate), a stack of masked layers,
// the finishing steps, in every output type, from an 8-bit and a 16-bit photograph. Noise
// removal is off in every stack, so no entry depends on it. After a deliberate change of results,
// regenerate the table with
//   LMV_GOLDEN_RECORD=/tmp/platform.txt ctest -R PlatformGolden ; sort /tmp/platform.txt > platform_golden_hashes.txt
#include <gtest/gtest.h>

#include "GoldenTable.h"

#include "BitmapUtils.h"
#include "ImageIO.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"
#include "SaveSettings.h"

#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace io = lmv::imageio;

namespace {

using golden::pixelHash;

std::map<std::string, std::string> expectedHashes() { return golden::readTable(std::string(LMV_PLATFORM_GOLDEN_TABLE)); }

LMVParams off()
{
    LMVParams p;
    std::memset(&p, 0, sizeof p);
    p.lvOpacity = 100;
    return p;
}

// Manual exposure and contrast: the engine's core correction.
LMVParams tone()
{
    LMVParams p = off();
    p.bGroupTone = true;
    p.exposureOn = true;
    p.strength = 100;
    p.contrastOn = true;
    p.contrast = 0.5f;
    return p;
}

LMVParams dynamic(int mode, bool withTone)
{
    LMVParams p = withTone ? tone() : off();
    p.bGroupPreprocess = true;
    p.bDynamic = true;
    p.iDynamic = 60;
    p.iDynamicLMVStackMode = mode;
    return p;
}

LMVParams delta(int r, int g, int b)
{
    LMVParams p = off();
    p.bGroupQuickCorrect = true;
    p.iDeltaR = r;
    p.iDeltaG = g;
    p.iDeltaB = b;
    return p;
}

struct Layer {
    LMVParams params;
    int mask;
};

struct StackCase {
    const char* name;
    std::vector<Layer> layers;
};

std::vector<StackCase> stacks()
{
    LMVParams automatic = tone();
    automatic.ASSOn = true;
    automatic.governor = 100;
    LMVParams finishing = tone();
    finishing.bLocalContrast = true;
    finishing.iLocalContrast = 40;
    finishing.bFinishContrast = true;
    finishing.iFinishContrast = 20;
    finishing.bFinishShadows = true;
    finishing.iFinishShadows = 15;
    LMVParams halfOpacity = tone();
    halfOpacity.lvOpacity = 50;
    return {
        {"tone", {{tone(), MASK_ALL}}},
        {"tone-auto", {{automatic, MASK_ALL}}},
        {"tone-opacity50", {{halfOpacity, MASK_ALL}}},
        {"dynamic0", {{dynamic(0, false), MASK_ALL}}},
        {"dynamic1", {{dynamic(1, true), MASK_ALL}}},
        {"dynamic2", {{dynamic(2, true), MASK_ALL}}},
        {"dynamic3", {{dynamic(3, true), MASK_ALL}}},
        {"finishing", {{finishing, MASK_ALL}}},
        // Layers 1 and 2 start from the base result, layer 3 from the composite.
        {"layers",
         {{tone(), MASK_ALL}, {delta(30, 0, -20), MASK_TOP}, {dynamic(3, true), MASK_RADIAL}, {delta(-10, 10, 0), MASK_ALL}}},
    };
}

void fill(ParametersLVStack& stack, const StackCase& c)
{
    for (size_t i = 0; i < c.layers.size(); ++i) {
        stack.layers[i].FromLMVParams(&c.layers[i].params);
        stack.masks[i] = LMVMask{};
        stack.masks[i].type = c.layers[i].mask;
        stack.masks[i].centerX = stack.masks[i].centerY = 0.5f;
        stack.masks[i].width = stack.masks[i].height = 0.6f;
        stack.masks[i].radius = 0.3f;
        stack.masks[i].feather = 0.2f;
    }
    stack.crop = LMVCropSettings{false, false, 0, 0.5f, 0.5f, 1, 1};
    stack.skip = false;
}

const char* const kPhotos[] = {"chelsea.png", "coffee_rgb16.tif"};
const char* const kTypes[] = {"png", "jpg", "tif", "bmp"};

class PlatformGolden : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && out.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CACHE_HOME", home.path().toUtf8());
        platform = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(
            "test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false, false));
        ASSERT_NE(platform, nullptr);
    }
    void TearDown() override
    {
        if (platform)
            platform->Release();
    }

    void check(const std::string& run, const std::string& hash)
    {
        static const std::map<std::string, std::string> table = expectedHashes();
        const std::string key = std::string(GetParam()) + " " + run;
        if (const char* record = getenv("LMV_GOLDEN_RECORD")) {
            const std::string line = key + " " + hash + "\n";
            const int fd = open(record, O_WRONLY | O_CREAT | O_APPEND, 0644);
            ASSERT_GE(fd, 0) << record;
            EXPECT_EQ(write(fd, line.data(), line.size()), ssize_t(line.size()));
            close(fd);
            return;
        }
        const auto it = table.find(key);
        ASSERT_NE(it, table.end()) << "no golden hash for " << key << " (" << hash << ")";
        EXPECT_EQ(hash, it->second) << key;
    }

    QTemporaryDir home, out;
    LMVPlatformImpl* platform = nullptr;
};

TEST_P(PlatformGolden, EveryStackInEveryType)
{
    const QString source = QStringLiteral(LMV_TESTDATA_DIR "/photos/") + GetParam();
    for (const StackCase& c : stacks()) {
        for (const char* type : kTypes) {
            SCOPED_TRACE(std::string(c.name) + "." + type);
            ParametersLVStack stack(int(c.layers.size()));  // a new one: the save writes the file's ISO into it
            fill(stack, c);
            ASSERT_FALSE(stack.doNoise());
            const QString target = out.filePath(QStringLiteral("%1.%2").arg(c.name, type));
            SaveSettings settings;
            ASSERT_EQ(BitmapUtils::processImageFromPath(source, target, &stack, nullptr, settings, nullptr, false, "",
                                                        0, 1, platform, nullptr, nullptr, nullptr),
                      0);
            io::Image img;
            std::string error;
            ASSERT_TRUE(io::readImage(target.toStdString(), img, error)) << error;
            check(std::string(c.name) + "-" + type, pixelHash(img));
        }
    }
}

std::string fileBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A save that is given the loaded pixels writes what a save from a copy of them writes. Pixels it
// takes (an 8-bit file) leave the object without a full-size image, pixels it leaves (a 16-bit
// file) stay the object's, unchanged; a second save decodes or copies as without the hand-over.
TEST_P(PlatformGolden, ASaveGivenTheLoadedPixelsWritesWhatACopyWrites)
{
    const std::string source = std::string(LMV_TESTDATA_DIR "/photos/") + GetParam();
    const bool eightBit = std::string(GetParam()).find("16") == std::string::npos;
    auto save = [&](LMVPlatformImpl* p, const char* name) {
        DefaultCorrectionStack correction;
        LMVSaveSettings settings{};
        settings.fJpegQuality = 0.92f;
        const QString target = out.filePath(QString::fromLatin1(name));
        EXPECT_EQ(p->ProcessImageFromPath(source.c_str(), target.toUtf8().constData(), &correction.stack, false,
                                          &settings, &correction.crop, true, "", nullptr, nullptr, nullptr, 1, 1,
                                          nullptr, nullptr, nullptr),
                  LMVSTATUS_OK);
        return fileBytes(target);
    };
    auto load = [&](LMVPlatformImpl* p) {
        float scaling = 0;
        ASSERT_EQ(p->LoadImageFromPath(source.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr),
                  LMVSTATUS_OK);
        DefaultCorrectionStack correction;
        LMVDetector detector{};
        p->ApplyCorrection(&correction.stack, &detector, false);
    };

    load(platform);
    const std::string copied = save(platform, "copied.jpg");
    ASSERT_FALSE(copied.empty());

    auto* given = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(
        "test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false, false));
    ASSERT_NE(given, nullptr);
    load(given);
    const std::string loadedHash = pixelHash(given->getOriginalRep(true));
    given->giveLoadedImageToNextSave();
    EXPECT_TRUE(save(given, "given.jpg") == copied);
    const LmvBitmap after = given->getOriginalRep(true);
    if (eightBit)
        EXPECT_TRUE(after.pixels.empty());
    else
        EXPECT_EQ(pixelHash(after), loadedHash);
    EXPECT_TRUE(save(given, "again.jpg") == copied);
    given->Release();
}

INSTANTIATE_TEST_SUITE_P(Photos, PlatformGolden, ::testing::ValuesIn(kPhotos), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

}  // namespace
