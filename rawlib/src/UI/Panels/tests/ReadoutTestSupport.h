#pragma once
// Versions for the readout's tests: their tile stacks run a small pipe of known pixels whose
// camera-to-working-space step sits where the main pipe has it.
#include "../../../Pipe/tests/FilterTestSupport.h"

#include "Asset/AssetHub.h"
#include "Pipe/Pipe.h"
#include "Settings/SettingsAsset.h"

namespace readouttest {

using filtertest::Plane3;

// The pipe's environment, with the hub that hands completed tiles to their requestors.
inline void ensureReadoutEnvironment()
{
    filtertest::ensureEnvironment();
    AssetHub::instance();
}

// Stands where the main pipe has its camera-to-working-space step: it inverts the samples, so
// that its input (camera space) and the pipe's output differ everywhere.
class InvertStep : public pipetest::TestFilter
{
public:
    explicit InvertStep(bool invert = true) : m_invert(invert) {}
    QString name() const override { return QStringLiteral("CameraRgbToWorkingspace_Raw"); }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        if (!m_invert)
            return;
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    pipetest::px(img, x, y, c) = uint16_t(65535 - pipetest::px(img, x, y, c));
    }

private:
    bool m_invert;
};

class Idle : public pipetest::SkippedFilter
{
public:
    explicit Idle(int n) : m_name(QStringLiteral("Idle%1").arg(n)) {}
    QString name() const override { return m_name; }

private:
    QString m_name;
};

// The main pipe's camera step index, with idle steps before it, so that the readout's choice of
// step lands on the source for camera space and on the inverted output for working space.
inline ImagePipeline* readoutPipe(const Plane3& plane, bool invert = true)
{
    const int camera = Pipe::instance()->filter(QStringLiteral("CameraRgbToWorkingspace_Raw"))->step();
    auto* pipe = new ImagePipeline; // outlives the stacks' tiles: never deleted
    pipe->addFilter(new filtertest::PlaneSource(plane), ImagePipeline::Last);
    for (int i = 1; i < camera; ++i)
        pipe->addFilter(new Idle(i), ImagePipeline::Last);
    pipe->addFilter(new InvertStep(invert), ImagePipeline::Last);
    pipe->numberSteps();
    return pipe;
}

class ReadoutVersion : public VersionAsset
{
public:
    ReadoutVersion(const char* reader, const Plane3& plane, quint64 id, bool invert = true)
        : VersionAsset(BaseAssetPtr(), filtertest::testAllocator(), DbID(1, id)), m_reader(reader),
          m_pipe(readoutPipe(plane, invert))
    {
    }
    bool valid() override { return true; }
    BString readerName() override { return BString(m_reader); }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    ProcessingSettings* processingSettingsAcquire() override { return &m_settings; }
    void processingSettingsRelease(ProcessingSettings*) override {}
    AssetPtr<SettingsAsset> settingsAsset() override { return AssetPtr<SettingsAsset>(); }
    AssetPtr<TileStack> tileStack(int mip, bool crop) override
    {
        if (m_stack.isNull())
            m_stack = AssetPtr<TileStack>(new TileStack(*m_pipe, nullptr, AssetPtr<VersionAsset>(this), mip, crop));
        return m_stack;
    }

private:
    const char* m_reader;
    ImagePipeline* m_pipe;
    ProcessingSettings m_settings;
    AssetPtr<TileStack> m_stack;
};

} // namespace readouttest
