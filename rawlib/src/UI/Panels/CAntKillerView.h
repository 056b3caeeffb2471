#pragma once
// The magnifier: a small view in its own heads-up window that follows the pointer and shows the
// hovered version around the hovered point at one of its own zoom steps. Its size and zoom step
// are kept under "Magnifier/".

#include "Asset/Asset.h"
#include "Catalogue/DbID.h"
#include "UI/Panels/HudPlacement.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointF>

class CHudWidget;
class ImageViewportItem;
class VersionAsset;

class CAntKillerView : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr int kMinSize = 150;
    static constexpr int kMaxSize = 450;
    static constexpr int kSizeStep = 50;
    static constexpr int kMargin = 60;

    explicit CAntKillerView(QWidget* parent);
    ~CAntKillerView() override;

    // The magnifier's heads-up window as the main window makes it, with the view as its content.
    static CHudWidget* createMagnifierWindow(QWidget* parent);

    QSize sizeHint() const override { return QSize(300, 300); }
    virtual QPoint optimalDisplayPoint(const QPoint& pos, bool smooth);
    virtual void savePrefs();

    ImageViewportItem* viewportItem() const { return m_viewportItem; }
    CHudWidget* hud() const { return m_hud; }
    int zoomIndex() const { return m_zoomIndex; }
    DbID shownVersion() const { return m_shownVersion; }
    DbID hoverVersion() const { return m_hoverVersion; }
    QPointF hoverPos() const { return m_hoverPos; }
    bool reloadPending() const { return m_reloadPending; }
    const HudPlacement::State& placement() const { return m_placement; }
    HudPlacement::State& placement() { return m_placement; }

public Q_SLOTS:
    virtual void hotnessChanged(const AssetPtr<VersionAsset>& hotness);
    virtual void versionHover(DbID id, QPointF pos, bool bForce = false);
    virtual void hoverLeave();
    virtual void increaseSize();
    virtual void decreaseSize();
    virtual void increaseZoom();
    virtual void decreaseZoom();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    bool isRound() const;
    void applySize(const QSize& size);
    void drawOutline(QPainter* painter);

    QGraphicsScene m_scene;
    CHudWidget* m_hud = nullptr;
    ImageViewportItem* m_viewportItem = nullptr;
    DbID m_shownVersion;
    DbID m_hoverVersion;
    QPointF m_hoverPos;
    int m_zoomIndex = 0;
    HudPlacement::State m_placement;
    bool m_reloadPending = false;
};
