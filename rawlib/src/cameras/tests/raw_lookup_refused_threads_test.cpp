// A maker's raw file goes through its lookup table in bands on a few threads. On a system out of
// threads (every new one refused, as a busy machine refuses them) the caller decodes every band
// itself: the samples are those the threads give, and the caller still looks at the cancellation
// at every 256th row of all of them.

// First: its writer has a member named as a Qt keyword.
#include "SmallRaws.h"

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"

#include "GivesUpAt.h"
#include "RawToDecode.h"
#include "../../../testsupport/RefusedThreads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

namespace {

constexpr int kRows = 1024; // four bands of 256 rows

std::vector<unsigned short> samplesOf(IMemoryBufferPtr<unsigned short>& out)
{
    std::vector<unsigned short> v(out.size());
    out.seek(0);
    out.copyTo(v.data(), (unsigned long)v.size());
    return v;
}

class RawLookupRefusedThreads : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setUpReaders();
    }
    void SetUp() override
    {
        if (!kThreadsCanBeRefused)
            GTEST_SKIP() << "the sanitizer's runtime starts the threads";
        ASSERT_TRUE(dir.isValid());
        path = smallraws::writeNefOfRows(dir, QStringLiteral("tall.nef"), kRows);
        ASSERT_FALSE(path.isEmpty());
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(RawLookupRefusedThreads, TheCallerDecodesEveryBandAsTheThreadsDo)
{
    RawToDecode threaded;
    ASSERT_NO_FATAL_FAILURE(openToDecode(path, threaded));
    GivesUpAt never(0);
    ASSERT_TRUE(threaded.reader->decompressRawData(*threaded.out, *threaded.raw, nullptr, never));
    const std::vector<unsigned short> expected = samplesOf(*threaded.out);
    ASSERT_EQ(expected.size(), size_t(32) * kRows);

    RawToDecode alone;
    ASSERT_NO_FATAL_FAILURE(openToDecode(path, alone));
    bool decoded = false;
    {
        const int refusedBefore = g_refused.load();
        RefusedThreads refused;
        decoded = alone.reader->decompressRawData(*alone.out, *alone.raw, nullptr, never);
        EXPECT_GT(g_refused.load(), refusedBefore) << "the decode asked for no thread";
    }
    ASSERT_TRUE(decoded);
    const std::vector<unsigned short> got = samplesOf(*alone.out);
    ASSERT_EQ(got.size(), expected.size());
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(got[size_t(y) * 32 + size_t(x)], expected[size_t(y) * 32 + size_t(x)])
                << "row " << y << ", column " << x;
}

// One look before the reader, then one at every 256th row: the caller, decoding all four bands,
// looks at each band's last row once; giving up at any of them stops the decode with no samples.
TEST_F(RawLookupRefusedThreads, TheCallerLooksAtTheCancellationOnceEvery256RowsOfAllBands)
{
    const struct
    {
        int cancelFrom;
        bool decoded;
        int looks;
    } cases[] = {
        {0, true, 1 + kRows / 256},
        {2, false, 2},
        {1 + kRows / 256, false, 1 + kRows / 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "giving up at look " << c.cancelFrom);
        RawToDecode d;
        ASSERT_NO_FATAL_FAILURE(openToDecode(path, d));
        GivesUpAt cancel(c.cancelFrom);
        DecodeEnd end;
        {
            RefusedThreads refused;
            end = decodeGivingUp(d, cancel);
        }
        expectEnd(end, d, cancel, c.decoded, c.looks);
    }
}

} // namespace
