/*
 * Asks the platform for its detected faces once, in the constructor, and turns each into three
 * outline rectangles. Qt's parent-child ownership deletes them together with the group.
 */
#include "FDFacesLayer.h"

#include "LMVPlatform.h"
#include "QLMVPlatform.h"

#include <QGraphicsRectItem>
#include <QPen>

namespace {
void addRect(QGraphicsItem* parent, const int32_t r[4], Qt::GlobalColor colour)
{
    auto* item = new QGraphicsRectItem(r[0], r[1], r[2], r[3], parent);
    QPen pen(colour);
    // A cosmetic pen keeps its width in screen pixels at whatever zoom, so the outlines do not
    // thicken as the view is enlarged.
    pen.setCosmetic(true);
    item->setPen(pen);
    item->setBrush(Qt::NoBrush);
}
}  // namespace

FDFacesLayer::FDFacesLayer(QLMVPlatform* platform, QGraphicsItem* parent)
    : QGraphicsItemGroup(parent), m_platform(platform)
{
    LMV_FACE_FD* faces = nullptr;
    int count = 0;
    if (!platform || platform->getFaceListFD(&faces, &count) != 0 || !faces)
        return;
    for (int i = 0; i < count; ++i) {
        const LMV_FACE_FD& f = faces[i];
        const bool blink = f.flag1;
        const bool smile = f.flag2;
        // Children of the group, not members: the rectangles stay in the layer's coordinates.
        addRect(this, f.face, smile ? Qt::green : Qt::red);
        addRect(this, f.eye1, blink ? Qt::red : Qt::green);
        addRect(this, f.eye2, blink ? Qt::red : Qt::green);
    }
}
