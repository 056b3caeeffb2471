#pragma once
// A developer's look at a shape region: writes one of its tiled one-channel images (the hard mask
// or the feathered alpha) as a grey TIFF once the image is ready. Runs as a background task; the
// file goes to a temporary file in the target folder first and replaces the target only whole.

#include "Asset/Asset.h"
#include "Utilities/BString.h"

#include <QString>

class BaseTiledImageAsset;

class RegionDebugImageAsset : public Asset
{
public:
    // `fileName` without its extension; ".tiff" is appended.
    RegionDebugImageAsset(const BaseAssetPtr& image, const QString& fileName);

    TMReturnStatus run() override;
    bool valid() override { return m_valid; }
    QString filePath() const { return m_fileName + QStringLiteral(".tiff"); }

    // Writes the image's samples (8 or 16 bits) to `path`; false on any failure, which leaves an
    // existing file untouched.
    [[nodiscard]] static bool writeGreyTiff(BaseTiledImageAsset* image, const QString& path);

private:
    BaseAssetPtr m_image;
    QString m_fileName;
    bool m_waited = false;
    bool m_valid = false;
};
