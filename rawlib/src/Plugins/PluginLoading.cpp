// Loading the plug-in bundles of one folder, the table of pipe stages and the registration of the
// plug-ins' filters while the main pipe is built.
#include "Plugins/PluginManager.h"

#include "Plugins/BuiltinPlugin.h"
#include "Globals/Globals.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PluginWrapperFilter.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"

#include <QDebug>
#include <QDir>

#include <algorithm>
#include <memory>

// Loads each bundle of the folder in turn; one that fails is logged and dropped without stopping
// the rest. A library's number stays -1 until enter gives it one, and the code after the checks
// uses that to tell failure from success.
void PluginManager::loadPluginsInFolder(const QString& folder)
{
    QDir dir(folder);
    QStringList entries;
    if (dir.exists()) {
        // Sorting by name without regard to case fixes the load order, and with it the numbers and
        // the order among equal priorities.
        const QFileInfoList found = dir.entryInfoList({QStringLiteral("*.kvplugin")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                                      QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& info : found)
            entries.append(info.absoluteFilePath());
    }
    // The built-in plug-in comes in ahead of the first folder that holds a bundle, and the look-up
    // by name keeps later folders from adding it again. Folders without bundles do not bring it
    // in.
    if (!entries.isEmpty() && !lib(BuiltinPlugin::kName))
        entries.prepend(PluginLibrary::kBuiltinPath);

    for (const QString& entry : qAsConst(entries)) {
        // Owns the library until admit takes it, so each early continue also destroys and unloads
        // it.
        std::unique_ptr<PluginLibrary> library(new PluginLibrary(entry));
        QString failure;
        QString name;
        QString identifier;
        QString given;
        QString givenGroup;
        if (!library->init()) {
            // The text stays empty so that the reason is not logged twice; the number of -1 still
            // sends the library down the failure path.
            failure = QString(); // logged by init
        } else if (library->pluginData) {
            auto registerPlugin = reinterpret_cast<BRegisterPluginFunction>(library->resolve("RegisterPlugin"));
            auto getVersion = reinterpret_cast<BGetVersionFunction>(library->resolve("getVersion"));
            if (!registerPlugin)
                failure = QStringLiteral("Unable to resolve function: 'RegisterPlugin'");
            else if (!getVersion)
                failure = QStringLiteral("Unable to resolve function: 'getVersion'");
            else if (!checkPluginVersion(getVersion()))
                failure = QStringLiteral("Plugin SDK version mismatch: %1 (expected %2)")
                    .arg(QString::number(getVersion()), QString::number(7));
            else if (registerPlugin(&library->pluginData->data) != 0)
                failure = QStringLiteral("Error registering plugin (RegisterPluginPtr).");
            given = library->pluginData->name();
            givenGroup = library->pluginData->group();
        } else if (!library->plugin) {
            failure = QStringLiteral("Plugin library contained no recognizable symbols.");
        } else {
            given = library->plugin->name();
            givenGroup = library->plugin->group();
        }
        if (failure.isEmpty() && library->number < 0 && (library->plugin || library->pluginData)) {
            // Own copies: a literal of the plug-in lives in its library's memory.
            name = QString(given.constData(), given.size());
            const QString group(givenGroup.constData(), givenGroup.size());
            identifier = library->manifest.identifier();
            if (lib(name)) {
                failure = QStringLiteral("A plugin with the same name has already loaded.");
            } else if (m_byIdentifier.contains(identifier)) {
                failure = QStringLiteral("Plugin identifier (%1) is already in use.").arg(identifier);
            } else {
                // The plug-in learns its number and group before it is registered: a plug-in that
                // fails its checks leaves nothing behind that points at its library.
                const int number = m_nextNumber;
                // The first plug-in of a group lends its number as the group id. If number 4
                // brings a new group, its group id is 4, and number 5 in the same group also gets
                // 4. enter follows the same rule, so the plug-in and the registry agree.
                const int groupId = m_groupIds.value(group, number);
                const int version = library->plugin ? library->plugin->version() : 0;
                if (library->plugin && !m_pluginVersions.contains(version)) {
                    failure = QStringLiteral("Invalid plugin version number: %1. Plugin must be recompiled against "
                                             "the current SDK.")
                                  .arg(version);
                } else if (library->plugin &&
                           !library->plugin->init(PluginHubImpl::instance(), number, groupId, entry)) {
                    failure = QStringLiteral("Plugin reported an initialization error.");
                } else {
                    // Gives the library its number from m_nextNumber, which only admit moves on.
                    enter(library.get(), name, identifier, group);
                    // Must follow enter, since the number is still -1 before it.
                    if (library->pluginData)
                        library->pluginData->data.handle = BHandle(library->number);
                }
            }
        }
        if (library->number < 0) {
            if (!failure.isEmpty()) {
                qDebug().noquote() << QStringLiteral("Error loading plugin: %1").arg(entry);
                qDebug().noquote() << failure;
                qDebug() << "";
            }
            // Its object goes before its code is unloaded.
            delete library->plugin;
            library->plugin = nullptr;
            continue;
        }
        // One plug-in outside the white list is enough to turn slow tiles on for the whole
        // manager; nothing here turns them off again.
        if (!m_whiteList.contains(name)) {
            qDebug().noquote() << "Warning: slow tiles used because plugin is not white listed: " + name;
            m_slowTiles = true;
        }
        // Ownership passes to m_libraries here, and the next number becomes free for use.
        admit(library.release());
        PluginHubImpl::instance(); // every loaded plug-in may declare options through it
    }
}

void PluginManager::initPipeStages()
{
    // Each stage number is paired with the name of the filter that addPluginFilters uses as its
    // anchor. Two stages may share an anchor, as 450 and 500 do with SelectiveColor.
    static const struct
    {
        int stage;
        const char* name;
    } kStages[] = {
        {30, "NoiseNinja"},      {35, "DeGamma"},          {40, "Positive Vignette"}, {50, "Exposure"},
        {100, "FillLight"},      {150, "WhiteBalance"},    {200, "Gamma"},            {225, "CM14To16BitFilter"},
        {250, "RgbToLab"},       {300, "Sharpen"},         {350, "LabToRgb"},         {450, "SelectiveColor"},
        {500, "SelectiveColor"}, {510, "Color"},           {550, "Curves"},           {600, "Negative Vignette"},
        {610, "Negative Vignette"}, {650, "End"},
    };
    m_pipeStages.clear();
    for (const auto& s : kStages)
        m_pipeStages.insert(s.stage, BString(s.name));
}

// Lets the factory-made plug-ins register their filters, lowest priority first. Function-table
// plug-ins are passed over, as addPluginFilters places theirs.
void PluginManager::initializePlugins()
{
    QList<QPair<int, Plugin_0*>> order; // (priority, plug-in), later loads first among equals
    for (int i = m_libraries.size() - 1; i >= 0; --i)
        if (Plugin_0* plugin = m_libraries.at(i)->plugin)
            order.append({plugin->priority(), plugin});
    // The sort must be stable to keep the reversed load order among equals: A, B and C loaded in
    // that order with priorities 2, 1 and 2 are listed as C, B, A and run as B, C, A.
    std::stable_sort(order.begin(), order.end(),
                     [](const QPair<int, Plugin_0*>& a, const QPair<int, Plugin_0*>& b) { return a.first < b.first; });
    for (const auto& entry : qAsConst(order)) {
        qDebug().noquote() << "Registering Kestravon plugin... " + entry.second->name();
        entry.second->registerFilters();
        entry.second->finish();
    }
}

// ---- function-table plug-ins ----

void PluginManager::notifyPluginData(PluginLibrary* library, OptionData& data, bool aboutToChange)
{
    Plugin* record = library ? library->pluginData : nullptr;
    if (!record)
        return;
    // A plug-in may leave either callback null and is then simply not told of that event.
    BOptionCallback callback = aboutToChange ? record->optionAboutToChange : record->settingsChanged;
    if (callback)
        callback(&record->data, &data);
}

void PluginManager::unregisterPluginData(PluginLibrary* library)
{
    if (!library || !library->pluginData)
        return;
    // The export is optional. It gets the record itself, so this has to run while pluginData still
    // exists, as cleanup does.
    if (auto unregister = reinterpret_cast<BUnRegisterPluginFunction>(library->resolve("unRegisterPlugin")))
        unregister(&library->pluginData->data);
}

// Wraps each function-table record that has a routine for a stage in a filter and places it at
// that stage's anchor. One record can yield several filters, one for each such stage.
void PluginManager::addPluginFilters(Pipe* target)
{
    ImagePipeline* pipe = target;
    if (!pipe)
        return;
    for (auto stage = m_pipeStages.cbegin(); stage != m_pipeStages.cend(); ++stage) {
        // (priority, record), later loads first among equal priorities.
        QList<QPair<int, Plugin*>> records;
        for (int i = m_libraries.size() - 1; i >= 0; --i) {
            Plugin* record = m_libraries.at(i)->pluginData;
            if (record && record->pipeRoutines.contains(stage.key()))
                records.append({record->stagePriorities.value(stage.key(), 0), record});
        }
        if (records.isEmpty())
            continue;
        std::stable_sort(records.begin(), records.end(),
                         [](const QPair<int, Plugin*>& a, const QPair<int, Plugin*>& b) { return a.first < b.first; });
        // Moves to each filter once it is added, so the next goes in front of it. With priorities
        // 1 and 5 at stage 100, the first goes before FillLight and the second before the first,
        // giving 5, 1, FillLight.
        QString anchor = stage.value().toQString();
        for (const auto& entry : qAsConst(records)) {
            auto* filter = new PluginWrapperFilter(entry.second, stage.key());
            const QString name = filter->name();
            bool added;
            if (stage.key() == Plugin::kLastStage) {
                // The last filter is looked up anew for each record, so here the filters follow
                // one another in rising priority, the reverse of the other stages. An empty pipe
                // has nothing to follow, and the filter is refused.
                PipeFilter* last = pipe->filters().isEmpty() ? nullptr : pipe->filters().last();
                added = last && pipe->addFilter(filter, ImagePipeline::After, last->name());
            } else {
                added = pipe->addFilter(filter, ImagePipeline::Before, anchor);
            }
            // After a refusal the anchor stays at the last filter that was added, so the remaining
            // records still find their place. The refused filter is still owned here and is
            // deleted.
            if (added) {
                anchor = name;
            } else {
                qDebug().noquote() << "Plugin filter not added " + name;
                delete filter;
            }
        }
    }
}
