// Stand-ins until the multi-image viewer arrives (issue 109): the view lays nothing out and keeps
// no positions; its viewports still hear its announcements.
#include "MultiImageView.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK MultiImageView::MultiImageView(QWidget* parent, UberWindow*) : QGraphicsView(parent) {}
LMV_WEAK MultiImageView::~MultiImageView() = default;
LMV_WEAK void MultiImageView::positionItems() {}
LMV_WEAK void MultiImageView::viewportMoved(ViewportItem*) {}
