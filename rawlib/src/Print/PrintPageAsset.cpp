// One page of a print queue, rendered in steps: 0 page set-up, 1 next cell, 2 prepare the cell
// (assets, presets, rotation, profiles, fitment, level, stack), 3 start the tiles, 4 draw one
// tile or the caption, 5 done.
#include "Print/PrintPageAsset.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetManager.h"
#include "Asset/AssetWaits.h"
#include "Utilities/Image/BImage.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/PostPipe.h"
#include "Batch/PrintControllerAsset.h"
#include "Print/PrintQueue.h"
#include "Settings/ProcessingSettings.h"
#include "Asset/ProxyVersionAsset.h"
#include "Rename/Rename.h"
#include "Tasks/ResourceManager.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Options/XmpNamespaces.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// Given to the pipe as the input profile in stage 2, while the output profile there depends on
// whether the page is previewed or printed.
const char* const kWorkingProfile = "Kestravon Linear RGB.icc";

// Swaps a rectangle's x and y coordinates.
QRect transposed(const QRect& r) { return QRect(QPoint(r.top(), r.left()), QPoint(r.bottom(), r.right())); }

// A square counts as not wide, so with best fit a 60 by 40 image is turned for a 50 by 50 cell, at
// no cost in size.
bool wide(int width, int height) { return width > height; }

} // namespace

// Takes copies of the cells and of the version ids, so the page keeps its own plan while the
// layout is refilled or the queue's lists change. An image to paint on means a preview, which
// takes its items from the preview list; without one the items being printed are used.
PrintPageAsset::PrintPageAsset(PrintQueue* queue, QPainter* painter, QImage* image)
    : Asset(BaseAssetPtr(), Asset::s_allocator), m_queue(queue), m_painter(painter), m_image(image)
{
    PrintLayout* layout = queue ? queue->layout() : nullptr;
    if (layout) {
        // Image cells first, then by image; equal keys in the reverse of their layout order.
        for (auto it = layout->cells.crbegin(); it != layout->cells.crend(); ++it)
            cells.push_back(**it);
        std::stable_sort(cells.begin(), cells.end());
        // A layout with cells for images 0 and 1 wants two versions, so of five items the first
        // two are taken. With fewer items than wanted, stage 1 passes over the cells left without
        // a version.
        const int wanted = layout->numImages();
        const QList<PrintItem*>& items = image ? queue->preview : queue->printing;
        for (const PrintItem* item : items) {
            if (versions.size() >= wanted)
                break;
            versions.append(item->versionId);
        }
    }
    qDebug("#### Setup: %d cells, %d versions", int(cells.size()), int(versions.size()));
    if (queue && queue->printer)
        dpi = queue->printer->resolution();
}

PrintPageAsset::~PrintPageAsset()
{
    // Tiles not drawn yet still lend their priority to the page.
    for (const AssetPtr<StackTile>& tile : m_tiles)
        tile->removeDependent(this);
}

TMResource* PrintPageAsset::resource() const { return ResourceManager::gui(); }

// Ends a step that has nothing to wait for. Callers set the stage first, so the next run carries
// on from there.
TMReturnStatus PrintPageAsset::yield()
{
    return TMReturnStatus(TMReturnStatus::Yield, nullptr);
}

// A status may also arrive as an exception from deeper calls and is then treated like a returned
// one. Either way m_resumed records whether the step ended blocked, because step() consults the
// wake error only after such a wait.
TMReturnStatus PrintPageAsset::run()
{
    try {
        TMReturnStatus status = step();
        m_resumed = status.status == TMReturnStatus::Blocked;
        return status;
    } catch (const TMReturnStatus& status) {
        m_resumed = status.status == TMReturnStatus::Blocked;
        return status;
    }
}

// Moves on to the following cell with a fresh retry count. The stack must be dropped here, as
// stage 3 takes a null stack to mean a caption. The tile list is cleared without removing this
// page as dependent, so a caller that still has tiles must do that first.
TMReturnStatus PrintPageAsset::nextCell()
{
    ++m_current;
    m_retries = 0;
    m_stack.reset();
    m_tiles.clear();
    NotifyAssetChanged{this}; // it sends a copy of itself
    stage = 1;
    return yield();
}

TMReturnStatus PrintPageAsset::step()
{
    // A cell whose assets failed (a version deleted after it was queued, a master gone) is
    // skipped, so the page always comes to its end.
    // A source that streams its image gives the tiles it passed by an error and renders them
    // again when asked: a failed asset is asked a few times before its cell is given up.
    if (m_resumed && wakeError() != 0 && stage >= 1 && stage <= 4) {
        if (++m_retries > kRetries) {
            qDebug("PrintPageAsset: cell %d skipped, its image could not be rendered (error %d)", int(m_current),
                   wakeError());
            for (const AssetPtr<StackTile>& tile : m_tiles)
                tile->removeDependent(this);
            return nextCell();
        }
    }
    // The last stage only finishes the task: a preview sent there may have lost its queue.
    QPrinter* printer = m_queue && stage != 5 ? m_queue->printer : nullptr;
    switch (stage) {
    case 0: {
        // Without a printer or painter the page goes straight to the last stage, so a print still
        // reports its end to the controller.
        if (!printer || !m_painter) {
            stage = 5;
            return yield();
        }
        // A preview shows the whole paper, so the margins are scaled into the image. With paper
        // 2000 pixels wide at 300 dpi and an image 500 wide, scale is 0.25, a left margin of 100
        // becomes 25 and dpi becomes 75.
        if (m_image) {
            const QRect paper = printer->pageLayout().fullRectPixels(printer->resolution());
            const QMargins margins = printer->pageLayout().marginsPixels(printer->resolution());
            const qreal l = margins.left(), t = margins.top(), r = margins.right(), b = margins.bottom();
            const QRect area = paper.adjusted(int(l), int(t), -int(r), -int(b));
            const double scale = double(m_image->width()) / double(paper.right() - paper.left() + 1);
            pageRect = QRectF(area.left() * scale, area.top() * scale, (area.right() - area.left() + 1) * scale,
                              (area.bottom() - area.top() + 1) * scale);
            // The image's pixels per inch across the paper as it lies: the queue's paper width
            // is the portrait one, which a landscape page has upright.
            dpi = scale * printer->resolution();
            // Moves the origin to the corner of the printable area, from which the cells are
            // measured. Cell positions can then be worked out the same way for preview and print.
            m_painter->setTransform(QTransform::fromTranslate(pageRect.left(), pageRect.top()));
            qDebug() << "printer resolution: " << printer->resolution()
                     << "pageRect: " << printer->pageLayout().paintRectPixels(printer->resolution())
                     << "paperRect: " << paper << "orientation: " << int(printer->pageLayout().orientation())
                     << "scale: " << scale;
        } else {
            pageRect = QRectF(0, 0, printer->width(), printer->height());
            dpi = printer->resolution();
            qDebug() << "printer resolution: " << printer->resolution()
                     << "pageRect: " << printer->pageLayout().paintRectPixels(printer->resolution())
                     << "paperRect: " << printer->pageLayout().fullRectPixels(printer->resolution())
                     << "orientation: " << int(printer->pageLayout().orientation());
        }
        qDebug() << "pageRect: " << printer->pageRect(QPrinter::Inch) << "paperRect: " << printer->paperRect(QPrinter::Inch)
                 << "resolution: " << printer->resolution() << "physicalDpiX: " << printer->physicalDpiX()
                 << "physicalDpiY: " << printer->physicalDpiY();
        if (m_image && pageRect.height() > 0 && m_image->height() > 0)
            qDebug() << "image: " << pageRect.width() / pageRect.height() << " --- "
                     << double(m_image->width()) / m_image->height();
        stage = 1;
        return yield();
    }
    case 1: {
        if (m_current >= cells.size()) {
            stage = 5;
            return yield();
        }
        const PrintCell& cell = cells[m_current];
        if (cell.image < 0) {
            // Possible in a hand-written layout file: such a cell has no image of the page.
            qDebug("PrintPageAsset: cell with image number %d skipped", cell.image);
            ++m_current;
            return yield();
        }
        // The page has fewer images than the layout: with three versions, the cells of image 3,
        // picture and caption alike, stay blank.
        if (cell.image >= versions.size()) {
            ++m_current;
            return yield();
        }
        const DbID id = versions.at(cell.image);
        AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(id, "", false));
        if (version.isNull()) {
            qDebug("PrintPageAsset: version %llu of catalogue %llu is gone, cell skipped",
                   (unsigned long long)id.id, (unsigned long long)id.db);
            ++m_current;
            return yield();
        }
        {
            AutoUser user;
            TMReturnStatus blocked;
            // When an asset is not ready, the wait fills in the status to return and the stage
            // stays as it is. The stage then runs again from its top, so what comes before a wait
            // must bear repeating.
            if (!waitAssetValid(user, version.get(), blocked))
                return blocked;
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            if (master.isNull()) {
                qDebug("PrintPageAsset: version without master, cell skipped");
                ++m_current;
                return yield();
            }
            // The cell is rendered from a proxy that has the master and row of the version. The
            // queue's presets are added to the settings obtained through this proxy in stage 2.
            m_copy = AssetPtr<ProxyVersionAsset>(new ProxyVersionAsset(master, heavyOrDefaultAllocator()));
            m_copy->setRow(version->row());
        }
        const QRect& r = cell.rect;
        // Cells are inclusive, and so is cellRect. The size is rounded down apart from the
        // position, so cells of equal size stay equal wherever they lie. At 254 dpi, left 10 and
        // right 59 give 100 and 100 + 500 - 1 = 599.
        if (cell.absolute) {
            const double f = dpi / 25.4;
            const int left = int(r.left() * f), top = int(r.top() * f);
            cellRect.setCoords(left, top, left + int((r.right() - r.left() + 1) * f) - 1,
                               top + int((r.bottom() - r.top() + 1) * f) - 1);
        } else {
            // Thousandths of the printable area: on a page 2000 wide, left 500 and right 999 give
            // 1000 and 1999.
            const double w = pageRect.width(), h = pageRect.height();
            const int left = int(r.left() / 1000.0 * w), top = int(r.top() / 1000.0 * h);
            cellRect.setCoords(left, top, left + int((r.right() - r.left() + 1) / 1000.0 * w) - 1,
                               top + int((r.bottom() - r.top() + 1) / 1000.0 * h) - 1);
        }
        stage = 2;
        return yield();
    }
    case 2: {
        const PrintCell& cell = cells[m_current];
        AutoUser user;
        TMReturnStatus blocked;
        if (!waitAssetValid(user, m_copy.get(), blocked))
            return blocked;
        AssetPtr<SettingsAsset> settings = m_copy->settingsAsset();
        if (settings.isNull() || !waitAssetValid(user, settings.get(), blocked))
            return settings.isNull() ? nextCell() : blocked;
        AssetPtr<ImageMasterAsset> master = m_copy->imageMaster();
        if (master.isNull() || !waitAssetValid(user, master.get(), blocked))
            return master.isNull() ? nextCell() : blocked;
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        if (!reader.isNull() && !waitAssetValid(user, reader.get(), blocked))
            return blocked;
        AssetPtr<ExifAsset> exif = master->exifAsset();
        if (!exif.isNull() && !waitAssetValid(user, exif.get(), blocked))
            return blocked;
        // Captions need the waits above as well, since stage 4 composes their text from the master
        // and this copy. They need no stack, so they skip the rest of the stage.
        if (cell.caption) {
            stage = 3;
            return yield();
        }

        // What is acquired here must be released on each return below. If the wait for the
        // full-size stack blocks, the settings are released, then acquired and given the presets
        // again on the next run.
        ProcessingSettings* ps = m_copy->processingSettingsAcquire();
        if (ps)
            addPresets(ps);
        AssetPtr<TileStack> full = m_copy->tileStack(0);
        if (full.isNull() || !waitAssetValid(user, full.get(), blocked)) {
            if (ps)
                m_copy->processingSettingsRelease(ps);
            return full.isNull() ? nextCell() : blocked;
        }
        const QSize size = full->size();
        // calculateFitment divides by the width and height of the image, so an empty size must not
        // get that far.
        if (size.isEmpty()) {
            if (ps)
                m_copy->processingSettingsRelease(ps);
            qDebug("PrintPageAsset: cell %d skipped, its image has no size", int(m_current));
            return nextCell();
        }
        QRect source(0, 0, size.width(), size.height());
        rotation = 0;
        if (ps) {
            // The mask keeps the number of quarter turns within 0 to 3.
            if (SettingsLayer* base = ps->layers.value(Settings::kMainLayerId))
                if (base->options)
                    rotation = base->options->getInt(QStringLiteral("autorotate")) & 3;
            m_copy->processingSettingsRelease(ps);
        }

        QString output;
        if (m_image) {
            output = ICCManager::getDefaultMonitorProfileName();
        } else {
            output = printProfile(m_queue->profileFile);
        }
        fitOffset = QPoint(0, 0);
        double scale = 1.0;
        // Uses the rotation read above and may add a quarter turn to it. It also sets the offset
        // within the cell and the part of the image to render, so the level and the pipe settings
        // have to come after it.
        calculateFitment(cell, source, scale);
        const int k = levelFor(scale);
        // The region must shrink with the level, because levelFor has doubled the scale once per
        // level. A 6000 by 4000 source at scale 0.2 becomes level 2, 1500 by 1000 at scale 0.8;
        // both come to 1200 by 800 on the page.
        if (k > 0) {
            const int w = source.width() >> k, h = source.height() >> k;
            source = QRect(source.left() >> k, source.top() >> k, w, h);
        }
        auto* extra = new PostImageExtraPipeSettings;
        extra->region = source;
        extra->scale = scale;
        extra->outputProfile = BString(output);
        extra->inputProfile = BString(kWorkingProfile);
        m_stack = AssetPtr<TileStack>(new TileStack(*PostPipe::instance(), extra, AssetPtr<VersionAsset>(m_copy.get()), k, true));
        stage = 3;
        return yield();
    }
    case 3: {
        if (!m_stack.isNull()) {
            AutoUser user;
            TMReturnStatus blocked;
            if (!waitAssetValid(user, m_stack.get(), blocked))
                return blocked;
            const QSize size = m_stack->size();
                m_tiles = m_stack->tilesIn(QRect(0, 0, size.width(), size.height()), -1);
            for (int i = 0; i < m_tiles.size(); ++i) {
                StackTile* tile = m_tiles.at(i).get();
                // The number falls with the position in the list, following stage 4, which draws
                // from the front.
                tile->addDependent(this, -i);
                TMWaitList* list = tile->waitRedispatch();
                list->lock()->unlock();
            }
            // The picture's place before any turn: the size is that of the unturned stack, while
            // the top left corner is already the final one on the page.
            m_imageRect = QRect(cellRect.topLeft() + fitOffset, size);
            m_pageTransform.reset();
            if (rotation != 0) {
                // Turning about the origin moves the picture away, so it is shifted back to its
                // corner. With one quarter turn, 300 by 200 at (100, 50) lands at (50, -400); a
                // shift of (50, 450) returns it to (100, 50), now 200 wide and 300 high.
                m_pageTransform.rotate(-90.0 * rotation);
                const QRect mapped = m_pageTransform.mapRect(m_imageRect);
                const QPoint shift = m_imageRect.topLeft() - mapped.topLeft();
                // translate() works in the coordinates before the turn, so the shift is taken back
                // through the inverse first. Subtracting the mapped origin leaves only the
                // direction and length.
                const QPointF back = m_pageTransform.inverted().map(QPointF(shift)) - m_pageTransform.inverted().map(QPointF(0, 0));
                m_pageTransform.translate(back.x(), back.y());
            }
            // Tiles are drawn with their padding and can reach past the picture; the clip cuts
            // that off. It replaces the clip of the previous cell.
            m_painter->setClipRect(m_pageTransform.mapRect(m_imageRect), Qt::ReplaceClip);
        } else {
            m_painter->setClipRect(cellRect, Qt::ReplaceClip);
        }
        stage = 4;
        return yield();
    }
    case 4: {
        const PrintCell& cell = cells[m_current];
        if (!cell.caption) {
            // An empty list means that the picture is finished, as each tile leaves the list once
            // it is drawn.
            if (m_tiles.isEmpty())
                return nextCell();
            AssetPtr<StackTile> tile = m_tiles.first();
            AutoUser user;
            TMReturnStatus blocked;
            if (!waitAssetValid(user, tile.get(), blocked))
                return blocked;
            QRect place(m_imageRect.left() + tile->x(), m_imageRect.top() + tile->y(), TileSize::s_width,
                        TileSize::s_height);
            QImage picture = convertBImage(tile->image());
            // The pixels are turned about their own centre, while the tile's place goes through
            // the page transform, which also moves it to the right spot on the page.
            if (rotation != 0) {
                picture = picture.transformed(QTransform().rotate(-90.0 * rotation), Qt::FastTransformation);
                place = m_pageTransform.mapRect(place);
            }
            user.remove(tile.get());
            // The dependency and the list entry go together: the destructor and the skip in step()
            // remove this page from the tiles still listed.
            tile->removeDependent(this);
            m_tiles.removeFirst();
            // The picture includes the padding around the tile, so it is drawn one pad further up
            // and left and its inner part falls on the tile's place.
            m_painter->drawImage(place.topLeft() - QPoint(TileSize::s_pad, TileSize::s_pad), picture);
            return yield();
        }
        if (cell.renameString.isEmpty() || !globals || !globals->rename)
            return nextCell();
        QString text;
        {
            Rename* renamer = globals->rename;
            renamer->sessionStart(false, true);
            QString tmpl = cell.renameString;
            text = renamer->generateFilename(m_copy->imageMaster(), AssetPtr<VersionAsset>(m_copy.get()), &tmpl,
                                             nullptr, false);
            renamer->sessionEnd();
        }
        m_painter->setClipRect(QRect(), Qt::NoClip);
        const QFont saved = m_painter->font();
        QFont font = saved;
        if (!cell.fontName.isEmpty())
            font.setFamily(cell.fontName);
        if (cell.fontSize > 0) {
            font.setPointSize(cell.fontSize);
        } else {
            // Fits the text by measuring it in the painter's current font and scaling by the
            // tighter of the two ratios, with a tenth left free. Text 200 wide and 20 high in a
            // 300 by 60 cell gives min(3, 1.5) * 0.9, so 10 points become 13.5.
            const QFontMetrics metrics = m_painter->fontMetrics();
            int totalHeight = 0, widest = 0;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QRect box = metrics.boundingRect(line);
                widest = std::max(widest, metrics.horizontalAdvance(line));
                totalHeight += std::max(box.height(), metrics.height());
            }
            // Text without width, such as an empty string, would lead to a division by zero; the
            // font size is then left alone.
            if (widest > 0 && totalHeight > 0) {
                const double cw = cellRect.right() - cellRect.left() + 1;
                const double ch = cellRect.bottom() - cellRect.top() + 1;
                font.setPointSizeF(font.pointSizeF() * std::min(ch / totalHeight, cw / widest) * 0.9);
            }
        }
        m_painter->setFont(font);
        m_painter->drawText(cellRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
        // Putting the font back gives the next fitted caption the same starting size to measure
        // from.
        m_painter->setFont(saved);
        return nextCell();
    }
    case 5:
        qDebug("#### Done");
        // Only a printed page is reported to the controller; a preview just ends.
        if (!m_image) {
            AssetPtr<PrintControllerAsset> controller = PrintControllerAsset::instance();
            if (!controller.isNull())
                controller->assetDone(m_queue);
        }
        return finishRun(0); // done, without error
    default:
        return finishRun(0);
    }
}

// Picks the reduced level to render from and doubles the scale for each halving, so the remaining
// reduction is at most one half. Four levels are the limit: 0.01 ends as level 4 with scale 0.16.
int PrintPageAsset::levelFor(double& scale)
{
    int k = 0;
    while (scale < 0.5 && k < 4) {
        scale *= 2;
        ++k;
    }
    return k;
}

// A queue profile counts only if it names an existing file. An empty or vanished one is logged and
// replaced, so the page still prints.
QString PrintPageAsset::printProfile(const QString& queueProfile)
{
    if (!queueProfile.isEmpty() && QFileInfo(queueProfile).isFile())
        return queueProfile;
    qDebug().noquote() << "Output profile file not found:" << ('"' + queueProfile + '"')
                       << " Setting output to working space.";
    return QStringLiteral("srgb.icm");
}

// Works in the page's orientation: the image rectangle is transposed for an odd number of quarter
// turns and transposed back at the end, because the pipe renders the unturned image. On return
// rect is the part to render, scale its factor, and fitOffset the free space left and above.
void PrintPageAsset::calculateFitment(const PrintCell& cell, QRect& rect, double& scale)
{
    if (rotation & 1)
        rect = transposed(rect);
    const int cw = cellRect.right() - cellRect.left() + 1;
    const int ch = cellRect.bottom() - cellRect.top() + 1;
    if (cell.bestFit) {
        const int iw = rect.right() - rect.left() + 1, ih = rect.bottom() - rect.top() + 1;
        // Best fit adds a quarter turn when cell and image lie differently. A 600 by 400 image in
        // a 200 by 300 cell is turned and then fits at 0.5. Transposing along with the turn keeps
        // rect in step with rotation, which the final check relies on.
        if (wide(cw, ch) != wide(iw, ih)) {
            rotation = (rotation + 1) % 4;
            rect = transposed(rect);
        }
    }
    const int iw = rect.right() - rect.left() + 1, ih = rect.bottom() - rect.top() + 1;
    const float rw = float(cw) / float(iw);
    const float rh = float(ch) / float(ih);
    // Crop takes the larger ratio, so the cell is filled; Reduce takes the smaller, so the whole
    // image shows. For 600 by 400 in a 300 by 300 cell these are 0.75 and 0.5.
    if (cell.scaleMode == PrintCell::Crop)
        scale = std::max(rw, rh);
    else if (cell.scaleMode == PrintCell::Reduce)
        scale = std::min(rw, rh);
    const float sx = (float(cw) - float(iw) * float(scale)) / 2.0f;
    const float sy = (float(ch) - float(ih) * float(scale)) / 2.0f;
    // With Crop the overhang is negative and is cut from the image in its own pixels. In the 300
    // by 300 example sx is -75, so v is -100 and the columns 100 to 499 remain: 400 * 0.75 fills
    // 300.
    if (cell.scaleMode == PrintCell::Crop) {
        fitOffset = QPoint(0, 0);
        const int v = int(std::floor(sx / scale + 0.5));
        const int w = int(std::floor(sy / scale + 0.5));
        rect.setCoords(rect.left() - v, rect.top() - w, rect.right() + v, rect.bottom() + w);
    } else if (cell.scaleMode == PrintCell::Reduce) {
        // With Reduce the rest is split evenly: the same image comes out 300 by 200 and starts 50
        // pixels down.
        fitOffset = QPoint(int(std::floor(sx + 0.5)), int(std::floor(sy + 0.5)));
    }
    if (rotation & 1)
        rect = transposed(rect);
}

// Converts 16-bit samples to 8 bits by keeping the high byte, so 65535 becomes 255. The padding is
// converted too, as stage 4 expects it. Without an image the result is a null QImage, and drawing
// that paints nothing.
QImage PrintPageAsset::convertBImage(BImage* image)
{
    if (!image || !image->origin)
        return QImage();
    const int padX = image->padWidth, padY = image->padLines;
    const int w = image->width + 2 * padX, h = image->height + 2 * padY;
    QImage out(w, h, QImage::Format_RGB32);
    const int step = image->nextPixel16;
    // The distance from one colour to the next in 16-bit words: a whole plane in a planar image,
    // one word in an interleaved one.
    const int channel = image->planar ? image->planeWords() : 1;
    for (int y = 0; y < h; ++y) {
        // origin is the first pixel inside the padding, so the rows start padY above it and padX
        // to its left. Rows are stepped in bytes before the cast, pixels in words after it.
        const uint16_t* row = reinterpret_cast<const uint16_t*>(image->origin + ptrdiff_t(y - padY) * image->rowBytes)
                              - ptrdiff_t(padX) * step;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint16_t* p = row + ptrdiff_t(x) * step;
            line[x] = qRgb(p[0] >> 8, p[channel] >> 8, p[2 * channel] >> 8);
        }
    }
    return out;
}

void PrintPageAsset::addPresets(ProcessingSettings* settings)
{
    if (!settings || !m_queue || m_queue->presets.isEmpty() || !globals)
        return;
    const QString home = QDir(QString(globals->userHome)).absolutePath();
    // Entries are paths below the user folder without extension: "a,b/c" reads a.xmp and b/c.xmp.
    // They are applied in list order, so a later preset is laid over the earlier ones.
    for (const QString& entry : m_queue->presets.split(QLatin1Char(','))) {
        const QString path = home + QLatin1Char('/') + entry + QStringLiteral(".xmp");
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // A file that cannot be opened looks the same as an empty one. Either ends the whole list,
        // and presets applied before it stay in the settings.
        if (bytes.isEmpty()) {
            qDebug() << " PrintPageAsset::addPresets() - no data in preset " << path;
            return;
        }
        // Caught inside the loop, a preset that fails to parse is logged and the next one is still
        // tried.
        try {
            TXMPMeta<XQString> meta;
            meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
            XQString prefix;
            if (!TXMPMeta<XQString>::GetNamespacePrefix(kXmpNsDorrinToplevel, &prefix)
                || !meta.DoesPropertyExist(kXmpNsDorrinToplevel, "settings"))
                continue;
            Settings preset(false);
            // The toolkit returns the prefix with its colon, so adding "settings/" gives a
            // complete property path. The settings change only if the import succeeds.
            if (preset.importXMP(meta, prefix.value() + QStringLiteral("settings/"),
                                 QString::fromLatin1(kXmpNsDorrinToplevel), false))
                settings->update(&preset, false);
        } catch (const XMP_Error& e) {
            qDebug() << "XMP Error: " << e.GetID() << ", " << QString::fromUtf8(e.GetErrMsg());
        } catch (...) {
            qDebug() << "Error with preset: " << path;
        }
    }
}
