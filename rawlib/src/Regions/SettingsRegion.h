#pragma once
// The part that every region of a settings layer shares: kind, identity, name, flags, blend mode
// and the revision of the stored form it was read from, with the common part of its XMP form.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Regions/ILayer.h"
#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QString>

class BImage;
class CHudWidget;
class BImageTileAsset;
class PipeSettings;
class QGraphicsItem;
class QGraphicsScene;
class QPainter;
class QTransform;
class Settings;
class SettingsAsset;
class SettingsRegionItem;
class SettingsLayer;
class StackTile;
class VersionAsset;

class SettingsRegion : public ILayer
{
public:
    enum RegionType {
        Circular = 2,
        Polygon = 3,
        Bezier = 5,
        Brush = 6,
        PolygonClone = 7,
        BezierClone = 8,
        CircularClone = 9,
    };
    // An int underneath: a damaged packet's number must still be a value of the type.
    enum eBlendMode : int { Additive = 0, Subtractive = 1 };

    explicit SettingsRegion(RegionType type);
    SettingsRegion(const SettingsRegion&) = delete;
    ~SettingsRegion() override;

    virtual void setInvertsAlpha(bool on) { m_invertsAlpha = on; }
    virtual bool invertsAlpha() const { return m_invertsAlpha; }
    virtual void setEnabled(bool on) { m_enabled = on; }
    virtual bool enabled() { return m_enabled; }
    virtual void setBlendMode(eBlendMode mode) { m_blendMode = mode; }
    virtual eBlendMode blendMode() const { return m_blendMode; }
    virtual int revision() const { return m_revision; }
    virtual const char* regionText() const { return "Global"; }
    virtual BString name() const { return m_name; }
    virtual void setName(const BString& name) { m_name = name; }
    virtual BString genericName() const { return BString("SettingsRegion"); }
    virtual bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns);
    virtual bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns);
    virtual void savePrefs(int) const {}
    virtual void loadPrefs() {}
    virtual int xmpVersion() const = 0;
    // A new region of the same class with the same properties; the base makes none.
    virtual SettingsRegion* duplicate() const { return nullptr; }
    virtual SettingsRegion& operator=(const SettingsRegion& other);
    virtual void update(const SettingsRegion& other);
    // The one-region text form kept in the catalogue's settings rows: the region's XMP under
    // "dor:settings/". An empty text reads as true and changes nothing.
    virtual QString toString();
    virtual bool fromString(const QString& text);
    // Maps the region's geometry through the transform; the common part has none.
    virtual void applyTransform(const QTransform&) {}
    // Mask rendering for the layer filters. The common part paints nothing and reaches no tile;
    // each region class renders its own shape.
    virtual bool paintRegion(QPainter*, Settings*, int, int) { return false; }
    virtual bool alphaInTile(BImageTileAsset*, Settings*, int, int, int) { return false; }
    virtual bool alphaInTile(StackTile&, SettingsLayer*, const PipeSettings&) { return false; }
    virtual TMReturnStatus renderAlpha(StackTile&, BImage*, const PipeSettings&, bool /*invert*/, SettingsLayer*)
    {
        return TMReturnStatus(TMReturnStatus::Done, nullptr);
    }
    // The assets the region's alpha in `tile` reads, to be ready before it is rendered.
    virtual QList<BaseAssetPtr> dependencies(const AssetPtr<VersionAsset>&, StackTile&) { return {}; }
    // The editing item of the region on the viewer; every region kind makes its own, the common
    // part none.
    virtual SettingsRegionItem* createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                                   const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                                   int layerPosition, int regionId, QGraphicsScene* scene,
                                                   QGraphicsItem* parent);
    // The region's heads-up popup, owned by the caller; null for kinds without one.
    virtual CHudWidget* createPopup() { return nullptr; }
    virtual bool operator==(const SettingsRegion&) const { return false; }
    virtual bool hasFeather() const { return false; }

    RegionType type() const { return m_type; }
    bool isCloneRegion() const
    {
        return m_type == PolygonClone || m_type == BezierClone || m_type == CircularClone;
    }

    int regionid = -1;
    int regionpos = -1;

protected:
    RegionType m_type;
    BString m_name;
    bool m_invertsAlpha = false;
    bool m_enabled = true;
    eBlendMode m_blendMode = Additive;
    int m_revision = -1;
};
