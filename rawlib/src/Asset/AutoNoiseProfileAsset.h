#pragma once
// The noise profile of one image, measured by the noise library on the image that enters the
// post pipe's noise step at mip level 1, and kept as the library's 960-byte profile for the noise
// engines. The image master owns one per (mip, preset); a successful measurement is also stored
// as "AUTO" in the camera's set of noise profiles.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Asset/NoiseLibrary.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

class ExifAsset;
class ImageMasterAsset;
class StackTile;
class TileStack;
class VersionAsset;
struct NNProfile_tag;

class AutoNoiseProfileAsset : public Asset
{
public:
    AutoNoiseProfileAsset(AssetPtr<ImageMasterAsset> master, int mip, int preset);
    ~AutoNoiseProfileAsset() override;

    AssetPtr<ImageMasterAsset> imageMaster() const;
    TMReturnStatus run() override;
    void dequeued() override;
    bool valid() override { return m_valid; }

    bool getProfile(NNProfile_tag& set);
    bool getLmvProfile(LMVNProfile& out);

    int mip() const { return m_mip; }
    int preset() const { return m_preset; }
    const BString& name() const { return m_name; }
    int profileLength() const { return m_profileLength; }
    AssetPtr<VersionAsset> version() const { return m_version; }

    // Stands for the absence of a usable profile; never written.
    static const LMVNProfile m_InvalidLMVProfile;

    // ISO (-1 unknown, capped at 3200) and camera model (empty: none) of an EXIF asset.
    static void exifParameters(ExifAsset* exif, int& iso, QByteArray& model, bool& hasModel);
    // Gathers the R x C pixels of a step's image from its tiles (row-major and complete) into a
    // 16-bit RGB buffer; 8-bit samples are widened.
    static void assemble(const QList<AssetPtr<StackTile>>& tiles, int width, int height, int tileWidth,
                         int tileHeight, LmvNPixel* out);

private:
    TMReturnStatus complete(int error);

    bool m_valid = false;
    int m_mip;
    int m_preset;
    BString m_name;
    unsigned char* m_profile = nullptr;
    int m_profileLength = 0;
    QList<AssetPtr<StackTile>> m_tiles;
    AssetPtr<TileStack> m_stack;
    AssetPtr<VersionAsset> m_version;
};

Asset* makeAutoNoiseProfileAsset(const AssetPtr<ImageMasterAsset>& master, int mip, int preset);
