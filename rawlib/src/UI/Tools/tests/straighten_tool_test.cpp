// The straighten tool on a version of a real photograph: the angle that makes a drawn line level
// or plumb (also on a view already rotated), short drags that send nothing, and the red-eye
// tracks carried through the new rotation, and through the crop only while cropping is on.
#include "StraightenFixture.h"

#include <cmath>

using namespace toolfixture;
using namespace ToolAssets;

namespace {

TEST_F(Straighten, TheDrawnLineBecomesLevelOrPlumb)
{
    const struct {
        QPointF a, b;
        const char* text;
    } cases[] = {
        {{100, 100}, {300, 135}, "-9.92625"},
        {{300, 135}, {100, 100}, "-9.92625"},
        {{100, 100}, {110, 300}, "2.86241"},
        {{100, 100}, {300, 100}, "0"},
        {{100, 100}, {100, 280}, "0"},
        // Up and to the right: the folds past three quarters of a turn, and down to the left.
        {{100, 135}, {300, 100}, "9.92627"},
        {{100, 300}, {110, 100}, "-2.86243"},
        {{300, 100}, {100, 135}, "9.92625"},
    };
    for (const auto& c : cases) {
        fresh(v);
        StraightenTool* t = tool();
        const int before = Commander::instance()->index();
        drag(t, {c.a, (c.a + c.b) / 2, c.b});
        ASSERT_EQ(Commander::instance()->index(), before + 1) << c.text;
        EXPECT_EQ(lastCommand()->text, QStringLiteral("Straighten angle ") + QLatin1String(c.text));
        EXPECT_EQ(QString::number(angle(), 'g', 6), QLatin1String(c.text));
        bool found = false;
        EXPECT_TRUE(lastOptions()->getBool(QStringLiteral("hasSettings"), 0, found));
        Commander::instance()->undo();
        settle();
    }
}

TEST_F(Straighten, OnARotatedViewTheSentAngleReplacesTheCurrentOne)
{
    change(v, [](OptionList& o) { o.setDouble(kRotateAngle, 0, 5.0, false); });
    EXPECT_EQ(QString::number(StraightenTool::straightenAngle(StraightenTool::lineAngle({100, 100}, {300, 135}), 5.0f),
                              'g', 6),
              QStringLiteral("-4.92623"));
    StraightenTool* t = tool();
    drag(t, {{100, 100}, {200, 117}, {300, 135}});
    EXPECT_EQ(QString::number(angle(), 'g', 6), QStringLiteral("-4.92623"));
}

// Mid-drag the protractor's grid is laid square on the drawn line, symmetric about it: along a
// level line the picture mirrors left to right, along a plumb one top to bottom, but for the line
// itself and the radius drawn back from its start.
TEST_F(Straighten, TheProtractorsGridMirrorsAcrossTheDrawnLine)
{
    const QPointF o(200, 200);
    const struct {
        QPointF end;
        bool level;
    } cases[] = {
        {{320, 200}, true},
        {{200, 320}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level ? "level" : "plumb");
        StraightenTool* t = tool();
        QImage image;
        ASSERT_NO_FATAL_FAILURE(paintMidDrag(t, o, c.end, image));
        auto painted = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 64; };
        // Line ends are whole pixels: a mirrored point may land a pixel or two off.
        auto paintedNear = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (painted(qBound(0, x + dx, 399), qBound(0, y + dy, 399)))
                        return true;
            return false;
        };
        int drawn = 0, unmatched = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                // The line and the radius behind it lie on the axis (row or column 199-200).
                if (std::abs((c.level ? y : x) - 200) <= 4)
                    continue;
                const bool here = painted(x, y);
                drawn += here;
                unmatched += here && !paintedNear(c.level ? 399 - x : x, c.level ? y : 399 - y);
            }
        EXPECT_GT(drawn, 1000);
        EXPECT_LT(unmatched, drawn / 100) << drawn << " drawn";
        // Each dotted line of the grid runs from one side of the circle to the other, a quarter
        // of the diameter's length from the centre on either side.
        for (const int across : {140, 260})
            for (const int along : {110, 290}) {
                int near = 0;
                for (int d = -6; d <= 6; ++d)
                    near += c.level ? painted(along + d, across) || painted(along + d, across - 1)
                                    : painted(across, along + d) || painted(across - 1, along + d);
                EXPECT_GT(near, 0) << "nothing drawn at " << across << ", " << along;
            }
    }
}

TEST_F(Straighten, ADragOfThreePixelsSendsNothing)
{
    StraightenTool* t = tool();
    const int before = Commander::instance()->count();
    drag(t, {{100, 100}, {102, 101}});
    EXPECT_EQ(Commander::instance()->count(), before);
    Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    EXPECT_FALSE(drag(t, {{100, 100}, {200, 200}})) << "not the hot version";
    EXPECT_EQ(Commander::instance()->count(), before);
}

TEST_F(Straighten, RedeyeTracksFollowTheRotationAndTheCropOnlyWhenCropping)
{
    change(v, [](OptionList& o) { o.setString(kRedeyeTrack, 0, QStringLiteral("0.01,0.5,0.5;"), false); });
    drag(tool(), {{100, 100}, {300, 135}});
    EXPECT_FALSE(lastOptions()->contains(kRedeyeTrackCrop, 0));
    // The centre stays the centre of the turned frame.
    bool found = false;
    const QStringList f = QString(lastOptions()->getString(kRedeyeTrackStra, 0, found)).split(QLatin1Char(','));
    EXPECT_TRUE(found);
    ASSERT_EQ(f.size(), 3);
    EXPECT_NEAR(f.at(1).toDouble(), 0.5, 0.01);
    EXPECT_LT(f.at(0).toDouble(), 0.01) << "the radius is taken over the wider turned frame";
    EXPECT_GT(f.at(0).toDouble(), 0.008);

    settle();
    change(v, [](OptionList& o) {
        o.setInt(kCropStyle, 0, 1, false);
        o.setDouble(kCropWidth, 0, 200, false);
        o.setDouble(kCropHeight, 0, 100, false);
        o.setDouble(kCropLeft, 0, -1, false);
        o.setDouble(kCropTop, 0, -1, false);
        o.setBool(kCropOn, 0, true, false);
    });
    drag(tool(), {{100, 100}, {300, 80}});
    ASSERT_TRUE(lastOptions()->contains(kRedeyeTrackCrop, 0));
    const QStringList c = QString(lastOptions()->getString(kRedeyeTrackCrop, 0, found)).split(QLatin1Char(','));
    EXPECT_TRUE(found);
    ASSERT_EQ(c.size(), 3);
    EXPECT_NEAR(c.at(1).toDouble(), 0.5, 0.05) << "a centred crop keeps the spot near its middle";
}

// A straightening is marked as the user's change: "optionchanged" and "hasSettings" both true.
TEST_F(Straighten, TheChangeIsMarkedAsTheUsers)
{
    fresh(v);
    StraightenTool* t = tool();
    const int before = Commander::instance()->index();
    drag(t, {{100, 100}, {200, 118}, {300, 135}});
    ASSERT_EQ(Commander::instance()->index(), before + 1);
    const OptionList* o = lastOptions();
    ASSERT_NE(o, nullptr);
    for (const char* name : {"optionchanged", "hasSettings"}) {
        SCOPED_TRACE(name);
        bool found = false;
        EXPECT_TRUE(o->getBool(QLatin1String(name), 0, found));
        EXPECT_TRUE(found);
    }
}

} // namespace

LMV_TOOL_TEST_MAIN
