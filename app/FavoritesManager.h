// Favourites of the looks and preset browsers: each favourite item gets a copy in the group named
// Environment::FavoritesName(); the manager makes and removes the copies and remembers which copy
// belongs to which item. Also the stored form of the favourites in the application settings.
#pragma once

#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPair>
#include <QString>
#include <QStringList>

class FavoritesManager : public QObject {
    Q_OBJECT
public:
    explicit FavoritesManager(QObject* parent = nullptr);

    // The copy's index, or an invalid index when the item carries nothing to copy or there is
    // no favourites group.
    virtual QModelIndex addToFavorites(QModelIndex index) = 0;
    // Removes the copy at `index` from the favourites group.
    virtual void removeFavorite(QModelIndex index) = 0;

    // Either side of a pair; returns the item's index in its own group, invalid for no pair.
    QModelIndex removeFromFavorites(QModelIndex index);

    // Settings keys of stored favourites: numbered, so that favourites of one name all survive.
    static QString storageKey(int n);
    // The (group, item) readings of a "group-item" value, one per "-", from the left.
    static QList<QPair<QString, QString>> dashSplits(const QString& value);

protected:
    QHash<QPersistentModelIndex, QPersistentModelIndex> m_pairs;
};
