// The grid over a folder of imported photographs, scrolled, zoomed, reversed (which animates
// the thumbnails to their new places) and resized while the loaders fill its items from their
// task threads; at the end every placed item has its values and its picture. Run under
// ThreadSanitizer, the loaders' writes and the grid's reads meet here.
#include "../../Viewer/tests/PhotoCatalogue.h"

#include "Asset/NContainerAsset.h"
#include "Commands/StackCommand.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbItem.h"
#include "UI/Organize/ThumbView.h"

#include <QApplication>
#include <QScrollBar>

using namespace photocatalogue;

namespace {

void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_grid_scroll_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

class ScrolledGrid : public PhotoCatalogue
{
protected:
    int shots() const override { return 48; }
    bool sizeMasters() const override { return false; }
    void SetUp() override
    {
        widgets();
        PhotoCatalogue::SetUp();
        storedSize = globals->settings.value(QStringLiteral("/Browser/thumbIndex"));
    }
    void TearDown() override
    {
        view.reset();
        // The zoom stores its size: the next grid of another program reads it.
        if (storedSize.isValid())
            globals->settings.setValue(QStringLiteral("/Browser/thumbIndex"), storedSize);
        else
            globals->settings.remove(QStringLiteral("/Browser/thumbIndex"));
        PhotoCatalogue::TearDown();
    }
    std::unique_ptr<ThumbView> view;
    QVariant storedSize;
};

TEST_F(ScrolledGrid, ScrollingZoomingAndResortingWhileThumbnailsLoad)
{
    // A stack of three among them, so that stack frames are placed too.
    {
        SelectionList list;
        put(list, records({4, 9, 14}, 0));
        auto* command = new StackCommand(list);
        command->finalize();
        ASSERT_TRUE(Commander::instance()->push(command));
        Commander::instance()->clear();
    }
    view.reset(new ThumbView);
    view->m_animate = true;
    view->setMode(ThumbView::Grid);
    view->resize(400, 300);
    view->show();
    // A size of our own, not the one another program stored; the view stays taller than two rows,
    // so that it stays a grid (a strip's zoom would end the animations).
    view->zoomChanged(100);
    auto* c = new NContainerAsset;
    c->initialize(folder);
    view->setContainer(AssetPtr<NContainerAsset>(c));
    ASSERT_TRUE(spinUntil([&] { return view->m_filter && view->count() >= 46; })) << view->count();

    QScrollBar* bar = view->verticalScrollBar();
    int most = 0, fewest = 1 << 30;
    const int sizes[] = {120, 95, 110, 100};
    int animations = 0;
    for (int round = 0; round < 12; ++round) {
        // Down and back up in steps, with events between, as a wheel does.
        for (int k = 0; k <= 6; ++k) {
            bar->setValue(bar->maximum() * (round % 2 ? 6 - k : k) / 6);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
        }
        if (round % 3 == 0)
            view->zoomChanged(sizes[(round / 3) % 4]);
        if (round % 4 == 1)
            view->resize(round % 8 == 1 ? 340 : 400, 300);
        // The reversed order moves every thumbnail: the grid animates them to their places.
        view->m_filter->setOrder1(round % 2 ? ThumbFilter::Ascending : ThumbFilter::Descending);
        const bool glides = spinUntil([&] { return view->m_timeLine.state() == QTimeLine::Running; });
        animations += glides;
        for (int k = 0; k < 10; ++k) {
            bar->setValue(bar->maximum() * ((round + k) % 5) / 4);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
            QMutexLocker lock(&view->m_itemLock);
            most = std::max(most, int(view->m_items.size()));
            fewest = std::min(fewest, int(view->m_items.size()));
        }
    }
    ASSERT_EQ(view->m_mode, ThumbView::Grid);
    EXPECT_GT(animations, 0) << "reversing animated the grid";
    EXPECT_LT(fewest, view->count()) << "scrolling places only the rows near the visible ones";
    ASSERT_TRUE(spinUntil([&] { return view->m_timeLine.state() != QTimeLine::Running; }));

    // Every placed item gets its settings and its picture.
    bar->setValue(0);
    EXPECT_TRUE(spinUntil(
        [&] {
            QMutexLocker lock(&view->m_itemLock);
            if (view->m_items.isEmpty())
                return false;
            for (ThumbItem* item : qAsConst(view->m_items))
                if (!item->hasSettings() || item->getImage().isNull())
                    return false;
            return true;
        }));
    view->grab();
    view->hide();
    QCoreApplication::processEvents();
}

} // namespace
