/*
 * Judges folder names and paths as text, without changing the disk, and looks up the assets behind
 * a folder. The name checks build on one another, from a single component to a path to a rename,
 * and an empty string means accepted. The lookups turn failure into a null asset that the next one
 * accepts, so pathOf() and directoryOf() can be chained with one test at the end.
 */
#include "Commands/FolderCommandSupport.h"

#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"

#include <QDir>
#include <QFileInfo>

namespace FolderName {

QString problem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("A folder name cannot be empty.");
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("A folder name cannot contain \"/\".");
    if (name.contains(QChar(0)))
        return QStringLiteral("A folder name cannot contain a null character.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be a folder name.").arg(name);
    return QString();
}

QString pathProblem(const QString& path)
{
    if (path.contains(QChar(0)))
        return problem(path);
    // cleanPath() exposes what must not be there: "/a/../b" becomes "/b" and "/a/b/" becomes
    // "/a/b", so both differ and are refused. The root is excluded because it has no last
    // component.
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path || path == QLatin1String("/"))
        return QStringLiteral("\"%1\" is not a folder inside the chosen one.").arg(path);
    return problem(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

QString renameProblem(const QString& oldPath, const QString& newPath)
{
    const QString why = pathProblem(newPath);
    if (!why.isEmpty())
        return why;
    // Both parents must match. The old path is cleaned first, so "/p/a/" still has the parent
    // "/p"; a new path "/p/q/b" has "/p/q" and is refused, as if "q/b" had been typed as the name.
    if (QFileInfo(newPath).path() != QFileInfo(QDir::cleanPath(oldPath)).path())
        return QStringLiteral("A folder name cannot contain \"/\".");
    return QString();
}

} // namespace FolderName

namespace FolderAssets {

AssetPtr<ContainerAsset> container(const DbID& id, AutoUser& user)
{
    if (!id.isValid())
        return AssetPtr<ContainerAsset>();
    AssetPtr<ContainerAsset> c(AssetManager::instance()->getAsset(id, "", false));
    // The order matters: valid() is asked only after the wait has succeeded.
    if (c.isNull() || c->waitBlock(user) != 0 || !c->valid())
        return AssetPtr<ContainerAsset>();
    return c;
}

AssetPtr<PathAsset> path(const DbID& pathId, AutoUser& user)
{
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    if (!paths || !pathId.isValid())
        return AssetPtr<PathAsset>();
    AssetPtr<PathAsset> p(AssetRef(paths->findAsset(pathId)));
    if (p.isNull() || p->waitBlock(user) != 0 || !p->valid())
        return AssetPtr<PathAsset>();
    return p;
}

AssetPtr<PathAsset> pathOf(const AssetPtr<ContainerAsset>& folder, AutoUser& user)
{
    if (folder.isNull())
        return AssetPtr<PathAsset>();
    DbID pathId;
    {
        // The lock covers only the copy of the id and is released before path(), which may wait
        // for another asset.
        QMutexLocker lock(folder->dataLock());
        pathId = folder->item.pathID;
    }
    return path(pathId, user);
}

QString directoryOf(const AssetPtr<PathAsset>& path)
{
    if (path.isNull())
        return QString();
    return DbManager::instance()->expandFilesystemPath(path->dbId().db, path->getPath()).toQString();
}

} // namespace FolderAssets
