#pragma once
// Photographs made for the program's own checks and pictures, brought into the temporary
// catalogue by the folder import job as a user's import would.

#include "Asset/VersionAsset.h"

#include <QString>

namespace dorrinprogram {

// Runs the event loop for `ms` milliseconds.
void spin(int ms);
// Four generated photographs in `folder`, imported by the folder import job; the first version
// it made (none when the import did not end within a minute).
AssetPtr<VersionAsset> importPhotos(const QString& folder);

} // namespace dorrinprogram
