#pragma once
// The post-processing pipe: the rendered version's tiles, then the output steps.

#include "Pipe/ImagePipeline.h"

class PostPipe : public ImagePipeline
{
public:
    static PostPipe* instance();
    PostPipe();
};
