#pragma once
// The temporary catalogue's mirror of a file-system folder, which browsing a folder and sending
// it to a queue both fill with an in-place import job.

#include "Asset/Asset.h"
#include "Catalogue/ImportJobTable.h"

#include <QString>

#include <functional>

class ContainerAsset;
class ImportSettings;
class PathAsset;

namespace FolderMirror {

// Whether there is a temporary catalogue to mirror into (index 0 is none): a path row asked of
// no catalogue counts as a disk error.
bool available();
// The mirror of the absolute folder `folder`, every level made: its container, waited for in
// `held` with the mirror's path asset (in `mirror`, when given), and valid: a wait that timed out
// is waited again. Null when it got no container or the container's run failed.
AssetPtr<ContainerAsset> container(const QString& folder, AutoUser& held, AssetPtr<PathAsset>* mirror = nullptr);
// Tests: called with the container as made (`again` false; it may be replaced by one in the state
// a wait that gave up leaves), then before each further wait for it (`again` true).
extern std::function<void(AssetPtr<ContainerAsset>& made, bool again)> s_settleHook;
// Files the job that imports `settings.importPath` in place into the mirror's container
// `settings.libraryID`, with the settings' copy mode, organizing, renaming and catalogue set
// here; the filed job (a null uid when it could not be filed).
[[nodiscard]] ImportJobTable::ImportJob fileInPlaceImport(ImportSettings settings);

} // namespace FolderMirror
