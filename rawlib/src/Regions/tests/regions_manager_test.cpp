// The region manager: every edit posts one change set with its undo text on the command stack and
// leaves the live layers alone; the layer limit, the heal/clone layer, deleting, duplicating,
// renaming and the delete-region event.
#include "../../Pipe/tests/FilterTestSupport.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include "Regions/CircularRegion.h"
#include "Commands/Commander.h"
#include "Regions/RegionManager.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Regions/SettingsRegionItem.h"
#include "Regions/ShapeCloneRegions.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "../../../testsupport/OffscreenTestMain.h"

using namespace filtertest;

namespace {

// Runs the region manager against a settings object held in memory and reads back what it pushed
// on the shared command stack. The fixture makes this version the hot one; tests then build layers
// straight into its live settings, call refresh() so the manager takes note, and invoke an edit.
// posted() turns the resulting commands into text and change set pairs. Since the commands leave
// the live settings as they were, successive edits in one test all start from the same state.
class HotVersion : public VersionAsset
{
public:
    explicit HotVersion(const DbID& id) : VersionAsset(BaseAssetPtr(), testAllocator(), id)
    {
        m_settings = AssetPtr<SettingsAsset>(new SettingsAsset(AssetPtr<VersionAsset>(this)));
        m_settings->setValidFlag(true);
    }
    bool valid() override { return true; }
    AssetPtr<SettingsAsset> settingsAsset() override { return m_settings; }
    AssetPtr<SettingsAsset> m_settings;
};

// One command seen on the stack. The change pointer is borrowed from the command, so it must not
// be deleted here, and it stays null when the command is not a SettingsChangedCmd.
struct Posted {
    QString text;
    Settings* change = nullptr;
};

class RegionManagerTest : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureEnvironment();
        // The refusal hook is replaced by a counter. The lambda captures nothing, which is why
        // s_refusals has to be static, and why it is reset for each test.
        CRegionManager::s_tooManyLayers = [] { ++s_refusals; };
        s_refusals = 0;
        version = new HotVersion(DbID(db, 77));
        hold = AssetPtr<VersionAsset>(version);
        // Starts from fresh settings that already contain the main layer, id 0, so layer counts in
        // the tests include it.
        settings().operator=(Settings(true));
        Commander::instance()->hotVersion = hold;
        manager.reset(new CRegionManager);
        manager->hotnessChanged(hold);
        // Taken last: the command stack is shared through the singleton and may hold earlier
        // commands, so only entries from this index on belong to the test.
        start = Commander::instance()->count();
    }
    void TearDown() override
    {
        // The manager goes first, while the hot version and the catalogue still exist.
        manager.reset();
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        Catalogue::TearDown();
    }
    Settings& settings() { return version->m_settings->settings; }
    // Adds a layer directly to the live settings, bypassing the manager, so no command is posted.
    // Id and position are separate arguments because several tests need them to differ.
    SettingsLayer* layer(int id, int pos, const char* name)
    {
        auto* l = new SettingsLayer(new OptionList(true), {});
        l->layerId = id;
        l->layerPos = pos;
        l->name = BString(name);
        settings().addLayer(l);
        return l;
    }
    // Tells the manager about edits the test made directly in the live settings.
    void refresh() { manager->settingsChanged(version->m_settings, hold, &settings(), false); }
    // Collects the commands from start up to the current count, oldest first. Moving start forward
    // hides the earlier ones.
    QList<Posted> posted() const
    {
        QList<Posted> out;
        Commander* c = Commander::instance();
        for (int i = start; i < c->count(); ++i) {
            auto* cmd = dynamic_cast<const SettingsChangedCmd*>(c->command(i));
            out.append({c->text(i), cmd ? cmd->settings : nullptr});
        }
        return out;
    }

    static inline int s_refusals = 0;
    HotVersion* version = nullptr;
    AssetPtr<VersionAsset> hold;
    std::unique_ptr<CRegionManager> manager;
    int start = 0;
};

TEST_F(RegionManagerTest, AddLayerNamesItAfterItsPositionAndMakesItCurrent)
{
    manager->addLayer();
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("New Layer: Adjust Layer 1"));
    ASSERT_EQ(out[0].change->layers.size(), 1);
    SettingsLayer* l = out[0].change->layers.first();
    EXPECT_EQ(l->layerPos, 1);
    EXPECT_EQ(out[0].change->curLayer, l->layerId);
    EXPECT_EQ(settings().layers.size(), 1); // the live settings are changed only by the command
}

TEST_F(RegionManagerTest, TheLayerLimitAndTheHealCloneLayer)
{
    // Creates one layer less than the limit; together with the main layer the settings are then
    // exactly full.
    for (int i = 1; i < CRegionManager::kLayerLimit; ++i)
        layer(i, i, "L");
    refresh();
    // Selects an ordinary layer, because duplicating the main layer does nothing and would not
    // reach the limit check.
    settings().curLayer = 3;
    EXPECT_FALSE(manager->canAddLayer(false));
    EXPECT_TRUE(manager->canAddLayer(true));
    manager->addLayer();
    manager->duplicateCurrentLayer();
    // One refusal from addLayer and one from duplicateCurrentLayer.
    EXPECT_EQ(s_refusals, 2);
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_TRUE(manager->addHealCloneLayer());
    QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("New Layer: Heal/Clone/Blemish Layer"));
    EXPECT_EQ(out[0].change->layers.first()->layerId, Settings::kHealCloneLayerId);
    // The new layer takes position 1 even though an ordinary layer already sits there.
    EXPECT_EQ(out[0].change->layers.first()->layerPos, 1);
    // The posted command did not touch the live settings, so the layer is put in by hand to show
    // that a second one is turned down.
    layer(Settings::kHealCloneLayerId, 11, "Heal");
    EXPECT_FALSE(manager->addHealCloneLayer());
    EXPECT_EQ(posted().size(), 1);
}

TEST_F(RegionManagerTest, DeleteRenameEnableInvertAndSelect)
{
    SettingsLayer* one = layer(1, 1, "Adjust Layer 1");
    layer(2, 2, "Adjust Layer 2");
    // Id 4 at position 3, so the expected values below reveal which of the two numbers an edit
    // uses.
    SettingsLayer* four = layer(4, 3, "Adjust Layer 3");
    auto* poly = new CPolygonRegion({QPoint(0, 0), QPoint(9, 0), QPoint(9, 9)});
    poly->regionid = 5;
    poly->regionpos = 2;
    four->addRegion(poly);
    settings().curLayer = 4;
    refresh();
    manager->deleteLayer(four);
    manager->deleteLayer(one);
    manager->deleteLayer(manager->getLayer(0)); // the main layer: nothing
    manager->setLayerName(manager->getLayer(2), QStringLiteral("Sky"));
    manager->setLayerEnabled(one, true); // already enabled: nothing
    manager->setLayerEnabled(one, false);
    manager->invertCurrentLayer();
    manager->deleteRegion(poly);
    manager->setCurrentLayer(one, nullptr);
    const QList<Posted> out = posted();
    // Nine calls, of which two do nothing: deleting the main layer and enabling an enabled layer.
    ASSERT_EQ(out.size(), 7);
    EXPECT_EQ(out[0].text, QStringLiteral("Delete Layer: 3"));
    // The selection falls to the layer one position lower: from position 3 to id 2 here, and from
    // position 1 to the main layer, 0, in the next deletion.
    EXPECT_EQ(out[0].change->curLayer, 2);
    EXPECT_EQ(out[0].change->delLayers, QList<int>{4});
    EXPECT_EQ(out[1].text, QStringLiteral("Delete Layer: 1"));
    EXPECT_EQ(out[1].change->curLayer, 0);
    // The undo text carries the old name, the change set the new one.
    EXPECT_EQ(out[2].text, QStringLiteral("Change Layer Name: Adjust Layer 2"));
    EXPECT_EQ(out[2].change->layers.first()->name.toQString(), QStringLiteral("Sky"));
    EXPECT_EQ(out[3].text, QStringLiteral("Disable Layer: Adjust Layer 1"));
    EXPECT_FALSE(out[3].change->layers.first()->enabled());
    // This text shows the id, 4, whereas the delete text for the same layer showed 3.
    EXPECT_EQ(out[4].text, QStringLiteral("Invert Layer: 4"));
    EXPECT_TRUE(out[4].change->layers.first()->options->getBool(QStringLiteral("invertRegions")));
    // The text ends in the region's position, 2, while the list of deleted regions holds its id,
    // 5.
    EXPECT_EQ(out[5].text, QStringLiteral("Delete Region: Polygon2"));
    EXPECT_EQ(out[5].change->layers.first()->deletedRegions, QList<int>{5});
    EXPECT_EQ(out[6].text, QStringLiteral("Select Layer: Adjust Layer 1"));
    // Selecting a layer with a null region is recorded as -2.
    EXPECT_EQ(out[6].change->layers.first()->currentRegion, -2);
    EXPECT_EQ(manager->layerName(manager->getLayer(0)), QStringLiteral("Main Layer"));
    EXPECT_TRUE(one->enabled()); // live layers untouched
}

TEST_F(RegionManagerTest, DuplicatingTheHealCloneLayerGivesPlainRegions)
{
    SettingsLayer* heal = layer(Settings::kHealCloneLayerId, 1, "Heal/Clone/Blemish Layer");
    auto* pc = new PolygonCloneRegion;
    for (const QPoint& p : {QPoint(0, 0), QPoint(9, 0), QPoint(9, 9)})
        pc->addPoint(p, -1);
    pc->regionid = 1;
    pc->regionpos = 0;
    heal->addRegion(pc);
    auto* cc = new CircularCloneRegion;
    cc->regionid = 2;
    cc->regionpos = 1;
    cc->setCompositionMode(ICloneRegion::Clone);
    heal->addRegion(cc);
    settings().curLayer = Settings::kHealCloneLayerId;
    refresh();
    manager->duplicateCurrentLayer();
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Duplicate Heal/Clone/Blemish Layer"));
    SettingsLayer* copy = out[0].change->layers.first();
    EXPECT_EQ(copy->name.toQString(), QStringLiteral("Heal/Clone/Blemish Layer Copy"));
    // Unlike addLayer, duplicating keeps the source layer current.
    EXPECT_EQ(out[0].change->curLayer, Settings::kHealCloneLayerId);
    ASSERT_EQ(copy->regions.size(), 2);
    EXPECT_EQ(copy->regions.value(1)->type(), SettingsRegion::Polygon);
    EXPECT_STREQ(copy->regions.value(1)->regionText(), "Polygon");
    EXPECT_EQ(copy->regions.value(2)->type(), SettingsRegion::Circular);
    // Both maps must lead to the same region object, one keyed by id and the other by position.
    EXPECT_EQ(copy->regionsByPosition.value(0), copy->regions.value(1));

    // composition mode: only clone regions
    start = Commander::instance()->count();
    manager->setCompositionMode(heal, cc, ICloneRegion::Heal);
    auto* plain = new CircularSettingsRegion;
    manager->setCompositionMode(heal, plain, ICloneRegion::Heal);
    // This region was never added to a layer, so the test still owns it.
    delete plain;
    const QList<Posted> modes = posted();
    ASSERT_EQ(modes.size(), 1);
    EXPECT_EQ(modes[0].text, QStringLiteral("Change mode to Heal "));
    // The id of the changed region, not its position, which is 1.
    EXPECT_EQ(modes[0].change->layers.first()->currentRegion, 2);
    auto* changed = dynamic_cast<ICloneRegion*>(modes[0].change->layers.first()->regions.value(2));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->compositionMode(), ICloneRegion::Heal);
    EXPECT_EQ(cc->compositionMode(), ICloneRegion::Clone) << "the live region waits for the change";
}

// The main layer is no layer of regions: it is neither inverted nor duplicated.
TEST_F(RegionManagerTest, TheMainLayerIsNeitherInvertedNorDuplicated)
{
    layer(1, 1, "Adjust Layer 1");
    settings().curLayer = 0;
    refresh();
    // Without a main layer the edits below could post nothing for the wrong reason.
    ASSERT_TRUE(settings().layerByID(0)) << "the main layer";
    manager->invertCurrentLayer();
    manager->duplicateCurrentLayer();
    EXPECT_TRUE(posted().isEmpty());
    settings().curLayer = 1;
    refresh();
    // The same call now posts, which shows that the silence above came from the main layer being
    // current.
    manager->invertCurrentLayer();
    ASSERT_EQ(posted().size(), 1);
    EXPECT_EQ(posted()[0].text, QStringLiteral("Invert Layer: 1"));
}

TEST_F(RegionManagerTest, DeleteRegionEventReachesDeleteRegion)
{
    SettingsLayer* one = layer(1, 1, "Adjust Layer 1");
    auto* c = new CircularSettingsRegion;
    c->regionid = 3;
    c->regionpos = 0;
    one->addRegion(c);
    refresh();
    // Region 3 exists but layer 7 does not, so the event is reported as unhandled. It can live on
    // the stack because event() is called directly.
    DeleteRegionEvent missingLayer(7, 3);
    EXPECT_FALSE(manager->event(&missingLayer));
    // Goes through Qt's queue, which takes ownership of the event, hence the heap allocation;
    // processEvents() then delivers it.
    QCoreApplication::postEvent(manager.get(), new DeleteRegionEvent(1, 3));
    QCoreApplication::processEvents();
    const QList<Posted> out = posted();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].text, QStringLiteral("Delete Region: Circular0"));
}

} // namespace

// The queued event test needs an application object, so main is set up with a QApplication.
LMV_OFFSCREEN_TEST_MAIN(QApplication)
