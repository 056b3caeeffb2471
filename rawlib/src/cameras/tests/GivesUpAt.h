#pragma once
// A caller's cancellation for the tests of how often a decode looks at it.

#include "RawToDecode.h"

#include "Utilities/BError.h"
#include "Utilities/Image/CancellationSource.h"

#include <QString>

#include <gtest/gtest.h>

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

// How a decode given up at some look ended.
struct DecodeEnd
{
    bool decoded = false;
    int errorType = 0; // of the error it threw
};

inline DecodeEnd decodeGivingUp(RawToDecode& d, const GivesUpAt& cancel)
{
    DecodeEnd end;
    try {
        end.decoded = d.reader->decompressRawData(*d.out, *d.raw, nullptr, cancel);
    } catch (const IBError& e) {
        end.errorType = e.type();
    }
    return end;
}

// The decode ended as `decoded` says after `looks` looks; one given up threw the cancellation and
// kept no samples.
inline void expectEnd(const DecodeEnd& end, const RawToDecode& d, const GivesUpAt& cancel, bool decoded, int looks)
{
    EXPECT_EQ(end.decoded, decoded);
    EXPECT_EQ(cancel.looks.load(), looks);
    if (!decoded) {
        EXPECT_EQ(end.errorType, int(IBError::Cancelled));
        EXPECT_EQ(d.out->size(), 0u);
    }
}
