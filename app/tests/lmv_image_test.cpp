// The image document: which changes make undo commands, the preset's group link and the latest
// stored preset, the skip flag, renderings taken from a real platform object and their cached
// copies, the film-strip thumbnail, the detector's strength and clip-art specimen.
#include "DocumentTestHelpers.h"
#include "ImageModel.h"
#include "PresetGroup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QDir>
#include <QPixmap>
#include <QPixmapCache>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace doctest;

namespace {

QSharedPointer<Preset> storedPreset(PresetGroup& group, float contrast)
{
    QSharedPointer<Preset> p(new Preset);
    p->params(0)->contrastOn = true;
    p->params(0)->contrast = contrast;
    p->group = &group;
    return p;
}

TEST(LmvImage, SamePresetTwiceMakesOneCommand)
{
    PresetGroup group(QStringLiteral("Mine"));
    LmvImage image(QStringLiteral("/tmp/a.jpg"));
    image.setUberValue(150, IMMEDIATE);
    QSignalSpy latest(&image, &LmvImage::requestLatestPersistentPresetChange);
    const QSharedPointer<Preset> preset = storedPreset(group, 0.7f);
    for (int i = 0; i < 2; ++i) {
        image.setNeedsCategoryPreset(true);
        image.setPreset(preset, QStringLiteral("preset"));
        EXPECT_FALSE(image.needsCategoryPreset());
    }
    EXPECT_EQ(image.undoStack()->count(), 2);  // the strength change and the preset
    EXPECT_EQ(image.preset(), preset);          // shared, not copied
    EXPECT_EQ(image.uber()->uberStrength, 100);
    EXPECT_EQ(image.latestPersistentPreset(), preset);
    EXPECT_EQ(latest.count(), 1);

    // Without a preset there is nothing to apply.
    image.setPreset(QSharedPointer<Preset>(), QStringLiteral("preset"));
    EXPECT_EQ(image.preset(), preset);

    // A preset outside any group is applied but never becomes the latest stored one.
    image.setPreset(QSharedPointer<Preset>(new Preset), QStringLiteral("preset"));
    EXPECT_EQ(image.latestPersistentPreset(), preset);
    EXPECT_EQ(latest.count(), 1);
}

TEST(LmvImage, CorrectionParamsChangeOnlyWhenTheyDiffer)
{
    PresetGroup group(QStringLiteral("Mine"));
    LmvImage image;
    image.setPreset(storedPreset(group, 0.3f), QString(), NONE);
    QSignalSpy spy(&image, &LmvImage::requestStateChange);

    image.setCorrectionParams(*image.preset()->params(0), QStringLiteral("settings"));
    EXPECT_EQ(image.undoStack()->count(), 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(image.preset()->isPersistent());

    image.setCorrectionParams(withContrast(image, 0.31f), QStringLiteral("settings"));
    EXPECT_EQ(image.undoStack()->count(), 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(image.preset()->isPersistent());

    // The same through the whole stack.
    QLMVParams stack(image.preset()->paramsStack());
    image.setCorrectionParamsGF(stack, QStringLiteral("gf"));
    EXPECT_EQ(image.undoStack()->count(), 1);
    stack.setGradFiltersEnabled(true);
    stack.params(1)->contrast = 0.9f;
    image.setCorrectionParamsGF(stack, QStringLiteral("gf"));
    EXPECT_EQ(image.undoStack()->count(), 2);
    EXPECT_FLOAT_EQ(image.preset()->params(1)->contrast, 0.9f);
}

TEST(LmvImage, RawSettingsChangeByContent)
{
    LmvImage image;
    const QSharedPointer<LMVRAWParams> start = image.rawParams();
    image.setCorrectionParamsRaw(QSharedPointer<LMVRAWParams>(new LMVRAWParams(*start)));
    image.setCorrectionParamsRaw(QSharedPointer<LMVRAWParams>());
    EXPECT_EQ(image.undoStack()->count(), 0);
    EXPECT_EQ(image.rawParams(), start);
}

TEST(LmvImage, ToggledSkipTwiceLeavesTwoSkipCommands)
{
    LmvImage image;
    EXPECT_FALSE(image.isSkipped());
    image.togleSkipped();
    EXPECT_TRUE(image.isSkipped());
    image.togleSkipped();
    EXPECT_FALSE(image.isSkipped());
    QUndoStack* stack = image.undoStack();
    ASSERT_EQ(stack->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(stack->command(i)->id(), commandIdFor(QStringLiteral("skip")));
    image.setSkipped(false);
    EXPECT_EQ(stack->count(), 2);
}

TEST(LmvImage, PlainSettersSignalOnlyChanges)
{
    LmvImage image;
    QSignalSpy index(&image, &LmvImage::requestIndexChange);
    QSignalSpy sizes(&image, &LmvImage::requestImageSizeChange);
    QSignalSpy status(&image, &LmvImage::requestLoadStatusChange);
    QSignalSpy faces(&image, &LmvImage::requestSfbFacesChange);
    for (int i = 0; i < 2; ++i) {
        image.setIndex(3);
        image.setImageSizes(QSize(40, 30), QSize(4, 3));
        image.setLoadStatus(LmvImage::EDITED_LOADED);
        image.setSFBFaces(image.sfbFaces());
    }
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(sizes.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(faces.count(), 2);  // always
}

TEST(LmvImage, ImageOfAnUnknownTypeIsNull)
{
    LmvImage image;
    EXPECT_TRUE(image.image(LmvImage::ImageType(3)).isNull());
    EXPECT_TRUE(image.image(LmvImage::ImageType(16)).isNull());
}

TEST(LmvImage, DetectorStrengthAndSpecimen)
{
    LmvImage image;
    EXPECT_EQ(image.clipartDetectorSpecimen(), QString());
    LMVDetector* detector = QLMVPlatform::defaultDetector();
    detector->CartoonVersion = 7;
    for (int i = 0; i < LmvImage::CLIPART_DESCRIPTORS; ++i)
        detector->CartoonDetectors[i] = 0.125f * i;
    detector->bAutoExposureDone = true;
    detector->nAutoexposure = 42;
    detector->bDoneBGDetection = true;
    detector->rgbBG = 0x123456;
    image.setDetector(detector, true);
    EXPECT_TRUE(image.needsPostprocessBGinDetector());

    const QStringList fields = image.clipartDetectorSpecimen().split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 91);
    EXPECT_EQ(fields.first(), QStringLiteral("7"));
    EXPECT_EQ(fields.at(2), QStringLiteral("0.125"));
    EXPECT_EQ(fields.last(), QStringLiteral("11.125"));

    unsigned int rgb = 0;
    EXPECT_TRUE(image.getDetectorBG(&rgb));
    EXPECT_EQ(rgb, 0x123456u);

    LMVParams p = *image.preset()->params(0);
    p.ASSOn = true;
    p.strength = 10;
    image.setCorrectionParams(p, QStringLiteral("settings"));
    EXPECT_EQ(image.exposureStrength(), 42);
    image.updateParamsFromDetector();
    EXPECT_EQ(image.preset()->params(0)->strength, 42);
    EXPECT_EQ(image.uber()->params.strength, 42);
    // Once per base: a later detector figure reaches the block but not the base.
    detector->nAutoexposure = 50;
    image.updateParamsFromDetector();
    EXPECT_EQ(image.preset()->params(0)->strength, 50);
    EXPECT_EQ(image.uber()->params.strength, 42);

    image.setDetector(nullptr);  // the caller takes the detector back
    delete detector;
    EXPECT_FALSE(image.getDetectorBG(&rgb));
    EXPECT_EQ(image.exposureStrength(), 50);
}

// A retired detector is kept once, whatever the number of retirements, and freed once; the
// document's own detector and one never retired stay the caller's. A broken rule frees a detector
// twice (the allocator or the sanitizer stage stops the program) or keeps one the caller frees.
TEST(LmvImage, RetiredDetectorsAreKeptOnceAndFreedOnce)
{
    LMVDetector* own = QLMVPlatform::defaultDetector();
    LMVDetector* retired = QLMVPlatform::defaultDetector();
    LMVDetector* kept = QLMVPlatform::defaultDetector();
    LMVDetector* stranger = QLMVPlatform::defaultDetector();
    {
        LmvImage image;
        image.setDetector(own);
        image.retireDetector(own);  // its own: not retired, the document still owns it
        image.retireDetector(nullptr);
        image.retireDetector(retired);
        image.retireDetector(retired);
        image.retireDetector(kept);
        image.freeRetiredDetector(retired);  // freed here, once
        image.freeRetiredDetector(retired);
        image.freeRetiredDetector(stranger);  // never retired: the caller's still
        stranger->nAutoexposure = 3;
        image.setDetector(nullptr);  // the caller takes its detector back
        own->nAutoexposure = 4;
    }  // the document frees `kept`
    EXPECT_EQ(stranger->nAutoexposure, 3);
    EXPECT_EQ(own->nAutoexposure, 4);
    delete stranger;
    delete own;
}

// A document whose renderings come from a platform object that decoded a real photograph
// (512 x 512, previewed at 256).
class RenderedDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform = new QLMVPlatform(QStringLiteral("Lumivant Omnis v3"),
                                    QStringLiteral(LMV_STAGE_DIR "/lib/lumivant"), QDir::tempPath(), QString(),
                                    QLMVPlatform::Modes(), &image);
        ASSERT_NE(platform->platform(), nullptr);
        ASSERT_EQ(platform->loadImageFromFile(QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png"), nullptr, 256,
                                              nullptr, nullptr, nullptr),
                  0);
        std::unique_ptr<LMVDetector> detector(QLMVPlatform::defaultDetector());
        ASSERT_EQ(platform->applyCorrection(image.preset()->paramsStack(), detector.get(), false), 0);
        image.setPlatform(platform);
    }

    LmvImage image{QStringLiteral(LMV_TESTDATA_DIR "/photos/astronaut.png")};
    QLMVPlatform* platform = nullptr;
};

TEST_F(RenderedDocument, ThumbnailKeepsTheCropsAspect)
{
    auto* model = new ImageModel(&image);
    model->setSize(platform->lowResImageSize(), QSize(512, 512));
    image.setImageModel(model);
    QSignalSpy thumbs(&image, &LmvImage::requestThumbChanged);
    image.setImages(LmvImage::EDITED_LOW_RES);
    ASSERT_EQ(thumbs.count(), 1);
    EXPECT_EQ(thumbs.last().at(0).toString(), image.filePath());

    struct Case {
        QRectF crop;
        int width, height;
    } const cases[] = {{QRectF(0, 0, 0.25, 0.5), 47, 94}, {QRectF(0.5, 0.5, 0.5, 0.25), 94, 47}};
    for (const Case& c : cases) {
        QPixmapCache::clear();
        model->setCrop(c.crop);  // the model's change makes a new thumbnail
        QPixmap thumb;
        ASSERT_TRUE(QPixmapCache::find(QDir::toNativeSeparators(image.filePath()), &thumb));
        EXPECT_EQ(thumb.width(), c.width);
        EXPECT_NEAR(thumb.height(), c.height, 1);
    }
}

// A thumbnail needs the corrected rendering and the document's model: without either none is made
// and none announced; a turn of the model's view makes a new one, as a crop does.
TEST_F(RenderedDocument, AThumbnailNeedsTheRenderingAndTheModel)
{
    const QString key = QDir::toNativeSeparators(image.filePath());
    QSignalSpy thumbs(&image, &LmvImage::requestThumbChanged);
    QPixmap found;
    QPixmapCache::clear();
    image.setImages(LmvImage::EDITED_LOW_RES);  // no model yet
    EXPECT_FALSE(image.createAndCacheThumbnail());
    EXPECT_FALSE(QPixmapCache::find(key, &found));
    EXPECT_EQ(thumbs.count(), 0);

    auto* model = new ImageModel(&image);
    model->setSize(platform->lowResImageSize(), QSize(512, 512));
    image.setImageModel(model);
    EXPECT_TRUE(image.createAndCacheThumbnail());
    ASSERT_TRUE(QPixmapCache::find(key, &found));
    EXPECT_EQ(found.size(), QSize(LmvImage::THUMB_SCALED, LmvImage::THUMB_SCALED));
    EXPECT_EQ(thumbs.count(), 1);

    QPixmapCache::clear();
    model->setTransform(QTransform().rotate(90));
    EXPECT_TRUE(QPixmapCache::find(key, &found));
    EXPECT_GT(thumbs.count(), 1);
    const int made = thumbs.count();

    // Without its platform the document's rendering is gone, and so is the thumbnail's source.
    image.setPlatform(nullptr);
    image.setImages(LmvImage::EDITED_LOW_RES);
    QPixmapCache::clear();
    EXPECT_FALSE(image.createAndCacheThumbnail());
    EXPECT_FALSE(QPixmapCache::find(key, &found));
    EXPECT_EQ(thumbs.count(), made);
    delete platform;
}

// Mean difference per channel of two pictures of one size, alpha included.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                   std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * x.width() * x.height());
}

// The thumbnail is the cropped part of the corrected rendering and fills its whole picture: not
// another part of the photograph, and no empty border.
TEST_F(RenderedDocument, ThumbnailShowsTheCroppedPartFillingIt)
{
    auto* model = new ImageModel(&image);
    model->setSize(platform->lowResImageSize(), QSize(512, 512));
    image.setImageModel(model);
    image.setImages(LmvImage::EDITED_LOW_RES);
    const QImage edited = image.image(LmvImage::EDITED_LOW_RES).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(edited.size(), QSize(256, 256));

    const QRectF crops[] = {QRectF(0.5, 0.5, 0.5, 0.25), QRectF(0.0, 0.25, 0.25, 0.5), QRectF(0.25, 0.0, 0.5, 0.5),
                            QRectF(0.0, 0.0, 1.0, 1.0)};
    for (const QRectF& crop : crops) {
        QPixmapCache::clear();
        model->setCrop(crop);
        QPixmap thumb;
        ASSERT_TRUE(QPixmapCache::find(QDir::toNativeSeparators(image.filePath()), &thumb));
        const QImage shown = thumb.toImage();
        const QRect part = model->cropRectLowRes().toRect();
        const QImage expected = edited.copy(part).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Elsewhere in the photograph: a part of the same size in the opposite corner.
        const QRect beside(part.x() == 0 ? 256 - part.width() : 0, part.y() == 0 ? 256 - part.height() : 0,
                           part.width(), part.height());
        const QImage other = edited.copy(beside).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int transparent = 0;
        for (int row = 0; row < shown.height(); ++row)
            for (int col = 0; col < shown.width(); ++col)
                transparent += qAlpha(shown.pixel(col, row)) < 255;
        EXPECT_EQ(transparent, 0) << "crop " << crop.x() << "," << crop.y() << " " << crop.width() << "x"
                                  << crop.height();
        EXPECT_LT(meanDifference(shown, expected), 4.0) << "crop " << crop.x() << "," << crop.y();
        if (beside != part) {
            EXPECT_GT(meanDifference(shown, other), 8.0) << "the picture tells the parts apart";
        }
    }
}

TEST_F(RenderedDocument, CachedCopiesOutliveThePlatform)
{
    QSignalSpy changes(&image, &LmvImage::requestImageChange);
    QSignalSpy print(&image, &LmvImage::requestImageReadyForPrint);
    image.setImages(LmvImage::ORIGINAL_LOW_RES | LmvImage::EDITED_LOW_RES);
    EXPECT_EQ(print.count(), 0);
    const QImage edited = image.image(LmvImage::EDITED_LOW_RES);
    ASSERT_FALSE(edited.isNull());
    ASSERT_TRUE(LmvImage::isPlatformOwned(edited));
    const QImage expected = edited.copy();
    const QImage original = image.image(LmvImage::ORIGINAL_LOW_RES);

    image.cacheImages();
    EXPECT_EQ(changes.last().at(0).value<LmvImage::ImageTypes>(), LmvImage::ALL_IMAGES);
    // While the copy exists it is what the document hands out, not the platform's memory.
    EXPECT_NE(image.image(LmvImage::EDITED_LOW_RES).constBits(), edited.constBits());
    EXPECT_NE(image.image(LmvImage::ORIGINAL_LOW_RES).constBits(), original.constBits());
    image.setPlatform(nullptr);
    delete platform;
    EXPECT_EQ(image.image(LmvImage::EDITED_LOW_RES), expected);
    EXPECT_FALSE(image.image(LmvImage::ORIGINAL_LOW_RES).isNull());

    // Without a platform, taking renderings empties them and their copies.
    image.setImages(LmvImage::ALL_IMAGES);
    EXPECT_TRUE(image.image(LmvImage::EDITED_LOW_RES).isNull());
    EXPECT_EQ(print.count(), 1);
}

}  // namespace
