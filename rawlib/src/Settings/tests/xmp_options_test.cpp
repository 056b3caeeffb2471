// The option helpers: the proxy road changes the main layer in place and keeps the other options;
// the catalogue road posts one change for the target layer; the tracker signals once per change.
#include "../../Pipe/tests/FilterTestSupport.h"
#include "../../Catalogue/tests/CatalogueFixture.h"

#include "Commands/Commander.h"
#include "Asset/ProxyVersionAsset.h"
#include "Options/OptionIds.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/XmpOptions.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "../../../testsupport/OffscreenTestMain.h"

using namespace filtertest;

namespace {


// A settings asset whose settings the test fills; always ready.
AssetPtr<SettingsAsset> readySettings(const AssetPtr<VersionAsset>& version)
{
    AssetPtr<SettingsAsset> s(new SettingsAsset(version));
    // Set by hand, so the settings count as loaded although nothing reads them from anywhere.
    s->setValidFlag(true);
    return s;
}

template <class Base>
class OwnSettingsVersion : public Base
{
public:
    explicit OwnSettingsVersion(const DbID& id) : Base(BaseAssetPtr(), testAllocator(), id) {}
    bool valid() override { return true; }
    AssetPtr<SettingsAsset> settingsAsset() override
    {
        if (m_settings.isNull())
            m_settings = readySettings(AssetPtr<VersionAsset>(this));
        return m_settings;
    }
    AssetPtr<SettingsAsset> m_settings;
};

class OptionHelpers : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureEnvironment();
    }
};

TEST_F(OptionHelpers, ProxySetterKeepsOtherOptionsAndAddsNoHistory)
{
    auto* proxy = new OwnSettingsVersion<ProxyVersionAsset>(DbID(db, 5));
    // Keeps the version alive for the whole test, as the helper and the checks below work through
    // the raw pointer.
    AssetPtr<VersionAsset> hold(proxy);
    XmpOptions::ProxyHelper helper(proxy);
    // empty settings: nothing to read
    {
        LogCapture log;
        EXPECT_FALSE(helper.getOptions([](const OptionList&) { return true; }));
        EXPECT_TRUE(log.lines().contains(QStringLiteral("XmpOptions::ProxyHelper::getOptions: null layer or its options.")))
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    // This reference stays good to the end because settingsAsset() returns the same object every
    // time.
    Settings& settings = proxy->settingsAsset()->settings;
    // Replaces the empty settings with a set that has a layer 0 with options, which the calls
    // below dereference.
    settings = Settings(true);
    settings.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, 1.0, false);
    // A second option the setter never touches: its 12 must survive the exposure change from 1.0
    // to -0.5, which shows that the options are edited and not replaced.
    settings.layerByID(0)->options->setInt(QStringLiteral("cont"), 0, 12);
    // Starts at -1 so that the 0 expected below can only come from setOptions.
    settings.curLayer = -1;
    // A callback that returns false makes setOptions report false as well.
    EXPECT_FALSE(helper.setOptions([](OptionList&) { return false; }));
    ASSERT_TRUE(helper.setOptions([](OptionList& o) {
        o.setDouble(OptionId::kExposureval, 0, -0.5, false);
        return true;
    }));
    bool found = false;
    EXPECT_DOUBLE_EQ(settings.layerByID(0)->options->getDouble(OptionId::kExposureval, 0, found), -0.5);
    EXPECT_EQ(settings.layerByID(0)->options->getInt(QStringLiteral("cont"), 0, found), 12);
    EXPECT_EQ(settings.curLayer, 0);
    EXPECT_TRUE(proxy->settingsAsset()->history.isEmpty());
    double read = 0;
    EXPECT_TRUE(helper.getOptions([&](const OptionList& o) {
        bool f = false;
        read = o.getDouble(OptionId::kExposureval, 0, f);
        return f;
    }));
    EXPECT_DOUBLE_EQ(read, -0.5);
}

TEST_F(OptionHelpers, HelperPostsOneChangeForTheTargetLayer)
{
    auto* version = new OwnSettingsVersion<VersionAsset>(DbID(db, 77));
    AssetPtr<VersionAsset> hold(version);
    Settings& settings = version->settingsAsset()->settings;
    settings = Settings(true);
    auto* three = new SettingsLayer(new OptionList(true), {});
    // Id 3 and position 2 differ on purpose, so a mix-up of the two fails the checks in the loop.
    three->layerId = 3;
    three->layerPos = 2;
    // Disabled here to give the enabled() check in the loop something to prove.
    three->setEnabled(false);
    settings.addLayer(three);
    settings.curLayer = 3;

    Commander* stack = Commander::instance();
    struct Case {
        int layerId;
        int expectedId;
        // Layer id -1 falls back to curLayer, so the first case must land on id 3 at position 2;
        // the second names layer 0 outright, although layer 3 is current.
        int expectedPos;
    } cases[] = {{-1, 3, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
        // The stack is shared through instance(), so the test counts from what is already there.
        // The old count is also the index of the new command: with 4 commands before, the new one
        // sits at index 4.
        const int before = stack->count();
        XmpOptions::Helper helper(version, c.layerId);
        ASSERT_TRUE(helper.setOptions(QStringLiteral("Exposure"), [](OptionList& o) {
            o.setDouble(OptionId::kExposureval, 0, 0.25, false);
            return true;
        }));
        ASSERT_EQ(stack->count(), before + 1);
        EXPECT_EQ(stack->text(before), QStringLiteral("Exposure"));
        // The cast gives null for any other kind of command, and the assertion after it stops the
        // test before a null is used.
        auto* cmd = dynamic_cast<const SettingsChangedCmd*>(stack->command(before));
        ASSERT_TRUE(cmd && cmd->settings);
        // The version holds both layer 0 and layer 3, but the command may carry the changed one
        // alone.
        ASSERT_EQ(cmd->settings->layers.size(), 1);
        SettingsLayer* l = cmd->settings->layers.first();
        EXPECT_EQ(l->layerId, c.expectedId);
        EXPECT_EQ(l->layerPos, c.expectedPos);
        EXPECT_TRUE(l->enabled()); // a change layer enables a disabled target
        bool found = false;
        EXPECT_DOUBLE_EQ(l->options->getDouble(OptionId::kExposureval, 0, found), 0.25);
    }
    // No layer has id 9, so getOptions must fail even though the callback would return true.
    XmpOptions::Helper missing(version, 9);
    EXPECT_FALSE(missing.getOptions([](const OptionList&) { return true; }));
}

TEST_F(OptionHelpers, TrackerSignalsOncePerChange)
{
    XmpOptions::Tracker tracker;
    int hot = 0, options = 0;
    QObject::connect(&tracker, &XmpOptions::Tracker::photoHotnessChanged, [&] { ++hot; });
    QObject::connect(&tracker, &XmpOptions::Tracker::hotPhotoOptionsChanged, [&] { ++options; });
    AssetPtr<VersionAsset> version(new OwnSettingsVersion<VersionAsset>(DbID(db, 12)));
    tracker.onHotnessChanged(version);
    // The same version again is no change, so the count must stay at 1.
    tracker.onHotnessChanged(version);
    EXPECT_EQ(hot, 1);
    EXPECT_EQ(tracker.hotVersion(), version);
    // Both the version and its settings are requested at the tracker's own priority.
    EXPECT_TRUE(tracker.holds(version.asset()));
    EXPECT_EQ(tracker.priority(version.asset()), tracker.basePriority());
    EXPECT_TRUE(tracker.holds(version->settingsAsset().asset()));
    EXPECT_EQ(tracker.priority(version->settingsAsset().asset()), tracker.basePriority());
    Settings change(false);
    tracker.settingsChanged(version->settingsAsset(), version, &change, true);
    // The two calls differ only in the last flag, and just one of them may signal.
    tracker.settingsChanged(version->settingsAsset(), version, &change, false);
    EXPECT_EQ(options, 1);
    // Going to a null version counts as a change too, and the tracker must then drop its requests
    // for both the version and its settings.
    tracker.onHotnessChanged(AssetPtr<VersionAsset>());
    EXPECT_EQ(hot, 2);
    EXPECT_FALSE(tracker.holds(version.asset()));
    EXPECT_FALSE(tracker.holds(version->settingsAsset().asset()));
}

} // namespace

LMV_OFFSCREEN_TEST_MAIN(QApplication)
