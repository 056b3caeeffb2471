#pragma once
// Writes one master's sidecar in the background: the own format (every version's settings,
// through ImageMasterAsset::justWrite) or the standard one (EXIF values and the master version's
// descriptive metadata in image.xmp, next to what other programs keep there).

#include "Asset/IoAsset.h"

class ImageMasterAsset;
class SettingsAsset;
class VersionAsset;

class XmpWriterAsset : public IoAsset
{
public:
    XmpWriterAsset(DbID masterId, bool ownFormat);
    ~XmpWriterAsset() override;

    TMReturnStatus run() override;
    bool valid() override;
    QString caption() override;

    // The standard sidecar of an image file: its suffix replaced by ".xmp".
    static QString sidecarName(const QString& imagePath);
    // The serialized packet as written: one space makes an odd length even.
    static QByteArray sidecarBytes(QString packet);

private:
    DbID m_masterId;
    AssetPtr<ImageMasterAsset> m_master;
    AssetPtr<VersionAsset> m_version;
    AssetPtr<SettingsAsset> m_settings;
    bool m_valid = false;
    bool m_ownFormat;
    bool m_versionWaited = false;
};
