// The Fuji RAF fixtures as LibRaw reads them: the camera named, the sizes, the colour filter or
// X-Trans layout, the black and white levels, the as-shot white and the model's matrix are what
// the fixture meant, and the decoded samples are the ones written.

#include "../../../testsupport/FujiRafFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <libraw/libraw.h>

#include <memory>

namespace {

QImage photo() { return QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png")); }

TEST(FujiRafFixture, LibRawReadsWhatWasWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (FujiRafFixture::Sensor sensor : {FujiRafFixture::Sensor::Bayer, FujiRafFixture::Sensor::Xtrans}) {
        const bool xtrans = sensor == FujiRafFixture::Sensor::Xtrans;
        SCOPED_TRACE(xtrans ? "X-Trans" : "Bayer");
        FujiRafFixture::Options o;
        o.sensor = sensor;
        o.photo = photo();
        o.width = 120;
        o.height = 84;
        if (!xtrans) {
            // A warm as-shot white (about 3200 K), away from the photograph's own.
            o.asShotXyz[0] = 1.0513;
            o.asShotXyz[1] = 1.0;
            o.asShotXyz[2] = 0.4468;
        }
        FujiRafFixture::Result r;
        const QString path = dir.filePath(xtrans ? QStringLiteral("xtrans.raf") : QStringLiteral("bayer.raf"));
        QString error;
        ASSERT_TRUE(FujiRafFixture::write(path, o, r, &error)) << error.toStdString();

        auto raw = std::make_unique<LibRaw>();
        ASSERT_EQ(raw->open_file(QFile::encodeName(path).constData()), LIBRAW_SUCCESS);
        const libraw_data_t& d = raw->imgdata;
        EXPECT_STREQ(d.idata.make, "Fujifilm");
        EXPECT_EQ(QString::fromLatin1(d.idata.model), r.model);
        EXPECT_EQ(r.model, xtrans ? QStringLiteral("X-E1") : QStringLiteral("X-A1"));
        EXPECT_EQ(d.sizes.raw_width, r.rawWidth);
        EXPECT_EQ(d.sizes.raw_height, r.rawHeight);
        EXPECT_EQ(d.sizes.width, r.width);
        EXPECT_EQ(d.sizes.height, r.height);
        EXPECT_EQ(d.sizes.left_margin, r.left);
        EXPECT_EQ(d.sizes.top_margin, r.top);

        // The colour of every visible position, and the X-Trans layout from the raw origin.
        if (xtrans) {
            EXPECT_EQ(d.idata.filters, 9u);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x)
                    EXPECT_EQ(d.idata.xtrans_abs[y][x], r.layout[y][x]) << x << "," << y;
        } else {
            EXPECT_GT(d.idata.filters, 1000u);
        }
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                int c = raw->COLOR(y, x);
                c = c == 3 ? 1 : c; // the second green
                EXPECT_EQ(c, r.layout[(y + r.top) % 6][(x + r.left) % 6]) << x << "," << y;
            }

        // Levels: white, and black per pattern position from the raw origin.
        EXPECT_EQ(int(d.color.maximum), r.white);
        EXPECT_EQ(d.color.black, 0u);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(d.color.cblack[c], 0u);
        ASSERT_EQ(int(d.color.cblack[4]), r.blackRepeat);
        ASSERT_EQ(int(d.color.cblack[5]), r.blackRepeat);
        for (size_t k = 0; k < r.black.size(); ++k)
            EXPECT_EQ(int(d.color.cblack[6 + k]), r.black[k]) << k;

        // The as-shot white and the model's own matrix.
        EXPECT_EQ(d.color.cam_mul[0], r.asShotLevels[0]);
        EXPECT_EQ(d.color.cam_mul[1], r.asShotLevels[1]);
        EXPECT_EQ(d.color.cam_mul[2], r.asShotLevels[2]);
        EXPECT_EQ(d.color.cam_mul[3], r.asShotLevels[1]);
        EXPECT_EQ(r.asShotLevels[1], 512);
        if (!xtrans) { // warm light: blue far weaker than red
            EXPECT_GT(r.asShotLevels[2], 2 * r.asShotLevels[0]);
        }
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(d.color.cam_xyz[i / 3][i % 3], r.xyzToCamera[i], 1e-4) << i;

        // Every decoded sample is the one written, and the photograph reaches well into the range.
        ASSERT_EQ(raw->unpack(), LIBRAW_SUCCESS);
        ASSERT_NE(d.rawdata.raw_image, nullptr);
        int wrong = 0, brightest = 0;
        for (size_t k = 0; k < r.samples.size(); ++k) {
            wrong += d.rawdata.raw_image[k] != r.samples[k];
            brightest = std::max(brightest, int(r.samples[k]));
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(brightest, r.white / 4);

        // The preview is the embedded JPEG.
        ASSERT_EQ(raw->unpack_thumb(), LIBRAW_SUCCESS);
        EXPECT_EQ(d.thumbnail.tformat, LIBRAW_THUMBNAIL_JPEG);
        ASSERT_EQ(int(d.thumbnail.tlength), r.preview.size());
        EXPECT_EQ(QByteArray(d.thumbnail.thumb, int(d.thumbnail.tlength)), r.preview);
        EXPECT_FALSE(QImage::fromData(r.preview, "JPEG").isNull());
    }
}

TEST(FujiRafFixture, RefusesSizesItCannotMakeAndWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        int width, height;
        bool photo;
    };
    for (const Case& c : {Case{100, 72, true}, Case{96, 70, true}, Case{12, 12, true}, Case{96, 72, false},
                          Case{6000, 72, true}}) {
        FujiRafFixture::Options o;
        o.photo = c.photo ? photo() : QImage();
        o.width = c.width;
        o.height = c.height;
        FujiRafFixture::Result r;
        const QString path = dir.filePath(QStringLiteral("refused.raf"));
        QString error;
        EXPECT_FALSE(FujiRafFixture::write(path, o, r, &error)) << c.width << "x" << c.height;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
