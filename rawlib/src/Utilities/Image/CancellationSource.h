#pragma once
// The cancellation sources decoders poll: one that never cancels, and one that reports the
// cancellation of a raw decompression task (its priority dropped below 0).

#include "Utilities/Image/ICancellationSource.h"

class TmTask;

class CancellationSource : public ICancellationSource
{
public:
    void throwIfCancelled(QString file, int line) const override;
    bool isCancelled() const override;
};

class RawDecompressionCancelled : public CancellationSource
{
public:
    explicit RawDecompressionCancelled(TmTask* task) : m_task(task) {}
    void throwIfCancelled(QString file, int line) const override;
    bool isCancelled() const override;

private:
    TmTask* m_task;
};
