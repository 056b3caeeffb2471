// A folder's container whose run ended without making it valid is not used and not run again:
// the window files no job for it.
#include "FolderBrowseFixture.h"

#include "Catalogue/SettledWait.h"
#include "UI/Organize/FolderMirror.h"

#include <QMutexLocker>

namespace {

TEST_F(FolderBrowse, AContainerWhoseRunEndedInvalidIsNotRunAgainNorUsed)
{
    browse(trip);
    AssetPtr<ContainerAsset> failed;
    int waitsAgain = 0;
    FolderMirror::s_settleHook = [&](AssetPtr<ContainerAsset>& made, bool again) {
        if (again) {
            ++waitsAgain;
            return;
        }
        DbID pathId;
        {
            QMutexLocker lock(made->dataLock());
            pathId = made->item.pathID;
        }
        ASSERT_TRUE(pathId.isValid());
        // A path id past the last one: the run ends with "not found" before the window looks.
        failed = AssetPtr<ContainerAsset>(
            new ContainerAsset(BString(), AssetPtr<ContainerAsset>(), DbID(pathId.db, pathId.id + 100000)));
        AutoUser user;
        settledWait(failed, user);
        made = failed;
    };
    window->setBrowseDir(trip + "/day2", false);
    FolderMirror::s_settleHook = nullptr;
    ASSERT_FALSE(failed.isNull());
    EXPECT_FALSE(failed->valid());
    EXPECT_EQ(waitsAgain, 0) << "the run that failed was waited for, and so run, again";
    EXPECT_TRUE(window->m_importJob.uid.isNull()) << "a job was filed for a container that never became valid";
    waitForBackgroundWork();
    failed.reset();
}

} // namespace

LMV_XDG_SANDBOX_MAIN
