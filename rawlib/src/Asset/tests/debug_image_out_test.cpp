// Debug image output: the default writes an 8-bit RGB TIFF named DebugImage.tiff, PNG writes
// nothing, and a failed output ends the task with the output's code.
#include "Asset/CDebugImageOutAsset.h"

#include "../../Pipe/tests/PipeTestFilters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

using namespace pipetest;

namespace {

// Feeds a debug output asset a rendered tile stack, or something that is not one, and checks the
// code it ends with and the files it leaves. The output name is relative, so SetUp makes a
// temporary directory current and the tests look there. makeStack renders a 70 by 40 source and
// waits for it before a test passes it to setImage. The current directory and the tile size belong
// to the whole process, so both are saved at construction and put back in TearDown.
class DebugImageOut : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString saved = QDir::currentPath();
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    void SetUp() override
    {
        ensurePipeEnvironment();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        // Done before the members are destroyed, so the temporary directory is no longer the
        // current one when QTemporaryDir removes it.
        QDir::setCurrent(saved);
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }
    AssetPtr<TileStack> makeStack()
    {
        // With tiles of 64 the image is wider than one tile, 64 + 6, while its 40 rows fit in one.
        TileSize::s_width = TileSize::s_height = 64;
        auto* pipe = new ImagePipeline;
        pipe->addFilter(new SourceFilter(QSize(70, 40)), ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // with a result can't do.
        EXPECT_EQ(s->waitBlock(u), 0);
        return s;
    }
};

TEST_F(DebugImageOut, DefaultWritesAnEightBitTiff)
{
    AssetPtr<CDebugImageOutAsset> debug(new CDebugImageOutAsset(BaseAssetPtr()));
    EXPECT_EQ(debug->outputFormat().fileformat, 1);
    debug->setImage(makeStack());
    AutoUser u;
    ASSERT_EQ(debug->waitBlock(u), 0);
    EXPECT_TRUE(debug->valid());
    TIFF* tif = TIFFOpen("DebugImage.tiff", "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    uint16_t bps = 0, spp = 0;
    // TIFFGetField writes through untyped arguments, so each variable must have the tag's own
    // width: 32 bits for the two sizes, 16 for the two sample tags.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(w, 70u);
    EXPECT_EQ(h, 40u);
    EXPECT_EQ(bps, 8);
    EXPECT_EQ(spp, 3);
    TIFFClose(tif);
}

TEST_F(DebugImageOut, PngWritesNothing)
{
    AssetPtr<CDebugImageOutAsset> debug(new CDebugImageOutAsset(BaseAssetPtr()));
    FileOutputFormat format;
    format.fileformat = 3;
    format.rename = BString("Png");
    debug->setOutputFormat(format);
    debug->setImage(makeStack());
    AutoUser u;
    // Ending with 0 does not make the asset valid: here the run succeeds, yet nothing was output.
    EXPECT_EQ(debug->waitBlock(u), 0);
    EXPECT_FALSE(debug->valid());
    // Hidden files are listed too, so a leftover dot file would also fail the test.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(DebugImageOut, FailedOutputEndsWithItsCode)
{
    // Not a tile stack: the output has no image and fails with 1003; the debug asset ends too.
    AssetPtr<CDebugImageOutAsset> other(new CDebugImageOutAsset(BaseAssetPtr()));
    AssetPtr<CDebugImageOutAsset> debug(new CDebugImageOutAsset(BaseAssetPtr()));
    debug->setImage(other);
    AutoUser u;
    EXPECT_EQ(debug->waitBlock(u), 1003);
    EXPECT_FALSE(debug->valid());
    AssetPtr<CDebugImageOutAsset> none(new CDebugImageOutAsset(BaseAssetPtr()));
    AutoUser v;
    // Having no image at all gives 1, a different code from the 1003 for an image of the wrong
    // kind.
    EXPECT_EQ(none->waitBlock(v), 1);
}

} // namespace
