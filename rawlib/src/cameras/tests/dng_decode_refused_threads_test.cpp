// A DNG's uncompressed rows are unpacked in parts on a few threads. On a system that refuses new
// threads (all of them, or all after the first few) the decode's caller unpacks the parts no
// thread took: the samples are those of a decode on as many threads as it asked for.

#include "TallDng.h"
#include "DngSuiteCamera.h"

#include "CameraReader/CameraReader.h"
#include "Utilities/BError.h"

#include "GivesUpAt.h"
#include "RawToDecode.h"
#include "../../../testsupport/RefusedThreads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

struct Decoded
{
    bool ok = false;
    std::vector<unsigned short> samples;
};

Decoded decode(const QString& path)
{
    Decoded d;
    RawToDecode opened;
    openToDecode(path, opened);
    if (testing::Test::HasFatalFailure())
        return d;
    CameraReader* reader = opened.reader.get();
    auto& raw = opened.raw;
    auto& out = opened.out;
    GivesUpAt never(0);
    try {
        d.ok = reader->decompressRawData(*out, *raw, nullptr, never);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the decode threw: " << e.what();
    } catch (const IBError& e) {
        ADD_FAILURE() << "the decode threw: " << e.errorMessage().toStdString();
    }
    if (d.ok) {
        d.samples.resize(out->size());
        out->seek(0);
        out->copyTo(d.samples.data(), (unsigned long)d.samples.size());
    }
    return d;
}

} // namespace

TEST(DngDecodeRefusedThreads, TheCallerUnpacksThePartsNoThreadTook)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "the sanitizer's runtime starts the threads";
    dngtestcamera::registerModel(QStringLiteral("Test Camera"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tall.dng"));
    // One strip, unpacked in parts of rows.
    ASSERT_TRUE(writeTallDng(path, DngFixture::Storage::Uncompressed16, 4096));

    const Decoded threaded = decode(path);
    ASSERT_TRUE(threaded.ok);
    ASSERT_FALSE(threaded.samples.empty());
    for (int started : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << started << " threads started, the others refused");
        const int refusedBefore = g_refused.load();
        Decoded alone;
        {
            RefusedThreadsAfter refusing(started);
            alone = decode(path);
        }
        EXPECT_GT(g_refused.load(), refusedBefore) << "the decode asked for no more threads";
        ASSERT_TRUE(alone.ok);
        ASSERT_EQ(alone.samples.size(), threaded.samples.size());
        for (size_t i = 0; i < alone.samples.size(); ++i)
            ASSERT_EQ(alone.samples[i], threaded.samples[i]) << "sample " << i;
    }
}
