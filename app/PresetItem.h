// A preset row of the preset tree: the preset's name, icon and description, and what the views
// add to it, a thumbnail of the current image under the preset, a loading mark and a favourite
// mark. Also a value type, so that a whole row's state can travel in a QVariant.
#pragma once

#include "PresetCatalogItem.h"

#include <QImage>
#include <QMetaType>
#include <QSharedPointer>

class Preset;

class PresetItem : public PresetCatalogItem {
public:
    PresetItem() = default;
    explicit PresetItem(QSharedPointer<Preset> preset);
    PresetItem(const PresetItem& other);
    PresetItem& operator=(const PresetItem& other);

    QSharedPointer<Preset> preset() const { return m_preset; }
    void setPreset(QSharedPointer<Preset> preset) { m_preset = preset; }
    QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& image) { m_thumbnail = image; }
    bool loadingIndicator() const { return m_loadingIndicator; }
    void setLoadingIndicator(bool on) { m_loadingIndicator = on; }
    bool isFavorite() const { return m_favorite; }
    void setFavorite(bool on) { m_favorite = on; }

    void* userData() const override;
    QVariant displayData() const override;
    QVariant toolTipData() const override;
    // Takes the favourite mark, thumbnail and loading mark of the PresetItem in `value`.
    bool setDisplayData(const QVariant& value) override;
    QVariant icon() const override;
    Qt::ItemFlags flags() const override;

private:
    QSharedPointer<Preset> m_preset;
    QImage m_thumbnail;
    bool m_loadingIndicator = false;
    bool m_favorite = false;
};

Q_DECLARE_METATYPE(PresetItem)
