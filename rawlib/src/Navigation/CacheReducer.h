#pragma once
// The scheduled cleaning of the cache catalogue and folder: versions of folders not viewed for a
// while, and of the least recently viewed folders while the cache is over its size limit, go from
// the catalogue with their rows, and their preview files from disk.
//
// Id lists travel as text in SQL form: '12','15','31'.

#include <QDateTime>
#include <QString>

struct DbSpec;

// Counts one more library run towards the next scheduled cleaning.
void countCacheRun();
// True only when a cleaning ran and removed something; then the run counter starts again.
bool reduceCache(const DbSpec& catalogue);
bool reduceCacheByAge(int days, const DbSpec& catalogue);
bool reduceCacheBySize(unsigned int megabytes, const DbSpec& catalogue);
// One transaction: every row of the versions and their masters, or none of them.
bool deleteVersions(const QString& versions, const DbSpec& catalogue);
bool killOldFiles(const QString& path, const QDateTime& cutoff);
bool killPreviews(const QString& paths, const DbSpec& catalogue);
unsigned long folderSize(const QString& path, unsigned long total);
unsigned long availableDiskSpace(const QString& path);
QString getPreviewsAt(const QString& id, const QString& suffix, const DbSpec& catalogue);
// The cache folder: the user folder with "/cache" appended.
QString cacheFolder();
