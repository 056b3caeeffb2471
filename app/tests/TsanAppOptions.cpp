// ThreadSanitizer builds of the app tests only. Qt's library is not instrumented: its thread
// pool's queue, its posted events and its futures' shared state are guarded by Qt's own locks,
// inside the library, so the sanitizer would see allocations, copies and frees done by Qt on
// two threads with nothing ordering them. Calls such as malloc, memmove and delete made from a
// library without instrumentation are therefore not judged; our own code still is, and the
// locks Qt exposes to it are made visible by rawlib/testsupport/TsanQtSync.cpp.
// Checked by running six thread-heavy app tests (executor, continuation, image loader, film strip
// cache, job save, thumbnail processor) without it: 167 reports against 5 with it, every added
// one an allocation, free, realloc or pthread call made inside Qt, ordered by Qt's own atomics
// (implicitly shared data, the posted-event queue) that the sanitizer cannot see; none was a
// pair of accesses of our code that it had hidden. The five that both runs give are accesses
// of our own code, compiled with instrumentation, and stay reported.
// Exported: the sanitizer's run-time looks it up, and the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
