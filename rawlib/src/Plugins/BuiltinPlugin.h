/*
 * Declares a plug-in whose one active part is createDependency, together with the two data classes
 * it hands out. An object starts empty, its run method fetches the asset through the pipe
 * settings, and the getters then read what run left behind. The histogram object copies its
 * numbers and lets the asset go, while the metadata object keeps its asset and reads through it.
 */
#pragma once
// The library's own plug-in, "DorrinBuiltin": no filters, options or tools; it offers every
// plug-in the histogram after a pipe step ("histogram_<step>") and the file's metadata
// ("exiflist") as plug-in data.

#include "Plugins/kit/PluginHub_0.h"

#include "Asset/Asset.h"

class ExifAsset;
class HistogramAsset;

// The registration hooks return true because there is nothing to register that could fail.
class BuiltinPlugin : public Plugin_0
{
public:
    static const QString kName;

    int priority() override { return 0; }
    QString name() override { return kName; }
    QString group() override { return kName; }
    bool init(PluginHub_0* hub, int number, int groupId, const QString& bundlePath) override;
    bool registerFilters() override { return true; }
    bool registerOptions() override { return true; }
    bool finish() override { return true; }
    // Makes a new object on each call, or returns null for a name it doesn't know.
    PluginDependency* createDependency(const QString& name) override;
    void toolWidgetCreated(QWidget*) override {}
    QList<QString> toolFiles() override { return {}; }
    QList<QWidget*> toolWidgets() override { return {}; }

private:
    // These three are set by init; until then the hub is null and both numbers are -1.
    PluginHub_0* m_hub = nullptr;
    int m_number = -1;
    int m_groupId = -1;
};

// Before a completed run the getters give 256 zero bins per channel and zero totals.
class HistogramDataImpl : public HistogramData
{
public:
    explicit HistogramDataImpl(const QString& stepName);

    QList<PluginDependency*> prerequisites(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override
    {
        return {};
    }
    // Waits for the histogram of the step at mip level 4 and copies it.
    int run(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) override;
    bool requiresDisk() const override { return false; }
    QString filterName() const override { return m_stepName; }

    // Index 0 is red, 1 green, 2 blue and 3 luma in all the arrays, and run copies the asset's
    // channels in that same order.
    const QVector<unsigned int>& redBins() const override { return m_bins[0]; }
    const QVector<unsigned int>& greenBins() const override { return m_bins[1]; }
    const QVector<unsigned int>& blueBins() const override { return m_bins[2]; }
    const QVector<unsigned int>& lumaBins() const override { return m_bins[3]; }
    unsigned int totalSamples() const override { return m_total; }
    // The max...() getters give the asset's peak for a channel, whereas the max...Value() ones
    // give its high end.
    unsigned int maxRed() const override { return m_maxCount[0]; }
    unsigned int maxGreen() const override { return m_maxCount[1]; }
    unsigned int maxBlue() const override { return m_maxCount[2]; }
    unsigned int maxLuma() const override { return m_maxCount[3]; }
    unsigned short minRedValue() const override { return m_minValue[0]; }
    unsigned short minGreenValue() const override { return m_minValue[1]; }
    unsigned short minBlueValue() const override { return m_minValue[2]; }
    unsigned short minLumaValue() const override { return m_minValue[3]; }
    unsigned short maxRedValue() const override { return m_maxValue[0]; }
    unsigned short maxGreenValue() const override { return m_maxValue[1]; }
    unsigned short maxBlueValue() const override { return m_maxValue[2]; }
    unsigned short maxLumaValue() const override { return m_maxValue[3]; }

private:
    QString m_stepName;
    // Set only while a run is waiting for the asset; reset after the copy.
    AssetPtr<HistogramAsset> m_histogram;
    QVector<unsigned int> m_bins[4];
    unsigned int m_total = 0;
    unsigned int m_maxCount[4] = {};
    unsigned short m_maxValue[4] = {};
    unsigned short m_minValue[4] = {};
};

class ExifDataImpl : public ExifData
{
public:
    QList<PluginDependency*> prerequisites(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override
    {
        return {};
    }
    int run(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) override;
    bool requiresDisk() const override { return true; }
    QString filterName() const override { return QString(); }
    // Null until run has found an asset and that asset is valid and holds a list.
    const PluginOptionList_0* exif() const override;

private:
    // Kept after run, since exif() reads from it on each call.
    AssetPtr<ExifAsset> m_exif;
};
