// A photo-editor host's progress procedure and buffer suite that record what they are asked: the
// progress steps in order, and every allocation, lock, unlock and free. The suite can refuse
// allocations or report a limit on the space it hands out.
#pragma once

#include "PsHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

class FakeHostSuite {
public:
    pshost::BufferProcs procs{};
    std::vector<std::pair<int, int>> progress;  // (done, total) in call order
    std::vector<std::string> calls;             // "allocate N", "lock", "unlock", "free" in call order
    bool refuse = false;
    int32_t space = -1;  // reported by the space procedure when not negative

    FakeHostSuite()
    {
        procs.bufferProcsVersion = 2;
        procs.numBufferProcs = 5;
        procs.allocateProc = &allocate;
        procs.lockProc = &lock;
        procs.unlockProc = &unlock;
        procs.freeProc = &release;
        procs.spaceProc = &spaceLeft;
        current() = this;
    }
    ~FakeHostSuite()
    {
        EXPECT_TRUE(m_buffers.empty()) << "buffers the host still holds: " << m_buffers.size();
        current() = nullptr;
    }
    FakeHostSuite(const FakeHostSuite&) = delete;
    FakeHostSuite& operator=(const FakeHostSuite&) = delete;

    // Hooks the suite and the progress procedure into a record.
    void attach(pshost::FilterRecord& record)
    {
        record.bufferProcs = &procs;
        record.progressProc = &onProgress;
    }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    size_t held() const { return m_buffers.size(); }

private:
    struct Buffer {
        std::vector<uint8_t> bytes;
        int locks = 0;
    };
    static FakeHostSuite*& current()
    {
        static FakeHostSuite* suite = nullptr;
        return suite;
    }
    static pshost::OSErr allocate(int32_t size, pshost::BufferID* id)
    {
        FakeHostSuite* s = current();
        s->calls.push_back("allocate " + std::to_string(size));
        if (s->refuse || size <= 0)
            return -108;  // out of memory
        auto buffer = std::make_unique<Buffer>();
        buffer->bytes.resize(size_t(size));
        *id = reinterpret_cast<pshost::BufferID>(buffer.get());
        s->m_buffers[*id] = std::move(buffer);
        return 0;
    }
    static void* lock(pshost::BufferID id, bool moveHigh)
    {
        FakeHostSuite* s = current();
        s->calls.push_back(moveHigh ? "lock high" : "lock");
        auto it = s->m_buffers.find(id);
        if (it == s->m_buffers.end()) {
            ADD_FAILURE() << "lock of a buffer the host does not hold";
            return nullptr;
        }
        ++it->second->locks;
        return it->second->bytes.data();
    }
    static void unlock(pshost::BufferID id)
    {
        FakeHostSuite* s = current();
        s->calls.push_back("unlock");
        auto it = s->m_buffers.find(id);
        if (it == s->m_buffers.end() || it->second->locks < 1)
            ADD_FAILURE() << "unlock of a buffer that is not locked";
        else
            --it->second->locks;
    }
    static void release(pshost::BufferID id)
    {
        FakeHostSuite* s = current();
        s->calls.push_back("free");
        auto it = s->m_buffers.find(id);
        if (it == s->m_buffers.end()) {
            ADD_FAILURE() << "free of a buffer the host does not hold";
            return;
        }
        EXPECT_EQ(it->second->locks, 0) << "a buffer freed while locked";
        s->m_buffers.erase(it);
    }
    static int32_t spaceLeft()
    {
        const FakeHostSuite* s = current();
        return s->space >= 0 ? s->space : INT32_MAX;
    }
    static void onProgress(int32_t done, int32_t total) { current()->progress.emplace_back(done, total); }

    std::map<pshost::BufferID, std::unique_ptr<Buffer>> m_buffers;
};

}  // namespace fixture
