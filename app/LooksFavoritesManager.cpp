/*
 * Copies a look into the favourites group and remembers which original belongs to which copy. The
 * pairs are persistent indexes, so they follow their rows as others come and go. Removal goes
 * through the look's own group, which also deletes the copy.
 */
#include "LooksFavoritesManager.h"

#include "Environment.h"
#include "LooksModel.h"

namespace {
Look* lookAt(const QModelIndex& index) { return index.data(Qt::UserRole + 1).value<Look*>(); }
}

LooksFavoritesManager::LooksFavoritesManager(LooksModel* model, QObject* parent)
    : FavoritesManager(parent), m_model(model)
{
}

QModelIndex LooksFavoritesManager::addToFavorites(QModelIndex index)
{
    Look* look = lookAt(index);
    if (!look || !m_model)
        return QModelIndex();
    const QModelIndex groupIndex = m_model->findGroup(Environment::FavoritesName());
    auto* favorites = groupIndex.data(Qt::UserRole + 1).value<LookGroup*>();
    if (!favorites)
        return QModelIndex();
    // The copy starts with the original's group pointer; appendLook redirects it to the favourites
    // group. It also makes the model add the row, so indexFor can only be asked afterwards.
    auto* copy = new Look(*look);
    favorites->appendLook(copy);
    const QModelIndex copyIndex = m_model->indexFor(copy, groupIndex);
    m_pairs.insert(QPersistentModelIndex(index), QPersistentModelIndex(copyIndex));
    return copyIndex;
}

void LooksFavoritesManager::removeFavorite(QModelIndex index)
{
    Look* look = lookAt(index);
    if (look && look->group())
        look->group()->removeLook(index);
}

QList<Look*> LooksFavoritesManager::getFavoriteLooks() const
{
    QList<Look*> looks;
    // A persistent index turns invalid once its row is removed; such originals are left out.
    for (auto it = m_pairs.constBegin(); it != m_pairs.constEnd(); ++it)
        if (Look* look = it.key().isValid() ? lookAt(it.key()) : nullptr)
            looks.append(look);
    return looks;
}

Look* LooksFavoritesManager::findStoredLook(const LooksModel* model, const QString& value)
{
    // For "A-B-C" the group "A" with the look "B-C" is tried first, then "A-B" with "C", since
    // both names may contain dashes.
    for (const auto& split : dashSplits(value)) {
        const QModelIndex groupIndex = model->findGroup(split.first);
        auto* group = groupIndex.data(Qt::UserRole + 1).value<LookGroup*>();
        if (!group)
            continue;
        Look* found = nullptr;
        for (Look* look : group->looks())
            if (look->name(QString()) == split.second)
                found = look;
        if (found)
            return found;
    }
    return nullptr;
}
