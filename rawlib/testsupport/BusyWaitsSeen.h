#pragma once
// Busy waits of SQLite made visible: while a BusyWaitsSeen lives, the connections opened make their
// busy waits through a file system of the test's that counts them, so a test sees that a
// connection waits for a lock another one holds instead of guessing how long that takes.
#include <dlfcn.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>

namespace lmvtest {
// The driver's own copy of SQLite, already loaded.
template <typename F>
F sqliteFunction(const char* name)
{
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    F f = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    if (library)
        dlclose(library);
    return f;
}

// While it lives, the connections opened make their busy waits through a file system of the
// test's that counts them: a connection that waits for a lock another one holds is seen waiting.
class BusyWaitsSeen
{
public:
    BusyWaitsSeen()
    {
        auto find = sqliteFunction<decltype(&sqlite3_vfs_find)>("sqlite3_vfs_find");
        m_register = sqliteFunction<decltype(&sqlite3_vfs_register)>("sqlite3_vfs_register");
        m_unregister = sqliteFunction<decltype(&sqlite3_vfs_unregister)>("sqlite3_vfs_unregister");
        if (!find || !m_register || !m_unregister)
            return;
        s_system = find(nullptr);
        m_vfs = *s_system;
        m_vfs.zName = "busy_waits_seen";
        m_vfs.xSleep = [](sqlite3_vfs* v, int us) {
            ++s_waits;
            return s_system->xSleep(v, us);
        };
        s_waits = 0;
        m_ok = m_register(&m_vfs, 1) == SQLITE_OK;
    }
    ~BusyWaitsSeen()
    {
        if (m_ok) {
            m_unregister(&m_vfs);
            m_register(s_system, 1);
        }
    }
    bool ok() const { return m_ok; }
    static int waits() { return s_waits.load(); }

private:
    static inline sqlite3_vfs* s_system = nullptr;
    static inline std::atomic<int> s_waits{0};
    sqlite3_vfs m_vfs{};
    decltype(&sqlite3_vfs_register) m_register = nullptr;
    decltype(&sqlite3_vfs_unregister) m_unregister = nullptr;
    bool m_ok = false;
};
} // namespace lmvtest
