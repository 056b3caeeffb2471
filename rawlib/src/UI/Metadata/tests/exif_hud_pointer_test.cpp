// The floating EXIF display watches the pointer across the whole application: moves over the
// display itself or its panel are its own, every other widget still receives its moves.
#include "MetadataFixture.h"

#include "UI/Metadata/CExifHud.h"
#include "UI/Metadata/CExifWidget.h"

#include <QApplication>
#include <QMouseEvent>

using namespace metafixture;

QList<DbID> metafixture::g_selected;

QList<DbID> GlobalsServices::topWindowVersions(bool)
{
    return g_selected;
}

namespace {

class MoveCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        ++moves;
        event->accept();
    }
};

bool sendMove(QWidget* to, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, to->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    return QApplication::sendEvent(to, &move);
}

TEST_F(Metadata, TheExifDisplayKeepsOnlyThePointerMovesOverItself)
{
    CExifHud hud;
    hud.show();
    MoveCounter other;
    other.setMouseTracking(true);
    other.resize(200, 200);
    other.show();
    // The display's filter, asked directly, claims only its own moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(hud.eventFilter(&other, &move));
    EXPECT_TRUE(hud.eventFilter(&hud, &move));
    EXPECT_TRUE(hud.eventFilter(hud.panel(), &move));
    QObject plain;
    EXPECT_FALSE(hud.eventFilter(&plain, &move)) << "not a widget";

    // Through the application: another window's moves reach it, and the display follows the pointer.
    sendMove(&other, QPoint(40, 50));
    sendMove(&other, QPoint(60, 70));
    EXPECT_EQ(other.moves, 2);
    EXPECT_EQ(hud.pos(), other.mapToGlobal(QPoint(60, 70)) + hud.pointerOffset());
}

} // namespace

int main(int argc, char** argv)
{
    kwtest::app();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
