/*
 * Replaces a tile's one-channel sensor mosaic with three 16-bit planes filled by the camera
 * reader. The run first obtains the reader and checks the mosaic, then swaps the planes into the
 * tile and lets the reader fill them from the old image. Each failed check throws BError, so the
 * step either has its result or fails the tile.
 */
#include "Pipe/DemosaicFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/CameraImage.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/PreScalingFilter.h"
#include "Pipe/StackTile.h"

#include <QCoreApplication>
#include <QDebug>

#include <memory>

namespace {
const QString kFile = QStringLiteral("src/Pipe/DemosaicFilter");
}

bool DemosaicFilter::needsToRun(const ProcessingSettings&, const PipeSettings& pipe)
{
    return pipe.fileType() == PipeSettings::CameraRaw && pipe.mip() == 0;
}

void DemosaicFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    PreScalingFilter::validateCameraReader(pipe);
    CameraReaderAsset* asset = PipeCameraReader::asset(pipe);
    CameraReader* reader = nullptr;
    // A missing asset leaves the reader null too, so both cases end in the same NullCameraReader
    // error.
    if (asset) {
        QMutexLocker lock(&asset->readerLock);
        reader = asset->cameraReader();
    }
    if (!reader)
        throw BError(QCoreApplication::translate("DemosaicFilter", "The image has no camera reader"),
                     IBError::NullCameraReader, kFile, __LINE__);

    // The tile starts as a copy of the raw data step's mosaic: one channel with a wide border.
    BImage* in = tile.image();
    // Checked before the swap below, so a tile that fails here still holds its image.
    if (!in || in->numChannels != 1 || in->bytesPerChannel != 2)
        throw BError(QCoreApplication::translate("DemosaicFilter", "The tile holds no sensor mosaic"),
                     IBError::InvalidTile, kFile, __LINE__);
    auto* planes = new BImage(1, pipe.tileSize().width(), pipe.tileSize().height(), 3, 2, true, pipe.tilePad());
    tile.setImage(planes, true);
    // The old image was taken from the tile before setImage put the planes there. Ownership passes
    // to this pointer, which keeps the mosaic alive while the reader works and frees it on return
    // and on a throw.
    std::unique_ptr<BImage> mosaicImage(in);
    CameraImage mosaic(mosaicImage.get(), false);
    // Built after the swap, over a tile that already holds the planes to fill.
    CameraImageTile adapter(&tile);

    // Readers without a demosaic of their own answer 0 or -1: never a tile left unfilled.
    if (!reader->runDemosaic(&adapter, &mosaic))
        throw BError(QCoreApplication::translate("DemosaicFilter", "The camera reader cannot demosaic this image"),
                     IBError::Unsupported, kFile, __LINE__);
}

PipeFilter* PipeFilterFactories::createDemosaicFilter() { return new DemosaicFilter; }
