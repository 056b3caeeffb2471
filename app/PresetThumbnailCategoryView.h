// The preset model shown as picture tiles: choosing a tile announces its preset, the star
// announces favourites, the scene-category group offers its apply button.
#pragma once

#include "ThumbnailCategoryView.h"

#include <QSharedPointer>

class Preset;

class PresetThumbnailCategoryView : public ThumbnailCategoryView {
    Q_OBJECT
public:
    explicit PresetThumbnailCategoryView(QWidget* parent = nullptr);

    static QString generateToolTip(QSharedPointer<Preset> preset);

signals:
    void presetSelected(QSharedPointer<Preset> preset);
    void presetFavorited(QSharedPointer<Preset> preset, bool favorite);

protected:
    void createThumbnailWidget(QModelIndex index) override;
    void updateThumbnailWidget(const QModelIndex& index) override;
    void setupSelectionModelConnections() override;
};
