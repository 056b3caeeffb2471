/*
 * Pairs each favourite's source preset with a copy appended to the favourites group.
 * addToFavorites stores both places in m_pairs as persistent indexes, source as key and copy as
 * value; getFavoritePresets walks the keys, so it yields the source presets and not the copies.
 * findStoredPreset stands apart from the map: it turns saved text into a preset through the
 * manager.
 */
#include "PresetsFavoritesManager.h"

#include "Environment.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetGroupItem.h"
#include "PresetItem.h"
#include "PresetManager.h"
#include "PresetModel.h"

namespace {
// The index must come from a model whose internal pointers are PresetCatalogItem. The void pointer
// is cast to that base first, so that dynamic_cast can answer null for a row of another kind.
template <class T>
T* itemOf(const QModelIndex& index)
{
    return index.isValid() ? dynamic_cast<T*>(static_cast<PresetCatalogItem*>(index.internalPointer())) : nullptr;
}
}

PresetsFavoritesManager::PresetsFavoritesManager(PresetModel* model, QObject* parent)
    : FavoritesManager(parent), m_model(model)
{
}

QModelIndex PresetsFavoritesManager::addToFavorites(QModelIndex index)
{
    auto* item = itemOf<PresetItem>(index);
    if (!item || !item->preset() || !m_model)
        return QModelIndex();
    auto* groupItem = itemOf<PresetGroupItem>(m_model->findGroup(Environment::FavoritesName()));
    if (!groupItem || !groupItem->group())
        return QModelIndex();
    QSharedPointer<Preset> copy(new Preset);
    copy->copyValues(item->preset());
    copy->group = nullptr;
    copy->readOnly = true;
    // The group shares the copy; its index is found through the group's own pointer to it.
    PresetGroup* group = groupItem->group();
    group->appendPreset(copy);
    const QModelIndex copyIndex = m_model->indexFor(group->presets().last());
    m_pairs.insert(QPersistentModelIndex(index), QPersistentModelIndex(copyIndex));
    return copyIndex;
}

// Removes the preset from whichever group it belongs to, so the index must be that of the copy: a
// source preset's index would take the source out of its own group.
void PresetsFavoritesManager::removeFavorite(QModelIndex index)
{
    auto* item = itemOf<PresetItem>(index);
    if (item && item->preset() && item->preset()->group)
        item->preset()->group->removePreset(item->preset());
}

QList<QSharedPointer<Preset>> PresetsFavoritesManager::getFavoritePresets() const
{
    QList<QSharedPointer<Preset>> presets;
    // A persistent index turns invalid once its row is gone; itemOf then gives null and the pair
    // is skipped.
    for (auto it = m_pairs.constBegin(); it != m_pairs.constEnd(); ++it)
        if (auto* item = itemOf<PresetItem>(it.key()))
            if (item->preset())
                presets.append(item->preset());
    return presets;
}

QSharedPointer<Preset> PresetsFavoritesManager::findStoredPreset(const PresetManager* manager, const QString& value)
{
    const QChar separator(0x1F);
    // "Film" U+001F "Warm-2" splits at 4 into "Film" and "Warm-2", so dashes in either name do no
    // harm. A failed lookup here does not fall through to the dash splits.
    if (value.contains(separator)) {
        const int at = value.indexOf(separator);
        return manager->presetInGroup(value.left(at), value.mid(at + 1));
    }
    // Dashes are ambiguous, so each split is looked up and the first that names an existing preset
    // wins.
    for (const auto& split : dashSplits(value))
        if (auto preset = manager->presetInGroup(split.first, split.second))
            return preset;
    return QSharedPointer<Preset>();
}
