#pragma once
// The pipe of decoded JPEG data: its one step is the JPEG source.

#include "Pipe/ImagePipeline.h"

class SimpleJpegPipe : public ImagePipeline
{
public:
    static SimpleJpegPipe* instance();
    SimpleJpegPipe();
};
