// The open-file browser panel: its form, filling and appending the list, the position label and
// which changes reach its request signals.
#include "OpenFileBrowserWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both helpers find the child by object name and use it directly, so a child renamed in the form
// has to be renamed here as well.
QComboBox* box(OpenFileBrowserWidget& w) { return w.findChild<QComboBox*>(QStringLiteral("filenameComboBox")); }
QString label(OpenFileBrowserWidget& w) { return w.findChild<QLabel*>(QStringLiteral("fileslabel"))->text(); }

TEST(OpenFileBrowserWidget, FormNamesAndSizes)
{
    OpenFileBrowserWidget w;
    EXPECT_EQ(w.objectName(), QStringLiteral("OpenFileBrowserWidget"));
    EXPECT_EQ(w.accessibleName(), QStringLiteral("openFileBrowserWidget"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(w.minimumHeight(), 26);
    EXPECT_EQ(w.maximumHeight(), 26);
    struct Child {
        const char* name;
        const char* className;
    } const children[] = {{"filenameComboBox", "QComboBox"},
                          {"fileslabel", "QLabel"},
                          {"previousButton", "QPushButton"},
                          {"nextButton", "QPushButton"}};
    for (const Child& c : children) {
        auto* child = w.findChild<QWidget*>(QString::fromLatin1(c.name));
        // The assertion ends the test on a missing child, before the next lines dereference the
        // pointer.
        ASSERT_NE(child, nullptr) << c.name;
        // The meta object reports the exact runtime class, so a subclass of the expected widget
        // would not match.
        EXPECT_STREQ(child->metaObject()->className(), c.className);
        EXPECT_EQ(child->accessibleName(), QStringLiteral("openFileBrowserWidget/") + c.name);
    }
    EXPECT_EQ(box(w)->minimumWidth(), 304);
    EXPECT_EQ(box(w)->maximumWidth(), 304);
    for (const char* name : {"previousButton", "nextButton"}) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_EQ(b->maximumSize(), QSize(25, 18));
        EXPECT_EQ(b->iconSize(), QSize(12, 12));
        EXPECT_TRUE(b->isFlat());
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
    }
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("nextButton"))->toolTip(),
              QStringLiteral("<html><head/><body><p>Load the next photo</p></body></html>"));
}

TEST(OpenFileBrowserWidget, AppendingKeepsTheEntriesAndCountsThemAll)
{
    OpenFileBrowserWidget w;
    // The spies are attached before the first fill, so a signal sent while entries are inserted
    // would be counted.
    QSignalSpy requests(&w, &OpenFileBrowserWidget::requestSetCurrentFileIndex);
    QSignalSpy picks(&w, &OpenFileBrowserWidget::filenameComboBoxChanged);
    w.setOpenFiles({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}, false);
    w.setOpenFiles({"/q/d.tif", "/q/e.png"}, true);
    EXPECT_EQ(requests.count(), 0);  // filling the list requests nothing
    EXPECT_EQ(picks.count(), 0);
    ASSERT_EQ(box(w)->count(), 5);
    EXPECT_EQ(w.openFiles().size(), 5);
    EXPECT_EQ(box(w)->itemText(3), QStringLiteral("d.tif"));
    // The entry's text is the bare file name and its tooltip carries the full path. Entry 4 is the
    // second file of the appended batch: 3 kept entries plus offset 1.
    EXPECT_EQ(box(w)->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("<p>/p/a.jpg</p>"));
    EXPECT_EQ(box(w)->itemData(4, Qt::ToolTipRole).toString(), QStringLiteral("<p>/q/e.png</p>"));
    // The label counts from one and covers both batches: index 0 of 3 + 2 entries reads "1 of 5".
    EXPECT_EQ(label(w), QStringLiteral("1 of 5"));

    // Unlike filling, moving the index from code does send a request, which is why the count rises
    // to 1 below.
    w.setCurrentFileIndex(3);
    EXPECT_EQ(label(w), QStringLiteral("4 of 5"));
    EXPECT_EQ(box(w)->toolTip(), QStringLiteral("<p>/q/d.tif</p>"));
    EXPECT_EQ(requests.count(), 1);  // the manager ignores a request for its current index

    // With five entries the valid indexes are 0 to 4, so 5 is the first one past the end. An index
    // out of range is dropped, not clamped: entry 3 stays current.
    for (int ignored : {7, 5, -1}) {
        w.setCurrentFileIndex(ignored);
        EXPECT_EQ(box(w)->currentIndex(), 3) << ignored;
        EXPECT_EQ(label(w), QStringLiteral("4 of 5")) << ignored;
    }

    // An empty list without append clears the box and blanks the label instead of showing a zero
    // count. The current entry disappears, yet the request count stays at 1.
    w.setOpenFiles({}, false);
    EXPECT_EQ(box(w)->count(), 0);
    EXPECT_TRUE(label(w).isEmpty());
    EXPECT_EQ(requests.count(), 1);
}

TEST(OpenFileBrowserWidget, UserChoicesAndButtonsBecomeRequests)
{
    OpenFileBrowserWidget w;
    w.setOpenFiles({"/p/a.jpg", "/p/b.jpg"}, false);
    QSignalSpy requests(&w, &OpenFileBrowserWidget::requestSetCurrentFileIndex);
    QSignalSpy picks(&w, &OpenFileBrowserWidget::filenameComboBoxChanged);
    QSignalSpy next(&w, &OpenFileBrowserWidget::requestNextPage);
    QSignalSpy previous(&w, &OpenFileBrowserWidget::requestPreviousPage);

    // The key moves the box from entry 0 to entry 1, which is both a user's pick and a change of
    // index, so both signals carry 1.
    QTest::keyClick(box(w), Qt::Key_Down);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.last().at(0).toInt(), 1);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.last().at(0).toInt(), 1);

    // Picks are reported even when the index stays the same, while requests follow only a real
    // change; here the two counts part.
    emit box(w)->activated(1);  // the entry that is already current
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(picks.count(), 2);

    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("nextButton")), Qt::LeftButton);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("previousButton")), Qt::LeftButton);
    EXPECT_EQ(next.count(), 1);
    EXPECT_EQ(previous.count(), 1);
}

}  // namespace
