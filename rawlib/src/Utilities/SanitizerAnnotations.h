#pragma once
// Happens-before hints for ThreadSanitizer where hand-over goes through Qt's uninstrumented
// code (posted events); no code in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define DORRIN_TSAN_RELEASE(p) __tsan_release(static_cast<void*>(p))
#define DORRIN_TSAN_ACQUIRE(p) __tsan_acquire(static_cast<void*>(p))
#else
#define DORRIN_TSAN_RELEASE(p) ((void)0)
#define DORRIN_TSAN_ACQUIRE(p) ((void)0)
#endif
