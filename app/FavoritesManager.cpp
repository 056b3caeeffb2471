/*
 * Undoes a favourite from either end of its pair, and holds the helpers for the stored form;
 * making and deleting the copies is left to subclasses.
 */
#include "FavoritesManager.h"

FavoritesManager::FavoritesManager(QObject* parent) : QObject(parent) {}

QModelIndex FavoritesManager::removeFromFavorites(QModelIndex index)
{
    const QPersistentModelIndex key(index);
    auto it = m_pairs.constFind(key);
    if (it != m_pairs.constEnd() && it.value().isValid()) {
        removeFavorite(it.value());
        m_pairs.remove(key);
        return index;
    }
    // The hash is keyed by item, so a copy's index has to be searched among the values.
    for (auto pair = m_pairs.begin(); pair != m_pairs.end(); ++pair) {
        if (pair.value() == key) {
            const QModelIndex item = pair.key();
            removeFavorite(index);
            m_pairs.erase(pair);
            return item;
        }
    }
    return QModelIndex();
}

QString FavoritesManager::storageKey(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

// Names may contain dashes themselves, so "A-B-C" yields (A, B-C) and (A-B, C); without a dash the
// list is empty.
QList<QPair<QString, QString>> FavoritesManager::dashSplits(const QString& value)
{
    QList<QPair<QString, QString>> splits;
    for (int at = value.indexOf(QLatin1Char('-')); at >= 0; at = value.indexOf(QLatin1Char('-'), at + 1))
        splits.append(qMakePair(value.left(at), value.mid(at + 1)));
    return splits;
}
