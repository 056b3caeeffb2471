// Metadata of JPEG and TIFF output read back by exiv2: resolution, make and model, copyright
// with and without a language tag, XMP, IPTC and the colour profile.
#include "Asset/JpegOutputAsset.h"
#include "Asset/TiffOutputAsset.h"

#include "Metadata/ExifList.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"

#include "../../Pipe/tests/PipeTestFilters.h"

#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

using namespace pipetest;

namespace {

// An output whose settings are a given option list, as a version's main layer would give them.
template <class Base>
class WithOptions : public Base
{
public:
    // The list is borrowed, not owned, so it must outlive the asset. The tests declare the
    // OptionList before the asset pointer, and locals are destroyed in reverse order.
    explicit WithOptions(OptionList* options) : Base(BaseAssetPtr()), m_options(options) {}
    OptionList* optionList() const override { return m_options; }

private:
    OptionList* m_options;
};

class OutputMetadata : public ::testing::Test
{
protected:
    // The tile size is static state shared by the whole process. These initialisers run when the
    // fixture is constructed, before makeStack changes it, and TearDown puts the values back even
    // after a failed assertion, so later tests are not left with 64.
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    QTemporaryDir dir;
    void SetUp() override
    {
        ensurePipeEnvironment();
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        // LMV_STAGE_DIR must expand to a string literal, because it is joined to the path by
        // literal concatenation.
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }
    AssetPtr<TileStack> makeStack()
    {
        // Set before the pipe and stack are built. With 64 pixel tiles the 90 x 70 source needs
        // two tiles each way, the last ones covering only 26 columns and 6 rows, so the output is
        // assembled from whole and partial tiles.
        TileSize::s_width = TileSize::s_height = 64;
        auto* pipe = new ImagePipeline;
        pipe->addFilter(new SourceFilter(QSize(90, 70)), ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        // ASSERT_EQ cannot be used here, since it returns without a value and this function
        // returns the stack. A failed run is therefore recorded and the test carries on.
        EXPECT_EQ(s->waitBlock(u), 0);
        return s;
    }
};

std::string exifText(Exiv2::Image& image, const char* key)
{
    auto it = image.exifData().findKey(Exiv2::ExifKey(key));
    return it == image.exifData().end() ? std::string("<none>") : it->toString();
}

TEST_F(OutputMetadata, Exiv2ReadsBackWhatWasEmbedded)
{
    AssetPtr<TileStack> stack = makeStack();
    struct Case
    {
        const char* rights;
        const char* copyright; // expected, or "<none>"
    } cases[] = {{"en-US|Jane Doe", "Jane Doe"}, {"Not a tag|Jane", "Not a tag|Jane"}, {"   ", "<none>"}};
    // Numbers the files across both loops (m0.jpg, m1.tif, m2.jpg and so on up to m5.tif), so no
    // output lands on an earlier one.
    int n = 0;
    for (const Case& c : cases)
        for (bool jpeg : {true, false}) {
            // Declared, like the options, ahead of the output that is handed its address, so both
            // are still alive when the output is destroyed at the end of the pass.
            ExifList exif;
            exif.setString(QStringLiteral("TIFFTAG_MAKE"), 0, QStringLiteral("Maker"));
            exif.setString(QStringLiteral("TIFFTAG_MODEL"), 0, QStringLiteral("Model One"));
            OptionList options(true);
            ASSERT_TRUE(options.setString(QStringLiteral("rights"), 0, QString::fromUtf8(c.rights)));
            ASSERT_TRUE(options.setString(QStringLiteral("title"), 0, QStringLiteral("A Title")));
            const QString name = dir.path() + QString("/m%1.%2").arg(n++).arg(jpeg ? "jpg" : "tif");
            // The casts give both branches of the conditional one type; pointers to the two
            // template instances do not convert to each other.
            AssetPtr<OutputAsset> out(jpeg ? static_cast<OutputAsset*>(new WithOptions<JpegOutputAsset>(&options))
                                           : static_cast<OutputAsset*>(new WithOptions<TiffOutputAsset>(&options)));
            out->setImage(stack);
            out->setExifAsset(BaseAssetPtr(), &exif);
            out->setFileName(BString(name));
            out->setDpi(240);
            out->setEmbed(true, true, true, true, true);
            AutoUser u;
            // The file is opened only after the wait has returned 0, so exiv2 does not read an
            // output that is still being written.
            ASSERT_EQ(out->waitBlock(u), 0) << name.toStdString();

            auto image = Exiv2::ImageFactory::open(QFile::encodeName(name).toStdString());
            ASSERT_TRUE(image.get() != nullptr);
            // Opening only identifies the image type. Until this call the Exif, XMP and IPTC
            // containers are empty and the lookups below would find nothing.
            image->readMetadata();
            EXPECT_EQ(exifText(*image, "Exif.Image.Make"), "Maker") << name.toStdString();
            EXPECT_EQ(exifText(*image, "Exif.Image.Model"), "Model One");
            // Exif holds resolution as a rational, so 240 dpi reads back as "240/1"; unit 2 means
            // inches.
            EXPECT_EQ(exifText(*image, "Exif.Image.XResolution"), "240/1");
            EXPECT_EQ(exifText(*image, "Exif.Image.ResolutionUnit"), "2");
            EXPECT_EQ(exifText(*image, "Exif.Image.Copyright"), c.copyright) << c.rights;
            auto title = image->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.title"));
            ASSERT_TRUE(title != image->xmpData().end()) << name.toStdString();
            // An XMP title is a set of language alternatives and exiv2 prints the language
            // qualifier with the text, so the title is searched for, not compared whole.
            EXPECT_NE(title->toString().find("A Title"), std::string::npos);
            // The single title option has to reach the IPTC object name as well as the XMP title;
            // here it is plain text and compares exactly.
            auto headline = image->iptcData().findKey(Exiv2::IptcKey("Iptc.Application2.ObjectName"));
            ASSERT_TRUE(headline != image->iptcData().end()) << name.toStdString();
            EXPECT_EQ(headline->toString(), "A Title");
            EXPECT_TRUE(image->iccProfileDefined()) << name.toStdString();
        }
}

// Without an output profile the file carries the profile of the space its pixels are in: the
// working space the main pipe's last colour step converted them to, else the linear one.
TEST_F(OutputMetadata, ProfileIsTheWorkingSpaceThePixelsAreIn)
{
    AssetPtr<TileStack> stack = makeStack();
    struct Case
    {
        int workingSpace; // -1: not held
        const char* profile;
    } cases[] = {{0, "Adobe.icm"}, {1, "srgb.icm"}, {2, "ProPhotoRGB.icm"}, {-1, "Kestravon Linear RGB.icc"}};
    int n = 0;
    for (const Case& c : cases)
        for (bool jpeg : {true, false}) {
            OptionList options(true); // bare: only what is set is held
            if (c.workingSpace >= 0) {
                ASSERT_TRUE(options.setInt(QStringLiteral("workingspace"), 0, c.workingSpace));
            }
            // Checks the premise of the case: the option name and its id refer to the same entry,
            // and with -1 the list really lacks it. A default slipping in would make the last case
            // test a held working space.
            ASSERT_EQ(options.contains(OptionId::kWorkingspace, 0), c.workingSpace >= 0);
            const QString name = dir.path() + QString("/p%1.%2").arg(n++).arg(jpeg ? "jpg" : "tif");
            AssetPtr<OutputAsset> out(jpeg ? static_cast<OutputAsset*>(new WithOptions<JpegOutputAsset>(&options))
                                           : static_cast<OutputAsset*>(new WithOptions<TiffOutputAsset>(&options)));
            out->setImage(stack);
            out->setFileName(BString(name));
            // Only the first flag is on, the one that asks for the colour profile.
            out->setEmbed(true, false, false, false, false);
            AutoUser u;
            ASSERT_EQ(out->waitBlock(u), 0) << name.toStdString();
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(name).toStdString());
            ASSERT_TRUE(image.get() != nullptr);
            image->readMetadata();
            ASSERT_TRUE(image->iccProfileDefined()) << name.toStdString();
            BString profileName(c.profile);
            // The expected profile comes from the manager by name, and its whole data is compared
            // with the embedded bytes. Checking only that some profile exists would not tell the
            // four cases apart.
            QSharedPointer<ICCProfile> want = ICCManager::instance()->getProfile(profileName, nullptr, CM_CURRENT);
            ASSERT_TRUE(want);
            const QByteArray expected = want->data();
            const auto* got = image->iccProfile();
            ASSERT_TRUE(got != nullptr);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got->pData_), int(got->size_)), expected)
                << c.profile << (jpeg ? " in JPEG" : " in TIFF");
        }
}

TEST_F(OutputMetadata, ExifBlockTooLargeForASegmentKeepsJfif)
{
    AssetPtr<TileStack> stack = makeStack();
    ExifList exif;
    exif.setString(QStringLiteral("TIFFTAG_MAKE"), 0, QStringLiteral("Maker"));
    OptionList options(true);
    // A copyright text longer than a segment holds: the block cannot replace JFIF.
    ASSERT_TRUE(options.setString(QStringLiteral("rights"), 0, QString(70000, QLatin1Char('c'))));
    AssetPtr<JpegOutputAsset> out(new WithOptions<JpegOutputAsset>(&options));
    out->setImage(stack);
    out->setExifAsset(BaseAssetPtr(), &exif);
    out->setEmbed(false, true, false, false, true);
    // Confirms that the block really is over the limit; otherwise finding JFIF below would say
    // nothing about the fallback.
    EXPECT_GT(out->buildExifBlock().size(), JpegOutputAsset::kMaxExifBlock);
    AutoUser u;
    ASSERT_EQ(out->waitBlock(u), 0);
    // No file name was set, so the finished JPEG is read from the asset's memory.
    const QByteArray bytes(out->data(), out->size());
    // Bytes 0 and 1 are the start marker and 2 and 3 the first segment's marker: FF E0 is the JFIF
    // segment, while Exif uses FF E1. Two length bytes follow, which puts the identifier at offset
    // 6. The cast matters where char is signed, as 0xE0 would otherwise compare as -32.
    EXPECT_EQ(uint8_t(bytes[3]), 0xE0);
    EXPECT_EQ(bytes.mid(6, 4), QByteArray("JFIF"));
    // The length is given because the two zero bytes are part of the identifier; without it the
    // literal would end at "Exif".
    EXPECT_FALSE(bytes.contains(QByteArray("Exif\0\0", 6)));
    // The image itself is whole.
    EXPECT_EQ(uint8_t(bytes[bytes.size() - 2]), 0xFF);
    // FF D9 is the JPEG end marker, so a stream cut short would fail here.
    EXPECT_EQ(uint8_t(bytes[bytes.size() - 1]), 0xD9);
}

TEST_F(OutputMetadata, NothingEmbeddedWithoutMetadataInputs)
{
    AssetPtr<TileStack> stack = makeStack();
    const QString name = dir.path() + "/plain.jpg";
    // The plain class is used with a null source, and neither setEmbed nor setExifAsset is called,
    // so the output must carry no metadata block and no profile.
    AssetPtr<JpegOutputAsset> out(new JpegOutputAsset(BaseAssetPtr()));
    out->setImage(stack);
    out->setFileName(BString(name));
    AutoUser u;
    ASSERT_EQ(out->waitBlock(u), 0);
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(name).toStdString());
    image->readMetadata();
    EXPECT_TRUE(image->exifData().empty());
    EXPECT_TRUE(image->xmpData().empty());
    EXPECT_TRUE(image->iptcData().empty());
    EXPECT_FALSE(image->iccProfileDefined());
}

} // namespace
