#pragma once
// What long pixel and decoding operations poll to learn that their caller gave up.
// The reader objects factory provides the implementations.

#include <QString>

class ICancellationSource
{
public:
    virtual ~ICancellationSource() = default;
    // Throws the library's cancellation error when cancelled; `file` and `line` say where.
    virtual void throwIfCancelled(QString file, int line) const = 0;
    virtual bool isCancelled() const = 0;
};
