/*
 * Runs two flows between the presets folder and the manager: files become one list of groups sent
 * out with presetsLoaded, and the manager's change signals lead back to writing or deleting files.
 * The flows would feed each other, so m_loading keeps a load from saving, and blocked watcher
 * signals keep a save from causing a reload. The built-in file list and the manager have to be set
 * before watch(), whose first load uses both. A load also merges in the category group when an
 * engine supplies one, and that step may itself write files. Failed writes and deletions are
 * reported through the manager's storeFailed signal.
 */
#include "PresetFileSystemSynchronizer.h"

#include "Environment.h"
#include "ILMVAIEngine.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetStorage.h"

#include <QDebug>
#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

PresetFileSystemSynchronizer::PresetFileSystemSynchronizer(QObject* parent)
    : QObject(parent), m_watchedDirectory(Environment::presetsLocation()), m_watcher(new QFileSystemWatcher(this))
{
    // Blocked from the start, so no change is reported before watch() has done its first load and
    // the mute after it has run out.
    m_watcher->blockSignals(true);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PresetFileSystemSynchronizer::loadPresets);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &PresetFileSystemSynchronizer::loadPresets);
    addWatchedPresetFiles();
}

PresetFileSystemSynchronizer::~PresetFileSystemSynchronizer()
{
    // The reference group is never part of the list sent out, so it is owned here.
    delete m_referenceCategoryGroup;
}

void PresetFileSystemSynchronizer::setWatchedDirectory(const QString& folder)
{
    m_watchedDirectory = folder;
    addWatchedPresetFiles();
}

void PresetFileSystemSynchronizer::setSynchronizedPresetManager(PresetManager* manager)
{
    // Held in a QPointer, which becomes null when the manager is destroyed; the saves and reports
    // test it for that reason.
    m_manager = manager;
    if (!manager)
        return;
    connect(this, &PresetFileSystemSynchronizer::presetsLoaded, manager, &PresetManager::setPresetGroups);
    connect(manager, &PresetManager::presetRemoved, this, &PresetFileSystemSynchronizer::savePresets);
    connect(manager, &PresetManager::presetAdded, this, &PresetFileSystemSynchronizer::savePresets);
    connect(manager, &PresetManager::presetChanged, this, &PresetFileSystemSynchronizer::savePresets);
    connect(manager, &PresetManager::presetGroupsChanged, this, &PresetFileSystemSynchronizer::savePresets);
    connect(manager, &PresetManager::presetGroupAdded, this, &PresetFileSystemSynchronizer::savePresets);
    // Uses the signal sent before the removal, because deleteGroup() still needs the group itself
    // to find its file and name it in a message.
    connect(manager, &PresetManager::presetGroupAboutToBeRemoved, this, &PresetFileSystemSynchronizer::deleteGroup);
}

void PresetFileSystemSynchronizer::watch()
{
    if (m_watching)
        return;
    m_watching = true;
    // This load may write files in setupCategoryGroup(). The watcher is still blocked at that
    // point, and the mute that follows covers notices that arrive late.
    loadPresets();
    muteWatcher();
}

void PresetFileSystemSynchronizer::stop()
{
    if (m_watching)
        m_watcher->blockSignals(true);
}

// Blocks the watcher now and lets it through again after the mute; the first pending timer
// re-opens it (the mute is not cumulative).
void PresetFileSystemSynchronizer::muteWatcher()
{
    // Signals of a blocked object are dropped, not queued, so notices of the program's own writes
    // do not turn up after the mute.
    m_watcher->blockSignals(true);
    QTimer::singleShot(kMuteMs, this, [this] {
        // The paths are renewed before the signals are let through, because a file that was
        // removed or replaced drops out of the watcher.
        addWatchedPresetFiles();
        m_watcher->blockSignals(false);
    });
}

void PresetFileSystemSynchronizer::addWatchedPresetFiles()
{
    const QString folder = Environment::presetsLocation();
    // The empty checks here and before addPaths() avoid the warning Qt prints for an empty list.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    // A folder that cannot be made is said by the save that needs it.
    (void)QDir().mkpath(folder);
    // Watching the folder reports files that come and go, watching each file reports changed
    // contents. The folder must exist before it can be added, hence the mkpath() first.
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    const QDir dir(folder);
    QStringList files;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files))
        files << entry.absoluteFilePath();
    if (!files.isEmpty())
        m_watcher->addPaths(files);
}

void PresetFileSystemSynchronizer::loadPresets()
{
    QList<PresetGroup*> groups;
    for (const QString& path : m_builtInFiles)
        groups += PresetFile::fromFile(path, true, true).groups();
    PresetDirectoryLoader loader(Environment::presetsLocation());
    loader.load();
    QList<PresetGroup*> user = loader.groups();
    // The order goes by character code, so "Zoo" comes before "alpha"; equal names keep the
    // loader's order. Built-in groups are not sorted and stay in front, in file order.
    std::stable_sort(user.begin(), user.end(),
                     [](const PresetGroup* a, const PresetGroup* b) { return a->name() < b->name(); });
    groups += user;
    setupCategoryGroup(groups);
    // The manager may answer the new list with its change signals while the emit runs.
    // savePresets() ignores them as long as this flag is set; otherwise each load would write back
    // what it had just read.
    m_loading = true;
    emit presetsLoaded(groups);
    m_loading = false;
    // A file written meanwhile by an editor is watched from now on.
    addWatchedPresetFiles();
}

void PresetFileSystemSynchronizer::savePresets()
{
    if (m_loading || !m_manager)
        return;
    muteWatcher();
    PresetDirectorySaver saver(m_manager->groups());
    if (!saver.save(Environment::presetsLocation()))
        reportSaveFailure(saver.bothKept());
}

void PresetFileSystemSynchronizer::reportSaveFailure(const QStringList& bothKept)
{
    const QString folder = Environment::presetsLocation();
    QString text = tr("The presets could not be saved in %1: the files there are as they were, and the changes "
                      "last only until the program ends.").arg(folder);
    if (!bothKept.isEmpty()) {
        QStringList pairs;
        // The names come as pairs in a flat list: four entries give two pairs, and an odd last
        // entry would be left out.
        for (int i = 0; i + 1 < bothKept.size(); i += 2)
            pairs << tr("\"%1\" and \"%2\"").arg(bothKept[i], bothKept[i + 1]);
        // The folder and the pairs go into a single arg() call, so a "%2" within the folder's name
        // is not mistaken for a place marker.
        text = tr("The presets could not be saved in %1: a renamed group is now in two files that could not be "
                  "removed, %2, and comes back twice at the next start unless one of them is deleted.")
                   .arg(folder, pairs.join(QStringLiteral(", ")));
    }
    qWarning().noquote() << text;
    if (m_manager)
        emit m_manager->storeFailed(text);
}

void PresetFileSystemSynchronizer::deleteGroup(PresetGroup* group)
{
    muteWatcher();
    PresetGroupDeleter deleter(group);
    const QString folder = Environment::presetsLocation();
    // A failed deletion is reported only if a file is really left in the folder, since only then
    // can the group return.
    if (!deleter.deleteGroup(folder) && deleter.fileStays(folder) && m_manager)
        emit m_manager->storeFailed(tr("The file of the preset group \"%1\" could not be removed: the group is back "
                                       "at the next start.").arg(group->name()));
}

// Each call parses the engine's XML anew and returns a separate group that the caller owns, or
// null when there is no engine, no data, no group or broken XML.
PresetGroup* PresetFileSystemSynchronizer::loadDefaultCategoryGroup()
{
    ILMVAIEngine* engine = Environment::aiEngine();
    if (!engine)
        return nullptr;
    int size = 0;
    // The call with a null buffer asks for the size only; the second call fills a buffer of that
    // size.
    if (!engine->GetCategoryPresets(&size, nullptr) || size <= 0)
        return nullptr;
    std::vector<char> buffer(size_t(size), 0);
    if (!engine->GetCategoryPresets(&size, buffer.data()))
        return nullptr;
    // The text ends at the first zero byte or at the end of the buffer: 100 bytes holding 99
    // characters and a terminator give the reader 99 bytes.
    QXmlStreamReader reader(QByteArray(buffer.data(), int(strnlen(buffer.data(), buffer.size()))));
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("profiles"))
            continue;
        if (reader.name() != QLatin1String("group")) {
            reader.skipCurrentElement();
            continue;
        }
        PresetGroup* group = PresetGroup::fromXml(reader, false, true);
        if (!reader.hasError())
            return group;
        delete group;
        return nullptr;
    }
    return nullptr;
}

void PresetFileSystemSynchronizer::setupCategoryGroup(QList<PresetGroup*>& groups)
{
    if (!Environment::aiEngine())
        return;
    PresetGroup* reference = loadDefaultCategoryGroup();
    if (!reference)
        return;
    // Every load brings a fresh reference, so the one from the load before is released first.
    delete m_referenceCategoryGroup;
    m_referenceCategoryGroup = reference;
    const QString uuid = reference->uuid();

    PresetGroup* category = nullptr;
    auto stored = std::find_if(groups.begin(), groups.end(), [&](PresetGroup* g) { return g->uuid() == uuid; });
    if (stored != groups.end()) {
        PresetGroup* found = *stored;
        // The stored group leaves the list in either case. A match is put back at the front
        // further down; a mismatch is deleted and replaced by a newly parsed group.
        groups.erase(stored);
        if (found->matchesUUIDs(*reference))
            category = found;
        else
            delete found;
    }

    if (!category) {
        // Parsed a second time because this copy goes into the catalogue, where it can be changed,
        // while the reference must stay as the engine gave it for reverting.
        category = loadDefaultCategoryGroup();
        if (!category)
            return;
        category->setSavedAsReadOnly(true);
        // This mark lets a later replacement tell the engine's presets, which it drops, from those
        // it has to keep.
        for (const auto& p : category->presets())
            p->pristine = true;
        QList<PresetGroup*> toSave{category};

        // An older copy under the same name keeps only what the user added or changed.
        const QString categoryName = category->name();
        auto old = std::find_if(groups.begin(), groups.end(),
                                [&](PresetGroup* g) { return g->name() == categoryName && !g->uuid().isEmpty(); });
        if (old != groups.end()) {
            PresetGroup* outdated = *old;
            QList<QSharedPointer<Preset>> kept;
            for (const auto& p : outdated->presets())
                if (!p->pristine)
                    kept.append(p);
            if (kept.isEmpty()) {
                groups.erase(old);
                delete outdated;
            } else {
                outdated->setPresets(kept);
                // Without a uuid the group no longer counts as category-made, so the renaming
                // below and the last loop, which both go by the uuid, leave it alone and the flags
                // set here stand.
                outdated->setUuid(QString());
                outdated->setReadOnly(false);
                outdated->setSavedAsReadOnly(false);
                toSave.append(outdated);
                const auto taken = [&](const QString& name) {
                    return std::any_of(groups.begin(), groups.end(),
                                       [&](PresetGroup* g) { return g != outdated && g->name() == name; });
                };
                // For a category named "Scenes" this tries "Scenes Copy", then "Scenes Copy 2" and
                // "Scenes Copy 3", until no other group has the name.
                QString name = categoryName + QStringLiteral(" Copy");
                for (int n = 2; taken(name); ++n)
                    name = categoryName + QStringLiteral(" Copy %1").arg(n);
                outdated->setName(name, QStringLiteral("user"));
                m_movedCategoryGroup = name;
            }
        }

        // Presets of other category-made groups that share a name with a category preset are
        // renamed out of the way.
        for (const auto& p : category->presets()) {
            const QString name = p->name();
            for (PresetGroup* g : groups) {
                auto clash = g->preset(name);
                // A hit counts only if its own name is exactly the one asked for.
                if (!clash || clash->name() != name)
                    continue;
                if (!g->uuid().isEmpty()) {
                    // A group with several clashing presets is queued for saving just once.
                    if (!toSave.contains(g))
                        toSave.append(g);
                    const auto inUse = [&](const QString& candidate) {
                        return std::any_of(groups.begin(), groups.end(),
                                           [&](PresetGroup* other) { return bool(other->preset(candidate)); });
                    };
                    QString renamed = name + QStringLiteral(" Copy");
                    for (int n = 2; inUse(renamed); ++n)
                        renamed = name + QStringLiteral(" Copy %1").arg(n);
                    clash->setName(renamed, QString());
                }
                break;
            }
        }
        if (!PresetDirectorySaver(toSave).save(Environment::presetsLocation()))
            reportSaveFailure();
    }

    category->setCategoryGroup(true);
    category->setErasable(false);
    category->setAppendable(false);
    const auto presets = category->presets();
    // Presets are paired by position, up to the end of the shorter list: with 5 presets here and 3
    // in the reference, the first 3 get a revert state. Both lists therefore have to be in the
    // same order.
    for (int i = 0; i < presets.size() && i < reference->count(); ++i)
        presets[i]->setRevertState(reference->preset(i));
    // Done before loadPresets() emits presetsLoaded, so the manager already knows the category
    // group when the list reaches it.
    if (m_manager)
        m_manager->setCategoryPresetGroup(category);
    groups.prepend(category);
    // Runs after the prepend so that the category group is covered too; groups without a uuid keep
    // their flags.
    for (PresetGroup* g : groups) {
        if (!g->uuid().isEmpty()) {
            g->setReadOnly(false);
            g->setSavedAsReadOnly(true);
        }
    }
}
