#pragma once
// What long pixel and decoding operations poll to learn that their caller gave up.
// The reader objects factory provides the implementations.

class ICancellationSource
{
public:
    virtual ~ICancellationSource() = default;
    virtual bool isCancelled() const = 0;
};
