// Qt's library is not instrumented, so ThreadSanitizer cannot see the hand-offs that go through
// its thread pool and its futures' shared state: work created on one thread and run on a pool
// thread, what a task wrote read on the GUI thread after its future finished. These mark such a
// hand-off as a release and an acquire on one address, in ThreadSanitizer builds only. (The
// app tests also make Qt's locks visible and leave calls made from inside Qt unjudged; see
// tests/TsanAppOptions.cpp.)
#pragma once

#include <QFuture>
#include <QFutureInterface>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
namespace handoff {
inline void release(const void* key) { __tsan_release(const_cast<void*>(key)); }
inline void acquire(const void* key) { __tsan_acquire(const_cast<void*>(key)); }
}  // namespace handoff
#else
namespace handoff {
inline void release(const void*) {}
inline void acquire(const void*) {}
}  // namespace handoff
#endif

namespace handoff {
// One future's shared state, named by the address of its result store (the rest is private to
// Qt): every copy of the future and of its interface gives the same address. The worker
// releases it before the future finishes; whoever continues after the end acquires it.
inline const void* stateOf(const QFutureInterfaceBase& fi) { return &fi.resultStoreBase(); }
template <typename T>
const void* stateOf(const QFuture<T>& future)
{
    return stateOf(future.d);
}
// QFuture<void> keeps its interface private; it is that interface and nothing else.
inline const void* stateOf(const QFuture<void>& future)
{
    static_assert(sizeof(QFuture<void>) == sizeof(QFutureInterfaceBase), "QFuture<void> is its interface alone");
    return stateOf(reinterpret_cast<const QFutureInterfaceBase&>(future));
}
}  // namespace handoff
