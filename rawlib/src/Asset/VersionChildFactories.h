#pragma once
// Makers of a version's children whose classes belong to the processing assets, the output
// renderers and the version's thumbnails and previews. Each is a stand-in answering null until
// its class's code arrives and supplies the real maker.

#include "Asset/Asset.h"
#include "Utilities/BString.h"

#include <QRect>

class CameraReader;
class CShapeRegion;
class SettingsLayer;
class TileStack;
class VersionAsset;

// Thumbnail and preview assets and their JPEG forms.
Asset* makeVersionThumbAsset(const AssetPtr<VersionAsset>& version);
Asset* makeVersionThumbJpegAsset(const AssetPtr<VersionAsset>& version);
Asset* makeVersionPreviewAsset(const AssetPtr<VersionAsset>& version);
Asset* makeVersionPreviewJpegAsset(const AssetPtr<VersionAsset>& version);
void resetVersionPreview(Asset* preview);
void resetVersionThumb(Asset* thumb, int reason);

// Processing assets.
Asset* makeHistogramAsset(const AssetPtr<VersionAsset>& version, int step, int mip);
void invalidateHistogram(Asset* histogram);
Asset* makeLumivantAsset(const AssetPtr<VersionAsset>& version, int step, bool applyCrop);
Asset* makePluginDataAsset(const AssetPtr<VersionAsset>& version);
void invalidatePluginData(Asset* pluginData, int step);
// A region image's key and its source image over what `photograph` (full-size region
// coordinates, null: not known) needs of the shape.
BString shapeRegionCacheID(CShapeRegion* region, const QRect& photograph);
Asset* makeRegionSourceImgAsset(CShapeRegion* region, const AssetPtr<VersionAsset>& version, const QRect& photograph);
Asset* makeRegionAlphaImgAsset(CShapeRegion* region, const BaseAssetPtr& source, const AssetPtr<VersionAsset>& version);
Asset* makeExposureLutAsset(const SettingsLayer* layer, const CameraReader* reader, bool flag,
                            const AssetPtr<VersionAsset>& version);
bool exposureLutIsIdentical(Asset* lut, const SettingsLayer* layer, const CameraReader* reader, bool flag);
BaseAssetPtr findNoiseEngineAsset(const QString& key);
QString presetNoiseProfile(CameraReader* reader);

// Source and healing renderers added to a new tile stack.
Asset* makeJpegRenderer(const AssetPtr<TileStack>& stack);
Asset* makeTiffRenderer(const AssetPtr<TileStack>& stack);
Asset* makeHealingRenderer(const AssetPtr<TileStack>& stack);
