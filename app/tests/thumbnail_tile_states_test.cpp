// The states a picture tile and a tile group show: the loading animation over a tile while its
// picture is made, and a category group's apply button in its corner with its picture.
#include "ThumbnailGroup.h"
#include "ThumbnailWidget.h"
#include "ThumbnailWidgetForm.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tiles and groups are shown in real windows, because child visibility and geometry count only
// once the window is exposed. The tile's loading label is found as the parent of its movie, and
// the cast gives null if that parent is no QLabel, so the test asserts it first. For a group, the
// button's icon is rendered to pixels to prove that it draws something.
QLabel* loadingLabelOf(ThumbnailWidget& tile)
{
    return qobject_cast<QLabel*>(tile.movie()->parent());
}

// Stops at the first pixel with alpha above zero. A null image has no rows and gives false.
bool hasOpaquePixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

}  // namespace

TEST(ThumbnailTileStates, TheLoadingAnimationShowsOverThePictureOnlyWhileOn)
{
    ThumbnailWidget tile("Look");
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    QLabel* label = loadingLabelOf(tile);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(tile.loadingIndicator());

    tile.setLoadingIndicator(true);
    EXPECT_TRUE(tile.loadingIndicator());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->geometry(), tile.form()->thumbnailPlaceholder->geometry());
    // A movie whose animation cannot be read is not valid and would never run, so its state is
    // checked only when it is.
    if (tile.movie()->isValid()) {
        EXPECT_EQ(tile.movie()->state(), QMovie::Running);
    }

    tile.setLoadingIndicator(true);  // again: still on
    EXPECT_TRUE(label->isVisible());

    tile.setLoadingIndicator(false);
    EXPECT_FALSE(tile.loadingIndicator());
    EXPECT_FALSE(label->isVisible());
    // Paused would pass as well as stopped; the animation just must not run on unseen.
    EXPECT_NE(tile.movie()->state(), QMovie::Running);

    tile.setLoadingIndicator(false);  // again: still off
    EXPECT_FALSE(label->isVisible());
    tile.setLoadingIndicator(true);  // and on once more
    EXPECT_TRUE(label->isVisible());
}

TEST(ThumbnailTileStates, ACategoryGroupsApplyButtonShowsItsPictureInTheTopRightCorner)
{
    ThumbnailGroup group;
    group.setTitle("Scenes");
    group.resize(300, 100);
    group.setIsCategoryItem(true);
    QPushButton* button = group.applyButton();
    ASSERT_NE(button, nullptr);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));

    ASSERT_FALSE(button->icon().isNull());
    EXPECT_TRUE(hasOpaquePixels(button->icon().pixmap(16, 16).toImage())) << "the button's picture draws nothing";
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->toolTip().isEmpty());
    // QRect counts its right edge inclusively: a button flush right in a group 300 wide ends at x
    // 299.
    EXPECT_EQ(button->geometry().topRight(), QPoint(group.width() - 1, 0));

    group.resize(420, 100);  // the corner follows the group's width
    EXPECT_EQ(button->geometry().topRight(), QPoint(group.width() - 1, 0));
}

TEST(ThumbnailTileStates, AGroupThatIsNoCategoryHasNoApplyButton)
{
    ThumbnailGroup group;
    group.setIsCategoryItem(false);
    EXPECT_EQ(group.applyButton(), nullptr);
    EXPECT_TRUE(group.findChildren<QPushButton*>().isEmpty());
}
