// The state switch of image documents and its undo history: merging of delayed changes by name
// and time, the 99-command limit, unrecorded changes, the strength base and the reported flags.
#include "DocumentTestHelpers.h"
#include "ParameterHelpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace doctest;

namespace {

// The flags are the second argument of requestStateChange. The spy must not be empty when this is
// called.
LmvImage::StateProperties lastFlags(const QSignalSpy& spy)
{
    return spy.last().at(1).value<LmvImage::StateProperties>();
}

// The four bytes are read as a signed number, so an id whose first byte has its top bit set comes
// out negative. Undo commands are compared by this id before they may merge, so changing the
// derivation changes which changes merge.
TEST(CommandId, IsTheFirstFourMd5BytesBigEndian)
{
    EXPECT_EQ(commandIdFor(QStringLiteral("crop")), -1506482282);
    EXPECT_EQ(commandIdFor(QStringLiteral("settings")), 777882275);
    EXPECT_EQ(commandIdFor(QStringLiteral("uber")), -1839906943);
}

TEST(ImageUndo, DelayedChangesOfOneNameMergeWithin700Ms)
{
    struct Case {
        const char* what;
        PushOption first, second;
        const char* secondName;
        qint64 gap;
        int commands;
    } const cases[] = {
        {"500 ms apart", DELAYED, DELAYED, "settings", 500, 1},
        {"700 ms apart", DELAYED, DELAYED, "settings", 700, 1},
        {"701 ms apart", DELAYED, DELAYED, "settings", 701, 2},
        {"800 ms apart", DELAYED, DELAYED, "settings", 800, 2},
        {"immediate first", IMMEDIATE, DELAYED, "settings", 100, 2},
        {"immediate second", DELAYED, IMMEDIATE, "settings", 100, 2},
        {"other name", DELAYED, DELAYED, "contrast", 100, 2},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        LmvImage image(QStringLiteral("/tmp/a.jpg"));
        // A copy, so the later changes of the image cannot reach it.
        const LMVParams before = *image.preset()->params(0);
        image.setCorrectionParams(withContrast(image, 0.25f), QStringLiteral("settings"), c.first);
        clock.advance(c.gap);
        image.setCorrectionParams(withContrast(image, 0.5f), QString::fromLatin1(c.secondName), c.second);
        EXPECT_EQ(image.undoStack()->count(), c.commands) << c.what;
        EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, 0.5f) << c.what;
        image.undoStack()->undo();
        // One merged command undoes both changes and lands on the starting contrast. Two commands
        // undo the second change alone and land on 0.25.
        EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, c.commands == 1 ? before.contrast : 0.25f) << c.what;
    }
}

TEST(ImageUndo, MergingFollowsTheLastMergedChange)
{
    FakeClock clock;
    LmvImage image;
    for (int i = 1; i <= 5; ++i) {
        image.setCorrectionParams(withContrast(image, 0.1f * i), QStringLiteral("settings"), DELAYED);
        clock.advance(600);  // 2.4 s in all, but never 700 ms from the last merged change
    }
    // The fifth change comes 2400 ms after the first yet merges, because the gap is measured from
    // the last merged change, 600 ms before.
    EXPECT_EQ(image.undoStack()->count(), 1);
    image.undoStack()->redo();  // nothing to redo
    const float before = LmvImage().preset()->params(0)->contrast;
    image.undoStack()->undo();
    EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, before);
    image.undoStack()->redo();
    // The merged command redoes to the last state it took in, 0.1 * 5 = 0.5, not to the first.
    EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, 0.5f);
}

TEST(ImageUndo, KeepsTheLast99Commands)
{
    LmvImage image;
    for (int i = 1; i <= 100; ++i)
        image.setCorrectionParams(withContrast(image, 0.001f * i), QStringLiteral("settings"), IMMEDIATE);
    // The hundredth command pushes out the oldest. Undoing all 99 that remain therefore stops at
    // the state after the first change, 0.001, not at the untouched image.
    EXPECT_EQ(image.undoStack()->count(), 99);
    while (image.undoStack()->canUndo())
        image.undoStack()->undo();
    EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, 0.001f);  // the first change can no longer be undone
}

TEST(ImageUndo, NoneSwitchesWithoutRecording)
{
    LmvImage image;
    QSignalSpy spy(&image, &LmvImage::requestStateChange);
    image.setCorrectionParams(withContrast(image, 0.3f), QStringLiteral("settings"), NONE);
    EXPECT_EQ(image.undoStack()->count(), 0);
    ASSERT_EQ(spy.count(), 1);
    // An unrecorded change is still announced. The first correction also reports the strength,
    // since it takes a strength base.
    EXPECT_EQ(lastFlags(spy), LmvImage::StateProperties(LmvImage::CORRECTIONS | LmvImage::UBER));
    EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, 0.3f);
}

TEST(ImageUndo, EqualStateStillAnnouncesWithoutFlags)
{
    LmvImage image;
    image.setCorrectionParams(withContrast(image, 0.2f), QStringLiteral("settings"));  // takes a base
    QSignalSpy spy(&image, &LmvImage::requestStateChange);
    image.setState(image.cloneState(), QStringLiteral("x"), IMMEDIATE);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastFlags(spy), LmvImage::StateProperties());
    // One command for the settings and one for the equal state: a recorded switch makes a command
    // even when nothing differs.
    EXPECT_EQ(image.undoStack()->count(), 2);
}

TEST(ImageUndo, EachChangeReportsItsPart)
{
    LmvImage image;
    image.setCorrectionParams(withContrast(image, 0.2f), QStringLiteral("settings"));
    QSignalSpy spy(&image, &LmvImage::requestStateChange);

    CropSettings crop;
    crop.enabled = true;
    image.setCropSettings(crop);
    EXPECT_EQ(lastFlags(spy), LmvImage::StateProperties(LmvImage::CROP));
    EXPECT_EQ(image.undoStack()->command(image.undoStack()->count() - 1)->id(), commandIdFor("crop"));

    // The change is made on a copy. Editing the image's own record in place would leave no
    // difference between the old state and the new one to report.
    QSharedPointer<LMVRAWParams> raw(new LMVRAWParams(*image.rawParams()));
    raw->iContrast += 5;
    image.setCorrectionParamsRaw(raw);
    EXPECT_EQ(lastFlags(spy), LmvImage::StateProperties(LmvImage::RAW));
    EXPECT_EQ(image.rawParams(), raw);  // the caller's record itself

    image.setUberValue(150, IMMEDIATE);
    // A new strength recomputes the corrections, so both parts are reported.
    EXPECT_EQ(lastFlags(spy), LmvImage::StateProperties(LmvImage::UBER | LmvImage::CORRECTIONS));
    EXPECT_EQ(spy.count(), 3);
}

TEST(ImageUndo, UndoAfterAStrengthDragRebasesTheStrength)
{
    FakeClock clock;
    LmvImage image;
    image.setCorrectionParams(withContrast(image, 0.4f), QStringLiteral("settings"));
    const LMVParams base = *image.preset()->params(0);
    EXPECT_TRUE(image.uber()->params == base);
    EXPECT_EQ(image.uber()->uberOffset, 0);

    for (int value : {120, 140, 160}) {
        image.setUberValue(value, DELAYED);
        clock.advance(100);
    }
    // One command for the settings and one for the three drag steps, which are 100 ms apart and
    // merge.
    EXPECT_EQ(image.undoStack()->count(), 2);  // the drag is one command
    EXPECT_GT(image.preset()->params(0)->contrast, 0.4f);
    EXPECT_TRUE(image.uber()->params == base);  // a drag keeps its base
    EXPECT_EQ(image.uber()->uberOffset, 0);
    const float at160 = image.preset()->params(0)->contrast;

    image.undoStack()->undo();
    EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, 0.4f);
    EXPECT_EQ(image.uber()->uberStrength, 100);

    // Redo lands at 160 and takes its base there: 160 is now the base's own strength.
    image.undoStack()->redo();
    // 160 - 100 = 60: the offset records how far the strength at which the base was taken lies
    // from the neutral 100.
    EXPECT_EQ(image.uber()->uberOffset, 60);
    EXPECT_TRUE(image.uber()->params == *image.preset()->params(0));
    const int before = image.undoStack()->count();
    image.setUberValue(160, IMMEDIATE);
    // With the base taken at 160, asking for 160 gives the parameters already held, so no command
    // is recorded.
    EXPECT_EQ(image.undoStack()->count(), before);
    EXPECT_FLOAT_EQ(image.preset()->params(0)->contrast, at160);

    // Back to 100 from a base taken at 160 weakens the correction; with a reset the base counts
    // as the parameters at strength 100, so nothing changes.
    image.setUberValue(100, IMMEDIATE, true);
    EXPECT_EQ(image.undoStack()->count(), before);
    // Without a reset, 100 lies 60 below the strength of the base, so the parameters do change and
    // a command is recorded.
    image.setUberValue(100, IMMEDIATE);
    EXPECT_EQ(image.undoStack()->count(), before + 1);
    EXPECT_LT(image.preset()->params(0)->contrast, at160);
}

}  // namespace
