#pragma once
// Packing a folder into a zip archive beside it, and unpacking an archive into a folder.

#include <QDir>
#include <QFileInfo>
#include <QString>

class QuaZip;

class QuaZipUtil
{
public:
    static bool zip(const QDir& folder, const QString* extension, QString* archivePath);
    static bool zipFolder(const QDir& folder, QuaZip& archive, const QDir& base);
    // Nothing is written when an entry would land outside target (an absolute name, a ".."
    // segment, or a link already in the target that leads out of it).
    static bool unzip(const QFileInfo& archive, QString target);
};
