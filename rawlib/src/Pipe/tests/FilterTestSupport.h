#pragma once
// What the filter tests share: a camera reader whose answers the test sets, a version that
// hands out a fixed settings snapshot and that reader, settings built layer by layer, and a
// two-step pipe (an image source, then the filter under test) rendered whole at a tile size.

#include "PipeTestFilters.h"

#include "Asset/AnonAllocator.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader/CameraReaderPlugin.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Asset/VersionAsset.h"

#include <functional>
#include <memory>
#include <vector>

namespace filtertest {
using pipetest::Plane3;

inline const BString& supportHome()
{
    static const BString s_home(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    return s_home;
}

inline void ensureEnvironment()
{
    pipetest::ensurePipeEnvironment(4);
    OptionList::buildFactoryDefaults();
    ICCManager::setSystemHomeFolder(supportHome());
}

// Every answer the filters ask of a reader plug-in, set by the test.
class TestPlugin : public CameraReaderPlugin
{
public:
    int toneCurve = -1; // -1: not answered (the reader then reports 10)
    double exposureBias = 0;
    QString cameraProfile;   // getCameraProfileNew
    QString renderedProfile; // getCameraProfile
    QString defaultProfileName;
    float wb[3] = {1, 1, 1};
    float owb[3] = {1, 1, 1};
    int shotTemp = 5000, shotTint = 0;

    const CameraTableRow* cameras() const override { return nullptr; }
    int getToneCurve(int& v) override
    {
        if (toneCurve < 0)
            return -1;
        v = toneCurve;
        return 1;
    }
    int getExposureBias(double& v) override
    {
        v = exposureBias;
        return 1;
    }
    int getCameraProfileNew(int, QString& n) override
    {
        n = cameraProfile;
        return cameraProfile.isEmpty() ? 0 : 1;
    }
    int getCameraProfile(QString& n) override
    {
        n = renderedProfile;
        return 1;
    }
    int defaultProfile(QString& n) const override
    {
        n = defaultProfileName;
        return 1;
    }
    int getWB(float& r, float& g, float& b, int) override
    {
        r = wb[0], g = wb[1], b = wb[2];
        return 1;
    }
    int getOWB(float& r, float& g, float& b) override
    {
        r = owb[0], g = owb[1], b = owb[2];
        return 1;
    }
    int calcTemp(float, float, float, int* t, int* tint) override
    {
        *t = shotTemp;
        *tint = shotTint;
        return 1;
    }
};

struct TestReader
{
    std::unique_ptr<CameraReader> reader;
    TestPlugin* plugin = new TestPlugin;
    explicit TestReader(const QString& cameraType = QStringLiteral("TESTCAM"))
    {
        auto* d = new CameraDescriptor;
        d->setType(cameraType);
        reader.reset(new CameraReader(nullptr, d, BString("/nonexistent/test.raw")));
        reader->setPlugin(plugin, false);
        reader->setOWbRed(1);
        reader->setOWbGreen(1);
        reader->setOWbBlue(1);
        reader->setWhiteLevel(16383);
    }
};

inline Allocator* testAllocator()
{
    static AnonAllocator* s_alloc = new AnonAllocator(nullptr, 100000, false, QStringLiteral("FilterTestAssets"));
    return s_alloc;
}

class TestReaderAsset : public CameraReaderAsset
{
public:
    explicit TestReaderAsset(CameraReader* r) : CameraReaderAsset(BaseAssetPtr(), testAllocator()), m_reader(r) {}
    bool valid() override { return m_valid; }
    CameraReader* cameraReader() override { return m_reader; }
    TMReturnStatus run() override { return finishRun(0); }
    bool m_valid = true;

private:
    CameraReader* m_reader;
};

class TestVersion : public VersionAsset
{
public:
    TestVersion(const char* readerName, ProcessingSettings* settings, CameraReader* reader)
        : VersionAsset(BaseAssetPtr(), testAllocator(), DbID()), m_readerName(readerName), m_settings(settings)
    {
        if (reader)
            m_readerAsset = BaseAssetPtr(new TestReaderAsset(reader));
    }
    bool valid() override { return true; }
    BString readerName() override { return BString(m_readerName); }
    BaseAssetPtr cameraReaderAsset() override { return m_readerAsset; }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    ProcessingSettings* processingSettingsAcquire() override { return m_settings; }
    void processingSettingsRelease(ProcessingSettings*) override {}

private:
    const char* m_readerName;
    ProcessingSettings* m_settings;
    BaseAssetPtr m_readerAsset;
};

// A version made from the allocator `a` whose photograph the named reader reads (a source step
// then takes it from the renderer of that reader).
class ReaderVersion : public VersionAsset
{
public:
    ReaderVersion(Allocator* a, const char* reader) : VersionAsset(BaseAssetPtr(), a, DbID()), m_reader(reader) {}
    BString readerName() override { return BString(m_reader); }

private:
    const char* m_reader;
};

// A layer with a bare option list (every option absent); the settings own it once added.
inline SettingsLayer* addLayer(ProcessingSettings& ps, int id, int position)
{
    auto* layer = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    layer->layerId = id;
    layer->layerPos = position;
    ps.addLayer(layer);
    return layer;
}

// Draws a whole planar image into the tiles, the border from the nearest edge pixel.
class PlaneSource : public pipetest::TestFilter
{
public:
    explicit PlaneSource(const Plane3& plane) : m_plane(plane) {}
    QString name() const override { return QStringLiteral("PlaneSource"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override
    {
        return QSize(m_plane.w, m_plane.h);
    }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const int b = img->padWidth;
        for (int c = 0; c < 3; ++c)
            for (int y = -b; y < img->height + b; ++y)
                for (int x = -b; x < img->width + b; ++x) {
                    const int X = qBound(0, tile.x() + x, m_plane.w - 1), Y = qBound(0, tile.y() + y, m_plane.h - 1);
                    img->data16[size_t(c) * img->planeWords() + size_t(y + b) * img->rowWords() + size_t(x + b)] =
                        m_plane.at(X, Y, c);
                }
    }

private:
    // A copy: callers pass temporaries, and the pipe (with this step) outlives the test.
    const Plane3 m_plane;
};

// Renders `plane` through the given filters (after the source) at one tile size; `steps` may
// hold filters the pipe then owns. Returns the whole last step.
struct Render
{
    int error = 0;
    Plane3 out{0, 0};
};

inline Render renderThrough(const Plane3& plane, const QList<PipeFilter*>& steps, int tileSize,
                            const char* readerName, ProcessingSettings* ps, CameraReader* reader)
{
    TileSize::s_width = TileSize::s_height = tileSize;
    ImagePipeline* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new PlaneSource(plane), ImagePipeline::Last);
    for (PipeFilter* f : steps)
        pipe->addFilter(f, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new TestVersion(readerName, ps, reader));
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
    Render r;
    const QSize size = stack->size();
    r.out = Plane3(size.width(), size.height());
    if (!pipetest::renderAll(*stack, r.out, &r.error) && r.error == 0)
        r.error = -1;
    return r;
}

inline Plane3 gradient(int w, int h, int maxValue = 65535)
{
    Plane3 p(w, h);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.at(x, y, c) = uint16_t((int64_t(x * 131 + y * 257 + c * 9001) * 7919) % (maxValue + 1));
    return p;
}

} // namespace filtertest
