/*
 * Models a circular region as a whole-number centre and two radii, and ties it to storage, alpha
 * rendering and the viewer item that edits it. The clone variant inherits the circle and takes its
 * offset and composition mode from CloneRegionBase, so it overrides the copy, load and save calls
 * that have two parts to carry. Viewer moves and wheel resizes go through duplicate(): the copy is
 * changed and posted as a command. The deleted() signal lets an item drop its raw pointer to the
 * region.
 */
#pragma once
// A disc with a soft edge: full strength inside rad1, falling linearly to nothing at rad2. The
// circular clone region adds the clone part and size limits per composition mode.

#include "Regions/CloneRegion.h"
#include "Regions/IRegionAlphaMaskProvider.h"
#include "Regions/SettingsRegion.h"

#include <QObject>
#include <QPoint>

class CircularSettingsRegion : public QObject, public SettingsRegion, public IRegionAlphaMaskProvider
{
    Q_OBJECT
public:
    CircularSettingsRegion();
    explicit CircularSettingsRegion(const CircularSettingsRegion* other);
    ~CircularSettingsRegion() override;

    void applyTransform(const QTransform& t) override;
    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    void savePrefs(int mode) const override;
    void loadPrefs() override;
    const char* regionText() const override { return "Circular"; }
    BString genericName() const override;
    TMReturnStatus renderAlpha(StackTile& tile, BImage* alpha, const PipeSettings& ps, bool invert,
                               SettingsLayer* layer) override;
    bool alphaInTile(BImageTileAsset* tile, Settings* settings, int layerId, int, int mip) override;
    bool alphaInTile(StackTile& tile, SettingsLayer* layer, const PipeSettings& ps) override;
    bool paintRegion(QPainter* painter, Settings*, int, int) override;
    Utilities::Array2D<char> createMask(const QTransform& t, int mip, QRect& rect, bool inner,
                                        const QRect& within) override;
    SettingsRegionItem* createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                           const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                           int layerPosition, int regionId, QGraphicsScene* scene,
                                           QGraphicsItem* parent) override;
    // The viewer item casts the result statically to CircularSettingsRegion, so an override must
    // return that class or one derived from it.
    SettingsRegion* duplicate() const override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    int xmpVersion() const override { return 1; }
    bool operator==(const SettingsRegion& other) const override;
    // The item's edits keep rad2 at least rad1 + 2, so a gap of exactly 2 is the hardest edge they
    // make and counts as no feather: 40/42 gives false, 40/43 gives true.
    bool hasFeather() const override { return rad2 - rad1 > 2; }

    // The plain kind of a clone region's copy (a duplicated heal/clone layer).
    void setPlainType(SettingsRegion::RegionType type) { m_type = type; }

    QPoint centre;
    // Both radii are measured from centre. Nothing in the class ties them together, so code that
    // writes them directly has to keep rad2 above rad1 itself.
    int rad1 = 0;
    int rad2 = 0;

Q_SIGNALS:
    // CircularRegionItem connects to this directly and clears its pointer in the slot, before the
    // emit returns.
    void deleted();

protected:
    void copyCircle(const CircularSettingsRegion& other);
};

class CircularCloneRegion : public CircularSettingsRegion, public CloneRegionBase
{
    Q_OBJECT
public:
    CircularCloneRegion();
    explicit CircularCloneRegion(const CircularCloneRegion* other);

    bool saveXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    bool loadXMP(TXMPMeta<XQString> meta, QString path, QString ns) override;
    void savePrefs(int which) const override;
    void loadPrefs() override;
    const char* regionText() const override { return "CircleClone"; }
    BString genericName() const override;
    SettingsRegion* duplicate() const override;
    SettingsRegion& operator=(const SettingsRegion& other) override;
    void update(const SettingsRegion& other) override;
    SettingsRegionItem* createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                           const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                           int layerPosition, int regionId, QGraphicsScene* scene,
                                           QGraphicsItem* parent) override;

    void setCompositionMode(ICloneRegion::eCompositionMode mode) override;
    void swapOffset() override;
    // Largest inner diameter and feather width of the current mode; -1 for an unknown mode.
    int maxCircleDiameter() const;
    // Compared with the ring width rad2 - rad1, not with rad2, while maxCircleDiameter() is
    // compared with 2 * rad1.
    int maxFeatherRadius() const;
    void adjustToMaximums(int maxDiameter, int maxFeather);
};

// Whether the rectangle comes within r of the point; moves the rectangle by minus the point.
bool Check_Intersect(QRect* rect, QPoint* centre, int r);
