// A full-scale save into sRGB converts nothing: no colour transform is made for it (each one made
// costs a kept pair of another save), while a save into another space makes its own.
#include <gtest/gtest.h>

#include "BitmapUtils.h"
#include "ImageIO.h"
#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"
#include "SaveSettings.h"
#include "SaveFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <lcms2.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>

#include "../../shims/imageio/tests/CountedTransforms.h"

namespace io = lmv::imageio;

namespace {

std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

class SrgbSaveConversions : public SaveFixture {
protected:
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
