/*
 * Lays out one page of images as a grid of cells and routes corrections, zoom and slider movements
 * through the single active cell. displayImages rebuilds the cells when the column or row count
 * changes, then fills them; setCurrentImage or currentFileIndexChanged picks the active one. A
 * press elsewhere does not activate its cell directly: it sends a request, and the activation
 * comes back later from outside. Cells and images are matched by position. Connections tied to the
 * current images or to a pending press are kept in lists, so that they can be cut when the page
 * changes.
 */
#include "PageGridView.h"

#include "AppStateManager.h"
#include "PageItemWidget.h"
#include "QLMVParams.h"
#include "SingleImageArea.h"

#include <QGridLayout>
#include <QPainter>

namespace {
// Set while the other cells' sliders are moved, so their own reports do not move them again.
bool isSynchronizing = false;

// Null both for a null cell and for a cell whose area holds another kind of view, so callers test
// the result before using it.
SingleImageArea* singleViewOf(const PageItemWidget* cell)
{
    return cell ? qobject_cast<SingleImageArea*>(cell->area()->imageArea()) : nullptr;
}
}  // namespace

PageGridView::PageGridView(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    registerQuickCorrectTypes();
    // Registering the type by name lets Qt copy such an argument into a queued connection.
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    // The constructor's counts are those of an empty grid, so that the first build happens.
    m_columns = 0;
    m_rows = 0;
    constructPageItems(1, 1, ImageArea::Single);
    setActivePageItem(0, true);
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this, &PageGridView::setupFaceLayers);
}

// Cells placed in the layout are children of this widget and are deleted with it; Qt then
// withdraws their pending deleteLater, so none is deleted twice.
PageGridView::~PageGridView()
{
    dropWaitingCorrections();
    for (PageItemWidget* cell : m_cells)
        cell->deleteLater();
}

// Takes the first free position, row by row. With three columns and four widgets placed, the
// search passes (0,0) to (0,2) and (1,0) and stops at (1,1).
void PageGridView::appendWidgetToGrid(QWidget* widget, int nrColumns)
{
    int row = 0;
    int column = 0;
    while (m_layout->itemAtPosition(row, column)) {
        if (column >= nrColumns - 1) {
            column = 0;
            ++row;
        } else {
            ++column;
        }
    }
    m_layout->addWidget(widget, row, column, 1, 1);
}

void PageGridView::dropWaitingCorrections()
{
    for (const QMetaObject::Connection& c : m_waiting)
        disconnect(c);
    m_waiting.clear();
}

// Unchanged counts keep the existing cells, and viewMode is then not applied; it takes effect only
// on newly built cells.
void PageGridView::constructPageItems(int nrColumns, int nrRows, ImageArea::ViewMode viewMode)
{
    if (nrColumns == m_columns && nrRows == m_rows)
        return;
    m_columns = nrColumns;
    m_rows = nrRows;
    // A correction waiting for a cell of the old page would never find it.
    dropWaitingCorrections();
    for (PageItemWidget* cell : m_cells) {
        // deleteLater leaves the old cells alive until control returns to the event loop. Unless
        // they leave the layout now, appendWidgetToGrid would find their positions taken and put
        // the new cells after them.
        m_layout->removeWidget(cell);
        cell->hide();
        cell->deleteLater();
    }
    m_cells.clear();
    // The guarded pointer would clear itself only when the old cell is really deleted;
    // setActivePageItem relies on it being null right after a rebuild.
    m_active = nullptr;
    const int count = nrColumns > 0 && nrRows > 0 ? nrColumns * nrRows : 0;
    for (int i = 0; i < count; ++i) {
        auto* cell = new PageItemWidget(nullptr);
        cell->setPresetManager(m_presetManager);
        cell->area()->setViewMode(viewMode);
        appendWidgetToGrid(cell, nrColumns);
        m_cells.append(cell);
        if (SingleImageArea* view = singleViewOf(cell)) {
            connect(view, &SingleImageArea::imageAreaSelected, this, &PageGridView::imageAreaSelected);
            connect(view, &SingleImageArea::editedLowResUpdated, cell, &PageItemWidget::setQuickCorrectValues);
        }
        connect(cell, &PageItemWidget::quickCorrectChanged, this,
                [this, cell, i](QuickCorrectAction action, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
                    cellPressed(cell, i, action, button, mods);
                });
    }
}

void PageGridView::cellPressed(PageItemWidget* cell, int index, QuickCorrectAction action, Qt::MouseButton button,
                               Qt::KeyboardModifiers modifiers)
{
    if (cell == m_active) {
        emit quickCorrectChanged(action, button, modifiers);
        emit changed(false);
        return;
    }
    // Held by a guarded pointer: a rebuild may delete the cell before its activation comes.
    const QPointer<PageItemWidget> guarded(cell);
    // Connected before the request is sent, because the receiver may activate the cell while the
    // emit below is still running, and a later connection would miss that signal.
    m_waiting << connect(this, &PageGridView::activeImageAreaChanged, this,
                         [this, guarded, action, button, modifiers](int, ImageArea* newArea, ImageArea*) {
                             if (!guarded || newArea != guarded->area())
                                 return;
                             // The first activation that matches a waiting press ends all the
                             // others. After presses on cells 1 and 2, activating cell 2 sends
                             // only that cell's correction; two presses on the same cell send only
                             // the first.
                             dropWaitingCorrections();
                             emit quickCorrectChanged(action, button, modifiers);
                         });
    emit requestCurrentImageChange(index, index < m_images.size() ? m_images.at(index) : SharedLmvImage());
}

void PageGridView::setActivePageItem(int index, bool firstActivation)
{
    if (index < 0 || index >= m_cells.size())
        return;
    PageItemWidget* cell = m_cells.at(index);
    if (cell == m_active)
        return;
    ImageArea* previous = nullptr;
    if (m_active) {
        ImageArea* area = m_active->area();
        // The area left behind must stop driving the others, since the synchronizing slots take
        // their reference from the active cell.
        disconnect(area, nullptr, this, nullptr);
        if (!firstActivation) {
            previous = area;
            if (SingleImageArea* view = singleViewOf(m_active))
                disconnect(view, &SingleImageArea::sliderPositionChanged, this, nullptr);
        }
    }
    m_active = cell;
    // Announced before the new area is connected, so a region or slider change that a receiver
    // makes directly in its handler is not passed on to the other cells.
    emit activeImageAreaChanged(index, cell->area(), previous);
    if (!m_active)  // a receiver may have rebuilt the page
        return;
    connect(cell->area(), &ImageArea::shownRegionChanged, this, &PageGridView::synchronizeShownRegion);
    if (SingleImageArea* view = singleViewOf(cell))
        connect(view, &SingleImageArea::sliderPositionChanged, this, &PageGridView::synchronizeSliderPosition);
    update();
}

void PageGridView::displayImages(QList<SharedLmvImage> images, int nrColumns, int nrRows,
                                 ImageArea::ViewMode viewMode)
{
    constructPageItems(nrColumns, nrRows, viewMode);
    // The watchers go before the list is cleared: clearing may release the last reference to an
    // image, and its destroyed signal would then change the list in the middle of the clearing.
    for (const QMetaObject::Connection& c : m_imageConnections)
        disconnect(c);
    m_imageConnections.clear();
    m_images.clear();
    // More images than cells: only as many as there are cells are shown.
    const int shown = qMin(images.size(), m_cells.size());
    for (int i = 0; i < shown; ++i) {
        PageItemWidget* cell = m_cells.at(i);
        // A cell hidden for a shorter page has to be shown again, as the same cells serve the next
        // page while the counts stay equal.
        cell->show();
        cell->setLmvImage(images.at(i));
        m_images.append(images.at(i));
        if (LmvImage* image = images.at(i).data()) {
            m_imageConnections << connect(image, &QObject::destroyed, this, [this, image] {
                for (int k = m_images.size() - 1; k >= 0; --k)
                    if (m_images.at(k).data() == image)
                        m_images.removeAt(k);
            });
        }
    }
    for (int i = shown; i < m_cells.size(); ++i) {
        PageItemWidget* cell = m_cells.at(i);
        QSizePolicy policy = cell->sizePolicy();
        // Keeps the place of an empty cell. Three images in a 2 by 2 grid leave the fourth cell
        // hidden, and the other three keep their size instead of spreading into the gap.
        policy.setRetainSizeWhenHidden(true);
        cell->setSizePolicy(policy);
        cell->hide();
    }
}

// Matches by object identity; an image that is not on this page leaves the active cell unchanged.
void PageGridView::setCurrentImage(SharedLmvImage image)
{
    for (int i = 0; i < m_images.size(); ++i)
        if (m_images.at(i).data() == image.data()) {
            setActivePageItem(i);
            return;
        }
}

void PageGridView::imageAreaSelected(SingleImageArea* selection)
{
    SingleImageArea* active = singleViewOf(m_active);
    if (selection == active || !selection)
        return;
    for (int i = 0; i < m_cells.size(); ++i)
        if (singleViewOf(m_cells.at(i)) == selection) {
            // Cells beyond the last image have nothing to make current, so a selection there is
            // ignored.
            if (i < m_images.size())
                emit requestCurrentImageChange(i, m_images.at(i));
            return;
        }
}

// Only the position on the page matters. setActivePageItem ignores a cell that is already active,
// so this slot and setCurrentImage can both report the same change without a second announcement.
void PageGridView::currentFileIndexChanged(int, int, int idxOnPage) { setActivePageItem(idxOnPage); }

void PageGridView::setupFaceLayers()
{
    AppStateManager* state = AppStateManager::instance();
    const bool points = state->controlPointsOn();
    for (PageItemWidget* cell : m_cells) {
        if (points)
            cell->area()->addSFBLayer();
        else
            cell->area()->removeSFBLayer();
    }
    if (m_active) {
        // Removed on both paths before it may be added, so a repeated call does not build on the
        // layer of the last one. Unlike the control points, this layer is handled on the active
        // cell alone.
        m_active->area()->removeFDLayer();
        if (state->faceDetectionOn())
            m_active->area()->addFDLayer();
    }
}

void PageGridView::synchronizeShownRegion(const QRectF& shownRegion)
{
    SingleImageArea* active = singleViewOf(m_active);
    if (!m_zoomLock || !active)
        return;
    // Passing through relative coordinates lets images of different sizes show the corresponding
    // part, each in its own coordinates.
    const QRectF relative = active->regionToRelativeCoordinates(shownRegion);
    for (PageItemWidget* cell : m_cells) {
        if (cell == m_active)
            continue;
        SingleImageArea* view = singleViewOf(cell);
        if (!view)
            return;
        cell->area()->setShownRegion(view->regionFromRelativeCoordinates(relative));
    }
    // Comes after the regions, because each slider position is computed from the region its view
    // now shows.
    synchronizeSliderPosition(active->sliderPosition());
}

void PageGridView::synchronizeSliderPosition(double pos)
{
    if (!m_active || m_active->area()->displayMode() != AbstractImageArea::PreviewSlider || !m_zoomLock ||
        isSynchronizing)
        return;
    const QRectF shown = m_active->area()->shownRegion();
    SingleImageArea* active = singleViewOf(m_active);
    // An empty region stops here, before the division by a width; the negated comparison also
    // catches NaN.
    if (!(shown.width() > 0.0 && shown.height() > 0.0) || !active)
        return;
    const QRectF r = active->shownRegion();
    // The slider keeps its fraction of the shown width. With the active region at x = 100, width
    // 200 and pos = 150, rel is 0.25; a view at x = 40, width 400 gets 40 + 0.25 * 400 = 140.
    const double rel = (pos - r.x()) / r.width();
    isSynchronizing = true;
    for (PageItemWidget* cell : m_cells) {
        if (cell == m_active)
            continue;
        if (SingleImageArea* view = singleViewOf(cell)) {
            const QRectF s = view->shownRegion();
            view->setSliderPosition(s.x() + rel * s.width());
        }
    }
    isSynchronizing = false;
}

SingleImageArea* PageGridView::activeSingleArea() const { return singleViewOf(m_active); }

QList<ImageArea*> PageGridView::imageAreas() const
{
    QList<ImageArea*> areas;
    for (PageItemWidget* cell : m_cells)
        areas << cell->area();
    return areas;
}

void PageGridView::setPresetManager(PresetManager* manager)
{
    // Kept for the cells of later rebuilds, which constructPageItems gives the same manager.
    m_presetManager = manager;
    for (PageItemWidget* cell : m_cells)
        cell->setPresetManager(manager);
}

void PageGridView::setVisibleAllQuickCorrectButtons(bool visible, bool keepSpace)
{
    for (PageItemWidget* cell : m_cells)
        cell->setVisibleQuickCorrectButtons(visible, keepSpace);
}

void PageGridView::setVisibleActiveItemQuickCorrectButtons(bool visible, bool keepSpace)
{
    if (m_active)
        m_active->setVisibleQuickCorrectButtons(visible, keepSpace);
}

void PageGridView::setQuickCorrectValue(QuickCorrectAction action, int value)
{
    // If the cell reports the new value, cellPressed takes its active-cell branch and both emits
    // are swallowed, so a value set by program does not pass for a user's correction. Restoring
    // the earlier state keeps an outer block intact.
    const bool wasBlocked = blockSignals(true);
    if (m_active)
        m_active->setQuickCorrectValue(action, value);
    blockSignals(wasBlocked);
}

void PageGridView::setZoomMode(AbstractImageArea::ZoomMode mode)
{
    for (PageItemWidget* cell : m_cells)
        cell->area()->setZoomMode(mode);
}

void PageGridView::unloadPage()
{
    for (PageItemWidget* cell : m_cells)
        cell->unloadItem();
}

void PageGridView::setActiveViewMode(ImageArea::ViewMode mode)
{
    if (m_active)
        m_active->area()->setViewMode(mode);
    if (mode != ImageArea::Grid)
        m_zoomLock = false;
}

void PageGridView::drawSelectionRectangle(const PageItemWidget* cell)
{
    if (!cell || m_cells.size() < 2)
        return;
    // Painting on a widget is allowed only during its paint event, so this may be called only from
    // there.
    QPainter painter(this);
    QPen pen(QColor(69, 197, 227, 255), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QWidget* area = cell->imageArea();
    painter.drawRect(QRect(area->mapTo(this, QPoint(0, 0)), area->size()));
}

void PageGridView::paintEvent(QPaintEvent*)
{
    if (m_active)
        drawSelectionRectangle(m_active);
}

void PageGridView::fillParams(QLMVParams* stack)
{
    LMVParams* p = stack ? stack->params(0) : nullptr;
    if (!p || !m_active)
        return;
    // Only the three colour values are written back. The exposure button may be showing an
    // automatic value, and strength is left untouched.
    p->iDeltaR = m_active->quickCorrectValue(QC_RED);
    p->iDeltaG = m_active->quickCorrectValue(QC_GREEN);
    p->iDeltaB = m_active->quickCorrectValue(QC_BLUE);
}

void PageGridView::readParams(const QLMVParams* stack)
{
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = stack ? stack->params(0) : nullptr;
    if (p && m_active) {
        // With strength 50 and a remembered automatic value of 70, the button shows 70 while ASSOn
        // is set and 50 otherwise.
        m_active->setQuickCorrectValue(QC_EXPOSURE,
                                       (p->ASSOn && m_autoExposureShown) ? m_autoExposureValue : p->strength);
        m_active->setQuickCorrectValue(QC_RED, p->iDeltaR);
        m_active->setQuickCorrectValue(QC_GREEN, p->iDeltaG);
        m_active->setQuickCorrectValue(QC_BLUE, p->iDeltaB);
    }
    blockSignals(wasBlocked);
}

void PageGridView::postApply(QLMVParams* stack, LMVDetector* detector)
{
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = stack ? stack->params(0) : nullptr;
    if (p && detector && p->ASSOn && detector->bAutoExposureDone && m_active) {
        m_active->setQuickCorrectValue(QC_EXPOSURE, detector->nAutoexposure);
        m_autoExposureValue = detector->nAutoexposure;
        m_autoExposureShown = true;
    } else {
        // Without a fresh automatic result the remembered one no longer counts, and the next
        // readParams shows strength again.
        m_autoExposureShown = false;
    }
    blockSignals(wasBlocked);
}
