// The metadata counts of one folder under a bulk change: a version outside the folder changed in
// the same command leaves the folder's numbers alone, while one inside moves them; a new version
// made in the folder is counted by the time its command returns.
#include "Commands/NewVersionCommand.h"
#include "MetaBrowser/MetaDataModel.h"

#include "../../Browse/tests/BrowseLibrary.h"

#include <memory>

using namespace browselib;

namespace {

// Each test gets a fresh library and a model built on it; the tests narrow the model's container
// to one folder and read the counter directly.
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
        // Reverse order of set-up: the model goes while the library it was built on still stands.
        // `counter` dangles from here on.
        model.reset();
        Library::TearDown();
    }
    // False when the wait gives up, so callers assert on it. A running quiet timer counts as busy,
    // because a recount may still be about to start.
    bool idle()
    {
        const bool done = spinUntil([this] {
            return counter->valid() && !counter->restartPending() && !counter->isActive() &&
                   !counter->quietTimer()->isActive();
        });
        // The counter being done is not enough: events it queued for the tree still have to be
        // delivered.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return done;
    }
    // Processes no events itself, so a count read straight after it shows what the command left
    // behind. A failed push ends only this helper, not the calling test.
    void rate(QList<DbID> versions, int rating)
    {
        Settings change(true);
        change.layerByID(0)->options->setInt(QStringLiteral("rating"), 0, rating);
        ASSERT_TRUE(Commander::instance()->push(new BulkSettingsChangedCmd(versions, &change, "Rate", QString())));
    }

    std::unique_ptr<MetaDataModel> model;
    // Borrowed from `model`, never deleted here.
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
        // Rating such a photo 5 again would move no count, so it could prove nothing.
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

    // `photos` keeps the generated ratings, so `fives` stays the baseline throughout. It is
    // compared before events run and again after, to catch a late recount too.
    rate({outside->version}, 5);
    EXPECT_EQ(counter->count(QStringLiteral(";Rating;5")), fives) << "not a member of the folder";
    ASSERT_TRUE(idle());
    EXPECT_EQ(counter->count(QStringLiteral(";Rating;5")), fives);

    // With `fives` at 2, the result must be 3; 4 would mean the outside version was counted as
    // well.
    rate({inside->version, outside->version}, 5);
    EXPECT_EQ(counter->count(QStringLiteral(";Rating;5")), fives + 1) << "only the member is counted";
}

TEST_F(FolderCounting, ANewVersionInTheFolderIsCountedWhenItsCommandReturns)
{
    model->container()->initialize(RefinementStrings(), QList<DbID>{folders[0]}, false);
    model->container()->reinitialized();
    ASSERT_TRUE(idle());
    counter->addPath(QStringLiteral(";Rating"));
    ASSERT_TRUE(idle());
    const Photo& p = photos[1];
    ASSERT_EQ(p.folder, photos.first().folder);
    // The copy is expected to keep its source's rating: for a photo rated 3, the key is
    // ";Rating;3" and its count rises by one.
    const QString key = QStringLiteral(";Rating;%1").arg(p.rating);
    const int had = counter->count(key);
    ASSERT_GT(had, 0);
    SelectionRecord r(p.hid, folders[0], p.version);
    r.flags = SelectionRecord::Visible | SelectionRecord::Active;
    SelectionList list;
    list.beginChange();
    list.setList({r});
    list.endChange();
    auto* command = new NewVersionCommand(list, NewVersionCommand::FromCurrent);
    command->finalize();
    ASSERT_TRUE(Commander::instance()->push(command));
    EXPECT_EQ(counter->count(key), had + 1) << "counted before the command returned";
    // Lets any pending recount finish; a version added twice would then show as `had + 2`.
    ASSERT_TRUE(idle());
    EXPECT_EQ(counter->count(key), had + 1) << "and counted once";
}

} // namespace
