/*
 * Creates image masters and registers them by path and id, through an allocator that is itself
 * found by name in the memory manager. The name given at registration must match the one
 * instance() looks up.
 */
#include "Asset/ImageMasterAllocator.h"

#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"

#include <QDebug>

ImageMasterAllocator::ImageMasterAllocator(Allocator** slot, const QString& name, unsigned int purgeLimit,
                                           unsigned int cacheSize, unsigned int cacheMinimum)
    : PathNamedAllocator(slot, purgeLimit, cacheSize, cacheMinimum, false, name)
{
}

Asset* ImageMasterAllocator::create(const BString& path, const DbID& id)
{
    try {
        // An exception while building or registering is logged and becomes a null result, so
        // callers have to check for null.
        return dynamic_cast<ImageMasterAsset*>(registerAssetNamed(new ImageMasterAsset(path, id)));
    } catch (...) {
        qCritical("Could not create the master.");
    }
    return nullptr;
}

BString ImageMasterAllocator::pathFromId(DbID id) { return ImageMasterAsset::pathFromID(id); }

ImageMasterAllocator* ImageMasterAllocator::instance()
{
    // Null when no allocator of this name and type is found.
    return dynamic_cast<ImageMasterAllocator*>(
        MemoryManager::instance()->getAllocatorByName(QStringLiteral("ImageMaster")));
}

Allocator* ImageMasterAllocatorRegistration::createAllocator()
{
    return new ImageMasterAllocator(&ImageMasterAsset::s_allocator, QStringLiteral("ImageMaster"), 200, 200, 50);
}

namespace {
AllocatorRegistration s_registration(&ImageMasterAllocatorRegistration::createAllocator);
}
