/*
 * Serves two kinds of plug-in data, built by name in createDependency and filled later by their
 * run methods. Both runs follow one path: reach the version through the pipe settings, record the
 * asset with an AutoUser, then wait for it. A wait that can't be met leaves run by an exception,
 * so run must be able to start again from the top, and the asset pointer kept as a member carries
 * over between attempts.
 */
#include "Plugins/BuiltinPlugin.h"

#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/HistogramAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeSettings.h"
#include "Plugins/PluginOptionListImpl.h"
#include "Plugins/PluginPipeSettingsImpl.h"
#include "Asset/VersionAsset.h"

const QString BuiltinPlugin::kName = QStringLiteral("DorrinBuiltin");

namespace {
const QString kHistogramPrefix = QStringLiteral("histogram_");

// Gives a null pointer when the settings are of another implementation or carry no pipe settings,
// so callers test for null.
AssetPtr<VersionAsset> versionOf(const PluginPipeSettings_0& pipe)
{
    auto* view = dynamic_cast<const PluginPipeSettingsImpl*>(&pipe);
    return view && view->pipeSettings() ? view->pipeSettings()->version() : AssetPtr<VersionAsset>();
}

// Ends the run until the asset is ready; the wrapper's task runs again then.
void waitFor(Asset* asset)
{
    // The list arrives with its lock held. When blocked, it leaves with the exception still
    // locked; only the ready path unlocks it here.
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid())
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
}
} // namespace

bool BuiltinPlugin::init(PluginHub_0* hub, int number, int groupId, const QString&)
{
    m_hub = hub;
    m_number = number;
    m_groupId = groupId;
    return true;
}

PluginDependency* BuiltinPlugin::createDependency(const QString& name)
{
    if (name.startsWith(kHistogramPrefix)) {
        // "histogram_X" yields step "X"; a step the pipe doesn't have gives no object.
        const QString step = name.mid(kHistogramPrefix.size());
        Pipe* pipe = Pipe::instance();
        return pipe && pipe->hasFilter(step) ? new HistogramDataImpl(step) : nullptr;
    }
    if (name == QLatin1String("exiflist"))
        return new ExifDataImpl;
    return nullptr;
}

// ---- histogram ----

HistogramDataImpl::HistogramDataImpl(const QString& stepName) : m_stepName(stepName)
{
    for (QVector<unsigned int>& bins : m_bins)
        bins.fill(0, 256);
}

int HistogramDataImpl::run(const PluginImageSettings_0&, const PluginPipeSettings_0& pipe)
{
    // Made once and kept, so a rerun after a block waits on the same asset instead of starting
    // another.
    if (m_histogram.isNull()) {
        AssetPtr<VersionAsset> version = versionOf(pipe);
        if (version.isNull())
            return 0;
        m_histogram = AssetPtr<HistogramAsset>(new HistogramAsset(version, m_stepName, 4));
    }
    AutoUser user;
    user.record(m_histogram.asset());
    waitFor(m_histogram.asset());
    const HistogramAssetData& data = m_histogram->data();
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 256; ++i)
            m_bins[c][i] = data.bins[c][i];
        m_maxCount[c] = data.peak[c];
        m_minValue[c] = static_cast<unsigned short>(data.low[c]);
        m_maxValue[c] = static_cast<unsigned short>(data.high[c]);
    }
    m_total = data.count;
    user.clear();
    // Dropped once copied, so a later run takes a fresh histogram.
    m_histogram.reset();
    return 1;
}

// ---- metadata ----

int ExifDataImpl::run(const PluginImageSettings_0&, const PluginPipeSettings_0& pipe)
{
    if (m_exif.isNull()) {
        AssetPtr<VersionAsset> version = versionOf(pipe);
        AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
        if (!master.isNull())
            m_exif = master->exifAsset();
        // Missing metadata still counts as success; exif() then answers null.
        if (m_exif.isNull())
            return 1;
    }
    AutoUser user;
    user.record(m_exif.asset());
    waitFor(m_exif.asset());
    return 1;
}

const PluginOptionList_0* ExifDataImpl::exif() const
{
    if (m_exif.isNull() || !m_exif->valid() || !m_exif->exifList)
        return nullptr;
    return m_exif->exifList->proxy();
}
