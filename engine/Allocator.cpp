#include "Allocator.h"

#include <new>

#include "Core.h"

void* Allocator::AllocatePrivate(size_t size, bool persist)
{
    unsigned char* buffer = AllocBuffer(size);
    if (!buffer || persist)
        return buffer;
    Node* node = new (std::nothrow) Node{buffer, m_head};
    if (!node) {
        // The buffer could not be remembered, so it would never be released: refuse it.
        DeallocBuffer(buffer);
        return nullptr;
    }
    m_head = node;
    return buffer;
}

Allocator::~Allocator()
{
    while (m_head) {
        Node* next = m_head->next;
        DeallocBuffer(m_head->buffer);
        delete m_head;
        m_head = next;
    }
}
