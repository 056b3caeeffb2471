/*
 * Picks unused output paths by testing the disk and a shared set of reserved names under one
 * mutex. Callers pair reserveUnique with release, passing back the path they were given.
 */
#include "Batch/BatchOutputNames.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {
QMutex s_lock;
QSet<QString> s_reserved;

// The last dot splits the name: "/out/img.jpg" with 2 gives "/out/img_2.jpg". A name whose only
// dot comes first has no suffix, so ".raw" becomes ".raw_2".
QString numbered(const QString& path, int n)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot <= 0 ? name : name.left(dot);
    const QString suffix = dot <= 0 ? QString() : name.mid(dot);
    QString folder = path.left(path.size() - name.size());
    return folder + base + QLatin1Char('_') + QString::number(n) + suffix;
}

// The caller holds s_lock.
bool taken(const QString& path) { return s_reserved.contains(path) || QFileInfo::exists(path); }
} // namespace

namespace BatchOutputNames {

QString reserveUnique(const QString& path)
{
    QMutexLocker hold(&s_lock);
    QString candidate = path;
    // Numbers go on the original path, giving "img_2", not "img_1_2".
    for (int n = 1; taken(candidate); ++n)
        candidate = numbered(path, n);
    s_reserved.insert(candidate);
    return candidate;
}

void release(const QString& path)
{
    QMutexLocker hold(&s_lock);
    s_reserved.remove(path);
}

bool isReserved(const QString& path)
{
    QMutexLocker hold(&s_lock);
    return s_reserved.contains(path);
}

} // namespace BatchOutputNames
