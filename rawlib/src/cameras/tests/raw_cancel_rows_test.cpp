// A camera maker's raw file is put through its lookup table with a look at the caller's
// cancellation at every 256th row: a picture of 255 rows is never looked at by the reader, one
// of 256 is at its last row, and a caller who gave up by then gets the cancellation and no
// samples.

// First: its writer has a member named as a Qt keyword.
#include "SmallRaws.h"
#include "FileBytes.h"

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/LibRawSource.h"

#include "GivesUpAt.h"

#include "RawToDecode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <memory>

TEST(RawCancelRows, TheReaderLooksAtTheCancellationAtEvery256thRow)
{
    setUpReaders();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        int rows;
        int cancelFrom;
        bool decoded;
        int looks;
    } cases[] = {
        {255, 0, true, 1},  // the look before the reader only
        {255, 2, true, 1},
        {256, 0, true, 2},  // and one at row 255
        {256, 2, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, giving up at look " << c.cancelFrom);
        // The test support writes even heights: a file of 256 rows, its raw height entry and its
        // last strip made one row less for 255 (the last row then lies unread after the data).
        CameraRawFixture::Options o = smallraws::options();
        o.width = 32;
        o.height = 256;
        CameraRawFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("tall.nef"));
        ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Nef), o, r));
        ASSERT_EQ(r.rawHeight, 256) << "no rows above or below the picture";
        if (c.rows != 256) {
            QByteArray bytes = filebytes::readAll(path);
            const bool big = bytes.startsWith("MM");
            const QByteArray entry = smallraws::word(big, 0x0101, 2) + smallraws::word(big, 4, 2) + smallraws::word(big, 1) +
                                     smallraws::word(big, 256);
            const int at = bytes.indexOf(entry);
            ASSERT_GT(at, 0);
            ASSERT_EQ(bytes.indexOf(entry, at + 1), -1);
            bytes.replace(at + 8, 4, smallraws::word(big, uint32_t(c.rows)));
            // And the last strip's count its rows' (the support's rows are 16-bit words).
            const smallraws::StripValues strips = smallraws::stripsAt(bytes, 0);
            ASSERT_FALSE(strips.counts.empty());
            const int last = strips.counts.back();
            smallraws::putValue(bytes, big, last, strips.countWidth,
                                smallraws::valueAt(bytes, big, last, strips.countWidth) - uint32_t(r.rawWidth) * 2 * uint32_t(256 - c.rows));
            filebytes::writeFile(path, bytes);
            LibRawSource source;
            ASSERT_TRUE(source.openFile(path)) << source.error().toStdString();
            ASSERT_EQ(source.info().rawHeight, c.rows);
        }
        RawToDecode d;
        ASSERT_NO_FATAL_FAILURE(openToDecode(path, d));
        GivesUpAt cancel(c.cancelFrom);
        expectEnd(decodeGivingUp(d, cancel), d, cancel, c.decoded, c.looks);
    }
}
