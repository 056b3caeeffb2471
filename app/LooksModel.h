// The item model of look groups and their looks shared by the looks browser, the looks panel and
// the look thumbnail view: groups sorted by name at the top level, looks below them, the current
// look, and preview thumbnails rendered lazily for the groups that are expanded, for the image
// the user works on. Thumbnail, loading indicator and favourite flag live in the Look records;
// the model announces their changes with dataChanged.
#pragma once

#include "LookGroup.h"
#include "ThumbnailProcessor.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSharedPointer>
#include <QStandardItemModel>

class QLMVPlatform;

class LooksModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit LooksModel(QObject* parent = nullptr);
    ~LooksModel() override;

    void setupThumbnailProcessor(QLMVPlatform* platform);
    void startThumbnailsProcessing(const QString& path, QLMVPlatform* platform);
    void clearThumbnails();
    QSharedPointer<ThumbnailProcessor> thumbnailProcessor() const { return m_processor; }

    void setGroups(QList<LookGroup*> groups);
    void appendGroup(LookGroup* group);
    void insertGroup(LookGroup* group, int row);
    void removeGroup(LookGroup* group);
    QList<LookGroup*> groups() const { return m_groups; }
    QList<QModelIndex> openGroups() const;
    QModelIndex findGroup(QString name) const;

    QModelIndex indexFor(Look* look, QModelIndex groupIndex) const;
    QModelIndex indexForLook(Look* look) const;
    QList<QModelIndex> indexForGuid(const QString& guid) const;
    void setThumbnail(QModelIndex index, const QImage& thumbnail, bool loadingIndicator);
    void setFavorite(QModelIndex index, bool favorite);
    QModelIndex currentLook() const { return m_currentLook; }
    void setCurrentLook(const QModelIndex& index);
    QList<ThumbnailInfo> computeParamsToApply(const QList<QModelIndex>& groupIndexes);

signals:
    void currentLookChanged();

public slots:
    void groupStatusChanged(QModelIndex groupIndex, bool open);
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);
    QList<ThumbnailInfo> imageLoaded();
    void removeLook(QModelIndex index);
    QModelIndex addLook(Look* look);

private:
    QStandardItem* lookItem(Look* look) const;
    void showPlaceholders(const QModelIndex& groupIndex);

    QList<LookGroup*> m_groups;
    QSharedPointer<ThumbnailProcessor> m_processor;
    QSet<QPersistentModelIndex> m_renderedGroups;
    QPersistentModelIndex m_currentLook;
};
