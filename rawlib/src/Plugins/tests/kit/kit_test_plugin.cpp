// A plug-in built against the plug-in kit alone: a per-tile filter before "Curves" that marks
// every tile it runs on, a layer filter after it, one option of its group, and plug-in data
// ("counter") that asks to be run again twice, and data that fails ("failing"). The test reads its counters through
// "kitTestState". The environment variable KIT_TEST_VERSION changes the version it reports.
#include "Plugins/kit/PluginHub_0.h"

#include <QAtomicInt>
#include <QByteArray>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
struct State
{
    QAtomicInt tileRuns;
    QAtomicInt layerRuns;
    QAtomicInt dataRuns;
    QAtomicInt filtersAdded;
    int groupId = -1;
    int number = -1;
    bool optionAdded = false;
    PluginHub_0* hub = nullptr;
    QAtomicInt toolWidgets;
    QWidget* toolWidget = nullptr;
};
State s_state;

class MarkFilter : public PluginFilter_0
{
public:
    QString name() const override { return QStringLiteral("KitMark"); }
    bool needsToRun(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return true; }
    bool isSlow(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
    bool isLargeRadius(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
    bool isPixelSource(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
    QTransform transform(const PluginImageSettings_0&, const PluginPipeSettings_0&, const QSize&) const override
    {
        return QTransform();
    }
    QSize size(const PluginImageSettings_0&, const PluginPipeSettings_0&, const QSize& in) const override { return in; }
    // The tile of the step before, at the same place: it must be ready first.
    QList<PluginDependency*> prerequisites(const PluginImageSettings_0&, const PluginPipeSettings_0& pipe,
                                           PluginTile_0& tile) const override
    {
        QList<PluginDependency*> list;
        if (PluginTile_0* before = pipe.tileAt(tile.col(), tile.row(), tile.step() - 1, -1))
            list.append(before);
        return list;
    }
    // The tile's image holds the step before's pixels already (the filter works in place).
    bool run(const PluginImageSettings_0&, const PluginPipeSettings_0&, PluginTile_0& tile) const override
    {
        PluginImage_0* image = tile.image();
        // The first pixel of every tile becomes a marker the test finds in the output.
        for (int c = 0; c < image->numChannels(); ++c)
            image->scanLine16(0)[c * image->planeWords()] = 12345;
        s_state.tileRuns.ref();
        return true;
    }
};

class CountLayerFilter : public PluginLayerFilter_0
{
public:
    QString name() const override { return QStringLiteral("KitLayer"); }
    bool needsToRun(const PluginImageSettings_0&, const PluginPipeSettings_0&,
                    const PluginOptionList_0&) const override
    {
        return true;
    }
    bool isSlow(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
    bool isLargeRadius(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override { return false; }
    QList<PluginDependency*> prerequisites(const PluginImageSettings_0&, const PluginPipeSettings_0&,
                                           PluginTile_0&) const override
    {
        return {};
    }
    bool run(const PluginImageSettings_0&, const PluginPipeSettings_0&, PluginTile_0& tile, const PluginOptionList_0&,
             int) const override
    {
        tile.setNeedsBlending(false);
        s_state.layerRuns.ref();
        return true;
    }
};

class CounterData : public PluginData_0
{
public:
    QList<PluginDependency*> prerequisites(const PluginImageSettings_0&, const PluginPipeSettings_0&) const override
    {
        return {};
    }
    explicit CounterData(bool fails = false) : m_fails(fails) {}
    int run(const PluginImageSettings_0&, const PluginPipeSettings_0&) override
    {
        s_state.dataRuns.ref();
        if (m_fails)
            return 0;
        return ++m_runs < 3 ? 2 : 1;
    }
    bool requiresDisk() const override { return false; }
    QString filterName() const override { return QStringLiteral("KitMark"); }
    int m_runs = 0;
    bool m_fails;
};

class KitPlugin : public Plugin_0
{
public:
    int version() override
    {
        const QByteArray v = qgetenv("KIT_TEST_VERSION");
        return v.isEmpty() ? 3 : v.toInt();
    }
    int priority() override { return 5; }
    QString name() override
    {
        const QByteArray n = qgetenv("KIT_TEST_NAME");
        return n.isEmpty() ? QStringLiteral("KitTest") : QString::fromLatin1(n);
    }
    QString group() override { return QStringLiteral("KitGroup"); }
    bool init(PluginHub_0* hub, int number, int groupId, const QString&) override
    {
        s_state.hub = hub;
        s_state.number = number;
        s_state.groupId = groupId;
        return qgetenv("KIT_TEST_FAIL_INIT").isEmpty();
    }
    bool registerFilters() override
    {
        if (s_state.hub->addFilter(&m_mark, PluginHub_0::Before, QStringLiteral("Curves")))
            s_state.filtersAdded.ref();
        if (s_state.hub->addFilter(&m_layer, PluginHub_0::After, QStringLiteral("KitMark")))
            s_state.filtersAdded.ref();
        return true;
    }
    bool registerOptions() override
    {
        s_state.optionAdded = s_state.hub->addIntOption(1, QStringLiteral("kitstrength"), QStringLiteral("Strength"),
                                                        QStringLiteral("How strong the mark is"),
                                                        QStringLiteral("KitMark"), 7, 0, 0);
        return true;
    }
    bool finish() override { return true; }
    PluginDependency* createDependency(const QString& name) override
    {
        // "failing": data whose run fails at once.
        if (name != QLatin1String("counter") && name != QLatin1String("failing"))
            return nullptr;
        // The plug-in owns its data objects; the host only borrows them.
        m_data.emplace_back(new CounterData(name == QLatin1String("failing")));
        return m_data.back().get();
    }
    void toolWidgetCreated(QWidget* widget) override
    {
        s_state.toolWidgets.ref();
        s_state.toolWidget = widget;
    }
    QList<QString> toolFiles() override { return {QStringLiteral("kit.ui")}; }
    QList<QWidget*> toolWidgets() override { return {}; }

private:
    MarkFilter m_mark;
    CountLayerFilter m_layer;
    std::vector<std::unique_ptr<CounterData>> m_data;
};
} // namespace

extern "C" __attribute__((visibility("default"))) Plugin_0* d5plugin()
{
    return new KitPlugin;
}

extern "C" __attribute__((visibility("default"))) void* kitTestState()
{
    return &s_state;
}
