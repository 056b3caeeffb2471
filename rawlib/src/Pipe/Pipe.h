#pragma once
// The main processing pipe, built once.

#include "Pipe/ImagePipeline.h"

class Pipe : public ImagePipeline
{
public:
    static Pipe* instance();
    // A pipe of the library's steps; profiler mode moves the geometry group (and the built-in
    // equalizer) ahead of the camera-to-working-space step.
    explicit Pipe(bool profilerMode);

private:
    void addProfilerModeMovedFilters();
    void add(PipeFilter* filter);
};
