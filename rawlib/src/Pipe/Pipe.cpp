/*
 * Builds the main pipe's list of filters, one shared object for the callers of instance(). The
 * constructor adds the library's filters in order, lets plug-ins insert theirs and numbers the
 * steps last. Profiler mode places the geometry group earlier and is the one mode that adds the
 * equalizer.
 */
#include "Pipe/Pipe.h"

#include "Globals/Globals.h"
#include "Pipe/JpegSrcFilter.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/TiffSrcFilter.h"

#include <QMutex>

using namespace PipeFilterFactories;

Pipe* Pipe::instance()
{
    static QMutex s_lock;
    static Pipe* s_pipe = nullptr;
    QMutexLocker lock(&s_lock);
    // The mode is read once, on the first call. The lock stays held while the pipe is built,
    // plug-in filters included, so nothing the constructor calls on this thread may call
    // instance().
    if (!s_pipe)
        s_pipe = new Pipe(globals && globals->profilerMode);
    return s_pipe;
}

Pipe::Pipe(bool profilerMode)
{
    add(createRawDataFilter());
    add(createRawNoiseFilter());
    add(createDemosaicFilter());
    add(new TiffSrcFilter);
    add(new JpegSrcFilter);
    add(createMipFilter());
    add(createPreScalingFilter());
    if (profilerMode)
        addProfilerModeMovedFilters();
    add(createCameraRgbToWsRenderedFilter());
    add(createCloneLayerFilter());
    add(createHealingCloneFilter());
    add(createHealRendererFilter());
    add(createHighlightFilter());
    if (!profilerMode) {
        add(createSpatialDistortionFilter());
        add(createPositiveVignetteFilter());
        add(createMirrorFilter());
        add(createCropFilter());
    }
    add(createWhiteBalanceFilter());
    add(createAutoLevelFilter());
    add(createExposureFilter());
    add(createFillLightFilter());
    add(createLocalContrastFilter());
    add(createCameraRgbToWsRawFilter());
    add(createSharpenFilter());
    add(createInvertFilter());
    add(createColorFilter());
    add(createSelectiveColorFilter());
    add(createRgbToLabFilter());
    add(createLabToRgbFilter());
    add(createCurvesFilter());
    add(createNegativeVignetteFilter());
    add(createSdkCmFilter());
    add(createWatermarkFilter());
    // Plug-in filters go in before the numbering, so that the step numbers count them too.
    insertPluginFilters(this);
    numberSteps();
}

// The lens corrections and the equalizer that only a profiling pipe holds.
void Pipe::addProfilerModeMovedFilters()
{
    add(createSpatialDistortionFilter());
    add(createPositiveVignetteFilter());
    add(createMirrorFilter());
    add(createCropFilter());
    add(createEqualizerFilter());
}

void Pipe::add(PipeFilter* filter)
{
    // A filter the pipe does not accept is deleted here, so the caller can pass a new object and
    // keep no pointer to it.
    if (!addFilter(filter, Last))
        delete filter;
}
