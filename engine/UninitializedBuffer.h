// Byte buffers that are written whole before they are read: sized without zero-filling, which
// for frame-sized scratch costs as much as the work done in it.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "BufferPool.h"
#include "lmv/HugeBlocks.h"

template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() noexcept = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    // Frame-sized buffers are written whole soon after: a kept block of the pool spares the
    // kernel clearing fresh pages for every photograph.
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < lmv::kMappedBlockFrom)
            return static_cast<T*>(lmv::allocateBlock(bytes));  // operator new's
        void* block = LmvBufferTake(bytes);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < lmv::kMappedBlockFrom)
            lmv::releaseBlock(p, n * sizeof(T));
        else
            LmvBufferGive(p, n * sizeof(T));
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ScratchBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;
