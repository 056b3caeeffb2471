// A menu action and its tool-bar twin: a toggle of either is relayed once, to its own twin, however
// many pairs the window has made.
#include "MainWindowFixture.h"

#include <QSignalMapper>

namespace {

using W = DorrinMainWindow;

TEST_F(MainWindowTest, EachToggleIsRelayedOnceToItsOwnTwin)
{
    const QList<QSignalMapper*> relays = window->findChildren<QSignalMapper*>();
    ASSERT_EQ(relays.size(), 1);
    QList<QObject*> relayed;
    QObject::connect(relays.first(), &QSignalMapper::mappedObject, [&](QObject* twin) { relayed << twin; });
    const struct {
        int toggled, twin;
    } pairs[] = {
        {W::ACT_CROP, W::ACT_CROP_MENU},         {W::ACT_CROP_MENU, W::ACT_CROP},
        {W::ACT_PAN_MENU, W::ACT_PAN},           {W::ACT_REDEYE, W::ACT_REDEYE_MENU},
        {W::ACT_STRAIGHTENING_MENU, W::ACT_STRAIGHTENING},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.toggled);
        relayed.clear();
        act(p.toggled)->toggle();
        // (A tool the group unchecks on the way is relayed to its own twin as well.)
        EXPECT_EQ(relayed.count(act(p.twin)), 1);
        EXPECT_EQ(relayed.count(act(p.toggled)), 0);
        EXPECT_EQ(act(p.twin)->isChecked(), act(p.toggled)->isChecked());
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
