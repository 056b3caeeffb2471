#pragma once
// Carries a red-eye track (entries "r,x,y;": radius / width, centre x / width, centre y / height)
// from the image it is normalised to into another, and reads it into eye areas for the renderer.
// The base class leaves the spots where they are; the crop and straighten forms move them.

#include "Pipe/RedeyeRect.h"

#include <QList>
#include <QSize>
#include <QString>

class RedeyeTrackTrans
{
public:
    RedeyeTrackTrans() = default;
    RedeyeTrackTrans(const QString& track, QSize size) : m_track(track), m_size(size) {}

    // The track through this class's step, normalised to `newSize`. Entries without three
    // fields are dropped; a field that does not read as a number counts as 0.
    void transToNewTrack(QSize newSize, QString& out);
    // Appends the eye areas of the track in pixels of m_size. Entries without three numbers, or
    // with a radius or centre that is not finite, a radius <= 0, or an area that misses the
    // image or is wider than its longer side, are left out.
    void transToRedeyeRect(QList<RedeyeRect>& out);
    virtual void transRect(RedeyeRect&) {}

    QString m_track;
    QSize m_size;
};
