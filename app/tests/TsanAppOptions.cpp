// ThreadSanitizer builds of the app tests only. Qt's library is not instrumented: its thread
// pool's queue, its posted events and its futures' shared state are guarded by Qt's own locks,
// inside the library, so the sanitizer would see allocations, copies and frees done by Qt on
// two threads with nothing ordering them. Calls such as malloc, memmove and delete made from a
// library without instrumentation are therefore not judged; our own code still is, and the
// locks Qt exposes to it are made visible by rawlib/testsupport/TsanQtSync.cpp.
// Exported: the sanitizer's run-time looks it up, and the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
