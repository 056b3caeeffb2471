/*
 * Shows two items next to each other by clipping each to its part of a shared rectangle. The state
 * lives in SplitViewModel: the setters here and the slider change the model, and its signals lead
 * back to updateSplit, which sets both clips.
 */
#include "SplitView.h"

#include "ImageItem.h"
#include "SplitViewModel.h"
#include "SplitViewSlider.h"

#include <QGraphicsScene>

#include <algorithm>

SplitView::SplitView(QGraphicsObject* parent)
    : QGraphicsObject(parent), m_model(new SplitViewModel(nullptr)), m_left(new ItemClipper(this)),
      m_right(new ItemClipper(this)), m_slider(new SplitViewSlider(m_model, this))
{
    setFlag(QGraphicsItem::ItemHasNoContents);
    // After the slider's own connections, so that the line moves first.
    connect(m_model, &SplitViewModel::requestPosChange, this, [this](double x) {
        updateSplit(x);
        emit splitterPositionChanged(x);
    });
    // The position read here still belongs to the old rectangle; if the line has to move, the
    // model follows with requestPosChange and the clips are set again.
    connect(m_model, &SplitViewModel::requestRectChange, this, [this](QRectF) {
        prepareGeometryChange();
        updateSplit(m_model->splitterPos());
    });
    connect(m_model, &SplitViewModel::requestHasSplitChange, this,
            [this](bool) { updateSplit(m_model->splitterPos()); });
}

SplitView::~SplitView()
{
    // Must come before the clippers die: a QGraphicsItem deletes its children, which would take
    // the views along.
    releaseViews();
    delete m_slider;  // before its model
    m_slider = nullptr;
    delete m_model;
}

void SplitView::releaseViews()
{
    for (ItemClipper* clipper : {m_left, m_right}) {
        for (QGraphicsItem* child : clipper->childItems()) {
            if (child->scene())
                child->scene()->removeItem(child);
            else
                child->setParentItem(nullptr);
        }
    }
}

void SplitView::setViews(QGraphicsItem* first, QGraphicsItem* second)
{
    releaseViews();
    if (first)
        first->setParentItem(m_left);
    if (second)
        second->setParentItem(m_right);
}

void SplitView::setSplitRect(QRectF rect) { m_model->setSplitRect(rect); }
void SplitView::setHasSplit(bool hasSplit) { m_model->setHasSplit(hasSplit); }
void SplitView::setZoom(double zoom) { m_model->setZoom(zoom); }
void SplitView::setSliderAtPosition(double x) { m_model->setSplitterPos(x); }

void SplitView::centerSlider()
{
    const QRectF r = m_model->splitRect();
    m_model->setSplitterPos(r.x() + r.width() * 0.5);
}

// One unit left of the rectangle, which with the split on leaves the whole area to the second
// view.
void SplitView::resetSlider() { m_model->setSplitterPos(m_model->splitRect().x() - 1.0); }
double SplitView::sliderPosition() const { return m_model->splitterPos(); }
bool SplitView::sliderIsMoving() const { return m_slider && m_slider->isMoving(); }
QRectF SplitView::boundingRect() const { return m_model->splitRect(); }

// In a rectangle from 0 to 400, x = 150 gives the first view 0 to 150 and the second 150 to 400; x
// = -1 is held to 0 and shows only the second. With the split off the first view gets everything.
void SplitView::updateSplit(double x)
{
    const QRectF r = m_model->splitRect();
    const double right = r.x() + r.width();
    const double split = m_model->hasSplit() ? std::max(r.x(), std::min(right, x)) : right;
    m_left->setClipRect(QRectF(r.x(), r.y(), split - r.x(), r.height()));
    m_right->setClipRect(QRectF(split, r.y(), right - split, r.height()));
}
