#pragma once
// The "ImageMaster" allocator: one master per folder and file name, and per Master row id once
// the master has run.

#include "Asset/NamedAllocators.h"

class ImageMasterAllocator : public PathNamedAllocator
{
    Q_OBJECT
public:
    ImageMasterAllocator(Allocator** slot, const QString& name, unsigned int purgeLimit, unsigned int cacheSize,
                         unsigned int cacheMinimum);

    Asset* create(const BString& path, const DbID& id) override;
    virtual BString pathFromId(DbID id);

    static ImageMasterAllocator* instance();
};

struct ImageMasterAllocatorRegistration
{
    static Allocator* createAllocator();
};
