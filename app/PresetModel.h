// The item model behind the preset browser: a two-level tree of the catalogue's groups and their
// presets. It moves a dragged preset between groups (asking what to do on a name collision),
// keeps a thumbnail per preset (the preset applied to a small copy of the current image, rendered
// in the background) and marks the rows of the current image's scene-category preset. The groups
// are not owned; the catalogue owns them and the browser keeps the model in step.
#pragma once

#include "Preset.h"
#include "ThumbnailProcessor.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class PresetCatalogItem;
class PresetGroup;
class PresetGroupItem;
class PresetRootItem;
class QLMVPlatform;

class PresetModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static const char* const kMimeType;  // "LMVPresetModel"
    static const char* const kHighlightColor;

    explicit PresetModel(QObject* parent = nullptr);
    ~PresetModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void setPresetGroups(QList<PresetGroup*> groups);
    void appendPresetGroup(PresetGroup* group);
    void prependPresetGroup(PresetGroup* group);
    void insertPresetGroup(PresetGroup* group, int row);
    void removeGroup(PresetGroup* group);
    QList<PresetGroup*> presetGroups() const { return m_groups; }
    QList<PresetGroup*> openPresetGroups() const;
    QModelIndex findGroup(const QString& name) const;
    PresetGroupItem* groupItemFor(PresetGroup* group) const;

    QModelIndex indexFor(QSharedPointer<Preset> preset) const;
    void removePreset(QSharedPointer<Preset> preset);
    void setThumbnailForPreset(QSharedPointer<Preset> preset, const QImage& thumbnail, bool loadingIndicator);
    QList<QSharedPointer<Preset>> findPreset(const QString& name) const;
    void setFavorite(const QModelIndex& index, bool favorite);

    void setupThumbnailProcessor(QLMVPlatform* platform);
    void enqueuePresetForProcessing(QSharedPointer<Preset> preset);
    // `platform` is the image's platform when the image has no file (a host's image), else null.
    void startThumbnailsProcessing(const QString& filePath, QLMVPlatform* platform);
    QSharedPointer<ThumbnailProcessor> thumbnailProcessor() const { return m_processor; }

public slots:
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);
    void groupStatusChanged(PresetGroup* group, bool open);
    QList<ThumbnailInfo> imageLoaded();
    void presetAdded(QSharedPointer<Preset> preset);

private:
    void currentPresetsChanged(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked);
    bool highlighted(const PresetCatalogItem* item) const;
    void connectGroup(PresetGroup* group);
    PresetGroupItem* makeGroupItem(PresetGroup* group) const;
    // The preset item whose address is `address`, searched in this tree; null when there is none.
    PresetCatalogItem* presetItemAt(quintptr address) const;
    void movePreset(PresetCatalogItem* item, PresetGroup* source, PresetGroup* target, int row);
    void clearThumbnails();
    QList<ThumbnailInfo> computePresetsToApply(const QList<PresetGroup*>& groups) const;

    PresetRootItem* m_root;
    QList<PresetGroup*> m_groups;
    QSharedPointer<ThumbnailProcessor> m_processor;
    QSet<PresetGroup*> m_queuedGroups;
    QSharedPointer<Preset> m_currentPreset;
    QSharedPointer<Preset> m_aiPickedPreset;
};

// Every preset under `item` (the item itself when it is a preset row) named `name`, in tree order.
QList<QSharedPointer<Preset>> findPresetRecursive(PresetCatalogItem* item, const QString& name);
