/*
 * Holds the parameters of one tile stack together with a plug-in view made from the object's own
 * address. Because the view belongs to one object, construction and copying make a new one,
 * assignment leaves it alone and the destructor deletes it.
 */
#include "Pipe/PipeSettings.h"

#include "Plugins/PluginPipeSettingsImpl.h"
#include "Asset/VersionAsset.h"

// m_proxy is declared last, so the other members are already set when the view receives this. The
// extra settings are not owned: copies share the pointer and the destructor leaves it.
PipeSettings::PipeSettings(int mip, bool crop, QSize tileSize, int tilePad, const AssetPtr<VersionAsset>& version,
                           const BString& readerType, ExtraPipeSettings* extra)
    : m_mip(mip), m_crop(crop), m_tileSize(tileSize), m_tilePad(tilePad), m_version(version),
      m_fileType(fileTypeFor(readerType, extra)), m_extra(extra), m_proxy(new PluginPipeSettingsImpl(this))
{
}

PipeSettings::PipeSettings(const PipeSettings& o)
    : m_mip(o.m_mip), m_crop(o.m_crop), m_tileSize(o.m_tileSize), m_tilePad(o.m_tilePad), m_version(o.m_version),
      m_fileType(o.m_fileType), m_cameraReader(o.m_cameraReader), m_extra(o.m_extra),
      m_proxy(new PluginPipeSettingsImpl(this))
{
}

PipeSettings& PipeSettings::operator=(const PipeSettings& o)
{
    // m_proxy is not assigned: it was made for this object, and sharing the other one's view would
    // delete it twice.
    if (this != &o) {
        m_mip = o.m_mip;
        m_crop = o.m_crop;
        m_tileSize = o.m_tileSize;
        m_tilePad = o.m_tilePad;
        m_version = o.m_version;
        m_fileType = o.m_fileType;
        m_cameraReader = o.m_cameraReader;
        m_extra = o.m_extra;
    }
    return *this;
}

PipeSettings::~PipeSettings()
{
    delete m_proxy;
}

const PluginPipeSettings_0* PipeSettings::proxy() const
{
    return m_proxy;
}

int PipeSettings::fileTypeFor(const BString& readerType, const ExtraPipeSettings* extra)
{
    // Extra settings win over the reader's name, so "GenericJpeg" with them gives Other, not Jpeg.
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
