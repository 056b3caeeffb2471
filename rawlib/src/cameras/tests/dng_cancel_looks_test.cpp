// A DNG's decode looks at its caller's cancellation after every 256 rows it has placed, however
// the rows are stored: one strip of many rows is looked at as often as many strips of a few, so
// that a caller who gives up in the middle of a large strip is not kept to its end.

#include "TallDng.h"
#include "DngSuiteCamera.h"

#include "CameraReader/CameraReader.h"
#include "Utilities/BError.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/DngLayout.h"

#include "GivesUpAt.h"
#include "RawToDecode.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace {


struct Decode
{
    bool decoded = false;
    int errorType = 0;
    int looks = 0;
};

Decode decode(const QString& path, int cancelFrom)
{
    Decode d;
    RawToDecode opened;
    openToDecode(path, opened);
    if (testing::Test::HasFatalFailure())
        return d;
    GivesUpAt cancel(cancelFrom);
    const DecodeEnd end = decodeGivingUp(opened, cancel);
    d.decoded = end.decoded;
    d.errorType = end.errorType;
    d.looks = cancel.looks.load();
    if (!d.decoded) {
        EXPECT_EQ(opened.out->size(), 0u) << "nothing kept of a decode that did not end";
    }
    return d;
}

} // namespace

TEST(DngCancelLooks, EveryTwoHundredAndFiftySixRowsAreLookedAtWhateverTheStrips)
{
    dngtestcamera::registerModel(QStringLiteral("Test Camera"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using S = DngFixture::Storage;
    const struct
    {
        const char* name;
        S storage;
        int rowsPerStrip;
    } variants[] = {
        {"16-bit, one strip", S::Uncompressed16, 4096},
        {"16-bit, strips of 16 rows", S::Uncompressed16, 16},
        {"packed 14-bit, one strip", S::Packed14, 4096},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        const QString path = dir.filePath(QStringLiteral("tall.dng"));
        ASSERT_TRUE(writeTallDng(path, v.storage, v.rowsPerStrip));
        int rows = 0;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            DngLayout l;
            QString error;
            ASSERT_TRUE(DngLayoutReader::read(file, l, error)) << error.toStdString();
            rows = l.height;
        }
        ASSERT_GE(rows, 512) << "two looks inside the decode";
        // A caller who never gives up: one look before the decode, one per 256 rows placed.
        const Decode whole = decode(path, 0);
        ASSERT_TRUE(whole.decoded);
        const int looks = whole.looks;
        EXPECT_EQ(looks, 1 + rows / 256);
        // One who gives up at the last look inside the decode: the decode ends with it.
        const Decode late = decode(path, looks);
        EXPECT_FALSE(late.decoded);
        EXPECT_EQ(late.errorType, int(IBError::Cancelled));
        EXPECT_EQ(late.looks, looks);
        // And at the first look inside it: no later look.
        const Decode early = decode(path, 2);
        EXPECT_FALSE(early.decoded);
        EXPECT_EQ(early.errorType, int(IBError::Cancelled));
        EXPECT_EQ(early.looks, 2);
    }
}
