// The region and layer context views and the region popups on a version of a catalogue on disk:
// the circle view's size and feather rules, the circle popup's live radii, the brush size's lower
// bound, the clone views' limits, mode and swap, the layer opacity, and the shape views' feather and
// blending. Every undoable edit is one step whose change the catalogue's rows hold, and undo
// restores them.
#include "ContextViewFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "CircularRegionItem.h"
#include "LayerContextView.h"
#include "RegionContextViews.h"
#include "RegionPopups.h"
#include "ShapeContextViews.h"
#include "ShapeRegionItem.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace contextviews;

namespace {

void type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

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
    // Waits for the region manager to take the last change.
    void settle() { spin(60); }
    // Undoes every step pushed since `from`.
    void undoTo(int from)
    {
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
    EXPECT_EQ(view.sldrSize->value(), 100);
    EXPECT_EQ(view.txtSize->text(), "100");
    EXPECT_EQ(view.sldrFeather->value(), 10);
    EXPECT_EQ(view.txtFeather->text(), "10");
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
    const int start = Commander::instance()->index();
    gesture();
    type(view.txtSize, "1500");
    settle();
    EXPECT_EQ(view.sldrSize->value(), 1000);
    EXPECT_EQ(texts(start), QStringList{"Resize Circle"});
    EXPECT_EQ(circle()->rad1, 500);
    EXPECT_EQ(storedRegion<CircularSettingsRegion>(*stored(), 1, kCircle)->rad1, 500);

    // Feather typed: outer = inner + feather.
    view.update(circle());
    const int feather = Commander::instance()->index();
    gesture();
    type(view.txtFeather, "25");
    settle();
    EXPECT_EQ(texts(feather), QStringList{"Resize Feather"});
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
    view.comboBlend->setCurrentIndex(1);
    settle();
    EXPECT_EQ(texts(blend), QStringList{"Change Blending Mode"});
    EXPECT_EQ(circle()->blendMode(), SettingsRegion::Subtractive);
    EXPECT_EQ(storedRegion<CircularSettingsRegion>(*stored(), 1, kCircle)->blendMode(), SettingsRegion::Subtractive);

    undoTo(0);
    EXPECT_EQ(circle()->rad1, 50);
    EXPECT_EQ(circle()->rad2, 60);
    EXPECT_EQ(circle()->blendMode(), SettingsRegion::Additive);
    EXPECT_EQ(storedRegion<CircularSettingsRegion>(*stored(), 1, kCircle)->rad1, 50);
}

TEST_F(ContextViews, CircleViewShowsNothingForOtherLayersAndHidesBlendingForClones)
{
    CircleContextView view(nullptr, false);
    view.update(circle());
    ASSERT_EQ(view.layerIndex, kLayerPos);
    view.update(brush());
    EXPECT_EQ(view.layerIndex, -1);
    EXPECT_EQ(view.regionId, -1);
    view.sldrSize->setValue(300);
    type(view.txtFeather, "40");
    settle();
    EXPECT_EQ(Commander::instance()->count(), 0);
    view.update(circleClone());
    EXPECT_TRUE(view.comboBlend->isHidden());
    EXPECT_TRUE(view.lblBlend->isHidden());
    view.update(nullptr);
    EXPECT_EQ(view.layerIndex, -1);
}

TEST_F(ContextViews, CirclePopupChangesTheLiveRadiiWithoutUndoSteps)
{
    CircularSettingsRegion* region = circle();
    ASSERT_NE(region, nullptr);
    AssetPtr<SettingsAsset> settings = hot->settingsAsset();
    std::unique_ptr<SettingsRegionItem> item(
        region->createGraphicsItem(hot, settings, 1, kLayerPos, kCircle, nullptr, nullptr));
    auto* circleItem = dynamic_cast<CircularRegionItem*>(item.get());
    ASSERT_NE(circleItem, nullptr);
    CCirclePopup popup(nullptr);
    EXPECT_EQ(popup.objectName(), "CCirclePopup");
    popup.setCircularRegionItem(circleItem);
    popup.show();
    EXPECT_EQ(popup.form().sldrSize->value(), 100);
    EXPECT_EQ(popup.form().sldrFeather->value(), 10);
    // 1500 typed: the slider stops at 1000, the radius is the typed half.
    type(popup.form().txtSize, "1500");
    EXPECT_EQ(popup.form().sldrSize->value(), 1000);
    EXPECT_EQ(region->rad1, 750);
    EXPECT_EQ(region->rad2, 760);
    type(popup.form().txtFeather, "30");
    EXPECT_EQ(region->rad2, 780);
    EXPECT_EQ(Commander::instance()->count(), 0);
    popup.hide();
}

TEST_F(ContextViews, BrushViewKeepsTheSizeAboveTwoAndNeverShowsBlending)
{
    BrushContextView view(nullptr, true);
    view.update(brush());
    EXPECT_EQ(view.sldrSize->value(), 40);
    EXPECT_EQ(view.sldrIntensity->value(), 50);
    EXPECT_EQ(view.txtIntensity->text(), "50");
    EXPECT_TRUE(view.comboBlend->isHidden());
    EXPECT_TRUE(view.modeGroup()->button(0)->isChecked());
    for (const char* typed : {"0", "text"}) {
        SCOPED_TRACE(typed);
        brush()->setBrushSize(40);
        type(view.txtSize, typed);
        EXPECT_EQ(brush()->brushSize(), 2);
        EXPECT_EQ(view.sldrSize->value(), 2);
    }
    type(view.txtIntensity, "25");
    EXPECT_DOUBLE_EQ(brush()->intensity(), 0.25);
    view.modeGroup()->button(1)->click();
    EXPECT_EQ(brush()->paintMode(), CBrushRegion::PaintEraser);
    view.chkStrokes->setChecked(true);
    EXPECT_TRUE(brush()->doesShowStrokes());
    EXPECT_EQ(Commander::instance()->count(), 0) << "live edits make no undo step";

    gesture();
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
    auto* shapeItem = dynamic_cast<CShapeRegionItem*>(item.get());
    ASSERT_NE(shapeItem, nullptr);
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
        circleClone()->setCompositionMode(c.mode);
        view.update(circleClone());
        EXPECT_EQ(view.circleView()->sldrSize->maximum(), c.size);
        EXPECT_EQ(view.circleView()->sldrFeather->maximum(), c.feather);
        EXPECT_EQ(view.btnSwapSource->isEnabled(), c.swap);
        EXPECT_EQ(view.cmbCompMode->itemData(view.cmbCompMode->currentIndex(), Qt::UserRole).toInt(), int(c.mode));
        EXPECT_EQ(view.circleView()->sldrSize->value(), 40);
        EXPECT_EQ(view.circleView()->layerIndex, kCloneLayerPos);
    }
    EXPECT_EQ(Commander::instance()->count(), 0) << "filling posts nothing";

    // Heal: a click does nothing.
    circleClone()->setCompositionMode(ICloneRegion::Heal);
    view.update(circleClone());
    view.controller()->onSwapSourceClicked();
    EXPECT_EQ(Commander::instance()->count(), 0);

    // Choosing Blemish: one step, the tool bar's blemish tool checked.
    QAction* blemish = actions.window->action(DorrinMainWindow::ACT_BLEMISH);
    blemish->setChecked(false);
    gesture();
    view.cmbCompMode->setCurrentIndex(2);
    settle();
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
    EXPECT_NE(std::make_pair(swapped->centre, swapped->offset()), std::make_pair(centre, offset));
    undoTo(0);
    EXPECT_EQ(circleClone()->compositionMode(), ICloneRegion::Heal);
    EXPECT_EQ(circleClone()->centre, centre);
    EXPECT_EQ(circleClone()->offset(), offset);

    // Not a clone region: the positions go, the controls stay.
    view.update(circle());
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
    auto opacityOf = [](SettingsLayer* l) {
        bool found = false;
        const double o = l && l->options ? l->options->getDouble(210, 0, found) : -1;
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
    EXPECT_EQ(view.sldrOpacity->value(), 500);

    undoTo(0);
    EXPECT_DOUBLE_EQ(opacityOf(stored()->layerByID(1)), -1.0);

    // 0.9999 shows as 999 and 100.0.
    liveLayer(kLayerPos)->options->setDouble(210, 0, 0.9999, false);
    view.update(liveLayer(kLayerPos));
    EXPECT_EQ(view.sldrOpacity->value(), 999);
    EXPECT_EQ(view.spinOpacity->text(), "100.0");

    // The main layer hides the view, and a view on index 0 changes nothing.
    view.show();
    view.update(liveLayer(0));
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.layerIndex, 0);
    const int before = Commander::instance()->count();
    view.sldrOpacity->setValue(300);
    view.spinOpacity->setValue(10.0);
    settle();
    EXPECT_EQ(Commander::instance()->count(), before);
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
    actions.window->topToolBar = nullptr;
    const int size = shape.sldrSize->value();
    shape.update(polygonClone());
    EXPECT_EQ(shape.regionId, kPolygon);
    EXPECT_EQ(shape.layerIndex, kLayerPos);
    EXPECT_EQ(shape.sldrSize->value(), size);
    circleView.update(circleClone());
    EXPECT_EQ(circleView.layerIndex, kLayerPos);
    circleView.sldrSize->setValue(500);
    settle();
    EXPECT_EQ(Commander::instance()->count(), 0);
    actions.window->topToolBar = top.get();
}

} // namespace

LMV_XDG_SANDBOX_MAIN
