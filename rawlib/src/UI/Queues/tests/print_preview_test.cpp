// The page preview over a queue of three real photographs: fitting the paper into the widget,
// "No Images Fit", outlines of the cells without an image, the images of a page rendered by the
// page task, the printing page first, one regeneration after a running one, and a widget
// destroyed while its page renders.
#include "UI/Queues/PrintPreviewWidget.h"
#include "../../Kit/tests/UiDrain.h"

#include "../../../Print/tests/PrintPageFixture.h"

#include <QElapsedTimer>
#include <QPaintEvent>

using namespace printpages;

namespace {

class Preview : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ids = importPhotos(files);
    }
    // A letter queue, landscape, at 100 dpi with a 2 x 2 grid.
    PrintQueue* gridQueue()
    {
        makeQueue(PrintQueue::NxM);
        auto* grid = static_cast<NxMPrintFormat*>(queue->formats[PrintQueue::NxM]);
        grid->rows = grid->cols = 2;
        grid->insets = 10;
        grid->scaleMode = PrintCell::Reduce;
        queue->regenLayout();
        EXPECT_EQ(queue->layout()->numImages(), 4);
        return queue.get();
    }
    std::unique_ptr<PrintPreviewWidget> widget(int w, int h)
    {
        std::unique_ptr<PrintPreviewWidget> p(new PrintPreviewWidget(nullptr, "m_previewWidget"));
        p->queue = queue.get();
        p->resize(w, h);
        return p;
    }
    static bool waitIdle(PrintPreviewWidget* p)
    {
        return spinUntil([p] { return p->pageTask.isNull(); });
    }
    // A cell's rectangle on the preview image, less an inset.
    QRect cellOnPreview(const PrintPreviewWidget* p, int index, int inset) const
    {
        const double s = double(p->previewImage.width()) / queue->printer->pageLayout().fullRectPixels(queue->printer->resolution()).width();
        const QRect r = cellOnPaper(queue->layout()->cells.at(index));
        return QRect(int(r.left() * s), int(r.top() * s), int(r.width() * s), int(r.height() * s))
            .adjusted(inset, inset, -inset, -inset);
    }
    static int bluePixels(const QImage& image, const QRect& area)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                n += qBlue(c) - qRed(c) > 40 && qBlue(c) - qGreen(c) > 40;
            }
        return n;
    }
    // Share of pixels in the area that are not white.
    static double inked(const QImage& image, const QRect& area)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(image.pixel(x, y)) < 235;
        return double(n) / (area.width() * area.height());
    }

    const QStringList files{QStringLiteral("rocket.jpg"), QStringLiteral("coffee_rgb16.tif"),
                            QStringLiteral("chelsea_orient6.jpg")};
    QList<DbID> ids;
};

} // namespace

TEST_F(Preview, ThePaperFitsTheWidgetKeepingItsProportions)
{
    gridQueue();
    const QRect paper = queue->printer->pageLayout().fullRectPixels(queue->printer->resolution());
    ASSERT_EQ(paper.width(), 1100);
    ASSERT_EQ(paper.height(), 850);
    struct Case
    {
        int w, h;
        QSize image;
    } cases[] = {{404, 404, QSize(400, 400 * 850 / 1100)}, {1104, 304, QSize(300 * 1100 / 850, 300)},
                 {204, 504, QSize(200, 200 * 850 / 1100)}};
    for (const Case& c : cases) {
        auto p = widget(c.w, c.h);
        p->regenPreview();
        EXPECT_EQ(p->previewImage.size(), c.image) << c.w << " x " << c.h;
        EXPECT_EQ(p->previewImage.format(), QImage::Format_RGB32);
        EXPECT_TRUE(p->pageTask.isNull()) << "nothing queued, nothing rendered";
    }
    // Portrait paper in a widget twice as wide as high fits the height.
    queue->orientation = 0;
    queue->rebuildPrinter(true);
    auto p = widget(804, 404);
    p->regenPreview();
    EXPECT_EQ(p->previewImage.height(), 400);
    EXPECT_EQ(p->previewImage.width(), 400 * 850 / 1100);
}

TEST_F(Preview, ALayoutWithoutImagesSaysSoAndStartsNoTask)
{
    makeQueue(PrintQueue::Custom); // no layout files: no cells
    ASSERT_EQ(queue->layout() ? queue->layout()->numImages() : 0, 0);
    queueVersions(ids, files);
    auto p = widget(404, 404);
    p->regenPreview();
    EXPECT_TRUE(p->pageTask.isNull());
    EXPECT_TRUE(queue->preview.isEmpty());
    EXPECT_FALSE(p->painter.isActive());
    const QRect middle(p->previewImage.width() / 2 - 60, p->previewImage.height() / 2 - 10, 120, 20);
    EXPECT_GT(inked(p->previewImage, middle), 0.02) << "the text in the middle";
    EXPECT_EQ(inked(p->previewImage, QRect(0, 0, 40, 40)), 0);
}

TEST_F(Preview, AnEmptyQueueShowsTheOutlinesOfEveryCell)
{
    gridQueue();
    auto p = widget(404, 404);
    p->regenPreview();
    EXPECT_TRUE(p->pageTask.isNull());
    for (int i = 0; i < 4; ++i) {
        const QRect cell = cellOnPreview(p.get(), i, 0).adjusted(-2, -2, 2, 2);
        EXPECT_GT(bluePixels(p->previewImage, cell), cell.width()) << "cell " << i;
        EXPECT_EQ(inked(p->previewImage, cellOnPreview(p.get(), i, 4)), 0) << "cell " << i;
    }
}

TEST_F(Preview, APageShowsItsImagesAndOutlinesTheCellsLeft)
{
    gridQueue();
    queueVersions(ids, files);
    auto p = widget(604, 604);
    p->regenPreview();
    ASSERT_FALSE(p->pageTask.isNull());
    EXPECT_TRUE(p->painter.isActive());
    EXPECT_EQ(queue->preview.size(), 3);
    ASSERT_TRUE(waitIdle(p.get()));
    EXPECT_FALSE(p->painter.isActive());
    EXPECT_TRUE(queue->preview.size() == 3);
    p->previewImage.save(QDir::tempPath() + "/print_preview_page1.png");
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(inked(p->previewImage, cellOnPreview(p.get(), i, 3)), 0.2) << "image in cell " << i;
    const QRect last = cellOnPreview(p.get(), 3, 0).adjusted(-2, -2, 2, 2);
    EXPECT_GT(bluePixels(p->previewImage, last), last.width());
    EXPECT_EQ(bluePixels(p->previewImage, cellOnPreview(p.get(), 1, 0).adjusted(-2, -2, 2, 2)), 0) << "no outline round an image";

    // Page 2 holds nothing: every cell outlined.
    p->page = 2;
    p->regenPreview();
    EXPECT_TRUE(p->pageTask.isNull());
    EXPECT_TRUE(queue->preview.isEmpty());
    EXPECT_GT(bluePixels(p->previewImage, cellOnPreview(p.get(), 0, 0).adjusted(-2, -2, 2, 2)), 10);
}

TEST_F(Preview, ThePrintingPageComesFirstAndTheWaitingImagesFollow)
{
    gridQueue();
    queueVersions(ids, files);
    for (int i = 0; i < 2; ++i)
        queue->makeActiveItem(queue->waiting.at(0));
    ASSERT_EQ(queue->printing.size(), 2);
    auto p = widget(404, 404);
    p->regenPreview();
    EXPECT_EQ(queue->preview, queue->printing);
    ASSERT_TRUE(waitIdle(p.get()));
    p->page = 2;
    p->regenPreview();
    EXPECT_EQ(queue->preview, queue->waiting);
    ASSERT_TRUE(waitIdle(p.get()));
}

TEST_F(Preview, ARegenerationWhileRenderingRunsOnceAfterIt)
{
    gridQueue();
    queueVersions(ids, files);
    auto p = widget(404, 404);
    p->regenPreview();
    ASSERT_FALSE(p->pageTask.isNull());
    const AssetPtr<PrintPageAsset> first = p->pageTask;
    p->resize(504, 504);
    QResizeEvent resize(QSize(504, 504), QSize(404, 404));
    QCoreApplication::sendEvent(p.get(), &resize);
    p->regenPreview();
    EXPECT_TRUE(p->pendingRegen);
    EXPECT_EQ(p->pageTask, first) << "still the first task";
    EXPECT_EQ(p->previewImage.width(), 400);
    ASSERT_TRUE(spinUntil([&] { return p->pageTask != first; }));
    EXPECT_FALSE(p->pendingRegen);
    EXPECT_FALSE(p->pageTask.isNull()) << "the second run started at once";
    EXPECT_EQ(p->previewImage.width(), 500);
    ASSERT_TRUE(waitIdle(p.get()));
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(inked(p->previewImage, cellOnPreview(p.get(), i, 3)), 0.2) << "image in cell " << i;
}

TEST_F(Preview, AWidgetDestroyedWhileItsPageRendersStopsThePageFirst)
{
    gridQueue();
    queueVersions(ids, files);
    auto p = widget(804, 804);
    p->regenPreview();
    AssetPtr<PrintPageAsset> task = p->pageTask;
    ASSERT_FALSE(task.isNull());
    spinFor(30); // most likely mid-cell; a page already done ends at the same stage
    p.reset();
    EXPECT_EQ(task->stage, 5);
    EXPECT_TRUE(spinUntil([&] { return !task->isActive(); }));
    drainUi(); // nothing left to draw into the freed image
    task.reset();
}

TEST_F(Preview, PaintingCentresTheImageInAFrame)
{
    gridQueue();
    auto p = widget(404, 504);
    p->regenPreview();
    QImage shot(404, 504, QImage::Format_RGB32);
    shot.fill(Qt::green);
    p->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const QSize s = p->previewImage.size();
    const int x = (404 - s.width()) / 2, y = (504 - s.height()) / 2;
    EXPECT_EQ(qGray(shot.pixel(x, y)), 0) << "the frame's corner";
    EXPECT_EQ(qGray(shot.pixel(x + s.width() - 1, y + s.height() - 1)), 0);
    // The frame lies on the image's own last row and column, nothing past them.
    EXPECT_EQ(qGray(shot.pixel(x + s.width() / 2, y + s.height() - 1)), 0) << "bottom edge";
    EXPECT_EQ(qGray(shot.pixel(x + s.width() - 1, y + s.height() / 2)), 0) << "right edge";
    EXPECT_NE(qGray(shot.pixel(x + s.width() / 2, y + s.height() + 1)), 0) << "below the frame";
    EXPECT_NE(qGray(shot.pixel(x + s.width() + 1, y + s.height() / 2)), 0) << "right of the frame";
    EXPECT_EQ(shot.pixel(x + 5, y + 5), p->previewImage.pixel(5, 5));
}

LMV_XDG_SANDBOX_MAIN

// A page rendered to its end is no longer asked for by the preview: its task keeps no requestor,
// so nothing holds it up or ranks it after the preview has moved on.
TEST_F(Preview, AFinishedPageIsNoLongerRequested)
{
    gridQueue();
    queueVersions(ids, files);
    auto p = widget(404, 404);
    p->regenPreview();
    const AssetPtr<PrintPageAsset> task = p->pageTask;
    ASSERT_FALSE(task.isNull());
    EXPECT_TRUE(task->hasRequestors()) << "asked for while it renders";
    ASSERT_TRUE(waitIdle(p.get()));
    EXPECT_FALSE(task->hasRequestors());
}
