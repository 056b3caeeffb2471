// Output format records: defaults, the gallery's changed defaults, independent copies and the
// type of a record reached through the base.
#include "Asset/OutputFormat.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(OutputFormat, FileDefaults)
{
    FileOutputFormat f;
    EXPECT_TRUE(f.enabled);
    EXPECT_EQ(f.fileformat, 0);
    EXPECT_EQ(f.quality, 85);
    EXPECT_EQ(f.dpi, 150);
    EXPECT_EQ(f.newscalemode, 0);
    EXPECT_EQ(f.mipQuality, 0);
    EXPECT_FALSE(f.allowoverwrite);
    EXPECT_EQ(f.width1, -1);
    EXPECT_EQ(f.scalemode, 1);
    EXPECT_TRUE(f.saveprofile);
    // One expectation covers all five flags, so a failure here does not say which of them is off.
    EXPECT_TRUE(f.m_embedProfile && f.m_embedExif && f.m_embedXMP && f.m_embedIPTC && f.m_embedCopyright);
    EXPECT_FALSE(f.m_outputSharpOn);
    EXPECT_EQ(f.outputSharpenAmt, 100);
    EXPECT_EQ(f.outputSharpThresh, 0);
    EXPECT_FLOAT_EQ(f.outputSharpRad, 0.8f);
    EXPECT_TRUE(f.outputProfilePath.toQString().isEmpty());
}

TEST(OutputFormat, GalleryChangesThreeInheritedDefaults)
{
    GalleryOutputFormat g;
    FileOutputFormat f;
    EXPECT_EQ(g.newscalemode, 1);
    EXPECT_EQ(g.outputProfileName.toQString(), "sRGB");
    EXPECT_EQ(g.outputProfilePath.toQString(), "srgb.icm");
    // Compared with a fresh file record instead of 85 and 150, so these two lines test inheritance
    // and still hold if the base defaults move.
    EXPECT_EQ(g.quality, f.quality);
    EXPECT_EQ(g.dpi, f.dpi);
    EXPECT_EQ(g.thumbWidth, -1);
    EXPECT_TRUE(g.galleryOutputMetaData);
    EXPECT_FALSE(g.showThumbnailName);
    EXPECT_EQ(g.gallerystyle, 0);
}

TEST(OutputFormat, AssignmentCopiesEverythingIndependently)
{
    FileOutputFormat a, b;
    // Each value set here differs from its default, such as 1.5 against 0.8 for the radius, so a
    // member the copy skipped would show.
    a.enabled = false;
    a.lastOutputFile = BString("/tmp/x.jpg");
    a.presets = QStringList{"One/a.preset", "b.preset"};
    a.outputSharpRad = 1.5f;
    a.m_embedIPTC = false;
    a.rename = BString("{name}_web");
    // The value of the assignment expression is copied into a third record, which tests what
    // operator= returns as well as its effect on b.
    FileOutputFormat result = (b = a);
    EXPECT_FALSE(b.enabled);
    EXPECT_EQ(b.lastOutputFile.toQString(), "/tmp/x.jpg");
    EXPECT_EQ(b.presets, a.presets);
    EXPECT_FLOAT_EQ(b.outputSharpRad, 1.5f);
    EXPECT_FALSE(b.m_embedIPTC);
    EXPECT_EQ(result.rename.toQString(), "{name}_web");
    // b now has three presets while a must still have two: a list shared between the records would
    // fail here.
    b.presets.append("c.preset");
    b.rename = BString("other");
    EXPECT_EQ(a.presets.size(), 2);
    EXPECT_EQ(a.rename.toQString(), "{name}_web");

    FileOutputFormat c(a);
    c.presets.clear();
    EXPECT_EQ(a.presets.size(), 2);
    EXPECT_FALSE(c.enabled);
}

TEST(OutputFormat, TypeThroughBase)
{
    struct Case
    {
        OutputFormat* format;
        OutputFormat::types type;
    } cases[] = {{new OutputFormat, OutputFormat::null},
                 {new FileOutputFormat, OutputFormat::file},
                 {new GalleryOutputFormat, OutputFormat::gallery},
                 {new CopyOutputFormat, OutputFormat::copy}};
    for (const Case& c : cases) {
        // Ownership starts here, and the record is deleted through the base pointer, which needs a
        // virtual destructor in OutputFormat. getType must likewise be virtual to give the derived
        // answer.
        std::unique_ptr<OutputFormat> owned(c.format);
        EXPECT_EQ(owned->getType(), c.type);
    }
    CopyOutputFormat copy;
    EXPECT_FALSE(copy.removeoriginal || copy.importaftercopy || copy.promptforlibrary);
    EXPECT_TRUE(copy.presets.isEmpty());
}

} // namespace
