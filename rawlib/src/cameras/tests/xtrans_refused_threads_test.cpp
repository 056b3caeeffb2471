// A compressed X-Trans file's strips are decoded on a few threads. On a system that refuses new
// threads the caller decodes the strips no thread took: the decode neither fails nor differs.

#include "Tasks/ResourceManager.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/XtransCompressed.h"

#include "../../../testsupport/RefusedThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char kPattern[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                             {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};
constexpr int kStrips = 4;
constexpr int kWidth = 768 * kStrips;
constexpr int kHeight = 6;

// Four strips of 768 columns each, 6 rows, 14 bits; each strip 64 KiB of a steady pattern, more than its
// codes can take.
QByteArray stream()
{
    // Rows, rounded columns, columns, block size, blocks a row, lines of blocks.
    const unsigned char h[16] = {0x49, 0x53, 1, 16, 14, 0x00, kHeight, kWidth >> 8, kWidth & 0xFF,
                                 kWidth >> 8, kWidth & 0xFF, 0x03, 0x00, kStrips, 0x00, 0x01};
    QByteArray b(reinterpret_cast<const char*>(h), 16);
    QByteArray table(16, '\0');
    for (int s = 0; s < kStrips; ++s)
        table[4 * s + 1] = 0x01; // 65536
    b += table;
    for (int i = 0; i < 65536 * kStrips; ++i)
        b += char((i * 37 + (i >> 5)) & 0xFF);
    return b;
}

struct Decoded
{
    bool ok = false;
    std::vector<unsigned short> samples;
};

Decoded decode()
{
    const QByteArray data = stream();
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> in(createNewUint8Buffer());
    in->allocate((unsigned long)data.size(), -1);
    in->seek(0);
    in->copy(reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    in->seek(0);
    XtransCompressed x(*in);
    Decoded d;
    if (!x.parseXtransHeader()) {
        ADD_FAILURE() << "the header was refused";
        return d;
    }
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    out->allocate(kWidth * kHeight, kWidth);
    out->memset(0);
    CancellationSource never;
    d.ok = x.decompress(kPattern, *out, never);
    d.samples.resize(size_t(kWidth) * kHeight);
    out->seek(0);
    out->copyTo(d.samples.data(), (unsigned long)d.samples.size());
    return d;
}

} // namespace

TEST(XtransRefusedThreads, TheCallerDecodesTheStripsNoThreadTook)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "a sanitizer's runtime starts every thread";
    ResourceManager pools(4, 1); // four strips a decode on four threads
    ASSERT_GE(ResourceManager::cpu()->maxConcurrent(), 2);
    const Decoded threaded = decode();
    ASSERT_TRUE(threaded.ok);
    ASSERT_NE(std::count(threaded.samples.begin(), threaded.samples.end(), 0), long(threaded.samples.size()))
        << "nothing was decoded";
    for (int started : {0, 1}) {
        SCOPED_TRACE(started);
        Decoded refused;
        const int before = g_refused.load();
        {
            RefusedThreadsAfter limit(started);
            refused = decode();
        }
        EXPECT_GT(g_refused.load(), before) << "no thread was refused";
        EXPECT_TRUE(refused.ok);
        EXPECT_TRUE(refused.samples == threaded.samples);
    }
}
