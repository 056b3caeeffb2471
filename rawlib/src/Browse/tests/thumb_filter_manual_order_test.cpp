// The thumbnail list model with the manual order as its second key: a stack takes its own place in
// its folder's manual order among the rows it ties with on the first key.
#include "BrowseLibrary.h"

#include "Browser/SortFields.h"
#include "Browse/ThumbFilter.h"
#include "Tasks/TMMangler.h"

#include <QApplication>

#include <algorithm>
#include <memory>

using namespace browselib;

namespace {

// Creates the application on the first call only and returns null if another one already existed.
// The argument count and array are static because QApplication keeps referring to them for as long
// as it lives.
QApplication* widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_filter_manual_order_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app;
}
struct WidgetApp : ::testing::Environment {
    void SetUp() override { widgets(); }
};
// Registered during static initialisation, so the application exists before the first test's
// set-up; the test framework owns and deletes the environment.
const auto* const s_app = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class ManualSecondKey : public Library
{
protected:
    void SetUp() override
    {
        widgets();
        Library::SetUp();
    }
    void TearDown() override
    {
        // The model goes first, while the container, the selection and the catalogue it works on
        // still exist.
        model.reset();
        Library::TearDown();
    }
    void open()
    {
        container = AssetPtr<NContainerAsset>(new NContainerAsset);
        container->initialize(RefinementStrings(), folders, false);
        model.reset(new ThumbFilter);
        model->setContainer(container);
        model->selection = &selection;
        // Idle alone is not enough: the container may pause with only part of its rows delivered,
        // so the full count of 40 is required too.
        const auto filled = [&] { return idle() && model->entries->size() == 40; };
        for (int attempt = 0; attempt < 2 && !filled(); ++attempt)
            spinUntil(filled);
        ASSERT_TRUE(filled());
    }
    bool idle() const
    {
        return container->valid() && model->entries && model->pendingAdded.isEmpty() && model->pendingRemoved.isEmpty() &&
               model->pendingChanged.isEmpty() && !model->updateTimer.isActive();
    }
    // First column of the first row; a failed query or an empty result gives a null variant, which
    // the callers' number conversions turn into 0.
    QVariant value(const QString& sql)
    {
        BSqlQuery q(db, false);
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    // Only the first listed.size() entries are shown rows, so the loop stops there and not at the
    // end of entries.
    QList<DbID> shown() const
    {
        QList<DbID> out;
        for (int i = 0; i < model->listed.size(); ++i)
            out << model->entries->at(i).id;
        return out;
    }

    AssetPtr<NContainerAsset> container;
    std::unique_ptr<ThumbFilter> model;
    SelectionList selection;
};

TEST_F(ManualSecondKey, AStackSortsByItsOwnPlaceAmongTheRowsOfItsRating)
{
    const QList<SortField> fields = SortFields::instance()->list();
    int manual = -1;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].type == SortField::ManualOrder)
            manual = i;
    ASSERT_EQ(manual, 5);
    open();
    model->setSort1(2); // the rating
    model->setSort2(manual);
    model->setOrders(ThumbFilter::Ascending);
    ASSERT_TRUE(spinUntil([&] { return idle(); }));

    struct Row {
        DbID version;
        int rating;
        qint64 order;
        quint64 parent, hid;
    };
    QList<Row> rows;
    for (const Photo& p : qAsConst(photos)) {
        Row r{p.version, p.rating,
              value(QStringLiteral("select userOrder from Container where hid = %1").arg(p.hid.hid)).toLongLong(),
              value(QStringLiteral("select id from Container where hid = %1").arg(p.hid.hid)).toULongLong(), p.hid.hid};
        rows << r;
    }
    // The members take the rating of their first member by manual order and the stack's own place.
    const Row* top = nullptr;
    // The lowest manual order wins and equal orders fall back to the lower hid: of (order 2, hid
    // 9) and (order 2, hid 7) the second is taken.
    for (const Row& r : rows)
        if (r.parent == stack.id && (!top || r.order < top->order || (r.order == top->order && r.hid < top->hid)))
            top = &r;
    ASSERT_TRUE(top);
    // Copied out because top points into rows, whose elements are rewritten below and then moved
    // by the sort.
    const int topRating = top->rating;
    // The row whose childID is the stack is the stack's own entry in its folder, unlike the
    // members' rows, which have the stack as parent.
    const qint64 place = value(QStringLiteral("select userOrder from Container where childID = %1").arg(stack.id)).toLongLong();
    int tiedOthers = 0;
    for (Row& r : rows)
        if (r.parent == stack.id) {
            r.rating = topRating;
        } else if (r.rating == topRating) {
            ++tiedOthers;
        }
    ASSERT_GT(tiedOthers, 0) << "the stack ties with other rows on the first key";
    // With place 7, members of orders 1, 2 and 3 all compare as 7, so they land together between
    // folder rows of orders 5 and 9.
    auto key2 = [&](const Row& r) { return r.parent == stack.id ? place : r.order; };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.rating != b.rating)
            return a.rating < b.rating;
        if (key2(a) != key2(b))
            return key2(a) < key2(b);
        // Keeps the stack in one piece when a folder row has the same second key as its place.
        if (a.parent != b.parent)
            return a.parent < b.parent;
        // Decides only inside the stack, where the shared key hid the members' own orders;
        // elsewhere the orders are already equal here.
        if (a.order != b.order)
            return a.order < b.order;
        return a.version.id < b.version.id;
    });
    QList<DbID> want;
    for (const Row& r : rows)
        want << r.version;
    EXPECT_EQ(shown(), want);
}

} // namespace
