#pragma once
// The folder import job. For now it carries the one operation that other code needs before the
// job itself exists: making a folder both in a catalogue and on disk.

#include "Asset.h"

#include <QFileInfo>
#include <QString>

class ImageMasterAsset;

class FolderImportAsset
{
public:
    // Makes every level of a stored catalogue path ("__CATALOG_ROOT__/..." or absolute) exist
    // as a Paths row, a folder container under the level above, and a folder on disk. The
    // reference flag becomes the id part of a new container's reference. False at the first
    // level that could not be made; the levels made before it stay.
    static bool DBmkdirRecursive(BaseAssetPtr unused, QString path, bool unusedFlag, unsigned long long db,
                                 bool reference);

    // The master of a file the import has placed: the existing one of that name in that folder
    // of catalogue `db`, or a new one with its row. A file the import does not take (folder, dot
    // file, no reader, refused by the file-type preference) sets `skip` and gives null; a
    // folder without a path asset gives null and leaves `skip` alone.
    static AssetPtr<ImageMasterAsset> makeImageMaster(QFileInfo& file, unsigned long long db, bool& skip);
};
