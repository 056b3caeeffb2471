/*
 * Turns look rows of the model into picture tiles and keeps tiles, selection and current look in
 * step. A tile press only moves the selection model's current index; the currentChanged handler
 * passes that index on to the LooksModel, which holds the current look. m_tiles leads from a row
 * back to its tile, so a change of one look refreshes one tile from its Look record.
 */
#include "LooksThumbnailCategoryView.h"

#include "LookGroup.h"
#include "LooksModel.h"
#include "ThumbnailGroup.h"
#include "ThumbnailWidget.h"

#include <QItemSelectionModel>

namespace {
Look* lookAt(const QModelIndex& index) { return index.data(Qt::UserRole + 1).value<Look*>(); }
}

LooksThumbnailCategoryView::LooksThumbnailCategoryView(QWidget* parent) : ThumbnailCategoryView(parent) {}

QString LooksThumbnailCategoryView::generateToolTip(Look* look)
{
    return look ? QStringLiteral("<p>%1</p>").arg(look->name(QString())) : QString();
}

void LooksThumbnailCategoryView::createThumbnailWidget(QModelIndex index)
{
    // A row gets a tile only when its parent is a look group, so group rows are passed over.
    if (!index.isValid() || !qobject_cast<LookGroup*>(objectAt(index.parent())))
        return;
    Look* look = lookAt(index);
    ThumbnailGroup* group = m_groups.value(QPersistentModelIndex(index.parent()));
    if (!look || !group)
        return;
    auto* tile = new ThumbnailWidget(look->name(QString()), group);
    tile->setThumbnail(look->thumbnail());
    tile->setLoadingIndicator(look->loadingIndicator());
    tile->setStarred(look->isFavorite());
    tile->setToolTip(generateToolTip(look));
    group->addPreviewItem(tile);
    // A persistent index follows its row when siblings come or go, so the key and the press
    // handler below keep meaning the same look.
    const QPersistentModelIndex row(index);
    m_tiles.insert(row, tile);
    connect(tile, &ThumbnailWidget::selected, this, [this, row]() {
        const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current;
        if (m_selectionModel->currentIndex() == row)
            m_selectionModel->setCurrentIndex(QModelIndex(), flags);
        else
            m_selectionModel->setCurrentIndex(row, flags);
    });
    connect(tile, &ThumbnailWidget::favorite, this, [this, look](bool checked) { emit lookFavorited(look, checked); });
}

void LooksThumbnailCategoryView::updateThumbnailWidget(const QModelIndex& index)
{
    if (!index.isValid() || !index.parent().isValid())
        return;
    ThumbnailWidget* tile = m_tiles.value(QPersistentModelIndex(index));
    Look* look = lookAt(index);
    if (!tile || !look)
        return;
    tile->setThumbnail(look->thumbnail());
    tile->setLoadingIndicator(look->loadingIndicator());
    tile->setStarred(look->isFavorite());
}

void LooksThumbnailCategoryView::setupSelectionModelConnections()
{
    ThumbnailCategoryView::setupSelectionModelConnections();
    connect(m_selectionModel, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // A group row has no valid parent and counts as no look, which clears the current look.
        if (auto* looks = qobject_cast<LooksModel*>(m_model))
            looks->setCurrentLook(current.parent().isValid() ? current : QModelIndex());
    });
}
