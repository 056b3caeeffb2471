/*
 * Builds the shared post pipe once, on first use and under a lock, by adding its filters in a
 * fixed order and then numbering the steps.
 */
#include "Pipe/PostPipe.h"

#include "Pipe/PipeFilter.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/RedeyeBufFilter.h"
#include "Pipe/VersionStackSrcFilter.h"

#include <QMutex>

using namespace PipeFilterFactories;

PostPipe* PostPipe::instance()
{
    static QMutex s_lock;
    static PostPipe* s_pipe = nullptr;
    QMutexLocker lock(&s_lock);
    if (!s_pipe)
        s_pipe = new PostPipe;
    return s_pipe;
}

PostPipe::PostPipe()
{
    // A filter that addFilter() turns down still belongs to this loop and is deleted.
    for (PipeFilter* f : {static_cast<PipeFilter*>(new VersionStackSrcFilter), createPostImageFilter(),
                          createEngineNoiseFilter(), static_cast<PipeFilter*>(new RedeyeBufFilter),
                          createRedeyeFilter(), createWatermarkFilter()})
        if (!addFilter(f, Last))
            delete f;
    numberSteps();
}
