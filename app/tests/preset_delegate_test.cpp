// The preset rows' delegate: where its action icon sits, which icon each row shows, what a press
// and a release on the action area do, and the tool tips.
#include "CategoryBroadcaster.h"
#include "PresetDelegate.h"
#include "PresetModel.h"
#include "PresetModelTestHelpers.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QToolTip>
#include <QTreeView>

#include <memory>

using namespace presetview;

namespace {

// Drives the delegate directly: the helpers build the events and style options by hand and call
// editorEvent, helpEvent and paint, so no real pointer or hover takes part. The groups sit in the
// model in a fixed order that the case tables use as numbers: 0 built-in category, 1 user-made
// category, 2 built-in, 3 user. Each holds one preset.
class DelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        category = builtInGroup("Scenes", {"Auto"});
        category->setCategoryGroup(true);
        deletableCategory = userGroup("Picked", {"Mine"});
        deletableCategory->setCategoryGroup(true);
        fixed = builtInGroup("Built", {"Fixed"});
        user = userGroup("User", {"Own"});
        // The model gets plain pointers and the groups stay the fixture's, which frees them in
        // TearDown. Changing this order changes the meaning of the group numbers in the tests.
        model.setPresetGroups({category, deletableCategory, fixed, user});
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(300, 400);
        view.expandAll();
        // The same 200 by 24 rectangle is written out again in iconDrawn, and inIcon and outside
        // are chosen for it, so they have to change together.
        option.rect = QRect(0, 0, 200, 24);
    }
    void TearDown() override { qDeleteAll(QList<PresetGroup*>{category, deletableCategory, fixed, user}); }

    // With the preset left at -1 this is the group's own row; row(3, 0) is the first preset below
    // group 3.
    QModelIndex row(int group, int preset = -1) const
    {
        const QModelIndex g = model.index(group, 0);
        return preset < 0 ? g : model.index(preset, 0, g);
    }
    // Returns what editorEvent returns, true when the delegate took the event. A release names the
    // left button as its cause but has no button held any more, as in a real click.
    bool mouse(QEvent::Type type, const QModelIndex& index, QPoint at)
    {
        QMouseEvent e(type, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        return delegate.editorEvent(&e, &model, option, index);
    }
    // The result has two parts: shown receives helpEvent's answer, while the text is read back
    // from Qt's global tool tip.
    QString tipAt(const QModelIndex& index, QPoint at, bool* shown)
    {
        QToolTip::hideText();
        QHelpEvent e(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        *shown = delegate.helpEvent(&e, &view, option, index);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // Paints one row over opaque black, so a pixel of another colour must come from the delegate.
    // The state goes into a copy of the option, which leaves the shared one without hover or
    // selection for the mouse and tip helpers.
    QImage painted(const QModelIndex& index, QStyle::State state)
    {
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem o(option);
        o.state = state | QStyle::State_Enabled;
        delegate.paint(&painter, o, index);
        return image;
    }

    PresetGroup* category;
    PresetGroup* deletableCategory;
    PresetGroup* fixed;
    PresetGroup* user;
    PresetModel model;
    QTreeView view;
    PresetDelegate delegate;
    QStyleOptionViewItem option;
    // For the fixture's row the action area covers x 178 to 198 and y 0 to 22, by the geometry
    // checked below, so 190 lies in it and 20 far to its left.
    const QPoint inIcon{190, 10};
    const QPoint outside{20, 10};
};

// Whether anything was drawn over the black in the action icon's place.
bool iconDrawn(const QImage& image)
{
    // Gives x 178 to 193 and y 0 to 22. Anything not black counts here, a background as much as an
    // icon, and the picture itself is not compared.
    const QRect icon = PresetDelegate::iconRect(QRect(0, 0, 200, 24)).toRect();
    for (int y = icon.top(); y <= icon.bottom(); ++y)
        for (int x = icon.left(); x <= icon.right(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return true;
    return false;
}

}  // namespace

TEST(PresetDelegateGeometry, TwoThirdsOfTheRowAtTheRightEnd)
{
    const QRect row(10, 48, 200, 24);  // right edge 209
    const QRectF icon = PresetDelegate::iconRect(row);
    // A QRect's bottom is its last pixel, so this row runs from 48 to 71, a difference of 23, and
    // (2 * 23 + 2) / 3 is 16.
    EXPECT_EQ(icon.width(), 16);
    // The icon begins at 209 - 21 = 188 and is 16 wide, which leaves 5 pixels up to the row's
    // right edge.
    EXPECT_EQ(icon.left(), row.right() - 21);
    EXPECT_EQ(icon.top(), 48);
    EXPECT_EQ(icon.height(), 23);
    // The area that takes clicks starts with the icon but is wider, 21 pixels against 16. It stops
    // one pixel short of the row's right edge at 209 and of its bottom at 71.
    EXPECT_EQ(PresetDelegate::hitRect(row), QRect(QPoint(188, 48), QPoint(208, 70)));
    EXPECT_EQ(PresetDelegate::iconRect(QRect(0, 0, 100, 30)).width(), 20);  // (2 * 29 + 2) / 3
}

TEST(PresetDelegateGeometry, TheIconsAreResources)
{
    // Qt draws nothing for an icon whose file is missing and raises no error, so this names the
    // absent path where the painting tests would only find an empty place.
    for (const char* path : {":/Style/Images/trashcan.svg", ":/Style/Images/play-orange.svg", ":/Style/Images/clean.svg"})
        EXPECT_TRUE(QFile::exists(QLatin1String(path))) << path;
}

TEST_F(DelegateTest, WhichIconEachRowShows)
{
    const struct {
        int group, preset;
        QStyle::State state;
        bool drawn;
    } cases[] = {
        {3, -1, QStyle::State_MouseOver, true},  // user group: trash can
        {3, -1, QStyle::State_None, false},
        {2, -1, QStyle::State_MouseOver, false},  // built-in group: nothing
        {0, -1, QStyle::State_None, true},       // category group: play, hovered or not
        {1, -1, QStyle::State_None, true},       // deletable category group: play when not hovered
        {3, 0, QStyle::State_MouseOver, true},   // writable preset: trash can
        {3, 0, QStyle::State_None, false},
        {2, 0, QStyle::State_MouseOver, false},   // read-only preset: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.preset << " state " << int(c.state));
        EXPECT_EQ(iconDrawn(painted(row(c.group, c.preset), c.state)), c.drawn);
    }
    // a revertable read-only preset shows the revert icon when hovered
    fixed->preset(0)->setRevertState(preset("Stored"));
    // The same row in the same state drew nothing in the table's last case; only the revert state
    // is new.
    EXPECT_TRUE(iconDrawn(painted(row(2, 0), QStyle::State_MouseOver)));
}

TEST_F(DelegateTest, ACategoryMatchIsPaintedUnselectedWithItsIcon)
{
    const QSharedPointer<Preset> own = user->preset(0);
    // Taken before there is a match, as the reference for a normally selected row.
    const QImage selected = painted(row(3, 0), QStyle::State_Selected);
    {
        ClassifierInstalled classifier;
        CategoryBroadcaster::instance()->setCurrentImagePresets(own, own);
        const QImage matched = painted(row(3, 0), QStyle::State_Selected);
        // The point lies near the row's top left corner, away from the action icon, so it shows
        // the row's background.
        EXPECT_NE(matched.pixel(10, 2), selected.pixel(10, 2));  // no selection background
        EXPECT_EQ(matched.pixel(10, 2), qRgb(0, 0, 0));
        EXPECT_TRUE(iconDrawn(matched));  // the row is still selected: its action icon stays
    }
    // The broadcaster is one instance for the whole process. Clearing it keeps this match from
    // colouring rows painted by later tests.
    CategoryBroadcaster::instance()->setCurrentImagePresets(QSharedPointer<Preset>(), QSharedPointer<Preset>());
}

TEST_F(DelegateTest, ARevertableReadOnlyPresetRevertsOnRelease)
{
    const QSharedPointer<Preset> own = fixed->preset(0);
    QSharedPointer<Preset> stored = preset("Stored", 5, true);
    stored->params(0)->strength = 44;
    own->setRevertState(stored);
    QSignalSpy changed(own.data(), &Preset::changed);
    // Unlike a deletable row, whose press in the action area is taken, this press is passed on.
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, row(2, 0), inIcon));  // the row gets selected
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, row(2, 0), inIcon));
    EXPECT_EQ(changed.size(), 1);
    // The revert changes the preset object in place: values and name come from the stored state,
    // while the object stays in its own group.
    EXPECT_EQ(own->params(0)->strength, 44);
    EXPECT_EQ(own->name(), QStringLiteral("Stored"));
    EXPECT_EQ(own->group, fixed);
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, row(2, 0), outside));
    EXPECT_EQ(changed.size(), 1);
}

// The delegate only emits requests and deletes nothing itself, so the rows stay valid and can be
// used again after each one.
TEST_F(DelegateTest, RequestsFromTheActionArea)
{
    QSignalSpy deletePreset(&delegate, &PresetDelegate::requestDeletePreset);
    QSignalSpy deleteGroup(&delegate, &PresetDelegate::requestDeleteGroup);
    QSignalSpy categoryPreset(&delegate, &PresetDelegate::requestCategoryPreset);

    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, row(3, 0), inIcon));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, row(3, 0), inIcon));
    // An assertion, because the next line reads the first recorded signal.
    ASSERT_EQ(deletePreset.size(), 1);
    EXPECT_EQ(deletePreset[0][0].value<QSharedPointer<Preset>>(), user->preset(0));
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, row(3, 0), outside));

    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, row(3), inIcon));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, row(3), inIcon));
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, row(3), outside));
    ASSERT_EQ(deleteGroup.size(), 1);
    EXPECT_EQ(deleteGroup[0][0].value<PresetGroup*>(), user);

    // the category group asks for its preset wherever the release is; not a deletable one
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, row(0), inIcon));
    // This group cannot be deleted, so its whole row acts as the button.
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, row(0), outside));
    EXPECT_EQ(categoryPreset.size(), 1);
    // A deletable category group answers in its action area with a delete request, taking
    // deleteGroup from 1 to 2 while categoryPreset stays at 1.
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, row(1), inIcon));
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, row(1), outside));
    EXPECT_EQ(categoryPreset.size(), 1);
    EXPECT_EQ(deleteGroup.size(), 2);

    // built-in rows and the root ask nothing
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, row(2), inIcon));
    // The preset has no revert state here, so the release that reverted it in the test above does
    // nothing.
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, row(2, 0), inIcon));
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, QModelIndex(), inIcon));
    EXPECT_EQ(deletePreset.size(), 1);
}

TEST_F(DelegateTest, ToolTipTexts)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Makes the preset of group 2 revertable, which its case in the table needs.
    fixed->preset(0)->setRevertState(preset("Stored"));
    // The tips follow the click areas: group 0 has one even outside the icon, as its whole row
    // acts, while group 1 has none there.
    const struct {
        int group, preset;
        QPoint at;
        const char* text;  // null: no tip
    } cases[] = {
        {3, -1, inIcon, "Delete group"},
        {3, -1, outside, nullptr},
        {0, -1, outside, "Apply scene detection preset"},
        {1, -1, outside, nullptr},
        {2, 0, inIcon, "Revert to default scene detection preset"},
        {3, 0, inIcon, "Delete preset"},
        {3, 0, outside, nullptr},
        {2, -1, inIcon, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "none");
        bool shown = false;
        const QString text = tipAt(row(c.group, c.preset), c.at, &shown);
        EXPECT_EQ(shown, c.text != nullptr);
        // Where no tip is expected, only helpEvent's answer counts and the text is not looked at.
        if (c.text) {
            EXPECT_EQ(text, QLatin1String(c.text));
        }
    }
    // A null event has to be answered with false.
    EXPECT_FALSE(delegate.helpEvent(nullptr, &view, option, row(3)));
}

// A flat model whose rows carry numbers, as many models do, not pointers to preset items.
class NumberedRows : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        // The base class would leave the internal data null. The numbers 1 to 3 are not null, so a
        // delegate that took them for item pointers would get past a null check and read an
        // invalid address.
        return hasIndex(row, column, parent) ? createIndex(row, column, quintptr(row + 1)) : QModelIndex();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }
};

// Rows of any other model are painted and handled as a plain delegate would: no action icon, no
// request, no tip, and their internal data is never taken for a preset item.
TEST_F(DelegateTest, RowsOfAnotherModelArePlain)
{
    NumberedRows other;
    QTreeView otherView;
    otherView.setModel(&other);
    // One delegate serves both views, so it has to tell the models apart by the index it is given.
    otherView.setItemDelegate(&delegate);
    QSignalSpy deletePreset(&delegate, &PresetDelegate::requestDeletePreset);
    QSignalSpy deleteGroup(&delegate, &PresetDelegate::requestDeleteGroup);
    QSignalSpy categoryPreset(&delegate, &PresetDelegate::requestCategoryPreset);
    for (int r = 0; r < other.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const QModelIndex index = other.index(r, 0);
        ASSERT_TRUE(index.isValid());
        // The second state combines hover and selection, the states in which preset rows show
        // action icons.
        for (QStyle::State state : {QStyle::State(QStyle::State_None), QStyle::State_MouseOver | QStyle::State_Selected})
            EXPECT_FALSE(iconDrawn(painted(index, state)));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Built here because the fixture's mouse helper passes its own model to editorEvent.
            QMouseEvent e(type, inIcon, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            EXPECT_FALSE(delegate.editorEvent(&e, &other, option, index));
        }
        QHelpEvent tip(QEvent::ToolTip, inIcon, otherView.viewport()->mapToGlobal(inIcon));
        EXPECT_FALSE(delegate.helpEvent(&tip, &otherView, option, index));
    }
    // Sizes are never negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(deletePreset.size() + deleteGroup.size() + categoryPreset.size(), 0);
}
