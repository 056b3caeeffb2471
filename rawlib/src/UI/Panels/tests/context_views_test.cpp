// The region and layer context views and the region popups on a version of a catalogue on disk:
// the circle view's size and feather rules, the circle popup's live radii, the brush size's lower
// bound, the clone views' limits, mode and swap, the layer opacity, and the shape views' feather and
// blending. Every undoable edit is one step whose change the catalogue's rows hold, and undo
// restores them.
#include "ContextViewFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "Options/OptionIds.h"
#include "Regions/CircularRegionItem.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Panels/ContextViewServices.h"
#include "UI/Panels/ILayerContextView.h"
#include "UI/Panels/LayerContextView.h"
#include "UI/Panels/RegionContextViews.h"
#include "UI/Panels/RegionPopups.h"
#include "UI/Panels/ShapeContextViews.h"
#include "Regions/ShapeRegionItem.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QPushButton>

#include <cmath>

#include <gtest/gtest.h>

using namespace contextviews;

namespace {

// Enters text as a user would finish it. setText() does not emit editingFinished, which is what
// Return or leaving the field sends, so the signal is emitted by hand.
void type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

// The accessors look their region up again on each call and cast it, giving null when the region
// there is of another kind. Tests call them anew after a step or an undo, so they read what the
// live settings hold at that moment.
class ContextViews : public ContextViewCatalogue
{
protected:
    CircularSettingsRegion* circle() const
    {
        return dynamic_cast<CircularSettingsRegion*>(liveRegion(kLayerPos, kCircle));
    }
    CBrushRegion* brush() const { return dynamic_cast<CBrushRegion*>(liveRegion(kLayerPos, kBrush)); }
    CircularCloneRegion* circleClone() const
    {
        return dynamic_cast<CircularCloneRegion*>(liveRegion(kCloneLayerPos, kCircleClone));
    }
    CShapeRegion* polygon() const { return dynamic_cast<CShapeRegion*>(liveRegion(kLayerPos, kPolygon)); }
    CShapeRegion* polygonClone() const
    {
        return dynamic_cast<CShapeRegion*>(liveRegion(kCloneLayerPos, kPolygonClone));
    }
    // The live circle's graphics item, as a popup edits it.
    std::unique_ptr<SettingsRegionItem> circleItem()
    {
        // The caller owns the item. It is made without a scene or a parent, so nothing else will
        // delete it.
        AssetPtr<SettingsAsset> settings = hot->settingsAsset();
        return std::unique_ptr<SettingsRegionItem>(
            circle()->createGraphicsItem(hot, settings, 1, kLayerPos, kCircle, nullptr, nullptr));
    }
    // Undoes every step pushed since `from`.
    void undoTo(int from)
    {
        // Counts by the undo position, not by the number of steps, so it also works when like
        // changes were merged into fewer steps than were posted. Settling once at the end lets
        // callers compare live regions and stored rows straight away.
        while (Commander::instance()->index() > from)
            Commander::instance()->undo();
        settle();
    }
};

TEST_F(ContextViews, CircleViewSizeFeatherAndBlendingAreOneStepEachAndUndoRestoresThem)
{
    CircleContextView view(nullptr, true);
    view.update(circle());
    EXPECT_EQ(view.layerIndex, kLayerPos);
    EXPECT_EQ(view.regionId, kCircle);
    // The view shows the circle's diameter and the width of its rim: inner radius 50 gives size
    // 100, and outer 60 minus inner 50 gives feather 10.
    EXPECT_EQ(view.sldrSize->value(), 100);
    EXPECT_EQ(view.txtSize->text(), "100");
    EXPECT_EQ(view.sldrFeather->value(), 10);
    EXPECT_EQ(view.txtFeather->text(), "10");
    // Without tracking the slider reports its value on release, so a drag does not post a step for
    // each position it passes.
    EXPECT_FALSE(view.sldrSize->hasTracking());
    EXPECT_FALSE(view.comboBlend->isHidden());
    EXPECT_EQ(Commander::instance()->count(), 0) << "filling the view posts nothing";

    // Inner 50, outer 60: a size of 60 gives inner 30 and outer 52 (old inner + 2 beats 10 + 30).
    gesture();
    view.sldrSize->setValue(60);
    settle();
    EXPECT_EQ(texts(0), QStringList{"Resize Circle"});
    EXPECT_EQ(view.txtSize->text(), "60");
    ASSERT_NE(circle(), nullptr);
    EXPECT_EQ(circle()->rad1, 30);
    EXPECT_EQ(circle()->rad2, 52);
    {
        std::unique_ptr<Settings> s = stored();
        auto* c = storedRegion<CircularSettingsRegion>(*s, 1, kCircle);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->rad1, 30);
        EXPECT_EQ(c->rad2, 52);
    }
    // The stored defaults for new circles follow.
    EXPECT_EQ(globals->settings.value(QString("regions/") + circle()->regionText() + "/rad1").toInt(), 30);

    undoTo(0);
    EXPECT_EQ(circle()->rad1, 50);
    EXPECT_EQ(circle()->rad2, 60);
    {
        std::unique_ptr<Settings> s = stored();
        auto* c = storedRegion<CircularSettingsRegion>(*s, 1, kCircle);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->rad1, 50);
        EXPECT_EQ(c->rad2, 60);
    }

    // 1500 typed: the slider stops at 1000 and posts its step first, then the typed one; the two
    // like changes of one gesture merge into one step.
    view.update(circle());
    // The position before the edit is kept so that texts(start) lists just the steps made from
    // here on, whatever came earlier in the test.
    const int start = Commander::instance()->index();
    gesture();
    type(view.txtSize, "1500");
    settle();
    EXPECT_EQ(view.sldrSize->value(), 1000);
    EXPECT_EQ(texts(start), QStringList{"Resize Circle"});
    // Both the slider and the typed text end at the slider's top here: 1000 halved is 500. The
    // popup treats the same text differently, as its own test shows.
    EXPECT_EQ(circle()->rad1, 500);
    EXPECT_EQ(storedRegion<CircularSettingsRegion>(*stored(), 1, kCircle)->rad1, 500);

    // Feather typed: outer = inner + feather.
    view.update(circle());
    const int feather = Commander::instance()->index();
    gesture();
    type(view.txtFeather, "25");
    settle();
    EXPECT_EQ(texts(feather), QStringList{"Resize Feather"});
    // The inner radius is still 500 from the typed size, so feather 25 gives 525.
    EXPECT_EQ(circle()->rad2, 525);
    // Text that is no number is 0: the slider shows its minimum, the outer radius stays 2 out.
    gesture();
    type(view.txtFeather, "abc");
    settle();
    EXPECT_EQ(view.sldrFeather->value(), 2);
    EXPECT_EQ(circle()->rad2, 502);

    const int blend = Commander::instance()->index();
    view.update(circle());
    gesture();
    // Entry 1 of the box is the subtractive mode; the region starts as additive, which the undo at
    // the end checks.
    view.comboBlend->setCurrentIndex(1);
    settle();
    EXPECT_EQ(texts(blend), QStringList{"Change Blending Mode"});
    EXPECT_EQ(circle()->blendMode(), SettingsRegion::Subtractive);
    EXPECT_EQ(storedRegion<CircularSettingsRegion>(*stored(), 1, kCircle)->blendMode(), SettingsRegion::Subtractive);

    // Goes back over the size, feather and blending steps together, so the values checked are the
    // ones the catalogue started with.
    undoTo(0);
    EXPECT_EQ(circle()->rad1, 50);
    EXPECT_EQ(circle()->rad2, 60);
    EXPECT_EQ(circle()->blendMode(), SettingsRegion::Additive);
    EXPECT_EQ(storedRegion<CircularSettingsRegion>(*stored(), 1, kCircle)->rad1, 50);
}

// Typed below the sliders' minimum (5 for the size, 2 for the feather), a size or feather is
// held to it: no circle gets a negative radius, in the view (stored) or in the popup (live).
TEST_F(ContextViews, TypedSizesAndFeathersBelowTheSlidersAreHeldToTheirMinimum)
{
    CircleContextView view(nullptr, true);
    view.update(circle());
    gesture();
    // Traced through: the slider stops at 5, so its own step makes the inner radius 5 / 2 = 2 and
    // leaves the outer at 50 + 2 = 52. The typed step then starts from inner 2, where feather 10 +
    // 2 = 12 beats 2 + 2 = 4.
    type(view.txtSize, "-50");
    settle();
    EXPECT_EQ(view.sldrSize->value(), 5);
    EXPECT_EQ(circle()->rad1, 2);
    EXPECT_EQ(circle()->rad2, 12) << "the slider's step first, then the typed one: 10 + 2 beats 2 + 2";
    view.update(circle());
    gesture();
    type(view.txtFeather, "-40");
    settle();
    // The feather is held to 2, so the outer radius becomes 2 + 2 = 4, still outside the inner
    // one.
    EXPECT_EQ(view.sldrFeather->value(), 2);
    EXPECT_EQ(circle()->rad2, 4);
    auto* c = storedRegion<CircularSettingsRegion>(*stored(), 1, kCircle);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rad1, 2);
    EXPECT_EQ(c->rad2, 4);

    CircularSettingsRegion* region = circle();
    std::unique_ptr<SettingsRegionItem> item = circleItem();
    auto* live = dynamic_cast<CircularRegionItem*>(item.get());
    ASSERT_NE(live, nullptr);
    CCirclePopup popup(nullptr);
    popup.setCircularRegionItem(live);
    popup.show();
    // The popup works on the same live circle the view has just left at radii 2 and 4. The typed
    // -30 is held to 5, halved to 2, and the feather below to 2, so neither text moves a radius.
    type(popup.form().txtSize, "-30");
    EXPECT_EQ(region->rad1, 2);
    type(popup.form().txtFeather, "-30");
    EXPECT_EQ(region->rad2, 4);
    popup.hide();
}

TEST_F(ContextViews, CircleViewShowsNothingForOtherLayersAndHidesBlendingForClones)
{
    CircleContextView view(nullptr, false);
    view.update(circle());
    ASSERT_EQ(view.layerIndex, kLayerPos);
    // A region of the wrong kind sets both positions to -1. The slider and text edits that follow
    // then have no target and post nothing.
    view.update(brush());
    EXPECT_EQ(view.layerIndex, -1);
    EXPECT_EQ(view.regionId, -1);
    view.sldrSize->setValue(300);
    type(view.txtFeather, "40");
    settle();
    EXPECT_EQ(Commander::instance()->count(), 0);
    // A circular clone is accepted by the same view, but its blending label and box are hidden.
    view.update(circleClone());
    EXPECT_TRUE(view.comboBlend->isHidden());
    EXPECT_TRUE(view.lblBlend->isHidden());
    // Null is a valid argument: the view drops its positions just as it does for a region of
    // another kind.
    view.update(nullptr);
    EXPECT_EQ(view.layerIndex, -1);
}

TEST_F(ContextViews, CirclePopupChangesTheLiveRadiiWithoutUndoSteps)
{
    CircularSettingsRegion* region = circle();
    ASSERT_NE(region, nullptr);
    std::unique_ptr<SettingsRegionItem> item = circleItem();
    auto* live = dynamic_cast<CircularRegionItem*>(item.get());
    ASSERT_NE(live, nullptr);
    CCirclePopup popup(nullptr);
    EXPECT_EQ(popup.objectName(), "CCirclePopup");
    popup.setCircularRegionItem(live);
    popup.show();
    EXPECT_EQ(popup.form().sldrSize->value(), 100);
    EXPECT_EQ(popup.form().sldrFeather->value(), 10);
    // 1500 typed: the slider stops at 1000, the radius is the typed half.
    type(popup.form().txtSize, "1500");
    // The popup does not hold the typed value to the slider's top as the view does: 1500 / 2 =
    // 750, and the old feather of 10 puts the outer radius at 760.
    EXPECT_EQ(popup.form().sldrSize->value(), 1000);
    EXPECT_EQ(region->rad1, 750);
    EXPECT_EQ(region->rad2, 760);
    type(popup.form().txtFeather, "30");
    EXPECT_EQ(region->rad2, 780);
    // The radii are written straight into the live region, so they change at once and the undo
    // history stays empty.
    EXPECT_EQ(Commander::instance()->count(), 0);
    popup.hide();
}

// A region item's context menu shows the item's own region in its pop-up's panel.
TEST_F(ContextViews, ARegionItemsContextMenuShowsItsRegionInThePopup)
{
    for (int id : {int(kCircle), int(kPolygon)}) {
        SettingsRegion* region = liveRegion(kLayerPos, id);
        ASSERT_NE(region, nullptr) << id;
        // The new popup is recognised as a CHudPopup that was not there before. The list is taken
        // afresh in each round, so a popup left from the circle's round is not mistaken for the
        // polygon's.
        QList<QWidget*> before = QApplication::topLevelWidgets();
        QGraphicsScene scene;
        // Declared after the scene, so the item is destroyed first and takes itself out of it; a
        // scene deletes the items it still holds.
        std::unique_ptr<SettingsRegionItem> item(
            region->createGraphicsItem(hot, hot->settingsAsset(), 1, kLayerPos, id, &scene, nullptr));
        // Some items may already be in the scene that was passed to createGraphicsItem.
        // sendEvent() needs the item to belong to this scene, and adding it twice is avoided.
        if (!item->scene())
            scene.addItem(item.get());
        QGraphicsSceneContextMenuEvent e(QEvent::GraphicsSceneContextMenu);
        e.setScreenPos(QPoint(300, 200));
        // Events start out accepted. Clearing the flag first makes the check below prove that the
        // item handled the event.
        e.setAccepted(false);
        scene.sendEvent(item.get(), &e);
        ASSERT_TRUE(e.isAccepted()) << id;
        ILayerContextView* view = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<CHudPopup*>(w))
                if (!before.contains(w))
                    view = dynamic_cast<ILayerContextView*>(popup->widget());
        ASSERT_NE(view, nullptr) << id;
        EXPECT_EQ(view->layerIndex, kLayerPos) << id;
        EXPECT_EQ(view->regionId, id);
    }
}

TEST_F(ContextViews, BrushViewKeepsTheSizeAboveTwoAndNeverShowsBlending)
{
    // The blending box stays hidden for a brush although the view is built with the same `true`
    // that lets the circle view show it.
    BrushContextView view(nullptr, true);
    view.update(brush());
    EXPECT_EQ(view.sldrSize->value(), 40);
    EXPECT_EQ(view.sldrIntensity->value(), 50);
    EXPECT_EQ(view.txtIntensity->text(), "50");
    EXPECT_TRUE(view.comboBlend->isHidden());
    EXPECT_TRUE(view.modeGroup()->button(0)->isChecked());
    // "0" and a text that is no number both read as 0, and both end at the lower bound of 2 in the
    // brush and on the slider.
    for (const char* typed : {"0", "text"}) {
        SCOPED_TRACE(typed);
        // Put back to 40 in each round, so that the 2 found afterwards comes from this round's
        // text.
        brush()->setBrushSize(40);
        type(view.txtSize, typed);
        EXPECT_EQ(brush()->brushSize(), 2);
        EXPECT_EQ(view.sldrSize->value(), 2);
    }
    type(view.txtIntensity, "25");
    // The view works in percent and the region in fractions: 25 becomes 0.25, as the starting 50
    // stood for half.
    EXPECT_DOUBLE_EQ(brush()->intensity(), 0.25);
    view.modeGroup()->button(1)->click();
    EXPECT_EQ(brush()->paintMode(), CBrushRegion::PaintEraser);
    view.chkStrokes->setChecked(true);
    EXPECT_TRUE(brush()->doesShowStrokes());
    EXPECT_EQ(Commander::instance()->count(), 0) << "live edits make no undo step";

    gesture();
    // The box is hidden but still connected: changing it posts an ordinary undoable step, unlike
    // the size, intensity, mode and strokes above.
    view.comboBlend->setCurrentIndex(1);
    settle();
    EXPECT_EQ(texts(0), QStringList{"Change Blending Mode"});
    EXPECT_EQ(brush()->blendMode(), SettingsRegion::Subtractive);
}

TEST_F(ContextViews, BrushPopupEditsTheItemsRegion)
{
    CBrushRegion* region = brush();
    AssetPtr<SettingsAsset> settings = hot->settingsAsset();
    QGraphicsScene scene;
    std::unique_ptr<SettingsRegionItem> item(
        region->createGraphicsItem(hot, settings, 1, kLayerPos, kBrush, &scene, nullptr));
    // A brush gets the same kind of graphics item as a shape, which is why its popup is given a
    // shape item.
    auto* shapeItem = dynamic_cast<CShapeRegionItem*>(item.get());
    ASSERT_NE(shapeItem, nullptr);
    // The caller owns the popup even though it has the main window as its parent. Deleting it here
    // removes it from the window's children.
    std::unique_ptr<CHudWidget> made(region->createPopup());
    auto* popup = dynamic_cast<CBrushPopup*>(made.get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), "CBaseShapePopup");
    EXPECT_EQ(popup->parentWidget(), actions.window.get());
    popup->setShapeItem(shapeItem);
    popup->show();
    EXPECT_EQ(popup->form().sldrSize->value(), 40);
    type(popup->form().txtSize, "0");
    EXPECT_EQ(region->brushSize(), 2);
    type(popup->form().txtSize, "900");
    // The popup bounds the brush size at both ends: a typed 0 becomes 2 and a typed 900 becomes
    // 400.
    EXPECT_EQ(region->brushSize(), 400);
    popup->form().sldrIntensity->setValue(80);
    EXPECT_DOUBLE_EQ(region->intensity(), 0.8);
    EXPECT_EQ(Commander::instance()->count(), 0);
    popup->hide();
}

TEST_F(ContextViews, CircleCloneViewLimitsSwapAndModeFollowTheCompositionMode)
{
    CircleCloneContextView view(nullptr);
    EXPECT_EQ(view.contextViewType(), 8);
    const struct {
        ICloneRegion::eCompositionMode mode;
        int size, feather;
        bool swap;
    } cases[] = {{ICloneRegion::Heal, 100, 75, false},
                 {ICloneRegion::Clone, 1000, 400, true},
                 {ICloneRegion::Blemish, 1000, 400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The mode is set on the live region directly, past the undo history, so a count of 0
        // after the loop shows that filling the view posted nothing.
        circleClone()->setCompositionMode(c.mode);
        view.update(circleClone());
        EXPECT_EQ(view.circleView()->sldrSize->maximum(), c.size);
        EXPECT_EQ(view.circleView()->sldrFeather->maximum(), c.feather);
        EXPECT_EQ(view.btnSwapSource->isEnabled(), c.swap);
        // The mode is read from the entry's data, since its position in the box need not equal its
        // number.
        EXPECT_EQ(view.cmbCompMode->itemData(view.cmbCompMode->currentIndex(), Qt::UserRole).toInt(), int(c.mode));
        // The size of 40 fits below the smallest limit, 100 for healing, so changing the slider's
        // maximum does not clamp it in these cases.
        EXPECT_EQ(view.circleView()->sldrSize->value(), 40);
        EXPECT_EQ(view.circleView()->layerIndex, kCloneLayerPos);
    }
    EXPECT_EQ(Commander::instance()->count(), 0) << "filling posts nothing";

    // Heal: a click does nothing.
    circleClone()->setCompositionMode(ICloneRegion::Heal);
    view.update(circleClone());
    // The controller is called directly because click() does nothing on a disabled button. This
    // shows that the handler itself refuses to swap while healing.
    view.controller()->onSwapSourceClicked();
    EXPECT_EQ(Commander::instance()->count(), 0);

    // Choosing Blemish: one step, the tool bar's blemish tool checked.
    QAction* blemish = actions.window->action(DorrinMainWindow::ACT_BLEMISH);
    // Unchecked first, so that a checked action afterwards can only come from the choice made in
    // the box.
    blemish->setChecked(false);
    gesture();
    view.cmbCompMode->setCurrentIndex(2);
    settle();
    // The space at the end belongs to the step's text and has to be matched.
    EXPECT_EQ(texts(0), QStringList{"Change mode to Blemish "});
    EXPECT_EQ(circleClone()->compositionMode(), ICloneRegion::Blemish);
    EXPECT_TRUE(blemish->isChecked());
    EXPECT_TRUE(view.btnSwapSource->isEnabled());
    gesture();
    view.cmbCompMode->setCurrentIndex(0);
    settle();
    EXPECT_EQ(Commander::instance()->text(1), "Change mode to Clone ");
    EXPECT_FALSE(blemish->isChecked());

    // Swap: one step; the stored region has source and destination exchanged.
    view.update(circleClone());
    const QPoint centre = circleClone()->centre;
    const QPoint offset = circleClone()->offset();
    gesture();
    view.btnSwapSource->click();
    settle();
    EXPECT_EQ(Commander::instance()->text(2), "Swap clone source with destination.");
    std::unique_ptr<Settings> s = stored();
    auto* swapped = storedRegion<CircularCloneRegion>(*s, kCloneLayerId, kCircleClone);
    ASSERT_NE(swapped, nullptr);
    // Position and offset are compared as a pair, so the check passes once either of them has
    // moved; the undo below then has to bring back both exactly.
    EXPECT_NE(std::make_pair(swapped->centre, swapped->offset()), std::make_pair(centre, offset));
    undoTo(0);
    // Undo ends at healing because that was the mode set by hand just before the first step was
    // posted.
    EXPECT_EQ(circleClone()->compositionMode(), ICloneRegion::Heal);
    EXPECT_EQ(circleClone()->centre, centre);
    EXPECT_EQ(circleClone()->offset(), offset);

    // Not a clone region: the positions go, the controls stay.
    view.update(circle());
    // A plain circle is a circular region but not a clone, and the inner circle view loses its
    // positions too.
    EXPECT_EQ(view.circleView()->layerIndex, -1);
    EXPECT_EQ(view.circleView()->regionId, -1);
}

TEST_F(ContextViews, LayerOpacityFollowsSliderAndSpinBox)
{
    LayerContextView view(nullptr);
    EXPECT_EQ(view.contextViewType(), 2);
    EXPECT_FALSE(view.sldrOpacity->hasTracking());
    EXPECT_EQ(view.sldrOpacity->minimumWidth(), 100);
    view.update(liveLayer(kLayerPos));
    EXPECT_EQ(view.layerIndex, kLayerPos);
    EXPECT_EQ(view.regionId, -1);
    // The slider counts tenths of a percent, so 1000 stands for 100.0. The layer has no stored
    // opacity yet, which shows as fully opaque.
    EXPECT_EQ(view.sldrOpacity->value(), 1000);
    EXPECT_DOUBLE_EQ(view.spinOpacity->value(), 100.0);
    EXPECT_EQ(Commander::instance()->count(), 0);

    // A drag shows the percentage only; the release stores it.
    emit view.sldrOpacity->sliderMoved(500);
    EXPECT_DOUBLE_EQ(view.spinOpacity->value(), 50.0);
    EXPECT_EQ(Commander::instance()->count(), 0);
    gesture();
    view.sldrOpacity->setValue(500);
    settle();
    EXPECT_EQ(texts(0), QStringList{"Layer Opacity"});
    // Gives -1 when the layer, its options or the opacity entry is missing, so that an absent
    // value cannot be taken for a stored opacity of 0.
    auto opacityOf = [](SettingsLayer* l) {
        bool found = false;
        const double o = l && l->options ? l->options->getDouble(OptionId::kLayerOpacity, 0, found) : -1;
        return found ? o : -1.0;
    };
    EXPECT_DOUBLE_EQ(opacityOf(liveLayer(kLayerPos)), 0.5);
    EXPECT_DOUBLE_EQ(opacityOf(stored()->layerByID(1)), 0.5);

    // Typed: only the layer changes, the slider stays.
    gesture();
    view.spinOpacity->setValue(25.0);
    settle();
    EXPECT_EQ(Commander::instance()->count(), 2);
    EXPECT_DOUBLE_EQ(opacityOf(stored()->layerByID(1)), 0.25);
    // The slider does not follow the typed 25.0. Had it followed, its own change could have posted
    // another step on top of the two counted above.
    EXPECT_EQ(view.sldrOpacity->value(), 500);

    undoTo(0);
    // Undo takes the option out again instead of storing 1.0, hence the -1 from opacityOf.
    EXPECT_DOUBLE_EQ(opacityOf(stored()->layerByID(1)), -1.0);

    // 0.9999 shows as 999 and 100.0.
    liveLayer(kLayerPos)->options->setDouble(OptionId::kLayerOpacity, 0, 0.9999, false);
    // The slider cuts off, 0.9999 x 1000 = 999.9 giving 999, while the spin box rounds 99.99 to
    // one decimal and shows 100.0.
    view.update(liveLayer(kLayerPos));
    EXPECT_EQ(view.sldrOpacity->value(), 999);
    EXPECT_EQ(view.spinOpacity->text(), "100.0");

    // The main layer hides the view, and a view on index 0 changes nothing.
    view.show();
    view.update(liveLayer(0));
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.layerIndex, 0);
    // The count is compared with its value from just before, because the steps made earlier in the
    // test are part of the history.
    const int before = Commander::instance()->count();
    view.sldrOpacity->setValue(300);
    view.spinOpacity->setValue(10.0);
    settle();
    EXPECT_EQ(Commander::instance()->count(), before);
    // A region is not a layer, so the index becomes -1, which differs from the 0 that the main
    // layer leaves.
    view.update(circle());
    EXPECT_EQ(view.layerIndex, -1);
}

TEST_F(ContextViews, WithoutARegionManagerTheViewsKeepTheirPositions)
{
    ShapeContextView shape(nullptr, true);
    shape.update(polygon());
    ASSERT_EQ(shape.regionId, kPolygon);
    CircleContextView circleView(nullptr, true);
    circleView.update(circle());
    // Taking the tool bar away from the window cuts the views off from the region manager.
    // update() then returns without touching what the view already shows.
    actions.window->topToolBar = nullptr;
    const int size = shape.sldrSize->value();
    shape.update(polygonClone());
    EXPECT_EQ(shape.regionId, kPolygon);
    EXPECT_EQ(shape.layerIndex, kLayerPos);
    EXPECT_EQ(shape.sldrSize->value(), size);
    circleView.update(circleClone());
    EXPECT_EQ(circleView.layerIndex, kLayerPos);
    // The view still holds the position of a real circle, so it is the missing manager, not a
    // position of -1, that keeps this edit from posting.
    circleView.sldrSize->setValue(500);
    settle();
    EXPECT_EQ(Commander::instance()->count(), 0);
    // The fixture still owns the tool bar; putting the pointer back leaves the window as it was
    // set up.
    actions.window->topToolBar = top.get();
}

// A region's view asks the viewer to redraw before there is a library or a main window (a form
// shown on its own, start-up): nothing to refresh, and nothing is touched.
TEST_F(ContextViews, RefreshingTheViewerWithoutALibraryOrAMainWindowDoesNothing)
{
    ASSERT_NE(globals, nullptr);
    // There is no expectation after the calls: the test passes by getting through them without a
    // crash. Both pointers are put back, the window's while globals is still set, because the
    // fixture needs them afterwards.
    Globals* const saved = globals;
    DorrinMainWindow* const savedWindow = globals->mainWindow;
    globals->mainWindow = nullptr;
    ContextViewServices::refreshViewer();
    globals->mainWindow = savedWindow;
    globals = nullptr;
    ContextViewServices::refreshViewer();
    globals = saved;
}

// Growth is the x by which both sides may increase until the bounds cover three times the image's
// area: (w + x)(h + x) = 3 x 24 x 16 = 1152. For the 10 x 10 bounds it is about 23.9.
TEST(ShapeSliderLimit, GrowthIsTheLargerRootAndNoneLeavesTheMaximum)
{
    // 10 x 10 on 24 x 16: x^2 + 20x + (100 - 1152) = 0, root (-20 + sqrt(4608)) / 2.
    EXPECT_NEAR(ShapeSlider::growth(QSizeF(10, 10), QSize(24, 16)), (-20 + std::sqrt(4608.0)) / 2, 1e-9);
    // Already three times the image's area: no positive root.
    EXPECT_LE(ShapeSlider::growth(QSizeF(48, 24), QSize(24, 16)), 0.0);
    // Bounds larger than the limit make the larger root negative, here about -66, while the 48 x
    // 24 case above sits exactly on the limit with a root of 0.
    EXPECT_LE(ShapeSlider::growth(QSizeF(100, 100), QSize(24, 16)), 0.0);
}

TEST_F(ContextViews, ShapeViewFeatherTakesTheImageLimitAndPostsEachStep)
{
    ShapeContextView view(nullptr, true);
    EXPECT_EQ(view.contextViewType(), 6);
    EXPECT_FALSE(view.sldrSize->hasTracking());
    view.update(polygon());
    EXPECT_EQ(view.layerIndex, kLayerPos);
    EXPECT_EQ(view.regionId, kPolygon);
    EXPECT_TRUE(view.comboBlend->isHidden());
    // Feather 4 plus a third of the growth on the 24 x 16 image.
    const QRectF bounds = polygon()->boundingRect();
    // The result is cut to a whole number, as the slider takes integers, so the expected value
    // must be truncated in the same way.
    const int top = int(4 + ShapeSlider::growth(bounds.size(), QSize(24, 16)) / 3);
    EXPECT_EQ(view.sldrSize->maximum(), top);
    EXPECT_EQ(view.sldrSize->value(), 4);
    EXPECT_EQ(view.txtSize->text(), "4");
    EXPECT_EQ(Commander::instance()->count(), 0);

    // Dragging only shows the value; the release posts it.
    emit view.sldrSize->sliderMoved(7);
    EXPECT_EQ(view.txtSize->text(), "7");
    EXPECT_EQ(Commander::instance()->count(), 0);
    gesture();
    view.sldrSize->setValue(7);
    settle();
    EXPECT_EQ(texts(0), QStringList{"Resize Feather"});
    EXPECT_EQ(polygon()->getFeatherRadius(), 7);
    EXPECT_EQ(storedRegion<CShapeRegion>(*stored(), 1, kPolygon)->getFeatherRadius(), 7);

    // Typed above the top: the slider's clamped value first, then the typed one.
    view.update(polygon());
    gesture();
    type(view.txtSize, "50");
    settle();
    // Unlike the circle view's size, the typed feather is not held to the slider's top: the slider
    // shows its maximum while the region and the stored row hold 50.
    EXPECT_EQ(view.sldrSize->value(), view.sldrSize->maximum());
    EXPECT_EQ(polygon()->getFeatherRadius(), 50);
    // Asks for the step just below the current position, the latest one applied, so the check does
    // not depend on how many steps came before.
    EXPECT_EQ(Commander::instance()->text(Commander::instance()->index() - 1), "Resize Feather");
    EXPECT_EQ(storedRegion<CShapeRegion>(*stored(), 1, kPolygon)->getFeatherRadius(), 50);

    view.update(polygon());
    gesture();
    view.comboBlend->setCurrentIndex(1);
    settle();
    EXPECT_EQ(Commander::instance()->text(Commander::instance()->index() - 1), "Change Blending Mode");
    EXPECT_EQ(polygon()->blendMode(), SettingsRegion::Subtractive);

    undoTo(0);
    EXPECT_EQ(polygon()->getFeatherRadius(), 4);
    EXPECT_EQ(polygon()->blendMode(), SettingsRegion::Additive);
    EXPECT_EQ(storedRegion<CShapeRegion>(*stored(), 1, kPolygon)->getFeatherRadius(), 4);

    // Another kind of layer: the positions go and the actions do nothing.
    view.update(liveLayer(kLayerPos));
    // A whole layer is not a region, so the shape view drops its positions, and the slider and
    // text edits below leave the history as it was.
    EXPECT_EQ(view.layerIndex, -1);
    EXPECT_EQ(view.regionId, -1);
    const int before = Commander::instance()->count();
    view.sldrSize->setValue(3);
    type(view.txtSize, "9");
    settle();
    EXPECT_EQ(Commander::instance()->count(), before);
}

TEST_F(ContextViews, ShapeCloneViewOffersCloneAndBlemishAndCapsBlemishAt400)
{
    ShapeCloneContextView view(nullptr);
    EXPECT_EQ(view.contextViewType(), 11);
    ASSERT_EQ(view.cmbCompMode->count(), 2);
    EXPECT_EQ(view.cmbCompMode->itemData(0, Qt::UserRole).toInt(), 0);
    // Entry 1 carries mode 2, because healing is not offered here; position and mode number
    // differ, so code must go through the entry's data.
    EXPECT_EQ(view.cmbCompMode->itemData(1, Qt::UserRole).toInt(), 2);
    view.update(polygonClone());
    EXPECT_EQ(view.shapeView()->layerIndex, kCloneLayerPos);
    EXPECT_EQ(view.shapeView()->regionId, kPolygonClone);
    EXPECT_EQ(view.shapeView()->sldrSize->value(), 6);
    EXPECT_TRUE(view.btnSwapSource->isEnabled());
    EXPECT_EQ(Commander::instance()->count(), 0);

    QAction* blemish = actions.window->action(DorrinMainWindow::ACT_BLEMISH);
    gesture();
    view.cmbCompMode->setCurrentIndex(1);
    settle();
    EXPECT_EQ(texts(0), QStringList{"Change mode to Blemish "});
    EXPECT_TRUE(blemish->isChecked());
    EXPECT_EQ(polygonClone()->compositionMode(), ICloneRegion::Blemish);
    // The view is filled again so that the feather's limit is the one for the blemish mode, 400.
    view.update(polygonClone());
    EXPECT_EQ(view.shapeView()->sldrSize->maximum(), 400);
    EXPECT_EQ(view.cmbCompMode->currentIndex(), 1);

    gesture();
    view.cmbCompMode->setCurrentIndex(0);
    settle();
    EXPECT_EQ(Commander::instance()->text(1), "Change mode to Clone ");
    EXPECT_FALSE(blemish->isChecked());

    // Swap: one step, source and destination exchanged in the stored region.
    view.update(polygonClone());
    // Taken after the two mode changes and before the swap, so the difference found later is due
    // to the swap alone.
    const QPoint pos = polygonClone()->getPos();
    const QPoint offset = polygonClone()->offset();
    gesture();
    view.btnSwapSource->click();
    settle();
    EXPECT_EQ(Commander::instance()->text(2), "Swap clone source with destination.");
    // The stored settings own the region: kept while it is read.
    const std::unique_ptr<Settings> kept = stored();
    auto* swapped = storedRegion<CShapeRegion>(*kept, kCloneLayerId, kPolygonClone);
    ASSERT_NE(swapped, nullptr);
    EXPECT_NE(std::make_pair(swapped->getPos(), swapped->offset()), std::make_pair(pos, offset));
    undoTo(0);
    EXPECT_EQ(polygonClone()->getPos(), pos);
    // This region starts as a clone, so undoing both mode changes ends there, whereas the circular
    // one in its test went back to healing.
    EXPECT_EQ(polygonClone()->compositionMode(), ICloneRegion::Clone);

    // Heal is not offered: the box keeps its choice, the button goes off.
    polygonClone()->setCompositionMode(ICloneRegion::Heal);
    // Remembered because healing has no entry in this box: update() finds nothing to select and
    // leaves the choice standing.
    const int shown = view.cmbCompMode->currentIndex();
    view.update(polygonClone());
    EXPECT_EQ(view.cmbCompMode->currentIndex(), shown);
    EXPECT_FALSE(view.btnSwapSource->isEnabled());
    view.controller()->onSwapSourceClicked();
    settle();
    // The position is compared, not the count: undoTo() left it at 0, and a newly posted step
    // would move it up.
    EXPECT_EQ(Commander::instance()->index(), 0);
}

TEST_F(ContextViews, ShapePopupChangesTheFeatherThroughTheRegionAndWritesDebugImages)
{
    CShapeRegion* region = polygon();
    AssetPtr<SettingsAsset> settings = hot->settingsAsset();
    QGraphicsScene scene;
    std::unique_ptr<SettingsRegionItem> item(
        region->createGraphicsItem(hot, settings, 1, kLayerPos, kPolygon, &scene, nullptr));
    auto* shapeItem = dynamic_cast<CShapeRegionItem*>(item.get());
    ASSERT_NE(shapeItem, nullptr);

    // Whether the debug button exists is decided when the popup is made, so the key is removed
    // before the first popup and set before the second.
    globals->settings.remove(QLatin1String(Globals::developerModeKey()));
    {
        std::unique_ptr<CHudWidget> plain(region->createPopup());
        auto* popup = dynamic_cast<CShapePopup*>(plain.get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->debugButton(), nullptr);
        EXPECT_EQ(popup->comboBlend->count(), 2);
        popup->setShapeItem(shapeItem);
        popup->show();
        EXPECT_EQ(popup->sldrSize->value(), 4);
        EXPECT_EQ(Commander::instance()->count(), 0) << "showing posts nothing";
        // In contrast to the circle and brush popups, typing here does reach the undo history and
        // the catalogue, because the shape region posts the change itself.
        type(popup->txtSize, "6");
        settle();
        // The region posts its own change, with an empty text.
        EXPECT_EQ(Commander::instance()->count(), 1);
        EXPECT_EQ(Commander::instance()->text(0), "");
        EXPECT_EQ(polygon()->getFeatherRadius(), 6);
        EXPECT_EQ(storedRegion<CShapeRegion>(*stored(), 1, kPolygon)->getFeatherRadius(), 6);
        // The blending row does nothing in the popup.
        popup->comboBlend->setCurrentIndex(1);
        settle();
        EXPECT_EQ(Commander::instance()->count(), 1);
        popup->hide();
    }

    globals->settings.setValue(QLatin1String(Globals::developerModeKey()), Globals::kDeveloperAccessCode);
    std::unique_ptr<CHudWidget> made(region->createPopup());
    auto* popup = dynamic_cast<CShapePopup*>(made.get());
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->debugButton(), nullptr);
    EXPECT_EQ(popup->debugButton()->text(), "Create debug image");
    popup->setShapeItem(shapeItem);
    popup->debugButton()->click();
    const QString folder = CShapePopup::debugFolder();
    EXPECT_EQ(folder, globals->userHome.toQString() + "/region_debug");
    const QString source = folder + "/Polygon.tiff";
    const QString mask = folder + "/Polygon_blurred.tiff";
    // Both names are awaited, since the first file can exist while the second is still to come.
    EXPECT_TRUE(contextviews::spinUntil([&] { return QFile::exists(source) && QFile::exists(mask); }));
    // The files are read back as soon as their names appear, so a name may show up only once its
    // picture is complete. Counting hidden files as well catches a leftover working file.
    QImage written(source);
    EXPECT_FALSE(written.isNull());
    EXPECT_FALSE(QImage(mask).isNull());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
    // Removed again so that popups made later with these settings come up without the debug
    // button.
    globals->settings.remove(QLatin1String(Globals::developerModeKey()));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
