// The metadata counts of one folder under a bulk change: a version outside the folder changed in
// the same command leaves the folder's numbers alone, while one inside moves them.
#include "MetaBrowser/MetaDataModel.h"

#include "../../Browse/tests/BrowseLibrary.h"

#include <memory>

using namespace browselib;

namespace {

class FolderCounting : public Library
{
protected:
    void SetUp() override
    {
        Library::SetUp();
        model.reset(new MetaDataModel);
        counter = model->counter();
        ASSERT_TRUE(idle());
    }
    void TearDown() override
    {
        model.reset();
        Library::TearDown();
    }
    bool idle()
    {
        const bool done = spinUntil([this] {
            return counter->valid() && !counter->restartPending() && !counter->isActive() &&
                   !counter->quietTimer()->isActive();
        }, 20000);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return done;
    }
    void rate(QList<DbID> versions, int rating)
    {
        Settings change(true);
        change.layerByID(0)->options->setInt(QStringLiteral("rating"), 0, rating);
        ASSERT_TRUE(Commander::instance()->push(new BulkSettingsChangedCmd(versions, &change, "Rate", QString())));
    }

    std::unique_ptr<MetaDataModel> model;
    MetaCountingAsset* counter = nullptr;
};

TEST_F(FolderCounting, AChangeOutsideTheFolderLeavesItsCountsAlone)
{
    model->container()->initialize(RefinementStrings(), QList<DbID>{folders[0]}, false);
    model->container()->reinitialized();
    ASSERT_TRUE(idle());
    counter->addPath(QStringLiteral(";Rating"));
    ASSERT_TRUE(idle());
    ASSERT_FALSE(counter->countsEverything());
    const QString first = photos.first().folder;
    const Photo* inside = nullptr;
    const Photo* outside = nullptr;
    for (const Photo& p : qAsConst(photos)) {
        if (p.rating == 5)
            continue;
        if (p.folder == first && !inside)
            inside = &p;
        if (p.folder != first && !outside)
            outside = &p;
    }
    ASSERT_TRUE(inside && outside);
    int fives = 0;
    for (const Photo& p : qAsConst(photos))
        if (p.folder == first && p.rating == 5)
            ++fives;
    ASSERT_EQ(counter->count(QStringLiteral(";Rating;5")), fives);

    rate({outside->version}, 5);
    EXPECT_EQ(counter->count(QStringLiteral(";Rating;5")), fives) << "not a member of the folder";
    ASSERT_TRUE(idle());
    EXPECT_EQ(counter->count(QStringLiteral(";Rating;5")), fives);

    rate({inside->version, outside->version}, 5);
    EXPECT_EQ(counter->count(QStringLiteral(";Rating;5")), fives + 1) << "only the member is counted";
}

} // namespace
