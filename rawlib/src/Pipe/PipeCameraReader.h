#pragma once
// The camera reader of a tile stack's image, reached through the stack's camera reader asset:
// waited for by yielding (the tile retries) or by blocking the calling task thread.

class AutoUser;
class CameraReader;
class CameraReaderAsset;
class PipeSettings;

namespace PipeCameraReader {
CameraReaderAsset* asset(const PipeSettings& pipe);
// Takes a use; throws TMReturnStatus kind 0 while the asset is not valid. Null without a reader.
CameraReader* waitReader(const PipeSettings& pipe, AutoUser& users);
// Takes a use and blocks until the asset has run. Null without a reader.
CameraReader* blockReader(const PipeSettings& pipe, AutoUser& users);
} // namespace PipeCameraReader
