// Ties the temporary buffers of one apply pass to one object: every buffer from Allocate is
// released, newest first, when the allocator goes away; buffers from AllocatePersist are not.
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
    struct Node {
        void* buffer;
        Node* next;
    };
    Node* m_head = nullptr;  // newest first
};
