#pragma once
// Every engine buffer of one call, released on every path out of it (an exception included).

#include "Core.h"

#include <cstring>
#include <new>
#include <vector>

class BufferSet {
public:
    BufferSet() = default;
    BufferSet(const BufferSet&) = delete;
    BufferSet& operator=(const BufferSet&) = delete;
    ~BufferSet()
    {
        for (void* p : m_buffers)
            DeallocBuffer(p);
    }
    template <typename T>
    T* take(size_t count)
    {
        void* p = AllocBuffer(count * sizeof(T));
        if (!p)
            return nullptr;
        try {
            m_buffers.push_back(p);
        } catch (const std::bad_alloc&) {
            DeallocBuffer(p);  // not kept: no buffer, as when it could not be had
            return nullptr;
        }
        return static_cast<T*>(p);
    }
    template <typename T>
    T* zeroed(size_t count)
    {
        T* p = take<T>(count);
        if (p)
            std::memset(p, 0, count * sizeof(T));
        return p;
    }

private:
    std::vector<void*> m_buffers;
};
