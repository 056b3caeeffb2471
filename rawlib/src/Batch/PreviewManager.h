#pragma once
// The preview builder, as far as the queue model uses it: its single object, a built-in queue
// that reports its own progress. The builder's work comes with the preview code.

#include "BatchQueue.h"

#include <QObject>

class PreviewManager : public QObject, public BatchQueue
{
public:
    // Null while the preview builder is not built in.
    static PreviewManager* instance();
    bool isOnHeap() override { return false; }
};
