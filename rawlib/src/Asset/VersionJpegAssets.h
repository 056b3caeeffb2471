#pragma once
// A version's stored JPEG forms loaded into memory: the thumbnail from the catalogue's Thumb
// table, the preview from the ".cache.noindex" folder beside the image.

#include "Asset/ContainerAsset.h"
#include "Asset/IoAsset.h"

class VersionAsset;

class VersionThumbJpegAsset : public IoDataAsset
{
public:
    explicit VersionThumbJpegAsset(const AssetPtr<VersionAsset>& version);
    ~VersionThumbJpegAsset() override;
    TMReturnStatus run() override;
    QString caption() override;
};

class VersionPreviewJpegAsset : public IoDataAsset
{
public:
    explicit VersionPreviewJpegAsset(const AssetPtr<VersionAsset>& version);
    ~VersionPreviewJpegAsset() override;
    TMReturnStatus run() override;

private:
    AssetPtr<ContainerAsset> m_container;
};

// The folder whose cache holds a version's preview: the container listing the master, or its
// parent when it has no folder of its own. Each is put in use and must be valid: otherwise the
// run blocks (`blocked` set, false). Null container (and true) when there is none.
bool previewContainer(VersionAsset& version, AutoUser& user, AssetPtr<ContainerAsset>& container,
                      TMReturnStatus& blocked);
