// The hub's registration-time services: filters and steps, options, ids, version and storage
// properties, tools.
#include "Plugins/PluginHubImpl.h"

#include "Commands/Commander.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Pipe/ImagePipeline.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Pipe/PluginPipeFilter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>

#include <atomic>

const char* const PluginHubImpl::kVersionText = "9.0.2.0";

namespace {
std::atomic<PluginHubImpl*> s_existing{nullptr};
} // namespace

PluginHubImpl* PluginHubImpl::instance()
{
    static PluginHubImpl s_hub;
    return &s_hub;
}

PluginHubImpl* PluginHubImpl::existing()
{
    return s_existing.load();
}

PluginHubImpl::PluginHubImpl()
{
    s_existing.store(this);
    connect(Commander::instance(), &Commander::hotnessChanged, this, &PluginHubImpl::doHotnessChanged);
}

// ---- filters and steps ----

template <class Adapter, class Filter>
bool PluginHubImpl::insert(Filter* filter, Placement placement, const QString& step)
{
    if (!m_pipe || !filter)
        return false;
    QString anchor = step;
    int where = int(placement);
    // No filter of the library bears the noise stage's name: it stands between the highlights
    // and the lens corrections.
    if (step == QLatin1String("NoiseNinja")) {
        if (where == Before) {
            where = After;
            anchor = QStringLiteral("Highlights");
        } else {
            where = Before;
            anchor = QStringLiteral("SpatialDistortion");
        }
    }
    if (where < Prepend || where > After)
        return false;
    auto* adapter = new Adapter(*filter);
    if (!m_pipe->addFilter(adapter, ImagePipeline::Placement(where), anchor)) {
        delete adapter;
        return false;
    }
    return true;
}

bool PluginHubImpl::addFilter(PluginFilter_0* filter, Placement placement, const QString& step)
{
    return insert<PluginPipeFilter>(filter, placement, step);
}

bool PluginHubImpl::addFilter(PluginLayerFilter_0* filter, Placement placement, const QString& step)
{
    return insert<PluginPipeLayerFilter>(filter, placement, step);
}

int PluginHubImpl::stepOfName(const QString& name)
{
    if (m_pipe)
        return -1; // the main pipe is being built; its steps are not numbered yet
    Pipe* pipe = Pipe::instance();
    PipeFilter* filter = pipe ? pipe->filter(name) : nullptr;
    return filter ? filter->step() : -1;
}

int PluginHubImpl::step(const PluginFilter_0* filter)
{
    return filter ? stepOfName(filter->name()) : -1;
}

int PluginHubImpl::step(const PluginLayerFilter_0* filter)
{
    return filter ? stepOfName(filter->name()) : -1;
}

int PluginHubImpl::step(const QString& name)
{
    return stepOfName(name);
}

QString PluginHubImpl::filterNameForStep(int step)
{
    if (m_pipe)
        return QString();
    Pipe* pipe = Pipe::instance();
    if (!pipe || step < 0 || step >= pipe->filterCount())
        return QString();
    PipeFilter* filter = pipe->filterAt(step);
    return filter ? filter->name() : QString();
}

// ---- options ----

namespace {
QString groupNameOf(int groupId)
{
    return globals && globals->pluginManager ? globals->pluginManager->groupName(groupId) : QString();
}
} // namespace

bool PluginHubImpl::addBoolOption(int id, const QString& name, const QString& displayName,
                                  const QString& description, const QString& filterName, bool defaultValue,
                                  bool zeroValue, int attributes)
{
    if (m_currentGroupId == 0)
        return false;
    return OptionList::madd(id, m_currentGroupId, name, displayName, groupNameOf(m_currentGroupId), description,
                            defaultValue, zeroValue, unsigned(attributes), filterName);
}

bool PluginHubImpl::addIntOption(int id, const QString& name, const QString& displayName, const QString& description,
                                 const QString& filterName, int defaultValue, int zeroValue, int attributes)
{
    if (m_currentGroupId == 0)
        return false;
    return OptionList::madd(id, m_currentGroupId, name, displayName, groupNameOf(m_currentGroupId), description,
                            defaultValue, zeroValue, unsigned(attributes), filterName);
}

bool PluginHubImpl::addStringOption(int id, const QString& name, const QString& displayName,
                                    const QString& description, const QString& filterName,
                                    const QString& defaultValue, const QString& zeroValue, int attributes)
{
    if (m_currentGroupId == 0)
        return false;
    return OptionList::madd(id, m_currentGroupId, name, displayName, groupNameOf(m_currentGroupId), description,
                            defaultValue, zeroValue, unsigned(attributes), filterName);
}

bool PluginHubImpl::addDoubleOption(int id, const QString& name, const QString& displayName,
                                    const QString& description, const QString& filterName, double defaultValue,
                                    double zeroValue, int attributes)
{
    if (m_currentGroupId == 0)
        return false;
    return OptionList::madd(id, m_currentGroupId, name, displayName, groupNameOf(m_currentGroupId), description,
                            defaultValue, zeroValue, unsigned(attributes), filterName);
}

int PluginHubImpl::optionIdForName(const QString& optionName, int owner)
{
    BaseOptionList* defaults = OptionList::s_ZeroTable ? OptionList::s_ZeroTable->defaultList() : nullptr;
    return defaults ? defaults->idFromName(optionName, owner) : -1;
}

int PluginHubImpl::exifIdForName(const QString& optionName)
{
    return ExifList::exifIdFromName(optionName);
}

void PluginHubImpl::registerPluginOptions()
{
    if (!globals || !globals->pluginManager)
        return;
    const QList<PluginLibrary*> libraries = globals->pluginManager->libraries();
    for (PluginLibrary* library : libraries)
        if (library->error.isEmpty())
            registerPluginOptions(library);
}

void PluginHubImpl::registerPluginOptions(PluginLibrary* library)
{
    if (!library)
        return;
    m_currentGroupId = library->groupId;
    QString failure;
    try {
        if (library->plugin)
            library->plugin->registerOptions();
        else if (library->pluginData)
            failure = library->buildDefaults();
    } catch (const QString& thrown) {
        failure = thrown;
    }
    if (!failure.isEmpty())
        library->error = failure;
    m_currentGroupId = 0;
}

// ---- tools ----

void PluginHubImpl::collectTools()
{
    if (m_toolsCollected || !globals || !globals->pluginManager)
        return;
    const QList<PluginLibrary*> libraries = globals->pluginManager->libraries();
    for (PluginLibrary* library : libraries) {
        if (!library->error.isEmpty() || !library->plugin)
            continue;
        const QString identifier = library->manifest.identifier();
        const QList<QWidget*> widgets = library->plugin->toolWidgets();
        m_toolWidgetList += widgets;
        m_toolWidgetsById.insert(identifier, widgets);
        QList<QString> files;
        const QDir ui(library->bundlePath + QLatin1String("/ui"));
        for (const QString& file : library->plugin->toolFiles())
            files.append(QFileInfo(ui, file).absoluteFilePath());
        m_toolFileList += files;
        m_toolFilesById.insert(identifier, files);
    }
    m_toolsCollected = true;
}

QList<QWidget*> PluginHubImpl::toolWidgets()
{
    collectTools();
    return m_toolWidgetList;
}

QList<QString> PluginHubImpl::toolFiles()
{
    collectTools();
    return m_toolFileList;
}

QList<QWidget*> PluginHubImpl::toolWidgets(const QString& identifier)
{
    collectTools();
    return m_toolWidgetsById.value(identifier);
}

QList<QString> PluginHubImpl::toolFiles(const QString& identifier)
{
    collectTools();
    return m_toolFilesById.value(identifier);
}

void PluginHubImpl::settingWidgetCreated(QWidget* widget)
{
    if (!widget || !globals || !globals->pluginManager)
        return;
    const QString name = widget->property("DORRIN_PLUGIN_NAME").toString();
    if (name.isEmpty())
        return;
    PluginLibrary* library = globals->pluginManager->lib(name);
    if (library && library->plugin)
        library->plugin->toolWidgetCreated(widget);
}

// ---- properties ----

void PluginHubImpl::parseVersion(const QString& text, unsigned int& major, unsigned int& minor, unsigned int& sub,
                                 QString& revision)
{
    const int dash = text.indexOf(QLatin1Char('-'));
    revision = dash < 0 ? QString() : text.mid(dash + 1);
    const QStringList numbers = (dash < 0 ? text : text.left(dash)).split(QLatin1Char('.'));
    auto number = [&numbers](int i) { return i < numbers.size() ? numbers.at(i).toUInt() : 0u; };
    major = number(0);
    minor = number(1);
    sub = number(2);
}

unsigned int PluginHubImpl::dorrinMajorVersionProperty() const
{
    unsigned int a, b, c;
    QString r;
    parseVersion(QString::fromLatin1(kVersionText), a, b, c, r);
    return a;
}

unsigned int PluginHubImpl::dorrinMinorVersionProperty() const
{
    unsigned int a, b, c;
    QString r;
    parseVersion(QString::fromLatin1(kVersionText), a, b, c, r);
    return b;
}

unsigned int PluginHubImpl::dorrinSubVersionProperty() const
{
    unsigned int a, b, c;
    QString r;
    parseVersion(QString::fromLatin1(kVersionText), a, b, c, r);
    return c;
}

QString PluginHubImpl::dorrinRevisionProperty() const
{
    unsigned int a, b, c;
    QString r;
    parseVersion(QString::fromLatin1(kVersionText), a, b, c, r);
    return r;
}

QString PluginHubImpl::pluginStorageHomeProperty() const
{
    const QString home = globals ? globals->userHome.toQString() : QDir::homePath();
    const QString folder = QDir(home).absoluteFilePath(QStringLiteral("PluginData"));
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(folder);
    return folder;
}
