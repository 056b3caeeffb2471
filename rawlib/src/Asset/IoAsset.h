#pragma once
// Catalogue-backed assets: they know the catalogue id of their folder, their file name and the
// manager through which they are found, and run on the I/O threads.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Utilities/Image/BufferedPointer.h"

class BaseAssetManager;
class PathAsset;

class IoAsset : public Asset
{
public:
    IoAsset(const BaseAssetPtr& parent, Allocator* allocator) : Asset(parent, allocator) {}
    ~IoAsset() override;

    TMResource* resource() const override;
    TMReturnStatus run() override;
    bool valid() override;
    virtual BaseAssetManager* manager() const;

    void setPath(const DbID& id);
    DbID pathId();
    // The folder's path asset, looked up by the folder id on first use; empty when none.
    AssetPtr<PathAsset> pathAsset();
    void setFileName(const BString& name);
    BString fileName() const { return m_fileName; }

protected:
    DbID m_pathId;
    BString m_fileName;
    AssetPtr<PathAsset> m_pathAsset;
};

class IoDataAsset : public IoAsset
{
public:
    IoDataAsset(const BaseAssetPtr& parent, Allocator* allocator) : IoAsset(parent, allocator) {}
    ~IoDataAsset() override;

    bool valid() override;
    TBufferedPointer<unsigned char>& data() { return m_data; }
    void setValid(bool v);

protected:
    bool m_valid = false;
    TBufferedPointer<unsigned char> m_data;
};
