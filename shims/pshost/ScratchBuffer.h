// Scratch memory for one step of a correction: from the host's buffer suite when a filter record
// is in use (the host then accounts for the memory and may page it), from the heap otherwise.
// The buffer is allocated and locked on construction and unlocked and freed with the object.
#pragma once

#include "PsHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pshost {

class ScratchBuffer {
public:
    ScratchBuffer(const FilterRecord* record, size_t size)
    {
        if (size == 0)
            return;
        const BufferProcs* procs = record ? record->bufferProcs : nullptr;
        if (!procs) {
            m_data = static_cast<uint8_t*>(std::malloc(size));
            return;
        }
        m_host = true;
        if (!procs->allocateProc || !procs->lockProc || !procs->unlockProc || !procs->freeProc)
            return;
        // The suite takes 32-bit sizes; a larger request, or one beyond the space the host
        // reports, is refused before the host is asked.
        if (size > size_t(INT32_MAX))
            return;
        if (procs->spaceProc && int64_t(size) > int64_t(procs->spaceProc()))
            return;
        BufferID id = nullptr;
        if (procs->allocateProc(int32_t(size), &id) != 0 || !id)
            return;
        void* p = procs->lockProc(id, true);
        if (!p) {
            procs->freeProc(id);
            return;
        }
        m_procs = procs;
        m_id = id;
        m_data = static_cast<uint8_t*>(p);
    }
    ~ScratchBuffer() { release(); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    uint8_t* data() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }
    // Whether the memory was asked of the host (true also when the host refused it).
    bool fromHost() const { return m_host; }

    void release()
    {
        if (m_procs) {
            m_procs->unlockProc(m_id);
            m_procs->freeProc(m_id);
        } else {
            std::free(m_data);
        }
        m_procs = nullptr;
        m_id = nullptr;
        m_data = nullptr;
    }

private:
    const BufferProcs* m_procs = nullptr;
    BufferID m_id = nullptr;
    uint8_t* m_data = nullptr;
    bool m_host = false;
};

}  // namespace pshost
