/*
 * Hands out one shared pipe, created under a lock on the first call, and numbers its steps once
 * the source filter is in.
 */
#include "Pipe/SimpleJpegPipe.h"

#include "Pipe/JpegSrcFilter.h"

#include <QMutex>

SimpleJpegPipe* SimpleJpegPipe::instance()
{
    static QMutex s_lock;
    static SimpleJpegPipe* s_pipe = nullptr;
    QMutexLocker lock(&s_lock);
    if (!s_pipe)
        s_pipe = new SimpleJpegPipe;
    return s_pipe;
}

SimpleJpegPipe::SimpleJpegPipe()
{
    addFilter(new JpegSrcFilter(true), Last);
    numberSteps();
}
