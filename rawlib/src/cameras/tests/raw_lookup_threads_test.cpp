// A maker's raw file goes through its lookup table in bands of at least 256 rows, the caller's
// thread taking the first and a thread of its own each other, never more threads than the
// machine has cores: a picture of one band starts none, a taller one as many as it has bands
// and cores to spare.

// First: its writer has a member named as a Qt keyword.
#include "SmallRaws.h"

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Utilities/Image/BufferedPointer.h"

#include "GivesUpAt.h"
#include "RawToDecode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

// Not in sanitizer builds, whose runtime defines pthread_create.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kThreadsCanBeCounted = false;
#else
constexpr bool kThreadsCanBeCounted = true;
#endif

namespace {
// The decode's samples: once they are allocated (the lookup's start) the threads started are the
// lookup's; the unpacking before has joined its own.
std::atomic<const IMemoryBufferPtr<unsigned short>*> g_samples{nullptr};
std::atomic<int> g_lookupThreads{0};
// A lookup that starts threads without end is refused more than this many, so that it ends.
constexpr int kMostCounted = 64;
} // namespace

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*work)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!real)
        return EAGAIN;
    const IMemoryBufferPtr<unsigned short>* samples = g_samples.load();
    if (samples && samples->size() != 0 && ++g_lookupThreads > kMostCounted)
        return EAGAIN;
    return real(thread, attributes, work, arg);
}
#endif

namespace {

class RawLookupThreads : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setUpReaders();
    }
    void SetUp() override
    {
        if (!kThreadsCanBeCounted)
            GTEST_SKIP() << "the sanitizer's runtime starts the threads";
        ASSERT_TRUE(dir.isValid());
    }
    QString writeRaw(int rows)
    {
        return smallraws::writeNefOfRows(dir, QStringLiteral("rows%1.nef").arg(rows), rows);
    }
    QTemporaryDir dir;
};

TEST_F(RawLookupThreads, EachBandOf256RowsBeyondTheFirstHasAThreadUpToTheCores)
{
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    for (const int rows : {256, 510, 512, 1024}) {
        SCOPED_TRACE(testing::Message() << rows << " rows, " << cores << " cores");
        const QString path = writeRaw(rows);
        ASSERT_FALSE(path.isEmpty());
        RawToDecode d;
        ASSERT_NO_FATAL_FAILURE(openToDecode(path, d));
        ASSERT_EQ(d.out->size(), 0u);
        GivesUpAt never(0);
        g_lookupThreads = 0;
        g_samples = d.out.get();
        const bool decoded = d.reader->decompressRawData(*d.out, *d.raw, nullptr, never);
        g_samples = nullptr;
        ASSERT_TRUE(decoded);
        EXPECT_EQ(d.out->size(), size_t(32) * size_t(rows));
        // The caller's thread is one of those the bands run on.
        const int most = std::min(cores, rows / 256) - 1;
        EXPECT_EQ(g_lookupThreads.load(), most);
    }
}

} // namespace
