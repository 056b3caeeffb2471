/*
 * Builds and refreshes the picture tiles for presets and turns clicks on them into preset signals.
 * Rows with a parent get a tile inside their group's ThumbnailGroup; rows without one are passed
 * over. createThumbnailWidget records the tile in m_tiles under a persistent index, where
 * updateThumbnailWidget finds it again. A click only moves the selection model's current index;
 * the change of that index is what emits presetSelected.
 */
#include "PresetThumbnailCategoryView.h"

#include "CategoryBroadcaster.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetItem.h"
#include "ThumbnailGroup.h"
#include "ThumbnailWidget.h"

#include <QItemSelectionModel>
#include <QStyle>

namespace {
PresetItem* presetItemAt(const QModelIndex& index)
{
    // The void pointer is first cast to the base class PresetCatalogItem; the dynamic_cast then
    // gives null for a row of another kind, such as a group.
    return index.isValid() ? dynamic_cast<PresetItem*>(static_cast<PresetCatalogItem*>(index.internalPointer()))
                           : nullptr;
}
}

PresetThumbnailCategoryView::PresetThumbnailCategoryView(QWidget* parent) : ThumbnailCategoryView(parent) {}

QString PresetThumbnailCategoryView::generateToolTip(QSharedPointer<Preset> preset)
{
    if (!preset)
        return QString();
    if (!preset->description(QString()).isEmpty())
        return QStringLiteral("<p><b>%1</b></p><p>%2</p>").arg(preset->name(QString()), preset->descriptionHTML(QString()));
    return QStringLiteral("<p>%1</p>").arg(preset->name(QString()));
}

void PresetThumbnailCategoryView::createThumbnailWidget(QModelIndex index)
{
    if (!index.isValid() || !index.parent().isValid())
        return;
    PresetItem* item = presetItemAt(index);
    // The group's widget must already be in m_groups under the parent row, otherwise no tile is
    // made.
    ThumbnailGroup* group = m_groups.value(QPersistentModelIndex(index.parent()));
    if (!item || !item->preset() || !group)
        return;
    const QSharedPointer<Preset> preset = item->preset();
    auto* tile = new ThumbnailWidget(preset->name(QString()), group);
    tile->setThumbnail(item->thumbnail());
    tile->setLoadingIndicator(item->loadingIndicator());
    tile->setToolTip(generateToolTip(preset));
    tile->setStarred(item->isFavorite());
    if (preset->group && preset->group->isCategoryGroup()) {
        // The tile is the connection's context, so the connection ends with the tile.
        connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, tile,
                [tile, preset](QSharedPointer<Preset> imagePreset, QSharedPointer<Preset> categoryPreset) {
                    tile->setProperty("categoryMatches", imagePreset == preset && categoryPreset == preset);
                    // A style sheet rule that depends on a dynamic property is evaluated again
                    // only when the widget is repolished.
                    tile->style()->unpolish(tile);
                    tile->style()->polish(tile);
                });
    }
    group->addPreviewItem(tile);
    const QPersistentModelIndex row(index);
    m_tiles.insert(row, tile);
    connect(tile, &ThumbnailWidget::selected, this, [this, row]() {
        // A click on the tile that is already current leaves the selection as it is and announces
        // nothing.
        if (m_selectionModel->currentIndex() != row)
            m_selectionModel->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
    });
    connect(tile, &ThumbnailWidget::favorite, this,
            [this, preset](bool checked) { emit presetFavorited(preset, checked); });
}

void PresetThumbnailCategoryView::updateThumbnailWidget(const QModelIndex& index)
{
    if (!index.isValid() || !index.parent().isValid())
        return;
    ThumbnailWidget* tile = m_tiles.value(QPersistentModelIndex(index));
    PresetItem* item = presetItemAt(index);
    if (!tile || !item)
        return;
    tile->setThumbnail(item->thumbnail());
    tile->setLoadingIndicator(item->loadingIndicator());
    tile->setStarred(item->isFavorite());
}

void PresetThumbnailCategoryView::setupSelectionModelConnections()
{
    ThumbnailCategoryView::setupSelectionModelConnections();
    // Changes made by code arrive here too, not just clicks, so a receiver that wants user picks
    // must filter them.
    connect(m_selectionModel, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.parent().isValid())
            if (PresetItem* item = presetItemAt(current))
                emit presetSelected(item->preset());
    });
}
