// Thumbnails of the preset tree on a real photograph with the staged engine: every preset of an
// expanded built-in group gets its corrected picture, same-named presets share each result,
// results of an earlier image are dropped, a group expanded after the load is queued once, and
// a group expanded while the image still loads waits for it.
#include "LoaderTestHelpers.h"
#include "PresetFile.h"
#include "PresetItem.h"
#include "PresetModel.h"
#include "PresetModelTestHelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

using namespace loadertest;

namespace {

PresetItem* itemOf(const PresetModel& model, const QSharedPointer<Preset>& preset)
{
    return static_cast<PresetItem*>(model.indexFor(preset).internalPointer());
}

// Every preset of `group` has its result: a picture (or null), the loading mark off.
bool rendered(const PresetModel& model, const PresetGroup* group)
{
    for (const auto& p : group->presets())
        if (itemOf(model, p)->loadingIndicator())
            return false;
    return true;
}

bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class ThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override { useStagedEngine(); }
    void TearDown() override { qDeleteAll(groups); }

    void builtIn(std::initializer_list<const char*> files)
    {
        for (const char* f : files)
            groups += PresetFile::fromFile(QLatin1String(f), true, true).groups();
        model.setPresetGroups(groups);
    }
    // Two user groups, each with a preset named "Same" (of different strengths) and one of its own.
    void twins()
    {
        groups = {presetview::userGroup("One", {"Same", "Only one"}), presetview::userGroup("Two", {"Same", "Only two"})};
        groups[0]->preset(0)->params(0)->bGroupFinishing = true;
        groups[0]->preset(0)->params(0)->bFinishExposure = true;
        groups[0]->preset(0)->params(0)->iFinishExposure = 60;
        model.setPresetGroups(groups);
    }

    QList<PresetGroup*> groups;
    PresetModel model;
};

}  // namespace

TEST_F(ThumbnailsTest, EachPresetOfAnExpandedBuiltInGroupGetsItsCorrectedImage)
{
    builtIn({":/presets/corevia.preset", ":/presets/outdoors.preset"});
    ASSERT_EQ(groups.size(), 2);
    groups[0]->expand();
    model.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    // after the start, before the load: no picture, the loading mark on
    for (PresetGroup* g : groups)
        for (const auto& p : g->presets()) {
            EXPECT_TRUE(itemOf(model, p)->thumbnail().isNull());
            EXPECT_TRUE(itemOf(model, p)->loadingIndicator());
        }
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]); }));
    const QImage original = model.thumbnailProcessor()->originalThumbnail();
    ASSERT_FALSE(original.isNull());
    for (const auto& p : groups[0]->presets()) {
        SCOPED_TRACE(p->name().toStdString());
        const QImage t = itemOf(model, p)->thumbnail();
        ASSERT_FALSE(t.isNull());
        EXPECT_EQ(t.size(), original.size());
        EXPECT_FALSE(samePixels(t, original));  // the preset's correction is in it
    }
    // the collapsed group was not rendered
    for (const auto& p : groups[1]->presets()) {
        EXPECT_TRUE(itemOf(model, p)->thumbnail().isNull());
        EXPECT_TRUE(itemOf(model, p)->loadingIndicator());
    }
}

TEST_F(ThumbnailsTest, SameNamedPresetsShareEachResult)
{
    twins();
    groups[0]->expand();
    groups[1]->expand();
    model.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    QSignalSpy results(model.thumbnailProcessor().data(), &ThumbnailProcessor::setThumbnailAsync);
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]) && rendered(model, groups[1]); }));
    ASSERT_TRUE(waitFor([&] { return results.size() == 4; }));  // one job per preset
    int same = 0;
    for (const QList<QVariant>& r : results)
        same += r[0].toString() == QLatin1String("Same");
    EXPECT_EQ(same, 2);
    const QImage first = itemOf(model, groups[0]->preset(0))->thumbnail();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), itemOf(model, groups[1]->preset(0))->thumbnail().cacheKey());
}

// A preset added to an open group once the photograph is shown is rendered with its own
// correction: the same picture as a preset of the same settings gets, and not the original.
TEST_F(ThumbnailsTest, APresetAddedAfterTheLoadGetsItsOwnCorrection)
{
    twins();
    groups[0]->expand();
    model.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]); }));
    const QImage original = model.thumbnailProcessor()->originalThumbnail();
    const QImage same = itemOf(model, groups[0]->preset(0))->thumbnail();
    ASSERT_FALSE(same.isNull());
    ASSERT_FALSE(samePixels(same, original));

    QSharedPointer<Preset> added = presetview::preset("Added", 9);
    added->copyParams(groups[0]->preset(0));
    groups[0]->appendPreset(added);
    ASSERT_NE(itemOf(model, added), nullptr);
    ASSERT_TRUE(waitFor([&] { return !itemOf(model, added)->loadingIndicator(); }));
    const QImage picture = itemOf(model, added)->thumbnail();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(samePixels(picture, same));
    EXPECT_FALSE(samePixels(picture, original));
}

TEST_F(ThumbnailsTest, AResultForAnEarlierPathIsIgnored)
{
    twins();
    model.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    model.setThumbnailAsync(QStringLiteral("Same"), picture, photo("coffee.png"), false);
    EXPECT_TRUE(itemOf(model, groups[0]->preset(0))->thumbnail().isNull());
    EXPECT_TRUE(itemOf(model, groups[0]->preset(0))->loadingIndicator());
    // after a new start for the same path a result is taken
    model.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    model.setThumbnailAsync(QStringLiteral("Same"), picture, photo("rocket.jpg"), false);
    for (PresetGroup* g : groups) {
        EXPECT_EQ(itemOf(model, g->preset(0))->thumbnail().cacheKey(), picture.cacheKey());
        EXPECT_FALSE(itemOf(model, g->preset(0))->loadingIndicator());
    }
    model.thumbnailProcessor()->stop(true);
}

TEST_F(ThumbnailsTest, AGroupFirstExpandedAfterTheLoadIsQueuedOnce)
{
    builtIn({":/presets/lifestyle.preset"});
    model.startThumbnailsProcessing(photo("coffee.png"), nullptr);
    ASSERT_TRUE(waitFor([&] { return !model.thumbnailProcessor()->originalThumbnail().isNull(); }));
    QSignalSpy results(model.thumbnailProcessor().data(), &ThumbnailProcessor::setThumbnailAsync);
    for (int i = 0; i < 3; ++i) {
        groups[0]->expand();
        groups[0]->collapse();
    }
    groups[0]->expand();
    // at once: the uncorrected picture with the loading mark
    const auto first = groups[0]->preset(0);
    EXPECT_EQ(itemOf(model, first)->thumbnail(), model.thumbnailProcessor()->originalThumbnail());
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]); }));
    drain();
    EXPECT_EQ(results.size(), groups[0]->count());
}

TEST_F(ThumbnailsTest, AGroupExpandedDuringTheLoadWaitsForTheImage)
{
    builtIn({":/presets/portraiture.preset"});
    model.startThumbnailsProcessing(photo("chelsea.png"), nullptr);
    groups[0]->expand();  // the load has only just begun
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]); }));
    for (const auto& p : groups[0]->presets()) {
        SCOPED_TRACE(p->name().toStdString());
        EXPECT_FALSE(itemOf(model, p)->thumbnail().isNull());
    }
}

// Every photo closed: the start for no image leaves the thumbnails of open groups, and of a group
// opened afterwards, at rest (no picture, no loading mark) instead of waiting for ever.
TEST_F(ThumbnailsTest, WithNoPhotoOpenTheThumbnailsRest)
{
    builtIn({":/presets/corevia.preset", ":/presets/outdoors.preset"});
    groups[0]->expand();
    model.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]); }));
    model.startThumbnailsProcessing(QString(), nullptr);
    const auto atRest = [&](const PresetGroup* g) {
        for (const auto& p : g->presets())
            if (itemOf(model, p)->loadingIndicator() || !itemOf(model, p)->thumbnail().isNull())
                return false;
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return atRest(groups[0]); }));
    groups[1]->expand();
    ASSERT_TRUE(waitFor([&] { return atRest(groups[1]); }));
}

// A group open when the image loaded was rendered with the load, not asked for: closed and
// opened again, it is asked for once more.
TEST_F(ThumbnailsTest, AGroupOpenAtTheLoadIsAskedAgainWhenReopened)
{
    builtIn({":/presets/lifestyle.preset"});
    groups[0]->expand();
    model.startThumbnailsProcessing(photo("coffee.png"), nullptr);
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]); }));
    QSignalSpy results(model.thumbnailProcessor().data(), &ThumbnailProcessor::setThumbnailAsync);
    groups[0]->collapse();
    groups[0]->expand();
    EXPECT_TRUE(itemOf(model, groups[0]->preset(0))->loadingIndicator());
    ASSERT_TRUE(waitFor([&] { return rendered(model, groups[0]); }));
    ASSERT_TRUE(waitFor([&] { return results.size() == groups[0]->count(); }));
    groups[0]->collapse();  // now it is among the groups asked for: once only
    groups[0]->expand();
    drain();
    EXPECT_EQ(results.size(), groups[0]->count());
}
