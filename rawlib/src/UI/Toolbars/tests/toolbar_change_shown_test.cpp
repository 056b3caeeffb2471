// The top tool bar shows the rating, label and flag a settings change holds; the options the
// change lists as removed clear only when it holds none of the three.
#include "../../../Commands/tests/VersionCommandFixture.h"

#include "Asset/AssetHub.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Toolbars/TopToolBar.h"
#include "TopToolBarCatalogue.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace toolbarfixture;

namespace {

class ToolbarChangeShown : public TopToolBarCatalogue
{
};

// Each case brings its own photograph to four stars, red label and pick, then hands the bar a
// change with one option held and all three listed as removed. The held one must show its new
// value and the other two must keep what they showed.
TEST_F(ToolbarChangeShown, AChangeHoldingOneOfRatingLabelAndFlagShowsItDespiteItsRemovedList)
{
    const struct {
        const char* held;
        int value;
        SelectionRecord record;
    } cases[] = {{"rating", 3, a}, {"label", 2, b}, {"tag", 1, c}};
    // The loop variable c hides the fixture's record c inside the body; the table above has
    // already copied that record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        choose({c.record});
        makeHot(c.record);
        top->ratingButton(4)->click();
        act(26)->trigger();
        top->pickButton()->click();
        settle();
        ASSERT_EQ(TopToolBar::iconNameOf(top->ratingButton(4)->defaultAction()), "/images/star_on.svg");
        // These names are the state before the change, against which the options not held are
        // compared.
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
        // The bar's handler is called directly, so the result can be checked at once without
        // settle().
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
        // The click on action 26 chose red, which is well 1, so well 2 being checked can come from
        // the change alone.
        if (held == "label")
            EXPECT_TRUE(top->colorWell(2)->isChecked());
        else
            EXPECT_EQ(TopToolBar::iconNameOf(top->labelMenu()->menuAction()), labelIcon) << "the label shown stays";
        // The held value 1 is the pick already shown; here the icon proves that the removed list
        // did not clear it.
        if (held == "tag")
            EXPECT_EQ(TopToolBar::iconNameOf(top->pickButton()->defaultAction()), "/images/action-pick-on.svg");
        else
            EXPECT_EQ(TopToolBar::iconNameOf(top->pickButton()->defaultAction()), pickIcon) << "the flag shown stays";
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
