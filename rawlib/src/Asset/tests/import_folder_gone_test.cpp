// A folder walk whose folder cannot be loaded (its catalogue row went before its asset loaded, or
// a row above it did) ends with an error instead of loading the folder again and again on a
// worker for ever.
#include "Asset/ImportAssetScanner.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "DbManager/DbManager.h"
#include "Tasks/TMMangler.h"
#include "Globals/Globals.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "TestAssets.h"

#include <QUuid>

namespace {

class FolderGone : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        MemoryManager::instance();
        if (!globals)
            globals = new Globals;
        paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
    }

    QUuid newJob()
    {
        ImportJobTable::ImportJob job;
        job.db = DbManager::instance()->spec(db).guid;
        job.data = BString("<x/>");
        return assets->importJobTable.createJob(job, QUuid::createUuid()).uid;
    }

    PathAllocator* paths = nullptr;
};

TEST_F(FolderGone, TheWalkEndsWhenItsFolderOrAFolderAboveCannotLoad)
{
    struct Case {
        const char* what;
        QString below; // the walked folder under the root whose row goes
    };
    const Case cases[] = {{"the folder itself", QString()}, {"the folder above", QStringLiteral("/child")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = QStringLiteral("lmv-gone-") + QUuid::createUuid().toString(QUuid::Id128);
        AssetPtr<PathAsset> top(AssetRef(paths->findAsset(BString(root), db)));
        AssetPtr<PathAsset> folder(AssetRef(paths->findAsset(BString(root + c.below), db)));
        ASSERT_FALSE(top.isNull());
        ASSERT_FALSE(folder.isNull());
        ASSERT_FALSE(top->valid()); // not loaded yet: its load reads the row that goes now
        ASSERT_TRUE(assets->pathTable.deleteID(top->dbId()));

        const QUuid job = newJob();
        ImportSettings settings;
        settings.importPath = root + c.below;
        AssetPtr<ImportAssetScanner> scanner(
            new ImportAssetScanner(job, folder->dbId(), settings, BaseAssetPtr()));
        AutoUser user;
        user.record(scanner.get());
        TMMangler::instance()->run(scanner.get(), true);
        // Before the mend this never ends: the walk and the folder load each other in turn.
        EXPECT_TRUE(spinUntil([&] { return !scanner->isActive(); }));
        // Ended as a failure, so the job is told; the job row stays unscanned for a later walk.
        EXPECT_FALSE(scanner->valid());
        EXPECT_NE(scanner->waitList()->error(), 0);
        EXPECT_FALSE(folder->valid());
        EXPECT_EQ(assets->importMasterTable.getMasters(job, ImportMasterTable::Listed, 10).size(), 0);
        EXPECT_EQ(assets->importJobTable.job(job).state, 0);
        EXPECT_TRUE(spinUntil([&] { return !folder->isActive() && !top->isActive(); }));
        assets->importJobTable.removeJob(assets->importJobTable.job(job));
    }
}

} // namespace
