// Platform objects over the staged engine and red-eye library, in a library folder of their own
// (so tests can give it built-in looks), and small photographs written for the tests.
#pragma once

#include "ImageIO.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatform.h"
#include "LMVPlatformImpl.h"
#include "LmvLibraryNames.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace fixture {

// Releases the object at the end of a test.
struct Owned {
    LMVPlatformImpl* p;
    ~Owned() { p->Release(); }
    LMVPlatformImpl* operator->() const { return p; }
};

inline const std::string kStageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";

class LibraryFolder {
public:
    // With the staged support files (the output profiles) as an installed suite has them, or
    // without, where a test needs the built-in fallbacks.
    explicit LibraryFolder(bool withSupportFiles = true)
    {
        EXPECT_TRUE(m_dir.isValid());
        for (const char* name : {LMV_ENGINE_LIB_NAME, LMV_ENGINE_AVX_LIB_NAME, LMV_REDEYE_LIB_NAME})
            EXPECT_TRUE(QFile::link(QString::fromStdString(kStageLib + "/" + name), m_dir.filePath(name)));
        if (withSupportFiles) {
            EXPECT_TRUE(QFile::link(QString::fromStdString(kStageLib + "/supportfiles"), m_dir.filePath("supportfiles")));
        }
    }
    std::string path() const { return m_dir.path().toStdString(); }
    std::string file(const std::string& relative) const { return path() + "/" + relative; }

private:
    QTemporaryDir m_dir;
};

inline void writeText(const std::string& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

// A 2-point cube table; `map` turns an input corner (r, g, b in 0/1) into the output.
template <typename Map>
std::string cubeTable(Map map)
{
    std::string text = "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                float o[3];
                map(float(r), float(g), float(b), o);
                text += std::to_string(o[0]) + " " + std::to_string(o[1]) + " " + std::to_string(o[2]) + "\n";
            }
    return text;
}

// A dull, dark photograph-like RGB picture (smooth gradients with some texture) that the
// automatic correction brightens.
inline lmv::imageio::Image testPicture(int w, int h)
{
    lmv::imageio::Image img;
    img.allocate(w, h, 3, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.row(y) + 3 * x;
            p[0] = uint8_t(20 + 70 * x / w + ((x * 7 + y * 3) % 11));
            p[1] = uint8_t(15 + 60 * y / h + ((x * 5 + y * 13) % 9));
            p[2] = uint8_t(30 + 40 * (x + y) / (w + h));
        }
    return img;
}

inline std::string writePicture(const QTemporaryDir& dir, const std::string& name, int w, int h)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::string error;
    EXPECT_TRUE(lmv::imageio::writeImage(path, testPicture(w, h), lmv::imageio::fileTypeFromName(path),
                                         lmv::imageio::WriteOptions(), error))
        << error;
    return path;
}

inline LMVPlatformImpl* create(const std::string& binDir, bool lowRes = false, bool lowResPrecalc = false,
                               const std::string& lutDir = "")
{
    return static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate("test", binDir.c_str(), "/tmp", lutDir.c_str(), lowRes, lowResPrecalc));
}

// A four-layer request like the application's (base layer, two graduated filters, finishing),
// with only the base layer active; it changes nothing unless a test switches something on.
struct Request {
    LMVParams layers[4];
    LMVMask masks[4] = {};
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    LMVParamsStack stack{};
    LMVParams& params = layers[0];
    LMVMask& mask = masks[0];
    Request()
    {
        for (int i = 0; i < 4; ++i) {
            initializeEmptyParams(&layers[i]);
            masks[i].centerX = masks[i].centerY = 0.5f;
        }
        params.bGroupTone = params.bGroupColor = params.bGroupDetails = params.bGroupFace = true;
        params.bGroupEyes = params.bGroupSkin = params.bGroupMakeup = params.bGroupLooks = true;
        params.bGroupPreprocess = params.bGroupQuickCorrect = params.bGroupFinishing = true;
        mask.type = MASK_ALL;
        stack = {4, layers, masks, &crop, nullptr, 0};
    }
    Request(const Request& other) : Request()
    {
        std::memcpy(layers, other.layers, sizeof layers);
        std::memcpy(masks, other.masks, sizeof masks);
        crop = other.crop;
    }
    // The application's default correction; its face smoothing (which makes every request
    // render again) only when asked for.
    static Request corrective(bool faceSmoothing = false)
    {
        Request r;
        initializeDefaultParams(&r.params);
        r.params.bGroupTone = r.params.bGroupColor = r.params.bGroupDetails = r.params.bGroupFace = true;
        r.params.bGroupEyes = r.params.bGroupSkin = r.params.bGroupMakeup = r.params.bGroupLooks = true;
        r.params.bGroupPreprocess = r.params.bGroupQuickCorrect = r.params.bGroupFinishing = true;
        r.params.fbSmoothOn = faceSmoothing;
        return r;
    }
};

inline std::vector<uint8_t> pixelsOf(const LMVImageTransfer& t)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < t.iHeight; ++y)
        out.insert(out.end(), t.channels[0] + size_t(y) * t.iStride,
                   t.channels[0] + size_t(y) * t.iStride + size_t(t.iWidth) * t.iBytesPerPixel);
    return out;
}

}  // namespace fixture
