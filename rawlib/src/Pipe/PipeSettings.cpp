#include "PipeSettings.h"

#include "VersionAsset.h"

PipeSettings::PipeSettings(int mip, bool crop, QSize tileSize, int tilePad, const AssetPtr<VersionAsset>& version,
                           const BString& readerType, ExtraPipeSettings* extra)
    : m_mip(mip), m_crop(crop), m_tileSize(tileSize), m_tilePad(tilePad), m_version(version),
      m_fileType(fileTypeFor(readerType, extra)), m_extra(extra)
{
}

int PipeSettings::fileTypeFor(const BString& readerType, const ExtraPipeSettings* extra)
{
    if (extra)
        return Other;
    const QString type = readerType.toQString();
    if (type == QLatin1String("GenericJpeg"))
        return Jpeg;
    if (type == QLatin1String("GenericTiff"))
        return Tiff;
    if (type == QLatin1String("Other"))
        return Other;
    return CameraRaw;
}
