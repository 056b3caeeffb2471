// A full-scale save into sRGB converts nothing: no colour transform is made for it (each one made
// costs a kept pair of another save), while a save into another space makes its own.
#include <gtest/gtest.h>

#include "BitmapUtils.h"
#include "ImageIO.h"
#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"
#include "SaveSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <lcms2.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>

// The transforms lcms makes, counted: the save's calls come here first, then go to lcms.
namespace {
std::atomic<int> g_made{0};
}
extern "C" cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE in, cmsUInt32Number inFormat, cmsHPROFILE out,
                                            cmsUInt32Number outFormat, cmsUInt32Number intent, cmsUInt32Number flags)
{
    using Make = cmsHTRANSFORM (*)(cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number, cmsUInt32Number,
                                   cmsUInt32Number);
    static const Make lcms = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "cmsCreateTransform"));
    ++g_made;
    return lcms(in, inFormat, out, outFormat, intent, flags);
}

namespace io = lmv::imageio;

namespace {

const std::string kStageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";
std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

class SrgbSaveConversions : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("HOME", home.path().toUtf8());
        platform = static_cast<LMVPlatformImpl*>(
            LmvPlatformCreate("test", kStageLib.c_str(), nullptr, nullptr, false, false));
        ASSERT_NE(platform, nullptr);
        LMVParams off;
        std::memset(&off, 0, sizeof off);
        off.lvOpacity = 100;
        stack.layers[0].FromLMVParams(&off);
        stack.masks[0] = LMVMask{};
        stack.skip = false;
    }
    void TearDown() override { platform->Release(); }
    // The transforms the save made.
    int transformsOfSave(const char* photo, const char* name, int colourSpace)
    {
        SaveSettings settings;
        settings.setIColorSpace(colourSpace);
        const int before = g_made.load();
        EXPECT_EQ(BitmapUtils::processImageFromPath(QString::fromStdString(Photo(photo)), dir.filePath(name), &stack,
                                                    nullptr, settings, nullptr, false, "Lumivant test", 0, 1, platform,
                                                    nullptr, nullptr, nullptr),
                  0)
            << name;
        io::Image out;
        io::SourceInfo info;
        std::string error;
        EXPECT_TRUE(io::readImage(dir.filePath(name).toStdString(), out, info, error)) << error;
        return g_made.load() - before;
    }

    QTemporaryDir home, dir;
    LMVPlatformImpl* platform = nullptr;
    ParametersLVStack stack{1};
};

TEST_F(SrgbSaveConversions, ASaveIntoSrgbMakesNoTransformAndOneIntoAdobeRgbDoes)
{
    // sRGB asked, and the source's own space asked of a source without a profile.
    for (const int space : {0, 3}) {
        SCOPED_TRACE(space);
        for (const char* name : {"out.jpg", "out.tif", "out.png"})
            EXPECT_EQ(transformsOfSave("coffee.png", name, space), 0) << name;
    }
    // The count sees a save's own conversion.
    EXPECT_GT(transformsOfSave("coffee.png", "adobe.tif", 2), 0);
}

}  // namespace
