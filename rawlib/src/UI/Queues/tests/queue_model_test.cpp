// The queue table model under Qt's model tester: rows in step with added and removed queues,
// the hot key and name cells, the progress suffix, edits turned into rename requests, and the
// look-ups by row and by name.
#include "Batch/Queue.h"
#include "UI/Queues/QueueModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A queue with a name and counts that a test can set freely. Saving claims success and writes
// nothing, so no files are involved.
struct FakeQueue : Queue
{
    FakeQueue(const QString& n, int total = 0, int active = 0, int completed = 0)
        : queueName(n), total(total), active(active), completed(completed)
    {
    }
    QString name() override { return queueName; }
    bool doSaveQueue() override { return true; }
    int totalCount() const override { return total; }
    int activeCount() const override { return active; }
    int completedCount() const override { return completed; }

    QString queueName;
    int total, active, completed;
};

class QueueModelTest : public ::testing::Test
{
protected:
    QueueModel model;
    // Watches every signal and checks the model's answers after each change; in Fatal mode the
    // first contradiction ends the run. Declared after the model, so it is destroyed before it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    QVariant cell(int row, int column, int role = Qt::DisplayRole) { return model.data(model.index(row, column), role); }
};

} // namespace

TEST_F(QueueModelTest, NameCellShowsProgressWhileTheQueueHasWork)
{
    // The suffix reads "completed of total + active + completed": 2, 1 and 3 give "(3 of 6)". It
    // appears only while something waits or is active, so 0, 0 and 7 give the bare name. An empty
    // name with work still shows its suffix, after a blank.
    const struct {
        const char* name;
        int total, active, completed;
        const char* shown;
    } cases[] = {
        {"Web", 2, 1, 3, "Web (3 of 6)"}, {"Web", 0, 0, 7, "Web"},     {"Web", 0, 1, 0, "Web (0 of 1)"},
        {"Web", 4, 0, 0, "Web (0 of 4)"}, {"", 0, 0, 0, nullptr},      {"", 1, 0, 0, " (0 of 1)"},
    };
    // The model keeps plain pointers to the queues. Holding each one by unique_ptr keeps its
    // address the same when the vector grows.
    std::vector<std::unique_ptr<FakeQueue>> queues;
    for (const auto& c : cases) {
        queues.emplace_back(new FakeQueue(QString::fromUtf8(c.name), c.total, c.active, c.completed));
        model.itemAdded(queues.back().get());
    }
    ASSERT_EQ(model.rowCount(), int(queues.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& c = cases[row];
        const QVariant shown = cell(row, 1);
        if (c.shown)
            EXPECT_EQ(shown.toString(), QString::fromUtf8(c.shown)) << row;
        else
            EXPECT_FALSE(shown.isValid()) << "an empty name shows nothing";
        // The editor must start from the bare name; otherwise the progress suffix would be saved
        // as part of it.
        const QVariant edited = cell(row, 1, Qt::EditRole);
        if (*c.name)
            EXPECT_EQ(edited.toString(), QString::fromUtf8(c.name)) << "the edit role gives the bare name";
        else
            EXPECT_FALSE(edited.isValid()) << row;
        EXPECT_FALSE(cell(row, 1, Qt::ToolTipRole).isValid());
        EXPECT_FALSE(cell(row, 1, Qt::DecorationRole).isValid());
    }
    // The queues die at the end of this function, the model only with the fixture. The rows are
    // removed first so that it never holds a pointer to a dead queue.
    for (auto& q : queues)
        model.itemRemoved(q.get());
}

TEST_F(QueueModelTest, HotKeyCellShowsThePortableText)
{
    FakeQueue none(QStringLiteral("A"));
    FakeQueue keyed(QStringLiteral("B"));
    keyed.hotkey = QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_E);
    model.itemAdded(&none);
    model.itemAdded(&keyed);
    // A queue without a hot key gives an invalid value for both roles, not an empty text.
    EXPECT_FALSE(cell(0, 0).isValid());
    EXPECT_FALSE(cell(0, 0, Qt::EditRole).isValid());
    EXPECT_EQ(cell(1, 0).toString(), QStringLiteral("Ctrl+Shift+E"));
    EXPECT_EQ(cell(1, 0, Qt::EditRole).toString(), QStringLiteral("Ctrl+Shift+E"));
    EXPECT_EQ(model.columnCount(), 2);
    // A cell has no children; a table model must answer 0 for any valid parent.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    // With two rows, row 2 is outside the table, so index() itself returns an invalid index and
    // data() has to cope with that.
    EXPECT_FALSE(model.data(model.index(2, 1)).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());

    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    // Only the name can be edited in place. The hot key cell can be selected but offers no editor.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEnabled);
    model.itemRemoved(&none);
    model.itemRemoved(&keyed);
}

TEST_F(QueueModelTest, AnEditBecomesARenameRequestAndChangesNothing)
{
    FakeQueue a(QStringLiteral("A"));
    FakeQueue b(QStringLiteral("B"));
    model.itemAdded(&a);
    model.itemAdded(&b);
    QList<std::tuple<Queue*, int, QString>> requests;
    QObject::connect(&model, &QueueModel::renameItem,
                     [&](Queue* q, int column, const QString& text) { requests.append({q, column, text}); });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // True means the edit was taken on, not that the name has changed: the model only passes
    // queue, column and text on through renameItem.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Renamed"), Qt::EditRole));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(std::get<0>(requests.first()), &b);
    EXPECT_EQ(std::get<1>(requests.first()), 1);
    EXPECT_EQ(std::get<2>(requests.first()), QStringLiteral("Renamed"));
    EXPECT_EQ(cell(1, 1).toString(), QStringLiteral("B")) << "the old name until the view renames";
    EXPECT_EQ(changed.count(), 0);

    // An invalid index is refused and sends no request.
    EXPECT_FALSE(model.setData(QModelIndex(), QStringLiteral("x")));
    EXPECT_EQ(requests.size(), 1);

    // The view's rename has run: the row is reported updated, both cells.
    b.queueName = QStringLiteral("Renamed");
    // The model reads the name from the queue each time, so the new name is there already. This
    // call is what tells the views to draw the row again.
    model.itemUpdated(&b);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex(), model.index(1, 0));
    EXPECT_EQ(changed.first().at(1).toModelIndex(), model.index(1, 1));
    // An empty list of roles means in Qt that all roles may have changed.
    EXPECT_TRUE(changed.first().at(2).value<QVector<int>>().isEmpty());
    EXPECT_EQ(cell(1, 1).toString(), QStringLiteral("Renamed"));
    model.itemRemoved(&a);
    model.itemRemoved(&b);
}

TEST_F(QueueModelTest, RowsFollowAddsAndRemovesAndUnknownQueuesAreIgnored)
{
    FakeQueue a(QStringLiteral("A")), b(QStringLiteral("B")), c(QStringLiteral("C")), stranger(QStringLiteral("X"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.itemAdded(&a);
    model.itemAdded(&b);
    model.itemAdded(&c);
    ASSERT_EQ(inserted.count(), 3);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. The third queue goes to
    // the end, so both are 2.
    EXPECT_EQ(inserted.last().at(1).toInt(), 2);
    EXPECT_EQ(inserted.last().at(2).toInt(), 2);
    EXPECT_EQ(model.itemIndex(&c), 2);

    // A queue that is not in the model sends no signal at all; views would otherwise drop or
    // redraw a row that has nothing to do with it.
    model.itemRemoved(&stranger);
    model.itemUpdated(&stranger);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.itemIndex(&stranger), -1);

    model.itemRemoved(&b);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 1);
    // The rows below the removed one move up, so C is now row 1, and a row past the end gives
    // null.
    EXPECT_EQ(model.queueForRow(0), &a);
    EXPECT_EQ(model.queueForRow(1), &c);
    EXPECT_EQ(model.queueForRow(2), nullptr);
    EXPECT_EQ(cell(1, 1).toString(), QStringLiteral("C"));

    // No duplicate check: a queue added twice gets a second row, and removing it takes the first.
    model.itemAdded(&a);
    EXPECT_EQ(model.rowCount(), 3);
    model.itemRemoved(&a);
    EXPECT_EQ(model.queueForRow(0), &c);
    EXPECT_EQ(model.queueForRow(1), &a);
    model.itemRemoved(&a);
    model.itemRemoved(&c);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(QueueModelTest, LookUpsByNameFindTheUpperRowExactly)
{
    FakeQueue a(QStringLiteral("Web")), b(QStringLiteral("Print")), c(QStringLiteral("Web"));
    model.itemAdded(&a);
    model.itemAdded(&b);
    model.itemAdded(&c);
    // The index comes back in the column asked for, and of two rows with the same name the upper
    // one is found.
    EXPECT_EQ(model.indexForQueueName(QStringLiteral("Web"), 1), model.index(0, 1));
    EXPECT_EQ(model.indexForQueueName(QStringLiteral("Web"), 0), model.index(0, 0));
    EXPECT_EQ(model.queueForName(QStringLiteral("Web")), &a);
    EXPECT_EQ(model.queueForName(QStringLiteral("Print")), &b);
    // Another case, a trailing blank, the beginning of a name and an empty text all find nothing.
    for (const char* missing : {"web", "Web ", "Pri", ""}) {
        EXPECT_FALSE(model.indexForQueueName(QString::fromUtf8(missing), 1).isValid()) << missing;
        EXPECT_EQ(model.queueForName(QString::fromUtf8(missing)), nullptr) << missing;
    }
    model.itemRemoved(&a);
    // With the upper "Web" gone, the same look-up finds the lower one.
    EXPECT_EQ(model.queueForName(QStringLiteral("Web")), &c);
    model.itemRemoved(&b);
    model.itemRemoved(&c);
}
