#pragma once
// What the folder commands share: the check of a typed folder name, which must be exactly one
// path component so that no name makes or renames a folder outside the chosen one, and the
// lookups of folder assets.

#include "Asset/Asset.h"
#include "Catalogue/DbID.h"

#include <QString>

class ContainerAsset;
class PathAsset;

namespace FolderName {
// Empty when `name` is one path component; otherwise the reason, for the status line.
QString problem(const QString& name);
// The same for the last component of `path`, which must also be absolute and clean (no "."
// or ".." component, no doubled "/"); a rename also keeps the folder where it is.
QString pathProblem(const QString& path);
QString renameProblem(const QString& oldPath, const QString& newPath);
} // namespace FolderName

namespace FolderAssets {
// The container of an id, waited for; null when missing or not valid.
AssetPtr<ContainerAsset> container(const DbID& id, AutoUser& user);
// The path allocator's shared asset of a Paths row, waited for; null when missing or not valid.
AssetPtr<PathAsset> path(const DbID& pathId, AutoUser& user);
// The shared path asset of a folder container; null for a stack.
AssetPtr<PathAsset> pathOf(const AssetPtr<ContainerAsset>& folder, AutoUser& user);
// The folder's directory on disk; empty when it has no path. Call with PathAsset::s_rwlock held.
QString directoryOf(const AssetPtr<PathAsset>& path);
} // namespace FolderAssets
