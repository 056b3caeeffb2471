// The selection list: change brackets, the order of addition, the hot item and its successor,
// setList, the three id lists, the uid registry and the drag copy.
#include "Browser/SelectionList.h"

#include "../../Asset/tests/QtApp.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Item n is row HID(1, n) in parent 500, showing version 100 + n: rec(3) shows version 103. Row
// and version numbers differ so that a test can tell which of the two a list returned.
SelectionRecord rec(int n, quint32 flags = 0)
{
    SelectionRecord r(HID(1, n), DbID(1, 500), DbID(1, 100 + n));
    r.flags = flags;
    return r;
}

// Keeps the order of the records, so comparing the result checks order as well as membership.
QList<int> hidsOf(const QList<SelectionRecord>& records)
{
    QList<int> out;
    for (const SelectionRecord& r : records)
        out.append(int(r.hid.hid));
    return out;
}

// What one endChange announced.
struct Heard {
    int plain = 0;
    QList<int> added, removed, changed;
    QList<SelectionRecord> changedRecords;
};

// Records one Heard per closed change. The plain signal only counts into pending; the signal with
// the three lists completes the entry and files it. The connections capture this, so a Watch must
// stay where it was built for as long as the list emits.
struct Watch {
    explicit Watch(SelectionList& list)
    {
        QObject::connect(&list, QOverload<>::of(&SelectionList::selectionChanged), [this] { ++pending.plain; });
        QObject::connect(&list,
                         QOverload<QList<SelectionRecord>&, QList<SelectionRecord>&, QList<SelectionRecord>&>::of(
                             &SelectionList::selectionChanged),
                         [this](QList<SelectionRecord>& a, QList<SelectionRecord>& r, QList<SelectionRecord>& c) {
                             EXPECT_EQ(pending.plain, 1) << "the plain signal comes first";
                             pending.added = hidsOf(a);
                             pending.removed = hidsOf(r);
                             pending.changed = hidsOf(c);
                             pending.changedRecords = c;
                             all.append(pending);
                             // Starts the count again from zero, so the check for exactly one
                             // plain signal holds for each change separately.
                             pending = Heard();
                         });
    }
    Heard pending;
    QList<Heard> all;
};

// A list holding items 1..n in that order, item `hot` hot (0: none).
void fill(SelectionList& list, int n, int hot)
{
    list.beginChange();
    for (int i = 1; i <= n; ++i)
        list.addItem(rec(i, SelectionRecord::Visible));
    // Made hot in the same bracket that adds it, so the mark has to reach a record that is still
    // pending.
    if (hot)
        list.setHot(HID(1, hot), true);
    list.endChange();
}
} // namespace

// Runs each edit in a bracket of its own on a freshly filled list, then compares the resulting
// order, the hot item and the three announced lists.
TEST(SelectionLists, ChangeCases)
{
    testApp();
    struct Case {
        const char* name;
        int items, hot;
        std::function<void(SelectionList&)> edit;
        // The order is that of addition, whereas the announced lists come sorted by HID: adding 9
        // and then 7 gives the order 9, 7 but added 7, 9.
        QList<int> order;
        // Zero expects no hot item. 42 stands for the item that is not in the list, where an empty
        // hot record and no hot mark are expected.
        int hotAfter;
        QList<int> added, removed, changed;
    };
    // The hot item is expected among the changed ones even when the bracket is empty, which is why
    // several rows list an item that the edit never touched.
    const QList<Case> cases{
        {"empty change with a hot item", 3, 2, [](SelectionList&) {}, {1, 2, 3}, 2, {}, {}, {2}},
        {"empty change without a hot item", 3, 0, [](SelectionList&) {}, {1, 2, 3}, 0, {}, {}, {}},
        {"removing the hot item hands over to the last one left", 4, 4,
         [](SelectionList& l) { l.removeItem(HID(1, 4)); }, {1, 2, 3}, 3, {}, {4}, {3}},
        {"the successor walks back over removed items", 4, 4,
         [](SelectionList& l) {
             // Item 4 was hot and its predecessor 3 goes too, so the mark passes to 2, which is
             // then the only changed item. The second removal uses the overload taking a record.
             l.removeItem(HID(1, 4));
             l.removeItem(rec(3));
         },
         {1, 2}, 2, {}, {3, 4}, {2}},
        {"the successor walks back to the first item", 3, 3,
         [](SelectionList& l) {
             l.removeItem(HID(1, 3));
             l.removeItem(HID(1, 2));
         },
         {1}, 1, {}, {2, 3}, {1}},
        {"everything replaced: the smallest added item", 2, 1,
         [](SelectionList& l) {
             // With no old item left, the mark goes to the smallest added HID, 7, although 9 was
             // added first. Item 7 is reported as added only, not also as changed.
             l.removeItem(HID(1, 1));
             l.removeItem(HID(1, 2));
             l.addItem(rec(9));
             l.addItem(rec(7));
         },
         {9, 7}, 7, {7, 9}, {1, 2}, {}},
        {"removing the hot item while adding one hands over to the last one left", 4, 4,
         [](SelectionList& l) {
             // An added item does not compete while an old one survives: 3 becomes hot, not 9.
             l.removeItem(HID(1, 4));
             l.addItem(rec(9));
         },
         {1, 2, 3, 9}, 3, {9}, {4}, {3}},
        {"an item marked and then removed in one change is gone", 3, 0,
         [](SelectionList& l) {
             // The mark leaves a pending change for item 2; the removal must override it, so that
             // 2 is neither put back nor reported as changed.
             l.setActive(HID(1, 2), true);
             l.removeItem(HID(1, 2));
         },
         {1, 3}, 0, {}, {2}, {}},
        {"everything removed: no hot item", 2, 1,
         [](SelectionList& l) {
             l.removeItem(HID(1, 1));
             l.removeItem(HID(1, 2));
         },
         {}, 0, {}, {1, 2}, {}},
        {"re-adding moves the item to the end, listed once", 3, 0,
         [](SelectionList& l) {
             // The removal and the addition merge into one addition: item 1 is not reported as
             // removed, yet it loses its old place at the front.
             l.removeItem(HID(1, 1));
             l.addItem(rec(1, SelectionRecord::Visible));
         },
         {2, 3, 1}, 0, {1}, {}, {}},
        {"removing an item added in the same change", 2, 0,
         [](SelectionList& l) {
             // The two edits cancel out, so item 5 appears in none of the announced lists.
             l.addItem(rec(5));
             l.removeItem(HID(1, 5));
         },
         {1, 2}, 0, {}, {}, {}},
        {"setHot of an item outside the list", 2, 1, [](SelectionList& l) { l.setHot(HID(1, 42), true); }, {1, 2}, 42,
         {}, {}, {1}},
        {"setList with the same records", 3, 2,
         [](SelectionList& l) { l.setList(l.selectedRecords()); }, {1, 2, 3}, 2, {}, {}, {2}},
        {"setList empty", 3, 2, [](SelectionList& l) { l.setList({}); }, {}, 0, {}, {1, 2, 3}, {}},
        {"setList keeps the place of present items and appends new ones", 3, 1,
         [](SelectionList& l) {
             // Items 1 and 3 keep their places although they are passed in another order, 2 is
             // missing and goes, and 6 and 5 are appended as given. The Hot flag on 5 takes the
             // mark from 1, which is therefore changed; 3 comes with the flags it already had and
             // is not reported.
             l.setList({rec(6), rec(3, SelectionRecord::Visible), rec(5, SelectionRecord::Hot), rec(1)});
         },
         {1, 3, 6, 5}, 5, {5, 6}, {2}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionList list;
        fill(list, c.items, c.hot);
        // Connected after fill, so the change that set up the list is not recorded.
        Watch watch(list);
        list.beginChange();
        c.edit(list);
        list.endChange();
        // One bracket gives one announcement, even if nothing was edited.
        ASSERT_EQ(watch.all.size(), 1);
        EXPECT_EQ(watch.all[0].plain, 1);
        EXPECT_EQ(hidsOf(list.selectedRecords()), c.order);
        EXPECT_EQ(int(list.hotness().hid.hid), c.hotAfter == 42 ? 0 : c.hotAfter);
        EXPECT_EQ(watch.all[0].added, c.added);
        EXPECT_EQ(watch.all[0].removed, c.removed);
        EXPECT_EQ(watch.all[0].changed, c.changed);
        // Counts the marks in the records themselves, since hotness() would not show an old mark
        // left behind on another item.
        int hotMarks = 0;
        for (const SelectionRecord& r : list.selectedRecords())
            hotMarks += r.isHot() ? 1 : 0;
        EXPECT_EQ(hotMarks, c.hotAfter && c.hotAfter != 42 ? 1 : 0) << "one hot mark at most";
    }
}

// Each change announces and applies only its own edits, not those of the change before.
TEST(SelectionLists, AChangeCarriesNothingOverFromThePreviousOne)
{
    testApp();
    SelectionList list;
    // No hot item, because one would turn up in every changed list and blur which edits were
    // announced.
    fill(list, 3, 0);
    Watch watch(list);
    list.beginChange();
    list.setActive(HID(1, 2), true);
    list.endChange();
    list.beginChange();
    list.setActive(HID(1, 2), false);
    list.endChange();
    // An edit of item 2 left over from the earlier brackets would show up here as a second changed
    // item, and could make it active again.
    list.beginChange();
    list.setActive(HID(1, 3), true);
    list.endChange();
    ASSERT_EQ(watch.all.size(), 3);
    EXPECT_EQ(watch.all[0].changed, QList<int>({2}));
    EXPECT_EQ(watch.all[1].changed, QList<int>({2}));
    EXPECT_EQ(watch.all[2].changed, QList<int>({3}));
    EXPECT_EQ(hidsOf(list.activeRecords()), QList<int>({3})) << "item 2 stays inactive";
}

TEST(SelectionLists, MarksSelectVisibleAndActiveLists)
{
    testApp();
    SelectionList list;
    fill(list, 4, 0);
    list.beginChange();
    // Hides 2 and 4, leaving 1 and 3 visible. Item 4 also becomes hot below, which puts it in the
    // active list without making it visible: the lists are filled independently.
    list.setVisible(HID(1, 2), false);
    list.setVisible(HID(1, 4), false);
    list.setActive(HID(1, 3), true);
    list.setPinned(HID(1, 1), true);
    list.setParentId(HID(1, 1), DbID(1, 900));
    list.setActive(HID(1, 77), true); // not in the list: no effect
    list.setHot(HID(1, 4), true);
    list.endChange();
    EXPECT_EQ(hidsOf(list.selectedRecords()), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(hidsOf(list.visibleRecords()), QList<int>({1, 3}));
    EXPECT_EQ(hidsOf(list.activeRecords()), QList<int>({3, 4})) << "the hot item counts as active";
    EXPECT_EQ(list.visibleDbIDs(), QList<DbID>({DbID(1, 101), DbID(1, 103)})) << "versions, not rows";
    EXPECT_EQ(list.selectedDbIDs().size(), 4);
    EXPECT_EQ(list.activeDbIDs(), QList<DbID>({DbID(1, 103), DbID(1, 104)}));
    EXPECT_TRUE(list.selectedRecords()[0].isPinned());
    EXPECT_EQ(list.selectedRecords()[0].parentId, DbID(1, 900));

    // Everything hidden: still selected, nothing visible, and an empty drag copy.
    list.beginChange();
    list.setVisible(HID(1, 1), false);
    list.setVisible(HID(1, 3), false);
    list.endChange();
    EXPECT_TRUE(list.visibleRecords().isEmpty());
    EXPECT_EQ(list.selectedRecords().size(), 4);
    // The drag copy takes visible records only, so a list with four hidden items gives an empty
    // one.
    SelectionMime none(list);
    EXPECT_TRUE(none.list().selectedRecords().isEmpty());
    EXPECT_TRUE(none.formats().isEmpty());

    list.beginChange();
    list.setVisible(HID(1, 2), true);
    list.endChange();
    SelectionMime one(list);
    EXPECT_EQ(hidsOf(one.list().selectedRecords()), QList<int>({2}));
    // The copy is a list in its own right with its own uid, so looking up the source's uid does
    // not lead to it.
    EXPECT_NE(one.list().uid(), list.uid());
}

TEST(SelectionLists, EqualityIgnoresTheOrderNumber)
{
    SelectionRecord a = rec(1), b = rec(1);
    // Differs from a only in the order number, so the records must still be equal; the flags set
    // next are part of the comparison.
    b.sequence = 9;
    EXPECT_EQ(a, b);
    b.flags = SelectionRecord::Pinned;
    EXPECT_NE(a, b);
    EXPECT_EQ(SelectionRecord().flags, 0u);
}

TEST(SelectionLists, UidsAreDistinctAndTheRegistryForgetsDestroyedLists)
{
    testApp();
    // On the heap, so that the first list can be destroyed while the second is still registered.
    auto* first = new SelectionList;
    auto* second = new SelectionList;
    EXPECT_EQ(second->uid(), first->uid() + 1);
    EXPECT_EQ(SelectionList::listFromUid(first->uid()), first);
    EXPECT_EQ(SelectionList::listFromUid(second->uid()), second);
    // Read before the delete, as the lookup afterwards needs the number of a list that no longer
    // exists.
    const int gone = first->uid();
    delete first;
    EXPECT_EQ(SelectionList::listFromUid(gone), nullptr);
    EXPECT_EQ(SelectionList::listFromUid(second->uid()), second);
    // Created after the first uid has become free: it must get a number above the second's, or an
    // old uid could find the wrong list.
    SelectionList third;
    EXPECT_GT(third.uid(), second->uid()) << "never reused";
    delete second;

    third.setLastTouched(HID(1, 3));
    EXPECT_EQ(third.lastTouched(), HID(1, 3)) << "outside a change bracket, at once";
}
