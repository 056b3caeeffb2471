/*
 * Shows a magnified view of the image under the cursor, in a window that follows the mouse.
 * Commander's hover signals reach versionHover, which loads the version when needed and pans the
 * viewport item to the hovered point. Separately, an application-wide event filter moves the
 * surrounding CHudWidget on mouse moves. While the view is hidden, hovers are only recorded, and
 * showEvent replays the last one. Size and zoom changes go through savePrefs, and the constructor
 * reads them back.
 */
#include "UI/Panels/CAntKillerView.h"

#include "Asset/AssetManager.h"
#include "UI/Panels/CHudWidget.h"
#include "Commands/Commander.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The constructor reads these keys and savePrefs writes them; renaming one drops the user's stored
// value.
const QString kZoomKey = QStringLiteral("Magnifier/zoomIdx");
const QString kSizeKey = QStringLiteral("Magnifier/size");

// Square, within the size limits.
QSize boundedSize(QSize s)
{
    // The width decides: 400 by 300 becomes 400 by 400 before the limits apply.
    if (s.width() != s.height())
        s.setHeight(s.width());
    if (s.width() >= CAntKillerView::kMaxSize + 1)
        s = QSize(CAntKillerView::kMaxSize, CAntKillerView::kMaxSize);
    else if (s.width() <= CAntKillerView::kMinSize - 1)
        s = QSize(CAntKillerView::kMinSize, CAntKillerView::kMinSize);
    return s;
}
} // namespace

CAntKillerView::CAntKillerView(QWidget* parent) : QGraphicsView(parent)
{
    // An index into the viewport item's zoom steps; the item holds it to the steps it has.
    m_zoomIndex = globals ? lmv::readWhole(globals->settings, kZoomKey, 0, 0, 64) : 0;
    // Null when the parent is not a CHudWidget; each use of m_hud has to allow for that.
    m_hud = qobject_cast<CHudWidget*>(parent);

    setScene(&m_scene);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, false);
    setBackgroundBrush(QBrush(QColor(QStringLiteral("#202020"))));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(0);

    const QSize size =
        boundedSize(globals ? lmv::readSize(globals->settings, kSizeKey, QSize(300, 300), QSize(kMinSize, kMinSize),
                                            QSize(kMaxSize, kMaxSize))
                            : QSize(300, 300));
    if (parent)
        parent->resize(size);
    // The view is still hidden, so Qt delays the resize event until it is shown, when resizeEvent
    // can use m_viewportItem.
    resize(size);

    m_viewportItem = new ImageViewportItem;
    m_scene.addItem(m_viewportItem);
    m_viewportItem->setPos(0, 0);
    m_viewportItem->setFitToScreen(false);
    m_viewportItem->setAntKillerMode(true);

    // Installed on the application, because the magnifier has to follow the mouse over other
    // widgets too.
    qApp->installEventFilter(this);

    // Qt no longer erases before painting, so drawBackground has to fill the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent) {
        parent->setAttribute(Qt::WA_OpaquePaintEvent);
        parent->setAttribute(Qt::WA_NoSystemBackground);
    }

    Commander* commander = Commander::instance();
    // These connections are matched by text at run time: a changed signature still compiles, but
    // the connect then fails with just a warning.
    connect(commander, SIGNAL(versionHover(DbID, QPointF)), this, SLOT(versionHover(DbID, QPointF)));
    connect(commander, SIGNAL(hotnessChanged(AssetPtr<VersionAsset>)), this,
            SLOT(hotnessChanged(AssetPtr<VersionAsset>)));
    connect(commander, SIGNAL(hoverLeave()), this, SLOT(hoverLeave()));
}

CAntKillerView::~CAntKillerView()
{
    // Done first, so that no application event enters eventFilter during teardown.
    qApp->removeEventFilter(this);
    // The viewport goes before the scene that holds it.
    delete m_viewportItem;
    m_viewportItem = nullptr;
}

CHudWidget* CAntKillerView::createMagnifierWindow(QWidget* parent)
{
    unsigned flags = CHudWidget::kNoTitleBar | CHudWidget::kFreeSize;
    // The shape is fixed here at creation; isRound() later reads it from the HUD's flags, not from
    // globals.
    if (globals && globals->magRound)
        flags |= CHudWidget::kRound;
    auto* hud = new CHudWidget(QCoreApplication::translate("DorrinMainWindow", "Magnifier"),
                               QStringLiteral("antKillerTool"), parent, flags);
    hud->setObjectName(QStringLiteral("antKillerTool"));
    hud->setAlpha(1.0);
    // The HUD must be passed as parent, since the constructor finds m_hud by casting it.
    hud->setWidget(new CAntKillerView(hud));
    return hud;
}

bool CAntKillerView::isRound() const { return m_hud && (m_hud->flags() & CHudWidget::kRound); }

// ---- hover ----

void CAntKillerView::hotnessChanged(const AssetPtr<VersionAsset>& hotness)
{
    // Reuses the last hover position. If this version is already shown and no reload is pending,
    // the call merely pans again.
    if (!hotness.isNull())
        versionHover(hotness->dbId(), m_hoverPos, false);
}

void CAntKillerView::versionHover(DbID id, QPointF pos, bool bForce)
{
    // Recorded before the visibility test, so showEvent can replay a hover that came while hidden.
    m_hoverVersion = id;
    m_hoverPos = pos;
    if (!isVisible() && !bForce)
        return;
    if (id != m_shownVersion || m_reloadPending) {
        m_reloadPending = false;
        // If the asset is null, the old picture and m_shownVersion stay, so another hover over a
        // version not yet shown tries again.
        AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(id, "", false));
        if (version.isNull())
            return;
        auto* item = new ImageItem;
        m_shownVersion = id;
        item->setImage(version);
        m_viewportItem->setImageItem(item);
        m_viewportItem->setFitToScreen(false);
        // The zoom index is kept in the view, so it carries over from one image to the next.
        m_viewportItem->setZoomIndex(m_zoomIndex, false);
        m_viewportItem->setVisible(true);
        if (DorrinToolBar* bar = DorrinToolBar::top())
            connect(bar, SIGNAL(cropToolEnabled(bool)), item, SLOT(cropToolEnabled(bool)));
        if (!isVisible())
            item->setActive(false);
    }
    // Pan so that the hovered point lies at the centre of the view.
    QTransform t = m_viewportItem->transform();
    // c is the item point now at the view's centre. At scale 2 with no offset, a 300 by 300 view
    // gives c = (75, 75); for pos (100, 40) the shift is (-25, 35), after which pos maps to (150,
    // 150).
    const QPointF c = t.inverted().map(QPointF(width() / 2.0, height() / 2.0));
    t.translate(c.x() - pos.x(), c.y() - pos.y());
    m_viewportItem->setTransform(t, false);
}

// Keeps the picture on screen, but makes the next visible hover load again even for the same
// version.
void CAntKillerView::hoverLeave() { m_reloadPending = true; }

// ---- size and zoom ----

void CAntKillerView::applySize(const QSize& size)
{
    // The HUD must be resized before the move below, because optimalDisplayPoint works from its
    // current size.
    if (m_hud)
        m_hud->resize(size);
    resize(size);
    m_placement.displayOffset = QPoint(-1, -1);
    if (m_hud)
        m_hud->move(optimalDisplayPoint(QCursor::pos(), true));
    savePrefs();
}

void CAntKillerView::increaseSize()
{
    // Returning at the limit also skips the move and the save in applySize.
    if (width() >= kMaxSize)
        return;
    QSize s(width() + kSizeStep, height() + kSizeStep);
    if (s.width() >= kMaxSize + 1)
        s = QSize(kMaxSize, kMaxSize);
    applySize(s);
}

void CAntKillerView::decreaseSize()
{
    if (width() < kMinSize + 1)
        return;
    QSize s(width() - kSizeStep, height() - kSizeStep);
    if (s.width() <= kMinSize - 1)
        s = QSize(kMinSize, kMinSize);
    applySize(s);
}

void CAntKillerView::increaseZoom()
{
    if (m_zoomIndex >= m_viewportItem->maximumZoomIndex())
        return;
    ++m_zoomIndex;
    m_viewportItem->setZoomIndex(m_zoomIndex, true);
    savePrefs();
}

void CAntKillerView::decreaseZoom()
{
    if (m_zoomIndex <= 0)
        return;
    --m_zoomIndex;
    m_viewportItem->setZoomIndex(m_zoomIndex, true);
    savePrefs();
}

void CAntKillerView::savePrefs()
{
    if (!globals)
        return;
    globals->settings.setValue(kZoomKey, m_zoomIndex);
    globals->settings.setValue(kSizeKey, size());
}

// ---- placement ----

QPoint CAntKillerView::optimalDisplayPoint(const QPoint& pos, bool smooth)
{
    // The HUD is what gets moved, so its size counts; the view's own size stands in without one.
    const QSize size = m_hud ? m_hud->size() : this->size();
    return HudPlacement::optimalDisplayPoint(pos, smooth, HudPlacement::availableArea(pos), size, isRound(), kMargin,
                                             m_placement);
}

bool CAntKillerView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        // An application filter also sees events for objects that are not widgets, such as
        // windows, where the cast below would be invalid.
        if (isVisible() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint global = widget->mapToGlobal(me->localPos().toPoint());
            if (m_hud)
                m_hud->move(optimalDisplayPoint(global, true));
            // Moves over the magnifier itself stop here; those over other widgets go on to their
            // targets.
            if (watched == this || watched == viewport())
                return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (watched == this)
            return true;
        break;
    default:
        break;
    }
    return QGraphicsView::eventFilter(watched, event);
}

// ---- geometry, painting, life ----

void CAntKillerView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Reaches 4 pixels past the view on every side: a 300 by 300 view gives (-4, -4) with size 308
    // by 308, which the viewport item fills.
    const QRectF r(-4, -4, width() + 8, height() + 8);
    setSceneRect(r);
    m_viewportItem->setPos(r.topLeft());
    m_viewportItem->setSize(r.size());
}

// In the view's own pixels: the scene starts 4 pixels outside the view, and an outline in scene
// coordinates would stand 4 pixels right of and below the view, cut off on those two sides.
void CAntKillerView::drawOutline(QPainter* painter)
{
    painter->save();
    painter->resetTransform();
    QPen pen = painter->pen();
    pen.setWidth(3);
    pen.setColor(QColor(QStringLiteral("#A4A4A4")));
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The pen is centred on the view's edge, so about half of its 3 pixels is visible.
    const QRectF r(0, 0, width(), height());
    if (isRound())
        painter->drawEllipse(r);
    else
        painter->drawRoundedRect(r, 7, 7, Qt::AbsoluteSize);
    painter->restore();
}

void CAntKillerView::drawBackground(QPainter* painter, const QRectF&)
{
    painter->save();
    painter->resetTransform();
    painter->fillRect(QRectF(0, 0, width(), height()), palette().brush(QPalette::AlternateBase));
    painter->restore();
    drawOutline(painter);
}

// Repeats the outline above the items, which can cover the one drawn with the background.
void CAntKillerView::drawForeground(QPainter* painter, const QRectF&) { drawOutline(painter); }

void CAntKillerView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    if (m_hud)
        m_hud->move(optimalDisplayPoint(QCursor::pos(), false));
    if (ImageItem* item = m_viewportItem->imageItem())
        item->setActive(true);
    // Forces a fresh load even if the last hovered version is the one already shown.
    m_reloadPending = true;
    versionHover(m_hoverVersion, m_hoverPos, true);
}

void CAntKillerView::hideEvent(QHideEvent* event)
{
    // Saved here as well as on each change, so a resize made from outside applySize is kept too.
    savePrefs();
    if (ImageItem* item = m_viewportItem->imageItem())
        item->setActive(false);
    QGraphicsView::hideEvent(event);
}

void CAntKillerView::closeEvent(QCloseEvent* event)
{
    savePrefs();
    QGraphicsView::closeEvent(event);
}
