// The red-eye tool on versions of real photographs: a press adds an eye area to the track,
// relative to the image before rotation and crop, and re-expresses the rotated and cropped
// tracks in the same change; the panel sends one change per slider step, field edit and box.
#include "ToolFixture.h"

#include "UI/Tools/RedeyeItem.h"
#include "UI/Tools/RedeyeToolSetting.h"
#include "UI/Tools/ToolAssets.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>

using namespace toolfixture;
using namespace ToolAssets;

namespace {

// Fixture for red-eye presses on one version: open() shows the photograph, marks() puts the item
// in red-eye mode, press() sends the click, and sentText() reads what the last command carried.
// Call open() first, since the other helpers work on v.
class Redeye : public ToolScene
{
protected:
    void SetUp() override
    {
        ToolScene::SetUp();
    }
    // The photograph at the size a case needs (the large one only where its numbers matter).
    void open(QSize size)
    {
        v = show(QStringLiteral("astronaut.png"), size);
        settle();
    }
    void TearDown() override
    {
        // Let go of the version before the base fixture is torn down; as a member it would
        // otherwise live until the fixture itself is destroyed, after that teardown.
        v.reset();
        ToolScene::TearDown();
    }
    RedeyeItem* marks()
    {
        settle();
        bar.setCursorMode(DorrinToolBar::CUR_REDEYE);
        item->setImage(v);
        return item->redeyeMarks();
    }
    // Sends a press with no release, so an eye area must be added on the press alone. The one
    // point serves for all three positions of the event.
    void press(QGraphicsItem* target, QPointF at)
    {
        fresh(v);
        QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMousePress);
        place(e, at, at, at);
        scene.sendEvent(target, &e);
    }
    // Reads the last command's options, not the version, and gives an empty string when there are
    // none. The found flag is dropped, so a test for a track's absence asks contains() instead.
    QString sentText(int id)
    {
        bool found = false;
        return lastOptions() ? QString(lastOptions()->getString(id, 0, found)) : QString();
    }

    AssetPtr<VersionAsset> v;
};

TEST_F(Redeye, WithACropThePressIsTakenInTheUncroppedImage)
{
    open(QSize(800, 600));
    // Width and height go in as pixels, left and top as fractions of the picture: 100 / 800 and 50
    // / 600 put the corner at (100, 50).
    change(v, [](OptionList& o) {
        o.setInt(kCropStyle, 0, 1, false);
        o.setDouble(kCropWidth, 0, 400, false);
        o.setDouble(kCropHeight, 0, 300, false);
        o.setDouble(kCropLeft, 0, 100.0 / 800, false);
        o.setDouble(kCropTop, 0, 50.0 / 600, false);
        o.setBool(kCropOn, 0, true, false);
    });
    settle();
    ASSERT_EQ(v->cropRect().topLeft(), QPoint(100, 50));
    RedeyeItem* m = marks();
    press(m, QPointF(0, 0));
    // A track entry is radius, x, y. The radius is over the width, 10 / 800 = 0.0125, and the
    // centre is 100 / 800 and 50 / 600.
    EXPECT_EQ(sentText(kRedeyeTrack), QStringLiteral("0.0125,0.125,0.0833333;")) << "the centre (100, 50)";
    const QStringList f = sentText(kRedeyeTrackCrop).chopped(1).split(QLatin1Char(','));
    ASSERT_EQ(f.size(), 3) << sentText(kRedeyeTrackCrop).toStdString();
    // The same radius of 10 over the crop's width of 400.
    EXPECT_EQ(f.at(0), QStringLiteral("0.025"));
    EXPECT_NEAR(f.at(1).toDouble(), 0, 1e-6) << "the crop's own corner";
    EXPECT_NEAR(f.at(2).toDouble(), 0, 1e-6);
}

TEST_F(Redeye, ARotationCountsAboveAMillionthOfADegree)
{
    open(QSize(400, 300));
    for (double a : {0.0000005, 0.00001}) {
        change(v, [a](OptionList& o) { o.setDouble(kRotateAngle, 0, a, false); });
        RedeyeItem* m = marks();
        press(m, QPointF(1000, 1500));
        EXPECT_EQ(lastOptions()->contains(kRedeyeTrackStra, 0), a > 0.000001) << a;
        // Takes back the press, so the next angle starts without this eye area in the track.
        Commander::instance()->undo();
        settle();
    }
}

TEST_F(Redeye, TheRadiusFollowsTheSizeOptionInWholePixels)
{
    open(QSize(400, 300));
    change(v, [](OptionList& o) { o.setInt(kRedeyeSize, 0, 21, false); });
    // Showing no version and then v again has the radius read from the option afresh, 21 / 2 =
    // 10.5, instead of through a change notice.
    item->setImage(AssetPtr<VersionAsset>());
    RedeyeItem* m = marks();
    EXPECT_EQ(m->m_radius, 10.5f) << "half the size when made";
    // Going by way of 23 makes the return to 21 a real change of value, which the notice turns
    // into 21 / 2 = 10 in whole pixels.
    change(v, [](OptionList& o) { o.setInt(kRedeyeSize, 0, 23, false); });
    change(v, [](OptionList& o) { o.setInt(kRedeyeSize, 0, 21, false); });
    EXPECT_EQ(m->m_radius, 10.0f) << "whole pixels after a notice";
    Commander::instance()->versionHover(DbID(db, 999), QPointF(12, 34));
    EXPECT_EQ(m->m_centre, QPointF(12, 34)) << "any version's hover moves the circle";
    // Fractions are cut off, not rounded: 100.7 - 10 gives 90, where rounding would give 91. The
    // side is twice the radius.
    EXPECT_EQ(m->getRedeyeArea(QPointF(100.7, 50.2)), QRect(90, 40, 20, 20));
}

TEST_F(Redeye, ThePanelSendsOneChangePerStepEditAndBox)
{
    open(QSize(400, 300));
    RedeyeToolSetting panel;
    settle();
    EXPECT_EQ(panel.m_edit->value(), 20);
    // Counts the commands an action pushes. fresh() runs before the index is read, so nothing it
    // does is counted, and settle() runs before the second reading.
    auto pushes = [&](const std::function<void()>& act) {
        fresh(v);
        const int before = Commander::instance()->index();
        act();
        settle();
        return Commander::instance()->index() - before;
    };
    EXPECT_EQ(pushes([&] { panel.m_slider->triggerAction(QAbstractSlider::SliderSingleStepAdd); }), 1);
    EXPECT_EQ(panel.m_edit->value(), 21);
    EXPECT_EQ(lastCommand()->text, QStringLiteral("Set redeye size"));
    EXPECT_EQ(lastCommand()->settings->curLayer, -1);
    EXPECT_EQ(pushes([&] { panel.m_slider->setValue(40); }), 1);
    EXPECT_EQ(panel.m_edit->value(), 40);
    // Setting a spin box from code does not emit editingFinished, so it is emitted by hand; the
    // two signals together must still make one command.
    EXPECT_EQ(pushes([&] {
                  panel.m_edit->setValue(60);
                  emit panel.m_edit->editingFinished();
              }),
              1);
    EXPECT_EQ(panel.m_slider->value(), 60);
    EXPECT_EQ(pushes([&] { panel.m_checkBox->setChecked(false); }), 1);
    EXPECT_EQ(lastCommand()->text, QStringLiteral("Enable/disable redeye"));
    bool found = false;
    EXPECT_FALSE(lastOptions()->getBool(kRedeyeEnable, 0, found));
    settle();
    // The one command counted is the change itself. If the slider or the box answered its own
    // update with a command, the count would be higher.
    EXPECT_EQ(pushes([&] {
                  change(v, [](OptionList& o) {
                      o.setInt(kRedeyeSize, 0, 80, false);
                      o.setBool(kRedeyeEnable, 0, true, false);
                  });
              }),
              1)
        << "showing a change sends none of its own";
    EXPECT_EQ(panel.m_slider->value(), 80);
    EXPECT_TRUE(panel.m_checkBox->isChecked());
}

// Last: the large photograph's background work would slow the cases after it.
TEST_F(Redeye, APressAppendsAnEyeAreaOfTheUnrotatedImage)
{
    open(QSize(4000, 3000));
    RedeyeItem* m = marks();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->boundingRect(), QRectF(0, 0, 4000, 3000));
    EXPECT_EQ(m->m_radius, 10);
    press(m, QPointF(1000, 1500));
    EXPECT_EQ(lastCommand()->text, QStringLiteral("Remove redeye"));
    // 10 / 4000, 1000 / 4000 and 1500 / 3000.
    EXPECT_EQ(sentText(kRedeyeTrack), QStringLiteral("0.0025,0.25,0.5;"));
    EXPECT_FALSE(lastOptions()->contains(kRedeyeTrackStra, 0));
    EXPECT_FALSE(lastOptions()->contains(kRedeyeTrackCrop, 0));
    EXPECT_EQ(lastCommand()->settings->curLayer, 0);
    settle();
    press(m, QPointF(2000, 750));
    // The command carries the whole track, the earlier area included, not just the new one.
    EXPECT_EQ(sentText(kRedeyeTrack), QStringLiteral("0.0025,0.25,0.5;0.0025,0.5,0.25;")) << "in press order";
    settle();
    // Read from the version this time, to show that the sent track was also applied.
    EXPECT_EQ(str(v, kRedeyeTrack), QStringLiteral("0.0025,0.25,0.5;0.0025,0.5,0.25;"));
}

// A millionth of a degree either way, the bound itself included, still counts as no rotation:
// the press then sends no rotated track; just past it either way, it does.
TEST_F(Redeye, ARotationOfAtMostAMillionthOfADegreeEitherWayIsNone)
{
    open(QSize(400, 300));
    for (double a : {0.000001, -0.000001, 0.0000011, -0.0000011}) {
        change(v, [a](OptionList& o) { o.setDouble(kRotateAngle, 0, a, false); });
        RedeyeItem* m = marks();
        press(m, QPointF(100, 150));
        // Both comparisons are strict, so 0.000001 and -0.000001 expect no rotated track, while
        // 0.0000011 and -0.0000011 expect one.
        EXPECT_EQ(lastOptions()->contains(kRedeyeTrackStra, 0), a > 0.000001 || a < -0.000001) << a;
        Commander::instance()->undo();
        settle();
    }
}

} // namespace

LMV_TOOL_TEST_MAIN
