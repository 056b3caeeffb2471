// The grid view itself: construction, the three modes and the splitter, the zoom bar, the
// wheel and the thumbnail size, the viewport tracking and the observed settings changes.
#include "UI/Organize/ThumbView.h"

#include "UI/Panels/CImageCountWidget.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "UI/Organize/StackItem.h"
#include "Browse/ThumbFilter.h"
#include "Browse/ThumbLoaders.h"
#include "Asset/ThumbPathAsset.h"
#include "UI/Organize/ThumbPopups.h"
#include "UI/Organize/ThumbViewPrivate.h"
#include "UI/Toolbars/ThumbZoomBar.h"
#include "UI/Organize/UberWindow.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QThread>
#include <QWheelEvent>

#include <cmath>

// Registered once during static initialisation, which gives a type no other custom event in the
// process shares. customEvent() recognises the placement request by it.
const int PlaceEventType = QEvent::registerEventType();
PlaceEvent::PlaceEvent() : QEvent(QEvent::Type(PlaceEventType)) {}

namespace thumbview {
// Null until globals exist; callers test for it and fall back to their defaults.
QSettings* settings() { return globals ? &globals->settings : nullptr; }

QAction* mainAction(const QString& text)
{
    if (!globals || !globals->mainWindow)
        return nullptr;
    // Only ampersands are dropped, so that a shortcut mark does not spoil the match. Case and
    // spaces still count, such as the trailing space in "Select All ". The first match wins.
    const QString wanted = QString(text).remove(QLatin1Char('&'));
    for (QAction* a : globals->mainWindow->findChildren<QAction*>())
        if (a->text().remove(QLatin1Char('&')) == wanted)
            return a;
    return nullptr;
}
} // namespace thumbview

using namespace thumbview;

void ThumbAnimationTweener::setStep(double t)
{
    // Linear blend: t = 0 gives the start and t = 1 the target. With alpha going from 0 to 1, t =
    // 0.25 gives 0.25.
    m_item->setPos(m_from + t * (m_to - m_from));
    m_item->setAlpha(m_fromAlpha + t * (m_toAlpha - m_fromAlpha));
    m_item->update();
}

ThumbView::ThumbView(QWidget* parent, UberWindow* window)
    : QGraphicsView(parent), m_scene(this), m_controller(this), m_templateItem(&m_controller), m_uberWindow(window)
{
    // While this is set, resizeEvent() only calls the base class, so no resize during construction
    // can choose a mode before the members are ready.
    m_resizing = true;
    setBasePriority(160000);
    setFrameShape(QFrame::NoFrame);
    const QSettings* s = settings();
    // The thumbnail size has not been read yet at this point; setupSizes() runs again below once
    // it is known.
    setMode(Mode(s ? lmv::readEnum(*s, QStringLiteral("/Browser/ThumbViewMode"), HorizontalStrip, Grid,
                                   VerticalStrip) : 1));

    // Without an index the scene has no search tree to update each time an item is moved, added or
    // removed.
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(&m_scene);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, false);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setWindowTitle(QStringLiteral("Container View"));
    setBackgroundBrush(QColor("#1E1E1E"));
    // eventFilter() follows scrolling and resizing through the viewport's paint and resize events.
    viewport()->installEventFilter(this);

    m_followupTimer.setInterval(100);
    m_followupTimer.setSingleShot(true);
    m_watcherTimer.setInterval(1000);
    m_watcherTimer.setSingleShot(true);
    connect(&m_followupTimer, SIGNAL(timeout()), this, SLOT(doFollowupPlacement()));
    connect(&m_watcherTimer, SIGNAL(timeout()), this, SLOT(updateWatcher()));
    connect(&m_selection,
            SIGNAL(selectionChanged(QList<SelectionRecord>&, QList<SelectionRecord>&, QList<SelectionRecord>&)), this,
            SLOT(handleSelectionChange(QList<SelectionRecord>&, QList<SelectionRecord>&, QList<SelectionRecord>&)));
    if (globals && globals->imageCountWidget)
        connect(&m_selection,
                SIGNAL(selectionChanged(QList<SelectionRecord>&, QList<SelectionRecord>&, QList<SelectionRecord>&)),
                globals->imageCountWidget, SLOT(imageCountChanged()));
    if (globals && globals->mainWindow) {
        static const int actions[] = {4, 5, 6, 7, 8, 9, 11, 12, 10, 53, 54, 172, 153, 131, 132, 152, 49, 50, 51, 92, 93};
        // Ids for which the main window has no action are passed over.
        for (int id : actions)
            if (QAction* a = globals->mainWindow->action(id))
                connect(a, SIGNAL(triggered(bool)), this, SLOT(actionTriggered(bool)));
    }
    connect(this, SIGNAL(doSceneUpdate()), this, SLOT(updateScene()));
    connect(&m_timeLine, SIGNAL(finished()), this, SLOT(animationComplete()));
    connect(&m_timeLine, SIGNAL(valueChanged(qreal)), this, SLOT(setStep(qreal)));
    m_timeLine.setDuration(1000);
    m_timeLine.setUpdateInterval(20);
    if (QAction* all = mainAction(QStringLiteral("Select All ")))
        connect(all, SIGNAL(triggered(bool)), this, SLOT(selectAll()));
    if (QAction* none = mainAction(QStringLiteral("Deselect All")))
        connect(none, SIGNAL(triggered(bool)), this, SLOT(selectNone()));
    connect(&m_selection, SIGNAL(selectionChanged()), Commander::instance(), SLOT(handleSelectionListChange()));

    // Pixels, as the zoom bar offers them.
    m_thumbSize = s ? lmv::readWhole(*s, QStringLiteral("/Browser/thumbIndex"), 95, 95, 500) : 95;
    m_controller.setSize(QSize(m_thumbSize, m_thumbSize));
    if (window && window->m_thumbZoomBar)
        m_zoomBar = window->m_thumbZoomBar;
    // Set before valueChanged is connected below, so restoring the size does not run
    // zoomChanged(), which would lay out again and write the setting back.
    if (m_zoomBar)
        m_zoomBar->slider()->setValue(m_thumbSize);
    setupSizes();
    if (m_zoomBar)
        connect(m_zoomBar->slider(), SIGNAL(valueChanged(int)), this, SLOT(zoomChanged(int)));

    // Without the asset framework (a bare widget) the grid has no loaders.
    if (Asset::s_allocator) {
        // The loaders get a plain pointer to this view, which is why the destructor waits for them
        // before the view goes away.
        m_dataAsset = AssetPtr<ThumbDataAsset>(new ThumbDataAsset(this));
        m_thumbAsset = AssetPtr<ThumbThumbAsset>(new ThumbThumbAsset(this));
        m_pathAsset = AssetPtr<ThumbPathAsset>(new ThumbPathAsset(this));
        addAsset(m_dataAsset, 30000);
        addAsset(m_thumbAsset, 30000);
        addAsset(m_pathAsset, 30000);
    }
    m_resizing = false;

    // The popups have no parent widget, so the destructor must delete them.
    m_labelPopup = new LabelPopup(nullptr);
    m_starPopup = new StarPopup(nullptr);
    m_labelPopup->m_target = DbID();
    m_starPopup->m_target = DbID();
    horizontalScrollBar()->setObjectName(QStringLiteral("ThumViewScrollBar"));
    verticalScrollBar()->setObjectName(QStringLiteral("ThumViewScrollBar"));
}

ThumbView::~ThumbView()
{
    // Stopped first, so that no further animation step can reach the tweeners deleted next.
    m_timeLine.stop();
    qDeleteAll(m_tweeners);
    m_tweeners.clear();
    {
        QMutexLocker lock(&m_itemLock);
        // Clearing the scene deletes the items in it. The lookups are emptied under the same lock,
        // so that a loader that takes the lock later finds no pointer to a deleted item.
        m_scene.clear();
        m_items.clear();
        m_stackItems.clear();
        m_leavingItems.clear();
        m_insertionItem = nullptr;
    }
    delete m_labelPopup;
    delete m_starPopup;
    setScene(nullptr);
    // A container notice still queued must not reach a grid that is gone.
    if (!m_container.isNull())
        removeAsset(m_container);
    delete m_filter;
    m_filter = nullptr;
    // The loaders must not walk the items of a view that goes.
    if (m_dataAsset.get())
        m_dataAsset->viewGone.store(true);
    if (m_thumbAsset.get())
        m_thumbAsset->viewGone.store(true);
    for (Asset* loader : {static_cast<Asset*>(m_dataAsset.get()), static_cast<Asset*>(m_thumbAsset.get()),
                          static_cast<Asset*>(m_pathAsset.get())}) {
        if (!loader)
            continue;
        // Removing the asset does not by itself end a task that is already running, so the loop
        // below holds the destructor until the loader is idle. The members it may still use live
        // until then.
        removeAsset(BaseAssetPtr(loader));
        while (loader->isActive())
            QThread::yieldCurrentThread();
    }
}

QMargins ThumbView::ensureMargins() const
{
    // ensureVisible() gets left as its horizontal margin and top as its vertical one. 32 is also
    // the thickness positionZoomBar() gives the bar, which lies at the right in a horizontal strip
    // and at the bottom otherwise.
    return m_mode == HorizontalStrip ? QMargins(32, 0, 0, 0) : QMargins(0, 32, 0, 0);
}

void ThumbView::setMode(Mode mode)
{
    // Calling with the current mode does nothing; setThumbZoomBar() sets m_mode to -1 to get past
    // this test.
    if (int(mode) == m_mode)
        return;
    m_mode = mode;
    // -1 means no anchor, so the next zoom in a strip picks the item at the centre of the view
    // again.
    m_zoomAnchor = -1;
    if (QSettings* s = settings())
        s->setValue(QStringLiteral("/Browser/ThumbViewMode"), int(mode));
    const bool horizontal = mode == HorizontalStrip;
    const bool vertical = mode == VerticalStrip;
    if (m_zoomBar)
        m_zoomBar->setOrientation(horizontal ? Qt::Vertical : Qt::Horizontal);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    // A vertical strip belongs in a splitter that divides left from right; the other two modes
    // count as top and bottom.
    m_splitterOrientation = vertical ? Qt::Horizontal : Qt::Vertical;
    setupSizes();
    assignPositions();
    const HID last = m_selection.lastTouched();
    // The last touched image may have no place in the current layout, in which case there is
    // nothing to scroll to.
    if (last.isValid() && m_indexOfHid.contains(last)) {
        const QMargins margins = ensureMargins();
        ensureVisible(rectOf(last), margins.left(), margins.top());
    }
    m_controller.setSize(QSize(m_thumbSize, m_thumbSize));
}

void ThumbView::setModeToggle(Mode mode, bool restore)
{
    // One mode is remembered, so calls do not nest: a second call without a restore in between
    // overwrites the first saved mode. A restore with nothing saved (-1) does nothing.
    if (!restore) {
        m_savedMode = m_mode;
        setMode(mode);
    } else if (m_savedMode != -1) {
        setMode(Mode(m_savedMode));
        m_savedMode = -1;
    }
}

void ThumbView::setThumbZoomBar(ThumbZoomBar* bar)
{
    if (bar == m_zoomBar)
        return;
    // The view deletes the bar it had, so a raw pointer kept elsewhere to the old bar is dead
    // after this call.
    delete m_zoomBar;
    m_zoomBar = bar;
    if (bar) {
        bar->setOrientation(Qt::Vertical);
        bar->setParent(this);
        bar->move(0, 0);
        bar->show();
        connect(bar->slider(), SIGNAL(valueChanged(int)), this, SLOT(zoomChanged(int)), Qt::UniqueConnection);
    }
    const int saved = m_mode;
    // Makes the mode look changed, so that setMode() runs in full and gives the new bar its
    // orientation and the view its sizes.
    m_mode = -1;
    setMode(Mode(saved));
}

void ThumbView::resizeEvent(QResizeEvent* e)
{
    // setMode() below changes scroll bars and sizes, which can send another resize. The nested one
    // goes straight to the base class instead of choosing a mode again.
    if (m_resizing) {
        QGraphicsView::resizeEvent(e);
        return;
    }
    m_resizing = true;
    m_zoomAnchor = -1;
    const QSizeF t = templateSize();
    // One cell is a thumbnail with the margin on both sides: a height of 100 and a margin of 5
    // give 110.
    const int cw = qRound(t.width() + 2 * m_margin), ch = qRound(t.height() + 2 * m_margin);
    bool orientationChanged = false;
    if (auto* splitter = qobject_cast<QSplitter*>(parentWidget())) {
        const int old = m_splitterOrientation;
        m_splitterOrientation = splitter->orientation();
        orientationChanged = old != m_splitterOrientation;
        for (int i = 0; i < 2; ++i) {
            QObject*& member = i == 0 ? m_splitterHandle0 : m_splitterHandle1;
            QObject* handle = splitter->handle(i);
            // The handles can change when the view moves to another splitter. The filter is taken
            // off the old handle before the new one is stored, and a missing handle is stored as
            // null.
            if (handle != member || orientationChanged) {
                if (member)
                    member->removeEventFilter(this);
                member = handle;
                if (handle)
                    handle->installEventFilter(this);
            }
        }
    }
    // True when there is room for no more than one row or column. With a margin of 5, a cell
    // height of 110 and a scroll bar of 15, heights up to 135 make a strip and 136 makes a grid.
    const bool fits = m_splitterOrientation == Qt::Vertical
                          ? e->size().height() <= 2 * m_margin + ch + horizontalScrollBar()->height()
                          : e->size().width() <= 2 * m_margin + cw + verticalScrollBar()->width();
    Mode next;
    // When the splitter turns, a strip becomes the other kind of strip and a grid stays a grid;
    // the size is not consulted in that event.
    if (orientationChanged)
        next = m_mode == HorizontalStrip ? VerticalStrip : m_mode == VerticalStrip ? HorizontalStrip : Grid;
    else if (fits)
        next = m_splitterOrientation == Qt::Vertical ? HorizontalStrip : VerticalStrip;
    else
        next = Grid;
    setMode(next);
    m_resizing = false;
    QGraphicsView::resizeEvent(e);
}

void ThumbView::updateSplitter()
{
    m_zoomAnchor = -1;
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    // Only a strip has a fixed thickness. During a drag of the handle m_sizeUnlocked is set, and
    // the user's size is left alone.
    if (!splitter || m_sizeUnlocked || m_mode == Grid)
        return;
    // The horizontal strip is the second pane and the vertical one the first. With a splitter
    // height of 800, a minimum of 140 and a handle of 4, the panes get 656 and 140.
    if (m_mode == HorizontalStrip)
        splitter->setSizes({splitter->height() - minimumHeight() - splitter->handleWidth(), minimumHeight()});
    else if (m_mode == VerticalStrip)
        splitter->setSizes({minimumWidth(), splitter->width() - minimumWidth() - splitter->handleWidth()});
}

void ThumbView::positionZoomBar()
{
    if (!m_zoomBar)
        return;
    auto reparent = [this](QWidget* parent) {
        if (m_zoomBar->parentWidget() != parent) {
            // The window type bits are cleared so that the bar becomes an ordinary child and not a
            // window of its own. setParent() hides the widget, hence the show() below.
            m_zoomBar->setParent(parent, m_zoomBar->windowFlags() & ~Qt::WindowType_Mask);
            m_zoomBar->setGeometry(0, 0, m_zoomBar->width(), m_zoomBar->height());
            m_zoomBar->show();
        }
    };
    if (m_mode == HorizontalStrip) {
        auto* splitter = qobject_cast<QSplitter*>(parentWidget());
        if (!splitter)
            return;
        QMainWindow* thumbMain = m_uberWindow ? m_uberWindow->m_thumbMainWindow : nullptr;
        if (thumbMain)
            reparent(thumbMain);
        const int W = splitter->width(), H = splitter->height();
        const int vh = viewport()->height(), sh = horizontalScrollBar()->height();
        // Right of the strip and above its scroll bar. For a 1000 by 800 splitter, a viewport
        // height of 120 and a scroll bar of 15, the bar starts at (968, 665) and is 120 high.
        m_zoomBar->setGeometry(W - 32, H - vh - sh, 32, vh);
    } else {
        reparent(this);
        m_zoomBar->setGeometry(0, viewport()->height() - 32, viewport()->width(), 32);
    }
}

bool ThumbView::differentCells(const QRectF& A, const QRectF& B) const
{
    const QSizeF t = templateSize();
    const double cw = t.width() + 2 * m_margin, ch = t.height() + 2 * m_margin;
    // Compares the cells that the edges fall in, so a scroll within the same cells needs no new
    // placement. With cells 110 wide and a view 300 wide, moving x from 10 to 100 keeps the left
    // edge in cell 0 but takes the right edge from cell 2 to 3.
    return int(A.x() / cw) != int(B.x() / cw) || int((A.x() + A.width()) / cw) != int((B.x() + B.width()) / cw)
           || int(A.y() / ch) != int(B.y() / ch) || int((A.y() + A.height()) / ch) != int((B.y() + B.height()) / ch);
}

bool ThumbView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched && (watched == m_splitterHandle0 || watched == m_splitterHandle1)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_sizeUnlocked = true;
            setupSizes();
            break;
        case QEvent::MouseButtonRelease:
            m_sizeUnlocked = false;
            setupSizes();
            break;
        case QEvent::Destroy:
        case QEvent::Close:
            // The pointer is cleared in both cases, so a handle that has gone is neither matched
            // nor touched again.
            if (event->type() == QEvent::Close)
                watched->removeEventFilter(this);
            (watched == m_splitterHandle0 ? m_splitterHandle0 : m_splitterHandle1) = nullptr;
            break;
        default:
            setupSizes();
            break;
        }
        // The handle still gets its event; this filter only watches.
        return false;
    }
    if (watched != viewport())
        return false;
    if (event->type() == QEvent::Paint) {
        const QRectF scene = sceneRect();
        // A scroll shows up here as a changed transform at the next paint. qFuzzyCompare() is
        // relative and does not work against zero, so 1 is added to both sides.
        const bool same = viewportTransform() == m_lastViewportTransform && qFuzzyCompare(scene.x() + 1, m_lastSceneRect.x() + 1)
                          && qFuzzyCompare(scene.y() + 1, m_lastSceneRect.y() + 1)
                          && qFuzzyCompare(scene.width() + 1, m_lastSceneRect.width() + 1)
                          && qFuzzyCompare(scene.height() + 1, m_lastSceneRect.height() + 1);
        if (!same) {
            m_lastViewportTransform = viewportTransform();
            m_lastSceneRect = scene;
            const QRectF old = m_visibleRect;
            m_visibleRect = mapToScene(QRect(0, 0, viewport()->width(), viewport()->height())).boundingRect();
            // Grows the visible area by its own size on each side, to three times the width and
            // height: 800 by 600 at (0, 0) becomes 2400 by 1800 at (-800, -600).
            m_preloadRect = m_visibleRect.adjusted(-m_visibleRect.width(), -m_visibleRect.height(), m_visibleRect.width(),
                                                   m_visibleRect.height());
            if (differentCells(old, m_visibleRect))
                placeItems(false);
            viewport()->update();
            m_zoomAnchor = -1;
        }
    } else if (event->type() == QEvent::Resize) {
        auto* resize = static_cast<QResizeEvent*>(event);
        const QSizeF t = templateSize();
        // At least 1, because the width is divided by it below.
        const int pitch = std::max(1, int(t.width() + 2 * m_margin));
        quint32 columns = m_columns;
        bool columnsChange = false;
        if (m_mode == Grid) {
            columns = quint32(resize->size().width() / pitch);
            columnsChange = columns != m_columns;
        }
        const QRectF old = m_visibleRect;
        m_visibleRect = mapToScene(QRect(QPoint(0, 0), resize->size())).boundingRect();
        if (columnsChange) {
            // A view narrower than one cell gives 0 columns, which must not become the divisor.
            const quint32 newColumns = columns == 0 ? 1 : columns;
            const double bottom = m_visibleRect.bottom();
            // Keeps roughly the same images at the top after the reflow: going from 10 columns to
            // 5 doubles the rows above them, so a top of 1000 becomes 2000. m_columns must still
            // hold the old count here.
            m_visibleRect.setTop(int(m_columns * m_visibleRect.top() / newColumns));
            m_visibleRect.setBottom(bottom);
        }
        m_preloadRect = m_visibleRect.adjusted(-m_visibleRect.width(), -m_visibleRect.height(), m_visibleRect.width(),
                                               m_visibleRect.height());
        // Queued, so the bar is moved or given a new parent after this resize has been dispatched,
        // not in the middle of it.
        QTimer::singleShot(0, this, SLOT(positionZoomBar()));
        if (columnsChange) {
            m_zoomAnchor = -1;
            const bool animate = m_animate;
            // A reflow to another column count jumps to the new places without animation; the
            // previous setting comes back right after.
            m_animate = false;
            assignPositions();
            m_animate = animate;
            m_ensureLastTouched = true;
        } else if (differentCells(old, m_visibleRect)) {
            placeItems(false);
        }
    }
    // Reached for every event of the viewport, not only for paints and resizes.
    updateSceneRect();
    if (m_ensureLastTouched) {
        // Cleared before scrolling, so that events caused by ensureVisible() do not repeat the
        // request.
        m_ensureLastTouched = false;
        const HID last = m_selection.lastTouched();
        if (last.isValid() && m_indexOfHid.contains(last)) {
            const QMargins margins = ensureMargins();
            ensureVisible(rectOf(last), margins.left(), margins.top());
        }
    }
    return false;
}

void ThumbView::customEvent(QEvent* event)
{
    if (event->type() == PlaceEventType) {
        placeItems(false);
        // Raised only once the placement is done.
        m_placeEventAllowed = true;
    }
}

void ThumbView::wheelEvent(QWheelEvent* e)
{
    // Any modifier key turns the wheel into a zoom; without one it scrolls.
    if (e->modifiers() != Qt::NoModifier) {
        const QSettings* s = settings();
        const bool up = s ? lmv::readFlag(*s, QStringLiteral("/Preferences/wheelUpZoomsIn"), true) : true;
        const int delta = up ? e->angleDelta().y() : -e->angleDelta().y();
        // An ordinary wheel notch is 120, which makes 15 pixels: 95 becomes 110.
        int size = int(m_thumbSize + 0.125 * delta);
        const int minimum = m_zoomBar ? m_zoomBar->slider()->minimum() : 95;
        const int maximum = m_zoomBar ? m_zoomBar->slider()->maximum() : 500;
        if (size < minimum)
            size = minimum;
        // The wheel stops one short of the slider's maximum, so at 499 with a maximum of 500.
        if (size >= maximum)
            size = maximum - 1;
        // The new layout comes from the slider: its valueChanged signal runs zoomChanged(). If the
        // slider already has this value there is no signal.
        m_thumbSize = size;
        if (m_zoomBar)
            m_zoomBar->slider()->setValue(size);
        // Drops the anchor that zoomChanged() may just have stored.
        m_zoomAnchor = -1;
        return;
    }
    if (m_mode == HorizontalStrip) {
        // The strip has no vertical scrolling, so the wheel moves it sideways by one step per
        // event, however large the delta is.
        horizontalScrollBar()->triggerAction(e->angleDelta().y() <= 0 ? QAbstractSlider::SliderSingleStepAdd
                                                                       : QAbstractSlider::SliderSingleStepSub);
        m_zoomAnchor = -1;
        return;
    }
    QGraphicsView::wheelEvent(e);
}

void ThumbView::zoomChanged(int size)
{
    const bool strip = m_mode == HorizontalStrip || m_mode == VerticalStrip;
    int anchor = -1;
    bool keep = m_animate;
    if (strip) {
        // Must be read before the size changes. Keeping the same item through a run of zoom steps
        // stops the strip from drifting as each step is rounded.
        anchor = m_zoomAnchor != -1 ? m_zoomAnchor : indexAtPoint(m_visibleRect.center());
        keep = false;
    }
    m_thumbSize = size;
    m_controller.setSize(QSize(size, size));
    assignPositions();
    setupSizes();
    if (QSettings* s = settings())
        s->setValue(QStringLiteral("/Browser/thumbIndex"), size);
    if (strip) {
        centerOn(rectOfIndex(anchor).center());
        // Stored last, because resizeEvent() and the viewport filter reset the anchor to -1 while
        // the new size takes effect.
        m_zoomAnchor = anchor;
        m_animate = keep;
    }
    update();
}

void ThumbView::snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>& va, Settings* s)
{
    if (va.isNull())
        return;
    snoopedSettingsChanged(QList<DbID>{va->row().id}, s);
}

void ThumbView::snoopedSettingsChanged(const QList<DbID>& versions, Settings* changes)
{
    if (!m_filter || !m_filter->entries)
        return;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        // Goes from the item's hid to its index and from there through m_positions to the filter
        // entry. A missing hid or a negative position means that no entry belongs to the item, so
        // it is skipped.
        const int p = m_indexOfHid.value(it.key(), -1);
        if (p < 0 || m_positions[p] < 0)
            continue;
        if (versions.contains(m_filter->entries->at(m_positions[p]).id))
            it.value()->processSettings(changes);
    }
}

void ThumbView::snoopedVersionsMastersDirty(const QList<DbID>& versions)
{
    if (!m_filter || !m_filter->entries)
        return;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        const int p = m_indexOfHid.value(it.key(), -1);
        if (p < 0 || m_positions[p] < 0)
            continue;
        // Same lookup as for settings changes, but the item is only marked dirty since there are
        // no new values to hand over.
        if (versions.contains(m_filter->entries->at(m_positions[p]).id))
            it.value()->setDirty(true);
    }
}

void ThumbView::updateScene() { m_scene.update(); }

void ThumbView::updateWatcher()
{
    // Null when the view was built without the asset allocator.
    if (!m_pathAsset.isNull())
        m_pathAsset->restart();
}

bool ThumbView::listsVersion(const DbID& version) const
{
    if (!m_filter || !m_filter->entries || !version.isValid())
        return false;
    // A version can have an entry and still be filtered out, so its hid must also be among the
    // listed ones. The search is linear in the number of entries.
    for (const FilterEntry& entry : *m_filter->entries)
        if (entry.id == version && m_filter->listed.contains(entry.hid))
            return true;
    return false;
}

bool ThumbView::imageCounts(int& total, int& shown, int& selected) const
{
    // On false the three counts are left as the caller passed them.
    if (!m_filter || !m_filter->entries)
        return false;
    // The output list holds a slot for every version; those that pass the filter are listed.
    total = m_filter->entries->size();
    shown = m_filter->listed.size();
    selected = m_selection.visibleDbIDs().size();
    return true;
}
