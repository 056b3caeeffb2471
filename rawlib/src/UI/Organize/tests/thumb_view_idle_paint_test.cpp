// A grid that nothing moves is drawn once and then left alone: each paint of an unchanged view
// asking for another would keep the processor busy for as long as the window is open, and would
// forget the thumbnail a zoom keeps under the pointer.
#include "GridFixture.h"
#include "../../Kit/tests/UiDrain.h"


using namespace gridfixture;

namespace {
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

TEST_F(Grid, AnUnchangedGridIsNotDrawnAgainAndAgain)
{
    // No thumbnails: nothing loads in the background that could rightly ask for a paint.
    view->resize(400, 300);
    view->show();
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    view->viewport()->update();
    // The paint is a posted request: one round of delivery draws it. The view may keep asking (the
    // fault this finds), so the rounds here are counted, never "until nothing is posted".
    uidrain::deliver();
    ASSERT_GT(counter.paints, 0) << "the grid is never drawn";
    // Every pending event handled, over and over: an idle view asks for no further paint.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const int settled = counter.paints;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, settled) << "an idle grid keeps drawing itself";
    view->viewport()->removeEventFilter(&counter);
}
