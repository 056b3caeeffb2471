// The program never mounts its temporary catalogue; a browsed folder's photographs must still
// reach the grid.
#include "FolderBrowseFixture.h"

namespace {

TEST_F(FolderBrowse, TheGridFillsFromTheTemporaryCatalogueThatIsNotMounted)
{
    ImportManager* manager = startedImportManager();
    DbManager::instance()->unmount(db);
    ASSERT_FALSE(DbManager::instance()->mounted().contains(db));
    window->setBrowseDir(trip, true);
    ASSERT_FALSE(window->m_thumbView->m_container.isNull());
    EXPECT_TRUE(spinUntil([&] { return window->m_thumbView->count() == 3; }))
        << window->m_thumbView->count();
    EXPECT_TRUE(spinUntil([&] { return manager->runningJobs().isEmpty() && jobCount() == 0; }));
    EXPECT_EQ(window->m_thumbView->count(), 3);
    DbManager::instance()->mount(db);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
