#pragma once
// Moves track spots into a crop of the source image.

#include "Pipe/RedeyeTrackTrans.h"

#include <QRect>

class RedeyeTrackTransForCrop : public RedeyeTrackTrans
{
public:
    RedeyeTrackTransForCrop() = default;
    RedeyeTrackTransForCrop(const QString& track, QSize size, const QRect& crop)
        : RedeyeTrackTrans(track, size), m_crop(crop)
    {
    }

    void transRect(RedeyeRect& spot) override
    {
        spot.x -= m_crop.left();
        spot.y -= m_crop.top();
    }

    // Right and bottom inclusive, in source pixels.
    QRect m_crop;
};
