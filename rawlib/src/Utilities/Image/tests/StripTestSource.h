#pragma once
// A block source for buffered-pointer tests: heap blocks of a chosen size, counted, optionally
// running dry after a number of blocks.

#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

// Blocks of a chosen size from the heap, counted, optionally running dry after `limit`.
class TestSource : public StripSource
{
public:
    explicit TestSource(unsigned bytes, int limit = -1) : m_bytes(bytes), m_limit(limit) {}
    unsigned blockBytes() const override { return m_bytes; }
    char* allocate(unsigned bytes) override
    {
        EXPECT_LE(bytes, m_bytes) << "a strip never exceeds one block";
        if (m_limit >= 0 && made >= m_limit)
            return nullptr;
        ++made;
        ++live;
        return static_cast<char*>(std::malloc(bytes ? bytes : 1));
    }
    void release(char* block) override
    {
        --live;
        std::free(block);
    }
    std::atomic<int> live{0};
    int made = 0;
private:
    unsigned m_bytes;
    int m_limit;
};

// Puts a source in place for one scope.
struct StripSourceSwap
{
    explicit StripSourceSwap(StripSource* s) : previous(StripSource::install(s)) {}
    ~StripSourceSwap() { StripSource::install(previous); }
    StripSource* previous;
};
