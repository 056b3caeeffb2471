#include "Allocator.h"

#include <new>

#include "BufferPool.h"
#include "Core.h"
#include "lmv/HugeBlocks.h"

void* Allocator::AllocatePrivate(size_t size, bool persist)
{
    // A persistent buffer is given back with DeallocBuffer by its user, so it stays an engine one.
    const bool pool = !persist && size >= lmv::kMappedBlockFrom && !BuffersFromHost();
    void* buffer = pool ? LmvBufferTake(size) : AllocBuffer(size);
    if (!buffer || persist)
        return buffer;
    Node* node = new (std::nothrow) Node{buffer, pool ? size : 0, m_head};
    if (!node) {
        // The buffer could not be remembered, so it would never be released: refuse it.
        release(buffer, pool ? size : 0);
        return nullptr;
    }
    m_head = node;
    return buffer;
}

void Allocator::release(void* buffer, size_t pooled)
{
    if (pooled)
        LmvBufferGive(buffer, pooled);
    else
        DeallocBuffer(buffer);
}

Allocator::~Allocator()
{
    while (m_head) {
        Node* next = m_head->next;
        release(m_head->buffer, m_head->pooled);
        delete m_head;
        m_head = next;
    }
}
