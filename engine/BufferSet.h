#pragma once
// Every engine buffer of one call, released on every path out of it (an exception included).

#include "Core.h"

#include <cstdint>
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
        // A host's buffer starts 12 bytes into its block: a wider type gets room to be moved
        // onto its own alignment.
        constexpr size_t align = alignof(T) > 4 ? alignof(T) : 1;
        void* p = AllocBuffer(count * sizeof(T) + (align > 1 ? align : 0));
        if (!p)
            return nullptr;
        try {
            m_buffers.push_back(p);
        } catch (const std::bad_alloc&) {
            DeallocBuffer(p);  // not kept: no buffer, as when it could not be had
            return nullptr;
        }
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        return reinterpret_cast<T*>((at + align - 1) / align * align);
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
