/*
 * Splits a track into entries, scales their fractions to pixels of m_size, and either writes a new
 * track or collects eye areas. Only the rewriting path calls the virtual transRect, so a
 * subclass's move does not affect the areas read.
 */
#include "Pipe/RedeyeTrackTrans.h"

#include <QDebug>
#include <QStringList>

#include <cmath>

void RedeyeTrackTrans::transToNewTrack(QSize newSize, QString& out)
{
    out.clear();
    const QStringList entries = m_track.split(QLatin1Char(';'));
    for (const QString& entry : entries) {
        const QStringList f = entry.split(QLatin1Char(','));
        // A closing ';' leaves an empty last piece with one field, dropped here.
        if (f.size() != 3)
            continue;
        bool ok = true;
        const float x = f.at(1).toFloat(&ok);
        const float y = ok ? f.at(2).toFloat(&ok) : 0.0f;
        const float r = f.at(0).toFloat(&ok);
        // With m_size 4000 x 3000, "0.01,0.5,0.25" gives centre (2000, 750) and radius 40;
        // transRect then works in these pixels, before newSize matters.
        RedeyeRect spot(double(x) * m_size.width(), double(y) * m_size.height(), float(m_size.width()) * r);
        transRect(spot);
        out += spot.toTrackString(newSize);
    }
}

void RedeyeTrackTrans::transToRedeyeRect(QList<RedeyeRect>& out)
{
    const QRect image(QPoint(0, 0), m_size);
    const int longer = qMax(m_size.width(), m_size.height());
    const QStringList entries = m_track.split(QLatin1Char(';'));
    for (const QString& entry : entries) {
        const QStringList f = entry.split(QLatin1Char(','));
        if (f.size() != 3)
            continue;
        // One flag per field, since each toFloat call overwrites the flag it is given.
        bool okX = false, okY = false, okR = false;
        const float x = f.at(1).toFloat(&okX);
        const float y = f.at(2).toFloat(&okY);
        const float r = f.at(0).toFloat(&okR);
        if (!okX || !okY || !okR)
            continue;
        const RedeyeRect spot(double(x) * m_size.width(), double(y) * m_size.height(), float(m_size.width()) * r);
        // Damaged entries: no integer area, or masks quadratic in a huge radius.
        if (!std::isfinite(spot.x) || !std::isfinite(spot.y) || !std::isfinite(spot.radius) || !(spot.radius > 0) ||
            spot.box.isNull() || spot.box.width() > longer || !spot.box.intersects(image)) {
            qDebug() << "Red eye track entry left out:" << entry;
            continue;
        }
        out.append(spot);
    }
}
