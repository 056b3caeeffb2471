// The HDR group's "Single Raw Photo..." entry follows the grid's selection each time the context
// menu is built. A program of its own: after three catalogue tests beside the main window, a
// master's late sidecar write has been seen to reach an earlier test's removed folder.
#include "MenuGridFixture.h"

using namespace menugrid;

namespace {

TEST_F(MenuGrid, SingleRawPhotoFollowsTheSelection)
{
    show(folders[0]);
    const QList<int> two = plainPhotos(2);
    ASSERT_EQ(two.size(), 2);
    QAction* single = window->action(W::ACT_SINGLE_RAW_PHOTO);
    ASSERT_TRUE(single);
    // The library's photos are rendered files (JPEG and TIFF): one selected disables it.
    const struct {
        QList<int> selected;
        bool enabled;
    } cases[] = {{{}, true}, {{two[0]}, false}, {two, false}};
    for (const auto& c : cases) {
        select(c.selected);
        single->setEnabled(!c.enabled);
        QMenu menu;
        view->setupVItemMenu(menu);
        EXPECT_EQ(single->isEnabled(), c.enabled) << c.selected.size();
        EXPECT_TRUE(window->group(W::GROUP_MERGE)->isEnabled());
        EXPECT_TRUE(window->action(W::ACT_EXPOSURE_MERGE)->isEnabled());
    }
}

} // namespace
