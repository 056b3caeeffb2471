// A removal in the grid scrolled away from the hot thumbnail: the thumbnail made active after it
// is brought into view.
#include "ActionGridFixture.h"

#include <QScrollBar>

using namespace menugrid;

namespace {

using RemovalScroll = ActionGrid;

// A view one thumbnail wide and a little taller than one: the thumbnail after the removed ones
// lies rows below, and is shown whole once it is active.
TEST_F(RemovalScroll, TheThumbnailActiveAfterARemovalIsScrolledWhollyIntoView)
{
    show(folders[0]);
    const QRectF cell = view->rectOfIndex(0);
    view->resize(int(cell.width()) + 60, 500);
    ASSERT_TRUE(spinUntil([&] { return view->m_columns == 1; })) << view->m_columns;
    // Taller than a thumbnail by less than the margin the grid keeps above the one it shows.
    view->setMinimumHeight(0);
    view->resize(view->width(), view->height() - view->viewport()->height() + int(cell.height()) + 10);
    ASSERT_TRUE(spinUntil([&] {
        const int h = view->viewport()->height();
        return h > view->rectOfIndex(0).height() && h < view->rectOfIndex(0).height() + 32;
    })) << view->viewport()->height() << " for a cell " << view->rectOfIndex(0).height() << " high";
    const QList<int> at = threeInARow(4);  // rows below the first, whatever the removal drops
    ASSERT_EQ(at.size(), 3);
    const HID a = view->m_hids[at[0]], b = view->m_hids[at[1]], after = view->m_hids[at[2]];
    auto shown = [&](const HID& h) {
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        return seen.contains(view->rectOfIndex(view->m_indexOfHid.value(h)));
    };
    selectHot({a, b});
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
    QCoreApplication::processEvents();
    ASSERT_FALSE(shown(after)) << "the thumbnail after the removed ones is already in view";
    {
        DialogAnswer yes([&](QDialog* d) { d->accept(); });
        trigger(W::ACT_REMOVE_VERSION);
        EXPECT_EQ(yes.seen, 1);
    }
    ASSERT_EQ(view->m_selection.hotness().hid, after);
    ASSERT_TRUE(view->m_indexOfHid.contains(after));
    EXPECT_TRUE(spinUntil([&] { return shown(after); }))
        << "the new active thumbnail is not wholly in view: " << view->verticalScrollBar()->value();
}

} // namespace
