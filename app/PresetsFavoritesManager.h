// Favourite presets: read-only copies of the presets in the favourites group of the preset model.
#pragma once

#include "FavoritesManager.h"

#include <QSharedPointer>

class Preset;
class PresetManager;
class PresetModel;

class PresetsFavoritesManager : public FavoritesManager {
    Q_OBJECT
public:
    PresetsFavoritesManager(PresetModel* model, QObject* parent);

    QModelIndex addToFavorites(QModelIndex index) override;
    void removeFavorite(QModelIndex index) override;
    QList<QSharedPointer<Preset>> getFavoritePresets() const;

    // The preset a stored value names: "group" U+001F "preset", or the older "group-preset"
    // with every "-" tried from the left.
    static QSharedPointer<Preset> findStoredPreset(const PresetManager* manager, const QString& value);

private:
    PresetModel* m_model;
};
