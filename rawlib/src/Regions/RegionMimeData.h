#pragma once
// The payload of a layer or region drag in the layers panel: one record per dragged item, held in
// memory only, so it means something only inside the running library.

#include <QList>
#include <QMimeData>
#include <QModelIndexList>

class CRegionManager;

class RegionMimeData : public QMimeData
{
    Q_OBJECT
public:
    struct RegionInfo {
        qint32 position = -1;
        qint32 id = -1;
        // 0 a layer, 1 a region.
        qint32 type = 0;
        // The position of the region's layer; -1 for a layer.
        qint32 parentPosition = -1;
    };

    static QString regionListFormat() { return QStringLiteral("application/dorrin-region-list"); }

    // One record per index whose pointer is a layer or a region that a layer of the manager holds.
    void setRegionData(const QModelIndexList& indexes, CRegionManager* manager);
    const QList<RegionInfo>& regionInfo() const { return m_info; }

    QStringList formats() const override;
    bool hasFormat(const QString& format) const override;

private:
    QList<RegionInfo> m_info;
};
