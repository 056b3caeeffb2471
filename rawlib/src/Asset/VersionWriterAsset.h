#pragma once
// Child of a version that renders its thumbnail and preview as JPEG through the post pipe and
// stores them (the thumbnail in the Thumb table, the preview in the folder's cache); valid while
// the version is not dirty.
#include "Asset/ContainerAsset.h"
#include "Asset/IoAsset.h"

#include <QSize>

#include <atomic>

class JpegOutputAsset;
class VersionAsset;

class VersionWriterAsset : public IoAsset
{
public:
    explicit VersionWriterAsset(const BaseAssetPtr& version);
    ~VersionWriterAsset() override;
    TMReturnStatus run() override;
    bool valid() override;
    AssetPtr<VersionAsset> version();

    // The mip levels at which a full-size image of `full` is stored: the thumbnail's longer side
    // at most 512 (never above level 4); the preview at level 2 or 1 while at least 512 wide,
    // else at full size. `widthAt(level)` gives the stack's width at a level.
    static int thumbnailLevel(const QSize& full);
    template <class WidthAt> static int previewLevel(WidthAt widthAt)
    {
        int level = 2;
        while (level > 0 && widthAt(level) < 512)
            --level;
        return level;
    }

    // The version's render at a mip level as a JPEG (not yet run) in the working space `space`
    // (ICCManager::workingSpace).
    static AssetPtr<JpegOutputAsset> renderJpeg(const AssetPtr<VersionAsset>& version, int level, int quality,
                                                int space);

    std::atomic<bool> m_rewriteRequested{false};

private:
    AssetPtr<JpegOutputAsset> makeOutput(const AssetPtr<VersionAsset>& version, int level, int quality);

    AssetPtr<JpegOutputAsset> m_thumbOutput;
    AssetPtr<JpegOutputAsset> m_previewOutput;
    AssetPtr<ContainerAsset> m_container;
};
