#pragma once
// Small helpers shared by the region XMP writers and readers.

#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

namespace regionxmp {

// The widest feather a sidecar or a copied region may give a shape: what the feather slider
// reaches at first on a 48-megapixel photograph. Wider, its mask alone takes gigabytes.
constexpr int kMostFeatherRadius = 4000;
// A region's coordinates, in full-size pixels, well beyond the largest photograph.
constexpr int kMostCoordinate = 1 << 20;
inline QByteArray key(const QString& path, const char* name) { return (path + QLatin1String(name)).toUtf8(); }
// "<operation>  XMP Error: <id>, <message>" as one line of the debug log.
void logError(const char* operation, const XMP_Error& e);
// The brush form: each piece followed by a blank, as the debug stream writes them.
void logErrorItems(const char* operation, const XMP_Error& e);
// "x y; x y; ..." with nothing after the last point.
QString pointListToString(const QList<QPoint>& points);
QList<QPoint> pointListFromString(const QString& text);
// Reads the text of items 1, 2, ... of an array until one is missing.
QStringList arrayItems(const TXMPMeta<XQString>& meta, const QByteArray& ns, const QByteArray& array);
}
