#pragma once
// What the image buffers ask of the folders above them, so that this folder includes none of
// their headers. Each is defined beside what it asks for: the memory manager's sizes and the
// tile cache's pins in Asset/ImageMemoryServices.cpp, the plug-in view in
// Plugins/ImageViewServices.cpp, the colour transform in ICCManager/ImageColourServices.cpp and
// the TIFF client I/O in TIFF/ImageTiffServices.cpp, the pipeline tile's parts in
// Pipe/TileRectServices.cpp.

#include <QImage>
#include <cstdint>
#include <functional>
#include <tiffio.h>

class Asset;
class BImage;
class BString;
class PluginImageImpl;
class QFileDevice;
class StackTile;
template <class T> class AssetPtr;

namespace ImageServices {
// The memory manager's size and size preference, the manager made first.
double memorySize();
double sizePreference();
// Pins or unpins blocks at the "StackTile" allocator; nothing when there is none.
void pinTiles(int blocks);
void unpinTiles(int blocks);

// The plug-in view every image makes of itself, and its end.
PluginImageImpl* newPluginView(BImage* image);
void deletePluginView(PluginImageImpl* view);

// Converts `image` from the first profile to the second into `out` through the colour manager's
// transform (planar or interleaved as the image is). false when no transform could be made.
bool convertProfiled(BImage* image, QImage& out, BString* names, volatile bool& cancel);

// The client procedures of a codec handle (file positions are absolute).
struct TiffProcs {
    std::function<int64_t(void*, int64_t)> read;
    std::function<int64_t(const void*, int64_t)> write;
    std::function<int64_t(int64_t, int)> seek;
    std::function<int64_t()> size;
    std::function<int()> close;
};
// A codec handle over the procedures, or over an open file that the caller keeps open; null
// when it cannot be opened.
TIFF* openTiff(TiffProcs procs, const char* name, const char* mode);
TIFF* openTiffFile(QFileDevice* file, const char* name, const char* mode);
// Makes the library's extended tags known to a handle opened for writing.
void registerTiffFields(TIFF* tif);

// A pipeline tile as the asset it is, a counted pointer to it, the tile an asset pointer of that
// type holds, the tile's top-left pixel and its current image.
Asset* tileAsset(StackTile* tile);
AssetPtr<StackTile> heldTile(StackTile* tile);
StackTile* tileOf(Asset* asset);
int tileX(const StackTile* tile);
int tileY(const StackTile* tile);
BImage* tileImage(const StackTile* tile);
} // namespace ImageServices
