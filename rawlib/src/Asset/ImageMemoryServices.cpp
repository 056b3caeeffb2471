// The memory manager's side of Utilities/Image/ImageServices.h: the image pool's sizes and the
// strip buffers' pins at the tile cache.
#include "Utilities/Image/ImageServices.h"

#include "Asset/AnonAllocator.h"
#include "Asset/MemoryManager.h"

double ImageServices::memorySize()
{
    MemoryManager::instance();
    return MemoryManager::s_size;
}

double ImageServices::sizePreference() { return MemoryManager::s_sizePreference; }

namespace {
StackTileAllocator* tileCache()
{
    return dynamic_cast<StackTileAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("StackTile")));
}
} // namespace

void ImageServices::pinTiles(int blocks)
{
    if (StackTileAllocator* cache = tileCache())
        cache->pin(blocks);
}

void ImageServices::unpinTiles(int blocks)
{
    if (StackTileAllocator* cache = tileCache())
        cache->unpin(blocks);
}
