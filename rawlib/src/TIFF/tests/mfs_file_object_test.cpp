// The plain memory file object: what it writes is mapped like any memory file's, and when the
// object goes (without a destroy that frees) the buffer the file grew stays, for the caller that
// mapped it to collect the data and release it.

#include "TIFF/MfsFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Array deletions are recorded while a test watches for one address.
std::atomic<const void*> g_watched{nullptr};
std::atomic<int> g_watchedFreed{0};

void noteArrayDelete(void* p)
{
    if (p && p == g_watched.load())
        ++g_watchedFreed;
}
} // namespace

// The array forms are replaced as a pair, over malloc and free, so that every allocator under
// the test (sanitizers' too) sees matching calls.
void* operator new[](std::size_t n)
{
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept
{
    noteArrayDelete(p);
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    noteArrayDelete(p);
    std::free(p);
}

namespace {

TEST(MfsFileObject, TheGrownBufferOutlivesTheObject)
{
    char* data = nullptr;
    unsigned long size = 0;
    {
        MfsFile file(nullptr, 0, 0, "w");
        ASSERT_TRUE(file.valid());
        char text[] = "memory file bytes";
        ASSERT_EQ(file.write(text, int(sizeof text)), int(sizeof text));
        ASSERT_EQ(file.map(&data, &size), 0);
        ASSERT_TRUE(data);
        ASSERT_EQ(size, sizeof text);
        g_watched = data;
    }
    g_watched = nullptr;
    EXPECT_EQ(g_watchedFreed.load(), 0) << "the object's end freed the buffer its caller mapped";
    if (g_watchedFreed.load() == 0) {
        EXPECT_EQ(std::memcmp(data, "memory file bytes", size), 0);
        delete[] data;
    }
}

// Destroying with the flag set frees the grown buffer; a destroyed object answers nothing more.
TEST(MfsFileObject, DestroyWithTheFlagFreesTheBufferOnce)
{
    MfsFile file(nullptr, 0, 0, "w");
    char byte = 'x';
    ASSERT_EQ(file.write(&byte, 1), 1);
    char* data = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(file.map(&data, &size), 0);
    g_watchedFreed = 0;
    g_watched = data;
    EXPECT_EQ(file.destroy(true), 0);
    EXPECT_EQ(file.destroy(true), 0);
    g_watched = nullptr;
    EXPECT_EQ(g_watchedFreed.load(), 1);
    EXPECT_FALSE(file.valid());
    EXPECT_EQ(file.size(), -1);
    g_watchedFreed = 0;
}

} // namespace
