#pragma once
// The top tool bar over a catalogue of three imported photographs, all three chosen, with the
// main window's actions it takes.
#include "../../../Commands/tests/VersionCommandFixture.h"

#include "Asset/AssetHub.h"
#include "UI/Toolbars/TopToolBar.h"
#include "ToolbarFixture.h"
#include "../../Kit/tests/UiDrain.h"

#include <QCoreApplication>

#include <memory>

namespace toolbarfixture {

// The bar and the versions at rest: what a click posted delivered, the tasks it started done.
inline void settle() { drainUi(); }

class TopToolBarCatalogue : public VersionCommands
{
protected:
    void SetUp() override
    {
        // The hub delivers on the thread that made it: the GUI thread, before any worker.
        AssetHub::instance();
        VersionCommands::SetUp();
        globals->systemHome = supportFiles();
        globals->settings.remove(QStringLiteral("LastRun"));
        actions.build();
        top.reset(new TopToolBar(actions.window.get()));
        actions.window->topToolBar = top.get();
        a = item(QStringLiteral("IMG_0001.jpg"));
        b = item(QStringLiteral("IMG_0002.jpg"));
        c = item(QStringLiteral("IMG_0003.tif"));
        choose({a, b, c});
    }
    void TearDown() override
    {
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        Commander::instance()->clear();
        settle();
        actions.window->topToolBar = nullptr;
        top.reset();
        actions.tearDown();
        VersionCommands::TearDown();
    }
    void choose(const QList<SelectionRecord>& records)
    {
        SelectionList& s = actions.top->m_thumbView->m_selection;
        s.beginChange();
        s.setList(records);
        s.endChange();
    }
    AssetPtr<VersionAsset> version(const SelectionRecord& r)
    {
        AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(r.id, "", false));
        AutoUser user;
        if (!v.isNull())
            v->waitBlock(user);
        return v;
    }
    AssetPtr<SettingsAsset> settingsOf(const SelectionRecord& r)
    {
        AssetPtr<VersionAsset> v = version(r);
        AutoUser user;
        AssetPtr<SettingsAsset> s = v->settingsAsset();
        s->waitBlock(user);
        return s;
    }
    void makeHot(const SelectionRecord& r)
    {
        Commander::instance()->setHotness(version(r));
        settle();
    }
    // The main layer's value of an option, as the version's settings asset holds it.
    int option(const SelectionRecord& r, const char* name)
    {
        AssetPtr<SettingsAsset> s = settingsOf(r);
        SettingsLayer* main = s->settings.layerByID(0);
        bool found = false;
        return main && main->options ? main->options->getInt(QLatin1String(name), 0, found) : -99;
    }
    QAction* act(int id) { return actions.window->action(id); }

    MainWindowActions actions;
    std::unique_ptr<TopToolBar> top;
    SelectionRecord a, b, c;
};
} // namespace toolbarfixture
