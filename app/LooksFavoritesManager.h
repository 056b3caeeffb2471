// Favourite looks: copies of the looks in the favourites group of the looks model.
#pragma once

#include "FavoritesManager.h"

class Look;
class LooksModel;

class LooksFavoritesManager : public FavoritesManager {
    Q_OBJECT
public:
    LooksFavoritesManager(LooksModel* model, QObject* parent);

    QModelIndex addToFavorites(QModelIndex index) override;
    void removeFavorite(QModelIndex index) override;
    // The favourites themselves (not their copies), in the pair table's order.
    QList<Look*> getFavoriteLooks() const;

    // The look a stored "group-look" value names: every "-" is tried from the left, within a
    // group the last look of that name wins; null when nothing matches.
    static Look* findStoredLook(const LooksModel* model, const QString& value);

private:
    LooksModel* m_model;
};
