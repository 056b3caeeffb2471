// The top tool bar shows the rating, label and flag a settings change holds; the options the
// change lists as removed clear only when it holds none of the three.
#include "../../../Commands/tests/VersionCommandFixture.h"

#include "Asset/AssetHub.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Toolbars/TopToolBar.h"
#include "ToolbarFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace toolbarfixture;

namespace {

void spin(int ms = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ToolbarChangeShown : public VersionCommands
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
        spin(20);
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
        spin(20);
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

TEST_F(ToolbarChangeShown, AChangeHoldingOneOfRatingLabelAndFlagShowsItDespiteItsRemovedList)
{
    const struct {
        const char* held;
        int value;
        SelectionRecord record;
    } cases[] = {{"rating", 3, a}, {"label", 2, b}, {"tag", 1, c}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        choose({c.record});
        makeHot(c.record);
        top->ratingButton(4)->click();
        act(26)->trigger();
        top->pickButton()->click();
        spin(50);
        ASSERT_EQ(TopToolBar::iconNameOf(top->ratingButton(4)->defaultAction()), "/images/star_on.svg");
        const QString labelIcon = TopToolBar::iconNameOf(top->labelMenu()->menuAction());
        const QString pickIcon = TopToolBar::iconNameOf(top->pickButton()->defaultAction());
        ASSERT_EQ(pickIcon, "/images/action-pick-on.svg");
        // A change holding one of the three that also lists all three as removed.
        Settings change(true);
        SettingsLayer* main = change.layerByID(0);
        main->options->setInt(QLatin1String(c.held), 0, c.value);
        main->removedOptions = new OptionList(false);
        for (const char* name : {"rating", "label", "tag"})
            main->removedOptions->setInt(QLatin1String(name), 0, 0);
        top->settingsChanged(settingsOf(c.record), version(c.record), &change, false);
        const QString held = QLatin1String(c.held);
        if (held == "rating") {
            for (int k = 1; k <= 5; ++k)
                EXPECT_EQ(TopToolBar::iconNameOf(top->ratingButton(k)->defaultAction()),
                          k <= 3 ? "/images/star_on.svg" : "/images/star_off.svg") << k;
        } else {
            EXPECT_EQ(TopToolBar::iconNameOf(top->ratingButton(4)->defaultAction()), "/images/star_on.svg")
                << "the rating shown stays";
        }
        if (held == "label")
            EXPECT_TRUE(top->colorWell(2)->isChecked());
        else
            EXPECT_EQ(TopToolBar::iconNameOf(top->labelMenu()->menuAction()), labelIcon) << "the label shown stays";
        if (held == "tag")
            EXPECT_EQ(TopToolBar::iconNameOf(top->pickButton()->defaultAction()), "/images/action-pick-on.svg");
        else
            EXPECT_EQ(TopToolBar::iconNameOf(top->pickButton()->defaultAction()), pickIcon) << "the flag shown stays";
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
