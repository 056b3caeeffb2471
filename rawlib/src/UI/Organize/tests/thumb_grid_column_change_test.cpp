// A resize that changes the grid's column count places the thumbnails on their new cells at
// once, even with animation on; and the rating and label popups set their buttons edge to edge.
#include "GridFixture.h"
#include "UI/Organize/ThumbPopups.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>

using namespace gridfixture;

namespace {

TEST_F(Grid, AColumnChangeByResizePlacesTheThumbnailsAtOnceAndKeepsTheAnimationSetting)
{
    // Three singles then an open stack of three: with five columns the stack starts a new row,
    // with six it fits beside them.
    for (int i = 0; i < 3; ++i)
        plain();
    stack(3, true);
    view->assignPositions();
    ASSERT_EQ(layout(), "1 2 3 . . 4 5 6");
    view->m_animate = true;
    const int pitch = int(view->templateSize().width() + 2 * view->m_margin);
    QResizeEvent wider(QSize(6 * pitch + pitch / 2, 4 * pitch), QSize(5 * pitch + pitch / 2, 4 * pitch));
    QApplication::sendEvent(view->viewport(), &wider);
    ASSERT_EQ(layout(), "1 2 3 4 5 6");
    EXPECT_NE(view->m_timeLine.state(), QTimeLine::Running) << "no glide for a column change";
    EXPECT_TRUE(view->m_tweeners.isEmpty());
    for (int i = 0; i < 6; ++i) {
        ThumbItem* item = view->m_items.value(view->m_hids[i]);
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->pos(), view->rectOfIndex(i).topLeft()) << i;
    }
    EXPECT_TRUE(view->m_animate) << "later changes animate again";
}

TEST(ThumbPopups, ButtonsSitEdgeToEdgeInOneRow)
{
    widgets();
    StarPopup stars(nullptr);
    LabelPopup labels(nullptr);
    const struct {
        QWidget* popup;
        QList<QToolButton*> buttons;
    } cases[] = {{&stars, stars.m_buttons}, {&labels, labels.m_buttons}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.popup->metaObject()->className());
        c.popup->adjustSize();
        c.popup->layout()->setGeometry(c.popup->rect());
        ASSERT_EQ(c.buttons.size(), 6);
        EXPECT_EQ(c.buttons[0]->pos(), QPoint(0, 0));
        for (int i = 1; i < 6; ++i) {
            EXPECT_EQ(c.buttons[i]->y(), 0) << i;
            EXPECT_EQ(c.buttons[i]->x(), c.buttons[i - 1]->geometry().right() + 1) << i;
        }
        EXPECT_EQ(c.popup->width(), c.buttons[5]->geometry().right() + 1);
    }
}

} // namespace
