// The looks model shown as picture tiles: choosing a tile makes its look the current look,
// pressing the current look's tile un-chooses it; the star announces favourites.
#pragma once

#include "ThumbnailCategoryView.h"

class Look;

class LooksThumbnailCategoryView : public ThumbnailCategoryView {
    Q_OBJECT
public:
    explicit LooksThumbnailCategoryView(QWidget* parent = nullptr);

    static QString generateToolTip(Look* look);

signals:
    void lookFavorited(Look* look, bool favorite);

protected:
    void createThumbnailWidget(QModelIndex index) override;
    void updateThumbnailWidget(const QModelIndex& index) override;
    void setupSelectionModelConnections() override;
};
