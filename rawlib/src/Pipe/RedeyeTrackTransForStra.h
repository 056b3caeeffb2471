#pragma once
// Moves track spots through the straighten transform (source pixels to straightened pixels);
// the step does not scale, so radii stay.

#include "Pipe/RedeyeTrackTrans.h"

#include <QPointF>
#include <QTransform>

class RedeyeTrackTransForStra : public RedeyeTrackTrans
{
public:
    RedeyeTrackTransForStra() = default;
    RedeyeTrackTransForStra(const QString& track, QSize size, const QTransform& transform)
        : RedeyeTrackTrans(track, size), m_transform(transform)
    {
    }

    void transRect(RedeyeRect& spot) override
    {
        const QPointF p = m_transform.map(QPointF(spot.x, spot.y));
        spot.x = p.x();
        spot.y = p.y();
    }

    QTransform m_transform;
};
