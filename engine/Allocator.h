// Ties the temporary buffers of one apply pass to one object: every buffer from Allocate is
// released, newest first, when the allocator goes away; buffers from AllocatePersist are not.
// Without a host's buffers, frame-sized temporary ones are blocks of the process's pool, whose
// pages a pass of the next photograph takes again instead of fresh ones the kernel clears.
#pragma once

#include <cstddef>

#include "LMV.h"

class LMV_API Allocator {
public:
    Allocator() = default;
    ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    void* AllocatePrivate(size_t size, bool persist);
    void* Allocate(size_t size) { return AllocatePrivate(size, false); }
    void* AllocatePersist(size_t size) { return AllocatePrivate(size, true); }
    static void* Use(void* p) { return p; }

private:
    static void release(void* buffer, size_t pooled);
    struct Node {
        void* buffer;
        size_t pooled;  // the size asked of the pool; 0: an engine buffer
        Node* next;
    };
    Node* m_head = nullptr;  // newest first
};
