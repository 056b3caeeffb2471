#pragma once
// Real photographs imported into a temporary catalogue and queued on a print queue that prints
// to a PDF file at a low resolution; pages rendered by the page task as the print controller
// drives it, on the printer and on an image; the PDF read back with poppler's tools.
#include "../../Asset/tests/ImportJobFixture.h"
#include "../../Globals/tests/XdgSandbox.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/VersionAsset.h"
#include "Print/PrintFormat.h"
#include "Print/PrintPageAsset.h"
#include "Print/PrintQueue.h"
#include "Rename/Rename.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"

#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QtPrintSupport/QPrinter>

#include <cmath>
#include <memory>

namespace printpages {

// Hears when its assets complete.
class DoneRequestor : public AssetRequestor
{
public:
    DoneRequestor() { setBasePriority(110000); }
    void assetComplete(const BaseAssetPtr&, int) override { done = true; }
    bool done = false;
};

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The correlation of the grey levels of two images of one size: 1 for the same picture whatever
// its tone curve, near 0 for unrelated ones.
inline double correlation(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return -2;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const double n = double(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double u = qGray(a.pixel(x, y)), v = qGray(b.pixel(x, y));
            sa += u;
            sb += v;
            saa += u * u;
            sbb += v * v;
            sab += u * v;
        }
    const double cov = sab / n - sa / n * sb / n;
    const double va = saa / n - sa / n * sa / n, vb = sbb / n - sb / n * sb / n;
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

// Mean absolute difference of the grey levels of two images of one size.
inline double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

class Fixture : public ::ImportJob
{
protected:
    void SetUp() override
    {
        ::ImportJob::SetUp();
        savedHome = globals->userHome;
        savedSystem = globals->systemHome;
        globals->userHome = BString(userFolder.path());
        const QString support = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        globals->systemHome = BString(support);
        ICCManager::setSystemHomeFolder(BString(support));
        if (!globals->printQueues)
            globals->printQueues = new QList<PrintQueue*>;
        if (!ResourceManager::s_gui) {
            static GuiMangler* gui = new GuiMangler;
            ResourceManager::s_gui = gui->resource();
        }
        if (!globals->rename)
            globals->rename = new Rename;
    }
    void TearDown() override
    {
        queue.reset();
        globals->userHome = savedHome;
        globals->systemHome = savedSystem;
        ::ImportJob::TearDown();
    }

    // Imports the named test photographs (copies in the library) and gives their versions.
    QList<DbID> importPhotos(const QStringList& files)
    {
        for (const QString& f : files)
            EXPECT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + f, source + "/" + f));
        const unsigned long long container = containerFor(library, db);
        EXPECT_NE(container, 0u);
        EXPECT_EQ(runJob(newJob(settings(1, container)), 10000), 0);
        QList<DbID> ids;
        for (const QString& f : files) {
            BSqlQuery q(db, false);
            q.prepare(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id "
                                     "where m.filename = ? and coalesce(v.remove, 0) = 0"));
            q.addBindValue(f);
            EXPECT_TRUE(q.exec() && q.next()) << f.toStdString();
            ids << DbID(db, q.value(0).toULongLong());
            // The TIFF reader leaves a rendered master's size unset and the import does not fill
            // it yet: the test gives the reader the size the import would have found.
            if (f.endsWith(QLatin1String(".tif"))) {
                AutoUser user;
                AssetPtr<VersionAsset> v(assets->getAsset(ids.last(), "", false));
                EXPECT_FALSE(v.isNull());
                v->waitBlock(user);
                AssetPtr<ImageMasterAsset> m = v->imageMaster();
                m->waitBlock(user);
                AssetPtr<CameraReaderAsset> reader = m->cameraReaderAsset();
                reader->waitBlock(user);
                if (CameraReader* r = reader->cameraReader())
                    if (r->rawClipRect().isEmpty())
                        r->rawClipRect() = QRect(QPoint(0, 0), QImageReader(source + "/" + f).size());
                m->updateProperties();
                EXPECT_FALSE(m->mipSize(0).isEmpty());
            }
        }
        return ids;
    }

    // A landscape letter-size queue at 100 dpi with quarter-inch margins, printing to a file
    // (`made`: an object of the test's own, named "Pages").
    PrintQueue* makeQueue(int format, PrintQueue* made = nullptr)
    {
        queue.reset(made ? made : new PrintQueue(BString("Pages")));
        queue->setName(BString("Pages"));
        queue->paperWidth = 8.5;
        queue->paperHeight = 11;
        queue->orientation = 1;
        queue->setMargins(0.25, 0.25, 0.25, 0.25);
        queue->dpi = 100;
        queue->printToFile = true;
        queue->printFileName = userFolder.path() + QStringLiteral("/page.pdf");
        queue->profileFile = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/Profiles/srgb.icm");
        queue->rebuildPrinter(true);
        queue->changeFormat(PrintQueue::printFormats(format));
        return queue.get();
    }

    void queueVersions(const QList<DbID>& ids, const QStringList& names)
    {
        const int batch = queue->dropCounter++;
        for (int i = 0; i < ids.size(); ++i) {
            auto* item = new PrintItem;
            item->versionId = ids.at(i);
            item->name = BString(names.value(i));
            item->batchNumber = batch;
            queue->queueItem(item);
        }
    }

    // Renders one page with the painter on the target, as the controller starts a page task.
    bool renderPage(QPainter* painter, QImage* image, AssetPtr<PrintPageAsset>* kept = nullptr)
    {
        AssetPtr<PrintPageAsset> page(new PrintPageAsset(queue.get(), painter, image));
        DoneRequestor requestor;
        requestor.addAsset(page, 0);
        requestor.startAsset(page);
        const bool ended = spinUntil([&] { return requestor.done || (page->stage == 5 && !page->isActive()); });
        requestor.removeAsset(page);
        if (kept)
            *kept = page;
        return ended;
    }

    // The controller's part for a file: a page of cleared images made active, the document begun
    // on the queue's printer, the page rendered and the document ended. Then the same page on an
    // image of the paper at the printer's resolution. Both come back as images of the paper;
    // `printedPage` keeps the page task of the printer's render.
    bool printAndPreview(QImage& printed, QImage& preview, const QString& pdf,
                         AssetPtr<PrintPageAsset>* printedPage = nullptr)
    {
        queue->hitPrintButton();
        queue->doPause();
        if (!queue->hasWorkToDo())
            return false;
        int taken = 0;
        for (PrintItem* item : QList<PrintItem*>(queue->waiting))
            if (item->clearedToPrint && taken < queue->layout()->numImages()) {
                queue->makeActiveItem(item);
                ++taken;
            }
        queue->printFileName = pdf;
        queue->enablePrintingToFile(true);
        queue->printer->setDocName(queue->name());
        queue->printer->setCreator(QStringLiteral("tests"));
        {
            QPainter painter;
            if (!painter.begin(queue->printer))
                return false;
            if (!renderPage(&painter, nullptr, printedPage))
                return false;
            painter.end();
        }
        printed = QImage(QString()); // filled below
        const QString base = userFolder.path() + QStringLiteral("/raster");
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(queue->dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, base});
        printed = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        QFile::remove(base + QStringLiteral(".png"));

        queue->preview = queue->printing;
        const QRect paper = queue->printer->pageLayout().fullRectPixels(queue->printer->resolution());
        preview = QImage(paper.width(), paper.height(), QImage::Format_RGB32);
        preview.fill(Qt::white);
        {
            QPainter painter(&preview);
            if (!renderPage(&painter, &preview))
                return false;
        }
        queue->preview.clear();
        return !printed.isNull();
    }

    // The rectangle of a layout cell on the paper, in pixels at the queue's resolution.
    QRect cellOnPaper(const PrintCell* cell) const
    {
        const double f = queue->dpi / 25.4;
        const int margin = int(std::lround(0.25 * queue->dpi));
        const QRect& r = cell->rect;
        const int left = int(r.left() * f), top = int(r.top() * f);
        return QRect(margin + left, margin + top, int((r.right() - r.left() + 1) * f),
                     int((r.bottom() - r.top() + 1) * f));
    }

    QTemporaryDir userFolder;
    std::unique_ptr<PrintQueue> queue;
    BString savedHome, savedSystem;
};

// Where an image of `size` lies in a cell when reduced (fitted and centred) or cropped (filling).
// The reference photograph, turned by `quarterTurns` clockwise, as it should lie in a cell
// (reduced: fitted and centred; cropped: filling it); `area` becomes the part of the paper to
// compare, the image's rectangle within the cell less an inset.
inline QImage expected(const QString& file, const QRect& cell, bool crop, int quarterTurns, int inset, QRect& area)
{
    QImage ref(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + file);
    ref = ref.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(90.0 * quarterTurns));
    const QSize s = ref.size().scaled(cell.size(), crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QImage scaled = ref.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QRect placed(QPoint(0, 0), s);
    placed.moveCenter(cell.center());
    area = (crop ? cell : placed).adjusted(inset, inset, -inset, -inset);
    return scaled.copy(area.translated(-placed.topLeft()));
}

} // namespace printpages
