/*
 * Gives each test its own Globals and an empty presets home below a temporary folder, and takes
 * them down again afterwards. Tests fill the home with writePreset and makeDir, set the hot
 * version with makeHot and the selection with select, then read results back through exists, names
 * and stored. The selection reaches the code under test through topSelectionList, which is defined
 * here and returns the list that select prepared.
 */
#pragma once
// A presets home in a temporary user folder, a hot version with settings, and the organize
// window's selection as the tests set it.
#include "../../../Pipe/tests/FilterTestSupport.h"

#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsItem.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Browser/SelectionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
SelectionList* g_selection = nullptr;
}

// Not inline, so only one source file of a test program may include this header; a second would
// define the function twice.
SelectionList* CommandServices::topSelectionList()
{
    return g_selection;
}

namespace presetsfixture {

inline QApplication* guiApp()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "presets_test";
    static char* argv[] = {name, nullptr};
    // Has to be set before the application is made; a platform chosen from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class HotVersion : public VersionAsset
{
public:
    explicit HotVersion(const DbID& id) : VersionAsset(BaseAssetPtr(), filtertest::testAllocator(), id)
    {
        m_settings = AssetPtr<SettingsAsset>(new SettingsAsset(AssetPtr<VersionAsset>(this)));
        m_settings->setValidFlag(true);
        m_settings->settings = Settings(true);
    }
    // The version reports itself valid from the start, and its settings asset is flagged valid
    // too, so neither depends on a load.
    bool valid() override { return true; }
    AssetPtr<SettingsAsset> settingsAsset() override { return m_settings; }
    AssetPtr<SettingsAsset> m_settings;
};

class Presets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApp();
        ASSERT_TRUE(home.isValid());
        // Set before the environment and Globals are made, so paths taken from these variables
        // fall inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        filtertest::ensureEnvironment();
        m_globals.reset(new Globals);
        m_globals->userHome = BString(home.path() + "/user");
        m_globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR) + "/lib/lumivant/supportfiles");
        // Stored arrays must not leak from one test into the next.
        m_globals->settings.clear();
        globals = m_globals.get();
        QDir().mkpath(presets());
        QDir().mkpath(home.path() + "/data"); // the home trash lives there
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        Commander::instance()->clear();
        // Cleared before the list is freed, so topSelectionList cannot return a dangling pointer.
        g_selection = nullptr;
        m_list.reset();
        // Needs globals, so it comes before the pointer is cleared and the object behind it
        // destroyed.
        globals->settings.clear();
        globals = nullptr;
        m_globals.reset();
    }

    QString presets() const { return home.path() + "/user/Presets"; }
    // A preset file below the presets home ("Looks/Warm" gives Presets/Looks/Warm.xmp).
    void writePreset(const QString& relative, double exposure = 0.5)
    {
        const QString file = presets() + "/" + relative + ".xmp";
        QDir().mkpath(QFileInfo(file).path());
        Settings s(true);
        s.layerByID(0)->options->setDouble(QStringLiteral("exposureval"), 0, exposure);
        XQString text;
        // A failed ASSERT leaves only this helper; the test itself runs on without the file.
        ASSERT_TRUE(s.writeToString(text));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.value().toUtf8());
    }
    void makeDir(const QString& relative) { QDir().mkpath(presets() + "/" + relative); }
    bool exists(const QString& relative) const { return QFileInfo::exists(presets() + "/" + relative); }
    static QStringList names(const CPresetsItem* item)
    {
        QStringList out;
        for (const CPresetsItem* c : item->children())
            out << c->name();
        return out;
    }
    QStringList stored(const QString& array)
    {
        QStringList out;
        QSettings& s = globals->settings;
        s.beginGroup("Presets");
        // An array that was never stored has size 0, so the result is an empty list.
        const int n = s.beginReadArray(array);
        for (int i = 0; i < n; ++i) {
            s.setArrayIndex(i);
            out << s.value("path").toString();
        }
        // The settings object is shared, so the array and the group must both be closed, or later
        // reads would start below "Presets".
        s.endArray();
        s.endGroup();
        return out;
    }

    HotVersion* makeHot(const DbID& id)
    {
        auto* v = new HotVersion(id);
        m_hot = AssetPtr<VersionAsset>(v);
        Commander::instance()->hotVersion = m_hot;
        return v;
    }

    // Selects the versions and marks the first `active` of them active.
    void select(const QList<DbID>& versions, int active = 0)
    {
        m_list.reset(new SelectionList);
        QList<SelectionRecord> records;
        // Made-up ids, counted up from 900001 so that the records differ.
        quint64 hid = 900000;
        for (int i = 0; i < versions.size(); ++i) {
            SelectionRecord r(HID(versions[i].db, ++hid), DbID(), versions[i]);
            r.setFlag(SelectionRecord::Visible, true);
            // With active = 1 only the first version is marked; with the default 0 none is.
            r.setFlag(SelectionRecord::Active, i < active);
            records << r;
        }
        m_list->beginChange();
        m_list->setList(records);
        m_list->endChange();
        // Published last, once the list is filled.
        g_selection = m_list.get();
    }

    // Declared first and so destroyed last: the folder outlives the members that may still use it.
    QTemporaryDir home;
    std::unique_ptr<Globals> m_globals;
    std::unique_ptr<SelectionList> m_list;
    AssetPtr<VersionAsset> m_hot;
};

} // namespace presetsfixture
