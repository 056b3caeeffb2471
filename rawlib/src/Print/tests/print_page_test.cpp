// Page rendering: the fitment, level and tile conversion rules on their own; then real pages of
// three photographs of the test data (a JPEG, the 16-bit TIFF and a JPEG whose EXIF turns it)
// imported into a catalogue: a 2 x 2 grid cropped and reduced with best fit, a contact sheet
// with captions and 4 x 6 in prints, each printed to a PDF and drawn on an image, the PDF read
// back with poppler; presets that reach only the print copy and a missing output profile.
#include "PrintPageFixture.h"

#include "Batch/PrintControllerAsset.h"

#include "Utilities/Image/BImage.h"
#include "Options/OptionList.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "Utilities/XQString.h"

#include <QRegularExpression>
#include <QStandardPaths>

using namespace printpages;

namespace {

// ---- the rules on their own ----

struct FitCase {
    const char* what;
    QRect cell;
    QRect source;
    int scaleMode;
    bool bestFit;
    int rotation;
    // expected
    int rotationAfter;
    double scale;
    QPoint offset;
    QRect sourceAfter;
};

TEST(PrintPageRules, FitmentChoosesScaleOffsetCropAndTurn)
{
    const FitCase cases[] = {
        {"reduce: a wide image fills the width and is centred", QRect(0, 0, 200, 200), QRect(0, 0, 400, 200),
         PrintCell::Reduce, false, 0, 0, 0.5, QPoint(0, 50), QRect(0, 0, 400, 200)},
        {"reduce: the offset rounds half up", QRect(0, 0, 100, 100), QRect(0, 0, 200, 99), PrintCell::Reduce, false,
         0, 0, 0.5, QPoint(0, 25), QRect(0, 0, 200, 99)},
        {"crop: a wide image fills the height, cropped on both sides", QRect(0, 0, 200, 200), QRect(0, 0, 400, 200),
         PrintCell::Crop, false, 0, 0, 1.0, QPoint(0, 0), QRect(QPoint(100, 0), QPoint(299, 199))},
        {"best fit turns a portrait image for a landscape cell", QRect(0, 0, 300, 200), QRect(0, 0, 200, 300),
         PrintCell::Reduce, true, 0, 1, 1.0, QPoint(0, 0), QRect(0, 0, 200, 300)},
        {"best fit from a half turn", QRect(0, 0, 300, 200), QRect(0, 0, 200, 300), PrintCell::Reduce, true, 2, 3,
         1.0, QPoint(0, 0), QRect(0, 0, 200, 300)},
        {"an image already turned a quarter is not turned again", QRect(0, 0, 300, 200), QRect(0, 0, 200, 300),
         PrintCell::Reduce, true, 1, 1, 1.0, QPoint(0, 0), QRect(0, 0, 200, 300)},
        // A cell further down the page and a source region away from the image's corner: only
        // their sizes count.
        {"best fit keeps a wide region away from the corner wide", QRect(300, 400, 300, 200),
         QRect(50, 700, 300, 200), PrintCell::Reduce, true, 0, 0, 1.0, QPoint(0, 0), QRect(50, 700, 300, 200)},
        {"best fit turns a portrait region away from the corner", QRect(300, 400, 300, 200), QRect(20, 10, 200, 300),
         PrintCell::Reduce, true, 0, 1, 1.0, QPoint(0, 0), QRect(20, 10, 200, 300)},
        {"crop: a region away from the corner is cropped about its own centre", QRect(300, 400, 200, 200),
         QRect(40, 60, 400, 200), PrintCell::Crop, false, 0, 0, 1.0, QPoint(0, 0),
         QRect(QPoint(140, 60), QPoint(339, 259))},
        {"other modes keep the scale", QRect(0, 0, 300, 200), QRect(0, 0, 30, 20), 7, false, 0, 0, 1.0, QPoint(0, 0),
         QRect(0, 0, 30, 20)},
    };
    MemoryManager::instance(); // the assets' allocators
    for (const FitCase& c : cases) {
        PrintPageAsset page(nullptr, nullptr, nullptr);
        page.cellRect = c.cell;
        page.rotation = c.rotation;
        PrintCell cell;
        cell.scaleMode = c.scaleMode;
        cell.bestFit = c.bestFit;
        QRect source = c.source;
        double scale = 1.0;
        page.calculateFitment(cell, source, scale);
        EXPECT_EQ(page.rotation, c.rotationAfter) << c.what;
        EXPECT_NEAR(scale, c.scale, 1e-6) << c.what;
        EXPECT_EQ(page.fitOffset, c.offset) << c.what;
        EXPECT_EQ(source, c.sourceAfter) << c.what;
    }
}

TEST(PrintPageRules, SmallScalesRenderFromAReducedLevel)
{
    struct { double scale; int level; double left; } cases[] = {
        {0.1, 3, 0.8}, {0.01, 4, 0.16}, {0.5, 0, 0.5}, {0.49, 1, 0.98}, {2.0, 0, 2.0}, {0.26, 1, 0.52},
    };
    for (auto c : cases) {
        double s = c.scale;
        EXPECT_EQ(PrintPageAsset::levelFor(s), c.level) << c.scale;
        EXPECT_NEAR(s, c.left, 1e-12) << c.scale;
    }
}

TEST(PrintPageRules, TilesBecomeOpaqueImagesOfTheirHighBytesWithTheirBorder)
{
    BImage tile(1, 4, 3, 3, 2, true, 2);
    for (int y = -2; y < 5; ++y)
        for (int x = -2; x < 6; ++x)
            for (int c = 0; c < 3; ++c) {
                auto* row = reinterpret_cast<uint16_t*>(tile.origin + ptrdiff_t(y) * tile.rowBytes);
                row[ptrdiff_t(x) * tile.nextPixel16 + c * tile.planeWords()] = uint16_t(((x + 2) * 30 + c) << 8 | 0x7F);
            }
    const QImage out = PrintPageAsset::convertBImage(&tile);
    ASSERT_EQ(out.size(), QSize(8, 7));
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.pixel(0, 0), qRgba(0, 1, 2, 255));
    EXPECT_EQ(out.pixel(7, 6), qRgba(210, 211, 212, 255));

    // No tile, or one that holds no pixels, gives no image.
    EXPECT_TRUE(PrintPageAsset::convertBImage(nullptr).isNull());
    BImage empty(1, 0, 0, 3, 2, true, 0);
    ASSERT_EQ(empty.origin, nullptr);
    EXPECT_TRUE(PrintPageAsset::convertBImage(&empty).isNull());
}

TEST(PrintPageRules, APrintProfileThatIsNoFileFallsBackToSrgb)
{
    LogCapture log;
    EXPECT_EQ(PrintPageAsset::printProfile(QStringLiteral("/nowhere/printer.icc")), QStringLiteral("srgb.icm"));
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("Output profile file not found:")));
    EXPECT_EQ(PrintPageAsset::printProfile(QStringLiteral(LMV_TESTDATA_DIR "/photos/README.md")),
              QStringLiteral(LMV_TESTDATA_DIR "/photos/README.md"));
}

// ---- real pages ----

class PrintPages : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            FAIL() << "poppler-utils (pdfinfo, pdftoppm, pdftotext) are needed";
        ids = importPhotos(files);
    }

    // The printed page has one page of landscape letter paper.
    void expectOneLetterPage(const QString& pdf)
    {
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")).match(info).hasMatch()) << info.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Page size:\\s+792 x 612 pts")).match(info).hasMatch())
            << info.toStdString();
    }

    // Each photograph upright where it belongs in its cell on both renders, and the two renders alike.
    void expectPhotos(const QImage& printed, const QImage& preview, bool crop, const std::vector<int>& turns,
                      const QString& what, int queued = 3)
    {
        ASSERT_EQ(printed.size(), preview.size()) << what.toStdString();
        PrintLayout* layout = queue->layout();
        for (const PrintCell* cell : layout->cells) {
            if (cell->caption || cell->image >= queued)
                continue;
            const QString ref = references.at(cell->image);
            const int turn = turns.at(size_t(cell->image));
            QRect area, other;
            const QImage good = expected(ref, cellOnPaper(cell), crop, turn, 3, area);
            const QImage bad = expected(ref, cellOnPaper(cell), crop, turn + 2, 3, other).scaled(good.size());
            const QImage seen = printed.copy(area);
            SCOPED_TRACE(QStringLiteral("area %1,%2 %3x%4 of %5x%6").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).arg(good.width()).arg(good.height()).toStdString());
            const double right = correlation(seen, good);
            const double wrong = correlation(seen, bad);
            EXPECT_GT(right, 0.85) << what.toStdString() << ": image " << cell->image << " " << ref.toStdString();
            EXPECT_GT(right, wrong + 0.3) << what.toStdString() << ": image " << cell->image << " is turned";
            // The image render shows the same picture; its colours are the monitor profile's.
            EXPECT_GT(correlation(seen, preview.copy(area)), 0.97)
                << what.toStdString() << ": image " << cell->image << " differs between the PDF and the image";
            EXPECT_LT(meanDifference(seen, preview.copy(area)), 20) << what.toStdString() << ": image " << cell->image;
        }
    }

    void save(const QImage& printed, const QImage& preview, const QString& name)
    {
        const QString out = QDir::tempPath() + QStringLiteral("/print_page_");
        printed.save(out + name + QStringLiteral("_pdf.png"));
        preview.save(out + name + QStringLiteral("_image.png"));
    }

    const QStringList files{QStringLiteral("rocket.jpg"), QStringLiteral("coffee_rgb16.tif"),
                            QStringLiteral("chelsea_orient6.jpg")};
    // What each should look like upright.
    const QStringList references{QStringLiteral("rocket.jpg"), QStringLiteral("coffee.png"), QStringLiteral("chelsea.png")};
    QList<DbID> ids;
};

TEST_F(PrintPages, AGridCroppedAndReducedShowsThePhotographsUpright)
{
    for (int crop = 0; crop < 2; ++crop) {
        makeQueue(PrintQueue::NxM);
        auto* grid = static_cast<NxMPrintFormat*>(queue->formats[PrintQueue::NxM]);
        grid->rows = grid->cols = 2;
        grid->bestFit = true;
        grid->scaleMode = crop ? PrintCell::Crop : PrintCell::Reduce;
        queue->regenLayout();
        ASSERT_EQ(queue->layout()->numImages(), 4);
        queueVersions(ids, files);
        QImage printed, preview;
        const QString pdf = userFolder.path() + QStringLiteral("/grid%1.pdf").arg(crop);
        ASSERT_TRUE(printAndPreview(printed, preview, pdf));
        expectOneLetterPage(pdf);
        save(printed, preview, crop ? QStringLiteral("grid_crop") : QStringLiteral("grid_reduce"));
        expectPhotos(printed, preview, crop, {0, 0, 0}, crop ? QStringLiteral("crop") : QStringLiteral("reduce"));
        // The fourth cell has no image: it stays white.
        const QRect empty = cellOnPaper(queue->layout()->cells.at(3)).adjusted(2, 2, -2, -2);
        QImage white(empty.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_LT(meanDifference(printed.copy(empty), white), 1.0);
    }
}

TEST_F(PrintPages, AContactSheetCaptionsEachPhotographWithItsName)
{
    makeQueue(PrintQueue::Contact);
    auto* sheet = static_cast<ContactPrintFormat*>(queue->formats[PrintQueue::Contact]);
    sheet->rows = sheet->cols = 2;
    sheet->caption = QStringLiteral("[oname]");
    sheet->bestFit = true;
    queue->regenLayout();
    queueVersions(ids, files);
    QImage printed, preview;
    const QString pdf = userFolder.path() + QStringLiteral("/contact.pdf");
    ASSERT_TRUE(printAndPreview(printed, preview, pdf));
    expectOneLetterPage(pdf);
    save(printed, preview, QStringLiteral("contact"));
    expectPhotos(printed, preview, false, {0, 0, 0}, QStringLiteral("contact"));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* name : {"rocket", "rgb16", "chelsea_orient6"}) // "ff" may come back as a ligature
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name << " in " << text.toStdString();
    // A fitted caption fills most of its cell's width or height.
    const PrintCell* caption = queue->layout()->cells.at(1);
    ASSERT_TRUE(caption->caption);
    const QRect area = cellOnPaper(caption);
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(printed.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    // Fitted at nine tenths of the cell: a full-size fit, or a smaller one, leaves this band.
    const double cover = std::max(double(ink.width()) / area.width(), double(ink.height()) / area.height());
    EXPECT_GT(cover, 0.53) << ink.width() << " x " << ink.height() << " in " << area.width() << " x " << area.height();
    EXPECT_LT(cover, 0.58) << ink.width() << " x " << ink.height() << " in " << area.width() << " x " << area.height();
}

TEST_F(PrintPages, FixedPrintsTurnAPhotographOnlyForAnUprightCell)
{
    makeQueue(PrintQueue::FixedSize);
    auto* fixed = static_cast<FixedSizePrintFormat*>(queue->formats[PrintQueue::FixedSize]);
    fixed->width = 4;
    fixed->height = 6;
    fixed->scaleMode = PrintCell::Reduce;
    queue->regenLayout();
    // Two lying prints and one upright one in the band beside them.
    ASSERT_EQ(queue->layout()->cells.size(), 3);
    EXPECT_GT(queue->layout()->cells.at(0)->rect.width(), queue->layout()->cells.at(0)->rect.height());
    EXPECT_LT(queue->layout()->cells.at(2)->rect.width(), queue->layout()->cells.at(2)->rect.height());
    queueVersions(ids, files);
    QImage printed, preview;
    const QString pdf = userFolder.path() + QStringLiteral("/fixed.pdf");
    AssetPtr<PrintPageAsset> page;
    ASSERT_TRUE(printAndPreview(printed, preview, pdf, &page));
    expectOneLetterPage(pdf);
    save(printed, preview, QStringLiteral("fixed"));
    // A print's cell in millimetres is as many printer pixels as its size at the resolution:
    // the last cell, the upright one, is where the page task drew last.
    const PrintCell* upright = queue->layout()->cells.at(2);
    ASSERT_TRUE(upright->absolute);
    ASSERT_EQ(page->dpi, queue->dpi);
    EXPECT_EQ(page->cellRect.size(), cellOnPaper(upright).size());
    EXPECT_EQ(page->cellRect.topLeft(), cellOnPaper(upright).topLeft() - QPoint(25, 25)) << "inside the quarter-inch margins";
    // The upright cell takes the landscape cat turned a quarter counter-clockwise.
    expectPhotos(printed, preview, false, {0, 0, 3}, QStringLiteral("fixed"));
}

TEST_F(PrintPages, PresetsChangeOnlyThePrintCopyAndStopAtAMissingFile)
{
    // Preset A turns the image half round, C a quarter; B is missing, so C never applies.
    auto preset = [&](const QString& name, int autorotate) {
        Settings s(true);
        s.layers.value(Settings::kMainLayerId)->options->setInt(QStringLiteral("autorotate"), 0, autorotate);
        XQString text;
        ASSERT_TRUE(s.writeToString(text));
        const QString path = userFolder.path() + QStringLiteral("/Presets/") + name + QStringLiteral(".xmp");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.value().toUtf8());
    };
    preset(QStringLiteral("A"), 2);
    preset(QStringLiteral("C"), 1);
    makeQueue(PrintQueue::NxM);
    auto* grid = static_cast<NxMPrintFormat*>(queue->formats[PrintQueue::NxM]);
    grid->rows = grid->cols = 2;
    grid->scaleMode = PrintCell::Reduce;
    queue->regenLayout();
    queue->presets = QStringLiteral("Presets/A,Presets/B,Presets/C");
    queue->profileFile = QStringLiteral("/nowhere/printer.icc");
    queueVersions(ids.mid(0, 2), files.mid(0, 2));

    LogCapture log;
    QImage printed, preview;
    const QString pdf = userFolder.path() + QStringLiteral("/presets.pdf");
    ASSERT_TRUE(printAndPreview(printed, preview, pdf));
    save(printed, preview, QStringLiteral("presets"));
    const QString lines = log.lines().join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("no data in preset"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Output profile file not found:")));
    // Both photographs came out upside down (A), not turned a quarter (C).
    expectPhotos(printed, preview, false, {2, 2, 2}, QStringLiteral("presets"), 2);
    // The catalogue's versions are as they were.
    for (int i = 0; i < 2; ++i) {
        AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(ids.at(i), "", false));
        ASSERT_FALSE(v.isNull());
        ProcessingSettings* ps = v->processingSettingsAcquire();
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->layers.value(Settings::kMainLayerId)->options->getInt(QStringLiteral("autorotate")), 0);
        v->processingSettingsRelease(ps);
    }
}

TEST_F(PrintPages, CellsWithoutAVersionAreSkippedAndThePageEnds)
{
    makeQueue(PrintQueue::NxM);
    auto* grid = static_cast<NxMPrintFormat*>(queue->formats[PrintQueue::NxM]);
    grid->rows = 1;
    grid->cols = 2;
    queue->regenLayout();
    // The second version does not exist (deleted after it was queued).
    queueVersions({ids.at(0), DbID(db, 987654)}, {QStringLiteral("a"), QStringLiteral("gone")});
    queue->formats[PrintQueue::NxM]->layout()->cells.at(0)->image = -1; // as a hand-written file may hold
    QImage printed, preview;
    ASSERT_TRUE(printAndPreview(printed, preview, userFolder.path() + QStringLiteral("/skip.pdf")));
    expectOneLetterPage(userFolder.path() + QStringLiteral("/skip.pdf"));
}

// The print controller over a continuous queue whose grid goes from 2 x 2 to 1 x 1 while its
// first page prints: the layout follows at the end of that job, and the three images that did not
// fill a page of four print then, one a page in a second document, with no command in between.
TEST_F(PrintPages, AContinuousQueuePrintsWhatItsNewGridTakesOnceTheJobEnds)
{
    makeQueue(PrintQueue::NxM);
    auto* grid = static_cast<NxMPrintFormat*>(queue->formats[PrintQueue::NxM]);
    grid->rows = grid->cols = 2;
    queue->regenLayout();
    ASSERT_EQ(queue->layout()->numImages(), 4);
    queue->continuous = true;
    globals->addPrintQueue(queue.get());
    struct Unlisted {
        PrintQueue* q;
        ~Unlisted() { globals->printQueues->removeAll(q); }
    } unlisted{queue.get()};
    queueVersions(ids + ids + ids.mid(0, 1), files + files + files.mid(0, 1));
    grid->rows = grid->cols = 1;
    ASSERT_EQ(queue->layout()->numImages(), 4) << "the layout is regenerated at the job's end";
    wakePrintController();
    AssetPtr<PrintControllerAsset> c = PrintControllerAsset::instance();
    spinUntil([&] { return queue->totalCount() == 0 && !c->isActive() && !c->currentQueue() && !c->previousQueue(); });
    EXPECT_EQ(queue->totalCount(), 0) << queue->waitCount() << " waiting";
    EXPECT_EQ(queue->completedCount(), 7);
    EXPECT_EQ(queue->layout()->numImages(), 1);
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)\\n"));
    EXPECT_EQ(pages.match(run(QStringLiteral("pdfinfo"), {userFolder.path() + QStringLiteral("/page.pdf")})).captured(1),
              QStringLiteral("1"));
    EXPECT_EQ(pages.match(run(QStringLiteral("pdfinfo"), {userFolder.path() + QStringLiteral("/page_1.pdf")})).captured(1),
              QStringLiteral("3"));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
