// Qt's library is not instrumented, so ThreadSanitizer cannot see the hand-offs that go through
// its thread pool and its futures' shared state: work created on one thread and run on a pool
// thread, a result read on the GUI thread after the future finished. These mark such a
// hand-off as a release and an acquire on one address, in ThreadSanitizer builds only.
#pragma once

// One address for every future's end: QFuture<void> keeps its shared state private, so a
// finished future is marked coarsely, as a release by its worker and an acquire by whoever
// continues after it.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
namespace handoff {
inline void release(const void* key) { __tsan_release(const_cast<void*>(key)); }
inline void acquire(const void* key) { __tsan_acquire(const_cast<void*>(key)); }
inline const void* futureEnd()
{
    static const char key = 0;
    return &key;
}
}  // namespace handoff
#else
namespace handoff {
inline void release(const void*) {}
inline void acquire(const void*) {}
inline const void* futureEnd() { return nullptr; }
}  // namespace handoff
#endif
