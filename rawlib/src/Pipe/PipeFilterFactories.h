#pragma once
// One factory per filter class of the main and post pipes that other parts of the library
// build. Until a class exists its factory gives a step that never runs under the class's name,
// so every step keeps its number.

class ImagePipeline;
class PipeFilter;

namespace PipeFilterFactories {
// Development.
PipeFilter* createRawDataFilter();
PipeFilter* createDemosaicFilter();
PipeFilter* createMipFilter();
PipeFilter* createPreScalingFilter();
// Geometry.
PipeFilter* createSpatialDistortionFilter();
PipeFilter* createPositiveVignetteFilter();
PipeFilter* createMirrorFilter();
PipeFilter* createCropFilter();
// Colour and tone.
PipeFilter* createRawNoiseFilter();
PipeFilter* createEqualizerFilter();
PipeFilter* createCameraRgbToWsRenderedFilter();
PipeFilter* createCloneLayerFilter();
PipeFilter* createHealingCloneFilter();
PipeFilter* createHealRendererFilter();
PipeFilter* createHighlightFilter();
PipeFilter* createWhiteBalanceFilter();
PipeFilter* createAutoLevelFilter();
PipeFilter* createExposureFilter();
PipeFilter* createFillLightFilter();
PipeFilter* createLocalContrastFilter();
PipeFilter* createCameraRgbToWsRawFilter();
PipeFilter* createSharpenFilter();
PipeFilter* createInvertFilter();
PipeFilter* createColorFilter();
PipeFilter* createSelectiveColorFilter();
PipeFilter* createRgbToLabFilter();
PipeFilter* createLabToRgbFilter();
PipeFilter* createCurvesFilter();
PipeFilter* createNegativeVignetteFilter();
PipeFilter* createSdkCmFilter();
PipeFilter* createWatermarkFilter();
// Post pipe.
PipeFilter* createPostImageFilter();
PipeFilter* createEngineNoiseFilter();
PipeFilter* createRedeyeFilter();
// Plug-in filters: sets the hub's pipe under construction, has the plug-ins register their
// filters, and clears it again.
void insertPluginFilters(ImagePipeline* pipe);
} // namespace PipeFilterFactories
