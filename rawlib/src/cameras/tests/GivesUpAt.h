#pragma once
// A caller's cancellation for the tests of how often a decode looks at it.

#include "Utilities/BError.h"
#include "Utilities/Image/CancellationSource.h"

#include <QString>

#include <atomic>

// A caller that gives up from its `from`-th look on (never, with 0), counting the looks.
class GivesUpAt : public ICancellationSource
{
public:
    explicit GivesUpAt(int from) : from(from) {}
    void throwIfCancelled(QString file, int line) const override
    {
        if (++looks >= from && from > 0)
            throw BError(QStringLiteral("cancelled by the test"), IBError::Cancelled, file, line);
    }
    bool isCancelled() const override { return from > 0 && looks.load() >= from; }
    const int from;
    mutable std::atomic<int> looks{0};
};
