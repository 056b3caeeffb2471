/*
 * Walks the looks folder and its subfolders, and makes each folder yield either a LookFile or a
 * plain LookGroup. load must run before files() and groups() have anything to give.
 */
#include "LookDirectoryLoader.h"

#include "Environment.h"
#include "LookGroup.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

bool containsCubes(QString folder)
{
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort))
        if (file.suffix() == QLatin1String("cube"))
            return true;
    return false;
}

LookDirectoryLoader::LookDirectoryLoader(QString root) : m_root(root.isEmpty() ? Environment::looksLocation() : root)
{
}

void LookDirectoryLoader::loadFolder(const QString& folder, const QString& relative, const QString& base,
                                     const QString& prefix)
{
    const QString description = folder + QStringLiteral("/localize.xml");
    // The description file wins: cubes lying beside it get no folder group of their own.
    if (QFileInfo::exists(description))
        m_files.append(LookFile::fromFile(description, base, prefix));
    else if (containsCubes(folder))
        m_folderGroups.append(LookGroup::fromPath(base, relative, prefix));
}

void LookDirectoryLoader::load(QString guidPrefix)
{
    // For "/data/looks/" the cleaned path gives the file name "looks" and the base "/data"; with
    // the slash left on, the file name would be empty. Relative paths, and so the hashed texts,
    // begin with "looks".
    const QFileInfo root(QDir::cleanPath(m_root));  // the looks folder ends in "/"
    const QString base = root.dir().absolutePath();
    const QString rootPath = root.absoluteFilePath();
    if (!root.isDir())
        return;
    // The iterator below yields only folders under the root, so the root itself is handled first.
    loadFolder(rootPath, root.fileName(), base, guidPrefix);
    QDirIterator it(rootPath, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = it.next();
        loadFolder(folder, QDir(base).relativeFilePath(folder), base, guidPrefix);
    }
}

QList<LookGroup*> LookDirectoryLoader::groups() const
{
    QList<LookGroup*> all;
    for (const LookFile* file : m_files)
        all += file->groups();
    return all + m_folderGroups;
}
