#include "HostHandles.h"

#include <mutex>
#include <set>

struct pshost::HostHandleRecord {
    std::vector<uint8_t> bytes;
    int locks = 0;
};

namespace pshost::sim {
namespace {

std::mutex g_lock;
std::set<HostHandleRecord*> g_live;
size_t g_foreign = 0;
int g_failNew = 0;

Handle newHandle(int32_t size)
{
    if (size < 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_failNew > 0) {
        --g_failNew;
        return nullptr;
    }
    auto* h = new HostHandleRecord;
    h->bytes.assign(size_t(size), 0);
    g_live.insert(h);
    return h;
}

void disposeHandle(Handle handle)
{
    if (!handle)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_live.erase(handle)) {
        ++g_foreign;
        return;
    }
    delete handle;
}

int32_t handleSize(Handle handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_live.count(handle) ? int32_t(handle->bytes.size()) : 0;
}

void* lockHandle(Handle handle, bool)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_live.count(handle))
        return nullptr;
    ++handle->locks;
    // A zero-sized block still has an address while locked.
    return handle->bytes.empty() ? static_cast<void*>(handle) : handle->bytes.data();
}

void unlockHandle(Handle handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_live.count(handle) && handle->locks > 0)
        --handle->locks;
}

HandleProcs g_procs{1, 5, newHandle, disposeHandle, handleSize, lockHandle, unlockHandle};

}  // namespace

HandleProcs* handleProcs() { return &g_procs; }

Handle newHandleWith(const std::vector<uint8_t>& bytes)
{
    Handle h = newHandle(int32_t(bytes.size()));
    if (h)
        h->bytes = bytes;
    return h;
}

std::vector<uint8_t> handleBytes(Handle handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_live.count(handle) ? handle->bytes : std::vector<uint8_t>();
}

bool isLiveHandle(Handle handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_live.count(handle) != 0;
}

int lockCount(Handle handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_live.count(handle) ? handle->locks : 0;
}

size_t liveHandles()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_live.size();
}

size_t foreignDisposals()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_foreign;
}

void failNextNewHandles(int n)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_failNew = n;
}

void disposeAllHandles()
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (HostHandleRecord* h : g_live)
        delete h;
    g_live.clear();
    g_foreign = 0;
    g_failNew = 0;
}

}  // namespace pshost::sim
