#pragma once
// The parameters of one tile stack as its filters see them.

#include "Asset/Asset.h"
#include "Utilities/BString.h"

#include <QSize>

class ExtraPipeSettings;
class PluginPipeSettings_0;
class PluginPipeSettingsImpl;
class VersionAsset;

class PipeSettings
{
public:
    enum FileType { Jpeg = 0, Tiff = 1, CameraRaw = 2, Other = 3 };

    PipeSettings(int mip, bool crop, QSize tileSize, int tilePad, const AssetPtr<VersionAsset>& version,
                 const BString& readerType, ExtraPipeSettings* extra);
    // A copy has a view of its own.
    PipeSettings(const PipeSettings& other);
    PipeSettings& operator=(const PipeSettings& other);
    ~PipeSettings();

    // The plug-in view of these settings, made and deleted with them.
    const PluginPipeSettings_0* proxy() const;

    // 0 for the reader "GenericJpeg", 1 for "GenericTiff", 3 for "Other" or with extra settings,
    // 2 (camera raw) for any other reader.
    static int fileTypeFor(const BString& readerType, const ExtraPipeSettings* extra);

    int mip() const { return m_mip; }
    bool crop() const { return m_crop; }
    bool applyCrop() const { return m_crop; }
    QSize tileSize() const { return m_tileSize; }
    int tilePad() const { return m_tilePad; }
    const AssetPtr<VersionAsset>& version() const { return m_version; }
    int fileType() const { return m_fileType; }
    // The image master's camera reader asset (empty when the version has none).
    const BaseAssetPtr& cameraReader() const { return m_cameraReader; }
    void setCameraReader(const BaseAssetPtr& reader) { m_cameraReader = reader; }
    ExtraPipeSettings* extraPipeSettings() const { return m_extra; }

private:
    int m_mip;
    bool m_crop;
    QSize m_tileSize;
    int m_tilePad;
    AssetPtr<VersionAsset> m_version;
    int m_fileType;
    BaseAssetPtr m_cameraReader;
    ExtraPipeSettings* m_extra;
    PluginPipeSettingsImpl* m_proxy;
};
