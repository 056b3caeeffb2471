/*
 * Converts point lists to text and back, collects the text items of an XMP array and writes XMP
 * errors to the debug log. The functions share no state and can be called in any order. The two
 * point functions are a pair: what one writes, the other reads, within the coordinate limit.
 */
#include "Regions/RegionXmp.h"

#include <QDebug>
#include <QTextStream>

namespace regionxmp {

void logError(const char* operation, const XMP_Error& e)
{
    // Built as one text: the debug stream would put its own blanks between the pieces.
    const QString line = QString::fromLatin1(operation) + QLatin1String("  XMP Error: ") + QString::number(e.GetID())
                         + QLatin1String(", ") + QString::fromUtf8(e.GetErrMsg());
    qDebug().noquote() << line;
}

void logErrorItems(const char* operation, const XMP_Error& e)
{
    qDebug().noquote() << QString::fromLatin1(operation) + QLatin1String("  XMP Error: ") << e.GetID() << ","
                       << e.GetErrMsg();
}

QString pointListToString(const QList<QPoint>& points)
{
    QStringList parts;
    parts.reserve(points.size());
    for (const QPoint& p : points)
        parts << QStringLiteral("%1 %2").arg(QString::number(p.x()), QString::number(p.y()));
    return parts.join(QStringLiteral("; "));
}

QList<QPoint> pointListFromString(const QString& text)
{
    QList<QPoint> points;
    QByteArray bytes = text.toUtf8();
    QTextStream in(&bytes, QIODevice::ReadOnly);
    in.setIntegerBase(10);
    while (!in.atEnd()) {
        int x = 0, y = 0;
        in >> x >> y;
        QChar separator;
        in.skipWhiteSpace();
        // Taking one character here moves the stream on even when no number could be read, so the
        // loop ends on malformed text too. "10 20; 30 40" gives two points.
        if (!in.atEnd())
            in >> separator;
        // A coordinate of 5000000 becomes 1048576.
        points.append(QPoint(qBound(-kMostCoordinate, x, kMostCoordinate), qBound(-kMostCoordinate, y, kMostCoordinate)));
        in.skipWhiteSpace();
    }
    return points;
}

QStringList arrayItems(const TXMPMeta<XQString>& meta, const QByteArray& ns, const QByteArray& array)
{
    QStringList items;
    XQString text;
    // XMP arrays count from 1. A missing array gives an empty list, while an XMP_Error passes
    // through to the caller.
    for (int i = 1; meta.GetArrayItem(ns.constData(), array.constData(), i, &text, nullptr); ++i)
        items << text.value();
    return items;
}

} // namespace regionxmp
