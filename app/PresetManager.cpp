/*
 * Owns the preset groups and passes their preset signals on as its own. Lookups walk the groups in
 * list order, so the first match wins and the order set by sortedAddGroup matters. Groups enter
 * one by one through insertGroup or all at once through setPresetGroups, and both connect them
 * before announcing them. Whatever leaves the list is deleted here, after the signal that lets
 * receivers drop their pointers.
 */
#include "PresetManager.h"

#include "Environment.h"
#include "PresetGroup.h"
#include "PresetStorage.h"
#include "QLMVParams.h"

#include <QSet>

#include <algorithm>
#include <cstring>

PresetManager::PresetManager(QObject* parent) : QObject(parent) {}

PresetManager::~PresetManager()
{
    qDeleteAll(m_groups);
}

PresetGroup* PresetManager::findGroup(const QString& name) const
{
    for (PresetGroup* g : m_groups)
        if (g->name() == name)
            return g;
    return nullptr;
}

PresetGroup* PresetManager::groupByUuid(const QString& uuid) const
{
    for (PresetGroup* g : m_groups)
        if (g->uuid() == uuid)
            return g;
    return nullptr;
}

QSharedPointer<Preset> PresetManager::preset(const QString& name) const
{
    for (PresetGroup* g : m_groups)
        if (auto found = g->preset(name))
            return found;
    return QSharedPointer<Preset>();
}

QSharedPointer<Preset> PresetManager::presetInGroup(const QString& groupName, const QString& presetName) const
{
    PresetGroup* g = findGroup(groupName);
    return g ? g->preset(presetName) : QSharedPointer<Preset>();
}

QSharedPointer<Preset> PresetManager::theVeryFirstPreset() const
{
    // An empty first group also gives a null pointer; later groups are not tried.
    return m_groups.isEmpty() ? QSharedPointer<Preset>() : m_groups.first()->preset(0);
}

QSharedPointer<Preset> PresetManager::defaultPresetForProduct(const char* productId) const
{
    if (productId && std::strcmp(productId, "Lumivant Omnis v3") == 0) {
        if (PresetGroup* g = findGroup(QStringLiteral("Lumivant Corevia")))
            if (auto found = g->preset(QStringLiteral("Zentro '21"), QStringLiteral("en")))
                return found;
    }
    // Reached for other products, and also when the preferred group or preset is absent.
    return theVeryFirstPreset();
}

QSharedPointer<Preset> PresetManager::findMatchingToParams(const QLMVParams* params) const
{
    if (!params)
        return QSharedPointer<Preset>();
    for (PresetGroup* g : m_groups)
        for (const auto& p : g->presets())
            if (p->paramsStack()->IsEqual(params))
                return p;
    return QSharedPointer<Preset>();
}

QSharedPointer<Preset> PresetManager::presetForCategory(int category) const
{
    // The category number is looked up as a preset uid. The group pointer is weak, so a deleted
    // category group leads to the product default.
    if (m_categoryGroup)
        if (auto found = m_categoryGroup->presetByGuid(category))
            return found;
    return defaultPresetForProduct(Environment::productId());
}

int PresetManager::generatePresetUid() const
{
    // Uids 3, 7 and 5 give 8, and an empty catalogue gives 1. Nothing is reserved: two calls in a
    // row return the same number unless the first was given to a listed preset.
    int largest = 0;
    for (PresetGroup* g : m_groups)
        for (const auto& p : g->presets())
            largest = std::max(largest, p->uid);
    return largest + 1;
}

// A group that stays through a replacement keeps its one connection of each signal.
void PresetManager::connectGroup(PresetGroup* group)
{
    connect(group, &PresetGroup::presetAboutToBeRemoved, this, &PresetManager::presetAboutToBeRemoved, Qt::UniqueConnection);
    connect(group, &PresetGroup::presetRemoved, this, &PresetManager::presetRemoved, Qt::UniqueConnection);
    connect(group, &PresetGroup::presetAdded, this, &PresetManager::presetAdded, Qt::UniqueConnection);
    connect(group, &PresetGroup::presetChanged, this, &PresetManager::presetChanged, Qt::UniqueConnection);
}

namespace {

// What a group is across a reload: its uuid where its file gives one, else its name.
QString identityOf(const PresetGroup* group)
{
    // The prefixes keep a group's name from matching another group's uuid.
    return group->uuid().isEmpty() ? QLatin1String("name ") + group->name() : QLatin1String("uuid ") + group->uuid();
}

}  // namespace

void PresetManager::setPresetGroups(QList<PresetGroup*> groups)
{
    const QList<PresetGroup*> old = m_groups;
    QSet<QString> open;
    // Noted before the list is replaced. Groups that stay are left out because they keep their own
    // expanded state.
    for (PresetGroup* g : old)
        if (g->isExpanded() && !groups.contains(g))
            open.insert(identityOf(g));
    m_groups = groups;
    for (PresetGroup* g : m_groups)
        connectGroup(g);
    emit presetGroupsChanged(m_groups);
    // A reload does not fold what the user opened. Opened only now, with the views bound to the
    // new groups (the favourites group, which the receivers build again, among them), so that
    // they show and render what opens.
    for (PresetGroup* g : m_groups)
        if (!old.contains(g) && open.contains(identityOf(g)))
            g->expand();
    // Deleted last, since receivers of presetGroupsChanged may hold the old groups until they have
    // handled it.
    for (PresetGroup* g : old)
        if (!m_groups.contains(g))
            delete g;
}

void PresetManager::sortedAddGroup(PresetGroup* group)
{
    int p = 0;
    const QString favourites = Environment::FavoritesName();
    // Steps over the leading favourites, category and read-only groups to the first ordinary one.
    // A read-only group goes in right there, behind the others of its kind.
    while (p < m_groups.size()) {
        PresetGroup* g = m_groups[p];
        if (g->name() != favourites && g != m_categoryGroup && !g->isReadOnly())
            break;
        ++p;
    }
    if (!group->isReadOnly()) {
        const QString name = group->name();
        // Needs the rest of the list sorted by name. With two leading groups, then "Alpha" and
        // "Delta", a writable "Beta" lands at 3; an equal name goes behind the existing one.
        p = int(std::upper_bound(m_groups.begin() + p, m_groups.end(), name,
                                 [](const QString& n, PresetGroup* g) { return n < g->name(); }) -
                m_groups.begin());
    }
    insertGroup(group, p);
}

void PresetManager::appendGroup(PresetGroup* group)
{
    insertGroup(group, m_groups.size());
}

void PresetManager::insertGroup(PresetGroup* group, int position)
{
    // Clamped before use, so the signal reports the position really taken.
    position = std::clamp(position, 0, int(m_groups.size()));
    m_groups.insert(position, group);
    connectGroup(group);
    emit presetGroupAdded(group, position);
}

void PresetManager::removeGroup(PresetGroup* group)
{
    // A group that is not in the list is neither announced nor deleted.
    if (!m_groups.contains(group))
        return;
    emit presetGroupAboutToBeRemoved(group);
    PresetGroupDeleter deleter(group);
    // The user is told only if the deletion failed and the file is still there. Either way the
    // group leaves the catalogue, and its name is read before it is deleted.
    if (!deleter.deleteGroup(QString()) && deleter.fileStays(QString()))
        emit storeFailed(tr("The file of the preset group \"%1\" could not be removed: the group is back at the next start.")
                             .arg(group->name()));
    m_groups.removeAll(group);
    delete group;
}
