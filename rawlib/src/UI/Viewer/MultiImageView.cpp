/*
 * Fills a graphics view with one viewport for each image to show: the hot version alone, or
 * several versions side by side in multi mode. Selection changes, grid reordering and the mode
 * toggle all lead to updateItems, which adds and deletes viewports, sorts them, then calls
 * positionItems for the layout and connectZoomToolbar to bind the toolbar to the hot viewport.
 * Viewports already on show glide to their new cells under one shared timeline, and animationDone
 * ends that run and reveals the new ones. Zoom and centre are remembered per version in
 * m_savedPositions, where the default DbID key holds a position shared by all versions. The
 * version id is what ties a selection record, a viewport and a saved position together.
 */
#include "UI/Viewer/MultiImageView.h"

#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "Asset/MemoryManager.h"
#include "Tasks/ResourceManager.h"
#include "Commands/SelectionCommand.h"
#include "Browser/SelectionList.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "Asset/VersionAllocator.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QSlider>

#include <cmath>

// Shared by all views and keyed by cursor mode; the constructor fills it and doCursor reads it.
QMap<int, QCursor> MultiImageView::s_cursors;

namespace {
// Every main-window action with that text (ampersands ignored).
QList<QAction*> mainActions(const QString& text)
{
    QList<QAction*> found;
    if (!globals || !globals->mainWindow)
        return found;
    // text() returns a copy, so stripping the ampersands here leaves the action's own label and
    // mnemonic alone.
    for (QAction* a : globals->mainWindow->findChildren<QAction*>())
        if (a->text().remove(QLatin1Char('&')) == text)
            found << a;
    return found;
}

// Prefers the thumbnail view the top window names itself, then searches its children for one. The
// result is null when there is no top window or it holds no grid, so callers have to test it.
ThumbView* topGrid()
{
    QWidget* top = globals ? globals->getTopWindow() : nullptr;
    if (auto* window = dynamic_cast<UberWindow*>(top))
        if (window->m_thumbView)
            return window->m_thumbView;
    return top ? top->findChild<ThumbView*>() : nullptr;
}

// The hot spot is 2 pixels from the left edge and 22 from the top of the picture, so a replacement
// image must keep its active point there.
QCursor imageCursor(const char* file)
{
    const QString path = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/images/") + QLatin1String(file);
    return QCursor(QPixmap(path), 2, 22);
}
} // namespace

QGraphicsItem* itemAt(QGraphicsScene* scene, const QPointF& pos)
{
    if (!scene)
        return nullptr;
    // Descending order puts the topmost item first, which is why the first entry is the answer.
    const QList<QGraphicsItem*> items = scene->items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    return items.isEmpty() ? nullptr : items.first();
}

// The view is the scene's QObject parent and also holds it as a member. Members are destroyed
// before the base class, so the scene has left the child list by the time QObject deletes the
// remaining children.
MIVGraphicsScene::MIVGraphicsScene(MultiImageView* view) : QGraphicsScene(view), m_view(view) {}

// Makes the pressed image the hot one before the press is delivered to the items. The change goes
// through a SelectionCommand pushed to the Commander instead of altering the list directly, and
// the event itself is always passed on.
bool MIVGraphicsScene::event(QEvent* event)
{
    if (event->type() == QEvent::GraphicsSceneMousePress && m_view && m_view->selectionList()) {
        auto* press = static_cast<QGraphicsSceneMouseEvent*>(event);
        // The leading :: is needed: inside a scene method the plain name would find
        // QGraphicsScene::itemAt instead of the function above.
        QGraphicsItem* top = ::itemAt(this, press->scenePos());
        // The press may land on the viewport's image: walk up to the viewport.
        for (QGraphicsItem* up = top; up; up = up->parentItem())
            if (auto* viewport = dynamic_cast<ImageViewportItem*>(static_cast<QGraphicsItem*>(up))) {
                top = viewport;
                break;
            }
        auto* viewport = dynamic_cast<ImageViewportItem*>(top);
        SelectionList* list = m_view->selectionList();
        const DbID version = viewport && viewport->imageItem() && !viewport->imageItem()->version().isNull()
                                 ? viewport->imageItem()->version()->row().id
                                 : DbID();
        // A press on the image that is already hot pushes no command, so repeated clicks and the
        // start of a pan do not fill the command stack.
        if (viewport && version != list->hotness().id) {
            for (const SelectionRecord& r : list->visibleRecords())
                if (r.id == version) {
                    auto* command = new SelectionCommand(*list);
                    command->setText(MultiImageView::tr("Selection"));
                    command->workingList()->setHot(r.hid, true);
                    command->finalize();
                    Commander::instance()->push(command);
                    break;
                }
        }
    }
    return QGraphicsScene::event(event);
}

MultiImageView::MultiImageView(QWidget* parent, UberWindow* window)
    : QGraphicsView(parent), m_scene(this), m_timeLine(333), m_window(window)
{
    setObjectName(QStringLiteral("MultiImageView"));
    setFrameShape(QFrame::NoFrame);
    // A provisional size; the resize branch of eventFilter replaces it with the real size of the
    // widget.
    m_scene.setSceneRect(0, 0, 100, 100);
    // Without an index the scene has no lookup structure to maintain while the viewports move on
    // every animation step.
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    const unsigned background = globals ? globals->imageBackground : 0xFF000000u;
    m_scene.setBackgroundBrush(QColor::fromRgba(background));
    setScene(&m_scene);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, false);
    setWindowTitle(QStringLiteral("Image"));
    resize(1024, 768);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalStretch(100);
    policy.setVerticalStretch(100);
    setSizePolicy(policy);
    // Resizes are caught on the inner viewport widget, because its size, not that of the outer
    // frame, sets the layout area.
    viewport()->installEventFilter(this);
    connect(&m_timeLine, SIGNAL(finished()), this, SLOT(animationDone()));

    m_label = new QGraphicsSimpleTextItem;
    m_label->setBrush(Qt::white);
    QFont font = m_label->font();
    font.setPointSizeF(font.pointSizeF() + 6);
    m_label->setFont(font);
    m_label->hide();
    m_scene.addItem(m_label);

    s_cursors.insert(DorrinToolBar::CUR_PAN, QCursor(Qt::OpenHandCursor));
    s_cursors.insert(DorrinToolBar::CUR_WHITE, imageCursor("clickwhite32.png"));
    s_cursors.insert(DorrinToolBar::CUR_ROTATE, QCursor(Qt::UpArrowCursor));
    for (int mode : {DorrinToolBar::CUR_CIRC, DorrinToolBar::CUR_POLY, DorrinToolBar::CUR_CURV, DorrinToolBar::CUR_BRUSH})
        s_cursors.insert(mode, QCursor(Qt::CrossCursor));
    s_cursors.insert(DorrinToolBar::CUR_CWHITE, imageCursor("clickwhite32.png"));
    s_cursors.insert(DorrinToolBar::CUR_CGREY, imageCursor("clickgrey32.png"));
    s_cursors.insert(DorrinToolBar::CUR_CBLACK, imageCursor("clickblack32.png"));

    if (window && window->m_zoomToolBar)
        connect(window->m_zoomToolBar, SIGNAL(cursorModeChanged(DorrinToolBar::cursorModes)), this,
                SLOT(cursorChange(DorrinToolBar::cursorModes)));
    for (QAction* toggle : mainActions(QStringLiteral("Toggle Multi-Image View")))
        connect(toggle, SIGNAL(toggled(bool)), this, SLOT(doMulti(bool)));
    if (ThumbView* grid = topGrid())
        connect(grid, SIGNAL(thumbPositionsChanged()), this, SLOT(updateItems()));
    m_timeLine.setUpdateInterval(10);
    // Zoom index -20 is a marker, not a step: wherever a position is stored or restored here it
    // means fit to the screen.
    m_lastZoom = -20;
    m_lastCenter = QPointF(0, 0);
    m_multi = globals ? globals->multiView : false;
    if (globals)
        globals->setMultiView(m_multi);
    // The shared entry must exist in multi mode, since addImage falls back to it for versions with
    // no position of their own while the viewports are locked.
    if (m_multi && !m_savedPositions.contains(DbID()))
        m_savedPositions.insert(DbID(), qMakePair(m_lastZoom, m_lastCenter));
    updateItems();
}

MultiImageView::~MultiImageView()
{
    m_timeLine.stop();
    qDeleteAll(m_tweeners);
    m_tweeners.clear();
    s_cursors.clear();
}

// Returns the default DbID for a null viewport or one without a version. The same value is the key
// of the shared position in m_savedPositions, so it is not a neutral "nothing" there.
DbID MultiImageView::versionOf(ImageViewportItem* viewport)
{
    ImageItem* image = viewport ? viewport->imageItem() : nullptr;
    return image && !image->version().isNull() ? image->version()->row().id : DbID();
}

// Drops every pointer this class keeps to the viewport but does not delete it. Call it before the
// delete, or later loops over the lists would reach a freed item.
void MultiImageView::forget(ImageViewportItem* viewport)
{
    m_viewportItems.removeAll(viewport);
    m_newViewports.removeAll(viewport);
    if (m_toolbarViewport == viewport)
        m_toolbarViewport = nullptr;
}

void MultiImageView::setSelectionList(SelectionList* list)
{
    // Each tweener holds a plain pointer to its viewport, so the animation is stopped and the
    // tweeners are deleted before the viewports go.
    m_timeLine.stop();
    qDeleteAll(m_tweeners);
    m_tweeners.clear();
    // Iterates over a copy because forget removes entries from m_viewportItems during the loop.
    for (ImageViewportItem* viewport : QList<ImageViewportItem*>(m_viewportItems)) {
        forget(viewport);
        delete viewport;
    }
    m_newViewports.clear();
    m_toolbarViewport = nullptr;
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = list;
    if (!list)
        return;
    // What the mode shows (the hot version alone, or at most the preference's count), not every
    // visible record until the selection next changes.
    updateItems();
    connect(list, SIGNAL(selectionChanged()), this, SLOT(updateItems()));
}

// Brings the viewports in line with the selection: works out which versions to show, keeps the
// viewports that already show one, adds the missing ones and deletes the rest. The bool is
// ignored; without a selection list nothing changes.
void MultiImageView::updateItems(bool)
{
    if (!m_selection)
        return;
    QList<SelectionRecord> records = m_selection->visibleRecords();
    if (ThumbView* grid = topGrid())
        records = grid->screenOrder(records);
    // wanted ends up as the versions that still need a viewport, while order keeps all versions to
    // show with their sort position. A viewport stays exactly when its version is in order.
    QList<DbID> wanted;
    QMap<DbID, int> order;
    const SelectionRecord hot = m_selection->hotness();
    if (m_multi) {
        const int most = globals ? globals->maxMultiviewImages : 6;
        // Walks from the end, so when there are too many records the last ones are kept. With 9
        // records and a limit of 6, indexes 8 down to 3 are taken.
        for (int i = records.size() - 1; i >= 0 && wanted.size() < most; --i) {
            const DbID v = records[i].id;
            if (!wanted.contains(v))
                wanted << v;
            // Set for duplicates too, so a version that occurs twice takes the lower of its
            // indexes reached by the loop.
            order[v] = i;
        }
        const DbID hotVersion = hot.isVisible() && !records.isEmpty() ? hot.id : DbID();
        // The hot version must be on show even if the limit cut it off. It replaces the first
        // entry of wanted, which is the last record in screen order, and gets position 0. In the
        // example of 9 records with index 1 hot, record 8 drops out and the hot one comes before 3
        // to 7.
        if (hotVersion.isValid() && !order.contains(hotVersion) && !wanted.isEmpty()) {
            order.remove(wanted.takeFirst());
            wanted.prepend(hotVersion);
            order.insert(hotVersion, 0);
        }
    } else if (hot.hid.isValid() && hot.isVisible()) {
        wanted << hot.id;
        order.insert(hot.id, 0);
    }
    QList<ImageViewportItem*> leaving;
    for (ImageViewportItem* viewport : qAsConst(m_viewportItems)) {
        const DbID v = versionOf(viewport);
        if (order.contains(v))
            wanted.removeAll(v);
        else
            leaving << viewport;
    }
    // One new image replacing everything on show counts as a fresh start: all remembered positions
    // go, the shared one included. This has to happen before addImage looks them up.
    if (wanted.size() == 1 && leaving.size() == m_viewportItems.size())
        m_savedPositions.clear();
    for (const DbID& v : qAsConst(wanted)) {
        AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(v, "", false));
        // A version that cannot be fetched gets no viewport. It stays absent from m_viewportItems,
        // so the next update tries it again.
        if (!version.isNull())
            addImage(version);
    }
    for (ImageViewportItem* viewport : qAsConst(leaving)) {
        forget(viewport);
        const DbID v = versionOf(viewport);
        // A fitted viewport leaves no position behind, so if its version returns, addImage falls
        // through to the shared position or the last zoom.
        if (viewport->fitToScreen())
            m_savedPositions.remove(v);
        else
            m_savedPositions.insert(v, qMakePair(viewport->zoomIndex(), viewport->center()));
        delete viewport;
    }
    // New viewports were appended at the end, so the list is sorted into display order before
    // positionItems assigns cells by index.
    std::stable_sort(m_viewportItems.begin(), m_viewportItems.end(), [&](ImageViewportItem* a, ImageViewportItem* b) {
        return order.value(versionOf(a)) < order.value(versionOf(b));
    });
    positionItems();
    connectZoomToolbar();
    m_scene.update();
}

// Builds an image item and its viewport, wires them to the view and the toolbar, and restores a
// zoom and centre if one applies. It returns false and leaves no viewport behind when the image
// item refuses the version. The viewport gets its size and place later, in positionItems.
bool MultiImageView::addImage(const AssetPtr<VersionAsset>& version)
{
    auto* image = new ImageItem;
    if (!image->setImage(version)) {
        delete image;
        return false;
    }
    auto* viewport = new ImageViewportItem;
    viewport->setView(this);
    connect(this, SIGNAL(viewportPosChanged(float, float)), viewport, SLOT(doViewportPosChanged(float, float)));
    connect(this, SIGNAL(viewportZoomChanged(int)), viewport, SLOT(doViewportZoomChanged(int)));
    connect(this, SIGNAL(viewportCenterChanged(QPointF, int)), viewport, SLOT(doViewportCenterChanged(QPointF, int)));
    connect(this, SIGNAL(viewportToggleFitZoom(bool, int)), viewport, SLOT(doViewportToggleFitZoom(bool, int)));
    connect(this, SIGNAL(viewportSetToggleState(int, bool, bool)), viewport, SLOT(doViewportSetToggleState(int, bool, bool)));
    connect(this, SIGNAL(sliderChangedByUser()), viewport, SLOT(doSliderChangedByUser()));
    m_viewportItems.append(viewport);
    viewport->setImageItem(image);
    // Images added while the view is hidden start inactive; showEvent activates them.
    if (!isVisible())
        image->setActive(false);
    m_scene.addItem(viewport);
    viewport->setVisible(true);
    // Being on this list makes positionItems place the viewport directly, without a glide, and
    // hide it until animationDone.
    m_newViewports.append(viewport);
    if (m_window && m_window->m_zoomToolBar) {
        connect(m_window->m_zoomToolBar, SIGNAL(cropToolEnabled(bool)), image, SLOT(cropToolEnabled(bool)));
        connect(m_window->m_zoomToolBar, SIGNAL(straightenEnabled(bool)), image, SLOT(straightenToolEnabled(bool)));
        connect(m_window->m_zoomToolBar, SIGNAL(redeyeToolEnabled(bool)), image, SLOT(redeyeToolEnable(bool)));
    }
    const DbID id = version->row().id;
    // The sources are tried in order: the version's own saved position, then the shared one if
    // multi mode is on and the viewports are locked, then the last position used if the preference
    // asks to keep the zoom. If none applies, the viewport keeps its initial state.
    QPair<int, QPointF> position;
    bool restore = false;
    if (m_savedPositions.contains(id)) {
        position = m_savedPositions.value(id);
        restore = true;
    } else if (m_multi && ViewportItem::locked() && m_savedPositions.contains(DbID())) {
        position = m_savedPositions.value(DbID());
        restore = true;
    } else if (globals && globals->maintainZoomWhenSwitchingImages) {
        position = qMakePair(m_lastZoom, m_lastCenter);
        restore = true;
    }
    if (restore) {
        if (position.first == -20) {
            viewport->setZoomFit();
        } else {
            // The zoom is set without animation and before the centring, so the centre is applied
            // to the restored zoom step and not to one still changing.
            viewport->setZoomIndex(position.first, false);
            viewport->centerOn(position.second);
        }
    }
    return true;
}

// Records the position three ways, one for each fallback in addImage: as the last one used, under
// the shared key and under the version's own id. Items that are not image viewports are ignored.
void MultiImageView::viewportMoved(ViewportItem* item)
{
    auto* viewport = dynamic_cast<ImageViewportItem*>(item);
    if (!viewport)
        return;
    const int zoom = viewport->fitToScreen() ? -20 : viewport->zoomIndex();
    const QPointF centre = viewport->center();
    m_lastZoom = zoom;
    m_lastCenter = centre;
    m_savedPositions.insert(DbID(), qMakePair(zoom, centre));
    m_savedPositions.insert(versionOf(viewport), qMakePair(zoom, centre));
}

void MultiImageView::doMulti(bool on)
{
    if (globals)
        globals->setMultiView(on);
    m_multi = on;
    // An existing shared position is kept; only a missing one is seeded from the last zoom and
    // centre.
    if (on && !m_savedPositions.contains(DbID()))
        m_savedPositions.insert(DbID(), qMakePair(m_lastZoom, m_lastCenter));
    updateItems();
}

void MultiImageView::selectedChanged() { updateItems(); }

// Tries every row count and keeps the grid in which an image of aspect ratio g (width over height)
// is tallest. For n = 3, g = 1.5 and an area of 1200 by 600, one row gives a height of 267, two
// rows of two columns give 300 and three rows give 200, so the result is 2 by 2.
void MultiImageView::chooseGrid(int n, double g, double W, double H, int& rows, int& columns)
{
    rows = 1;
    columns = n;
    double best = -1;
    for (int r = 1; r <= n; ++r) {
        // Integer division rounded up: 3 images in 2 rows need (3 + 2 - 1) / 2 = 2 columns.
        const int c = (n + r - 1) / r;
        const double height = std::min(H / r, W / (c * g));
        // The strict comparison keeps the smaller row count on a tie, which also rules out an
        // empty last row. Five images need 2 columns with 3 rows and with 4, and 3 rows win.
        if (height > best) {
            best = height;
            rows = r;
            columns = c;
        }
    }
}

// Turns the chosen grid into n rectangles in row order, with whole-pixel cells and a 1 pixel
// margin inside each. For 3 images with g = 1.5 in 1200 by 600 the cells are 599 by 299 with
// offsets of 1, and the third image is shifted by 299 to sit at (301, 301), sized 597 by 297.
QList<QRectF> MultiImageView::layoutCells(int n, double g, double W, double H)
{
    QList<QRectF> cells;
    // chooseGrid would return 0 columns for n = 0, and the divisions below would then fail.
    if (n <= 0)
        return cells;
    int r, c;
    chooseGrid(n, g, W, H, r, c);
    const int cellW = int((W - 2) / c), cellH = int((H - 2) / r);
    const int x0 = int((W - cellW * c) / 2), y0 = int((H - cellH * r) / 2);
    for (int k = 0; k < n; ++k) {
        const int i = k / c, j = k % c;
        // An incomplete last row is centred.
        const int e = i == r - 1 ? ((c - n % c) % c) * cellW / 2 : 0;
        cells << QRectF(j * cellW + x0 + 1 + e, i * cellH + y0 + 1, cellW - 2, cellH - 2);
    }
    return cells;
}

void MultiImageView::positionItems()
{
    // stop() does not emit finished(), so the end of the interrupted run is carried out by hand.
    // This also empties m_newViewports, so a viewport added during a run is shown now and glides
    // to its cell from where it is.
    if (m_timeLine.state() == QTimeLine::Running) {
        m_timeLine.stop();
        animationDone();
    }
    const QRectF area = m_scene.sceneRect();
    const double W = area.width();
    double H = area.height();
    const int most = globals ? globals->maxMultiviewImages : 6;
    const int visible = m_selection ? m_selection->visibleRecords().size() : 0;
    if (m_multi && visible > most) {
        // Reserves a strip of 20 units below the images for the label with the number of images
        // left out.
        H -= 20;
        m_label->setText(tr("and %1 others...").arg(visible - most));
        const QRectF b = m_label->boundingRect();
        m_label->setPos(area.left() + (W - b.width()) / 2, area.top() + H - (20 - b.height()) / 2 + 2);
        m_label->show();
    } else {
        m_label->hide();
    }
    const int n = m_viewportItems.size();
    if (n == 0)
        return;
    // The geometric mean of the aspect ratios stands for all images in the grid choice. It treats
    // wide and tall alike: 1.5 and 2/3 multiply to 1 and give a mean of 1, whereas the plain
    // average would lean towards wide.
    double product = 1;
    for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
        product *= viewport->imageAspectRatio();
    const QList<QRectF> cells = layoutCells(n, std::pow(product, 1.0 / n), W, H);
    bool animate = false;
    for (int k = 0; k < n; ++k) {
        const QPointF pos = cells[k].topLeft();
        const QSizeF target = cells[k].size();
        ImageViewportItem* viewport = m_viewportItems[k];
        if (m_newViewports.contains(viewport)) {
            // The graphics item's transform: the viewport's own zoom and pan, restored by
            // addImage, stay.
            viewport->QGraphicsItem::setTransform(QTransform(), false);
            viewport->setSize(target);
            viewport->setPos(pos);
            // Stays hidden while the others glide, so it does not cover them on their way;
            // animationDone shows it.
            viewport->hide();
        } else {
            const QSizeF size = viewport->boundingRect().size();
            auto* tweener = new ViewportAnimationTweener(viewport, viewport->pos(), size, pos, target);
            connect(&m_timeLine, SIGNAL(valueChanged(qreal)), tweener, SLOT(setStep(qreal)));
            m_tweeners << tweener;
            // qFuzzyCompare compares relative to the size of its arguments and is unusable around
            // zero, hence the 1 added to both sides; a position of 0 is common here.
            if (!qFuzzyCompare(viewport->pos().x() + 1, pos.x() + 1) || !qFuzzyCompare(viewport->pos().y() + 1, pos.y() + 1)
                || !qFuzzyCompare(size.width() + 1, target.width() + 1)
                || !qFuzzyCompare(size.height() + 1, target.height() + 1)) {
                if (viewport->imageItem())
                    viewport->imageItem()->setAnimationMode(true);
                animate = true;
            }
        }
    }
    // If nothing has to move, the run ends at once, which deletes the unused tweeners and shows
    // the new viewports.
    if (animate)
        m_timeLine.start();
    else
        animationDone();
}

// Reached from the timeline's finished signal and also called directly by positionItems, so it has
// to work with empty lists too.
void MultiImageView::animationDone()
{
    qDeleteAll(m_tweeners);
    m_tweeners.clear();
    for (ImageViewportItem* viewport : qAsConst(m_newViewports)) {
        viewport->show();
        viewport->showHack();
    }
    m_newViewports.clear();
    for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
        if (viewport->imageItem())
            viewport->imageItem()->setAnimationMode(false);
    m_scene.update();
}

void MultiImageView::setZoomToolbar(DorrinToolBar* bar)
{
    m_zoomToolbar = bar;
    connectZoomToolbar();
}

// Ties the zoom slider, the zoom actions and the toolbar display to the viewport of the hot
// version. It runs after every update, so the old bindings are removed first; otherwise one click
// would zoom both the previous and the new hot viewport.
void MultiImageView::connectZoomToolbar()
{
    if (!m_selection || !m_zoomToolbar)
        return;
    QSlider* slider = m_zoomToolbar->zoomSlider();
    const QStringList zoomTexts{QStringLiteral("Zoom 1:1"),      QStringLiteral("Toggle 1:1"),
                                QStringLiteral("Zoom to Fit"),   QStringLiteral("Toggle Fit"),
                                QStringLiteral("Increase Zoom"), QStringLiteral("Decrease Zoom")};
    if (m_toolbarViewport) {
        disconnect(m_toolbarViewport, nullptr, m_zoomToolbar, nullptr);
        for (ImageViewportItem* viewport : qAsConst(m_viewportItems)) {
            if (slider)
                disconnect(slider, nullptr, viewport, nullptr);
            for (const QString& text : zoomTexts)
                for (QAction* a : mainActions(text))
                    disconnect(a, nullptr, viewport, nullptr);
        }
    }
    // Cleared before the early returns below, so it is null whenever no viewport is bound.
    m_toolbarViewport = nullptr;
    const SelectionRecord hot = m_selection->hotness();
    if (hot == SelectionRecord())
        return;
    ImageViewportItem* bind = nullptr;
    for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
        if (versionOf(viewport) == hot.id)
            bind = viewport;
    if (!bind)
        return;
    // Qt keeps a filter object only once per watched object, so repeating this on every call does
    // not multiply the events.
    if (slider)
        slider->installEventFilter(this);
    connect(bind, SIGNAL(zoomIndexChanged(int)), m_zoomToolbar, SLOT(zoomChanged(int)));
    connect(bind, SIGNAL(zoomLevelsChanged(int, int)), m_zoomToolbar, SLOT(zoomRangeChanged(int, int)));
    if (slider) {
        connect(slider, SIGNAL(valueChanged(int)), bind, SLOT(sliderValueChanged(int)));
        connect(slider, SIGNAL(sliderMoved(int)), bind, SLOT(sliderMoved(int)));
    }
    // These are string-based connections: renaming a slot in ImageViewportItem still compiles, and
    // the mismatch shows up only as a warning at run time.
    const QList<QPair<QString, const char*>> bindings{{QStringLiteral("Zoom 1:1"), SLOT(setZoomOneToOne())},
                                                   {QStringLiteral("Toggle 1:1"), SLOT(toggleZoomOneToOne())},
                                                   {QStringLiteral("Zoom to Fit"), SLOT(setZoomFit())},
                                                   {QStringLiteral("Toggle Fit"), SLOT(toggleZoomFit())},
                                                   {QStringLiteral("Increase Zoom"), SLOT(incrementZoom())},
                                                   {QStringLiteral("Decrease Zoom"), SLOT(decrementZoom())}};
    for (const auto& s : bindings)
        for (QAction* a : mainActions(s.first))
            connect(a, SIGNAL(triggered()), bind, s.second);
    // Comes after the connections, so that signals the viewport emits from here on reach the
    // toolbar.
    bind->pushZoom();
    m_toolbarViewport = bind;
}

// Only observes: it returns false for everything, so the slider and the viewport widget still
// handle their own events.
bool MultiImageView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_zoomToolbar && watched == m_zoomToolbar->zoomSlider()) {
        // Tells every viewport that the user, not the program, is working the slider. The slider's
        // valueChanged signal alone cannot tell the two apart.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::Wheel)
            emit sliderChangedByUser();
    } else if (watched == viewport() && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // The scene rectangle follows the widget size and is the area positionItems divides, so it
        // must be set before the layout.
        m_scene.setSceneRect(0, 0, size.width(), size.height());
        positionItems();
    }
    return false;
}

void MultiImageView::cursorChange(DorrinToolBar::cursorModes eMode) { doCursor(eMode); }

// Mode -1 asks for the toolbar's current mode. If that is -1 as well, the cursor stays as it is.
void MultiImageView::doCursor(int mode)
{
    if (mode == -1)
        mode = DorrinToolBar::currentMode();
    if (mode == -1) {
        qDebug() << "MultiImageView::doCursor() Invalid cursor mode";
        return;
    }
    // Modes without an entry get the arrow; the constructor inserts none for CUR_CROP or
    // CUR_REDEYE.
    setCursor(s_cursors.value(mode, QCursor(Qt::ArrowCursor)));
}

void MultiImageView::setupActions(bool on)
{
    DorrinToolBar* bar = m_window ? m_window->m_zoomToolBar : nullptr;
    if (!bar)
        return;
    const DorrinToolBar::cursorModes current = DorrinToolBar::currentMode();
    const QList<QPair<DorrinToolBar::cursorModes, QAction*>> tools{
        {DorrinToolBar::CUR_PAN, bar->cursorToAction(DorrinToolBar::CUR_PAN)},
        {DorrinToolBar::CUR_WHITE, bar->cursorToAction(DorrinToolBar::CUR_WHITE)},
        {DorrinToolBar::CUR_ROTATE, bar->cursorToAction(DorrinToolBar::CUR_ROTATE)},
        {DorrinToolBar::CUR_CROP, bar->cursorToAction(DorrinToolBar::CUR_CROP)},
        {DorrinToolBar::CUR_REDEYE, bar->cursorToAction(DorrinToolBar::CUR_REDEYE)}};
    for (const auto& t : tools)
        if (t.second) {
            t.second->setEnabled(on);
            // The current tool is checked whether the actions are being enabled or disabled, so
            // the toolbar keeps showing the active mode.
            if (t.first == current)
                t.second->setChecked(true);
        }
}

void MultiImageView::paintEvent(QPaintEvent* event)
{
    ResourceManager::snatch();
    if (m_viewportItems.size() >= 2) {
        for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
            viewport->noWaitPaint = true;
        QGraphicsView::paintEvent(event);
        for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
            viewport->noWaitPaint = false;
    }
    QGraphicsView::paintEvent(event);
}

void MultiImageView::keyPressEvent(QKeyEvent* event)
{
    // Keys go to the thumbnail grid when there is one, so navigation works the same with the focus
    // on the image. The view's own key handling runs only without a grid.
    if (ThumbView* grid = topGrid()) {
        QCoreApplication::sendEvent(grid, event);
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

// Counterpart of hideEvent: images are active only while the view is shown, and addImage follows
// the same rule for those added in between.
void MultiImageView::showEvent(QShowEvent* event)
{
    for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
        if (viewport->imageItem())
            viewport->imageItem()->setActive(true);
    QGraphicsView::showEvent(event);
}

void MultiImageView::hideEvent(QHideEvent* event)
{
    for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
        if (viewport->imageItem())
            viewport->imageItem()->setActive(false);
    QGraphicsView::hideEvent(event);
}

void MultiImageView::guiSettingsChanged()
{
    for (ImageViewportItem* viewport : qAsConst(m_viewportItems))
        if (viewport->imageItem())
            viewport->imageItem()->guiSettingsChanged();
    m_scene.update();
    // The cast gives null if there is no allocator of that name or it has another type; the notice
    // is then skipped.
    if (auto* allocator = dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version"))))
        allocator->doGuiSettingsChanged();
}
