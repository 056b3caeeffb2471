#pragma once
// The EXIF panel: a two-column grid of property cells, one row per key of a metadata set, showing
// the hot version or the one under the pointer. Cells edit only while the hot version is shown;
// every edit of a cell becomes one undoable step through dataChanged.

#include "Asset/Asset.h"
#include "Catalogue/DbID.h"
#include "Keywords/IptcDataDisplay.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

class IPropertyCell;
class QGridLayout;
class Settings;
class VersionAsset;

class CExifWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CExifWidget(QWidget* parent = nullptr);
    ~CExifWidget() override;

    void setExifProperties(const QStringList& keys);
    void refresh();
    void setFloating(bool floating);
    void setUpdateOnMouseOver(bool on);
    void versionUpdate(DbID id, QPointF point, bool force);

    QSize sizeHint() const override;

    // One undoable "Metadata Updated" step of the version; takes over the delta.
    static void dataChanged(DbID id, Settings* delta);

    // The property key of a metadata set's field path: its last ";" component.
    static QString keyOfPath(const QString& path);

    const QList<IPropertyCell*>& cells() const { return m_cells; }
    const QStringList& properties() const { return m_properties; }
    const AssetPtr<VersionAsset>& version() const { return m_version; }
    DbID shownId() const { return m_shownId; }
    DbID pendingId() const { return m_pendingId; }
    QString title() const { return m_title; }
    bool isFloating() const { return m_floating; }
    bool updatesOnMouseOver() const { return m_updateOnMouseOver; }
    QGridLayout* grid() const { return m_grid; }
    IptcDataDisplay& display() { return m_display; }

public Q_SLOTS:
    virtual void hotnessChanged(const AssetPtr<VersionAsset>& version);
    virtual void versionHover(DbID id, QPointF point, bool force);
    void versionHover(DbID id, QPointF point) { versionHover(id, point, false); }
    virtual void buildUi();
    virtual void updateUi(bool clearFocus);

protected:
    void showEvent(QShowEvent* event) override;

private:
    IPropertyCell* makeCell(IptcDataDisplay::ControlType type, const QString& key);

    DbID m_shownId;
    DbID m_pendingId;
    QPointF m_lastPoint;
    QGridLayout* m_grid = nullptr;
    IptcDataDisplay m_display;
    AssetPtr<VersionAsset> m_version;
    QString m_title;
    QStringList m_properties;
    QList<IPropertyCell*> m_cells;
    bool m_floating = false;
    bool m_updateOnMouseOver = true;
};
