/*
 * Paints a slide in layers from back to front: background, frame and guides, then the image tiles,
 * then the captions on top. What to draw and where is asked of the controller and its settings on
 * each paint, so a changed setting shows at the next one. layoutCaptions does the caption
 * arithmetic and drawText draws its result, which ties the two to one list order: title at index
 * 0, EXIF lines from 1. The drawing methods use the controller unchecked; paint is where a null
 * one is caught.
 */
#include "UI/Slideshow/CSlideshowRenderer.h"

#include "UI/Slideshow/CSlideshowController.h"
#include "Tasks/ResourceManager.h"
#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewImage.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

CSlideshowRenderer::CSlideshowRenderer(CSlideshowController* controller) : m_controller(controller) {}

CSlideshowRenderer::~CSlideshowRenderer() = default;

CSlideshowController* CSlideshowRenderer::controller()
{
    return m_controller;
}

void CSlideshowRenderer::setController(CSlideshowController* controller)
{
    m_controller = controller;
}

void CSlideshowRenderer::paint(QPainter& painter, const QRect& rect)
{
    // The painting thread may wait for a frame below: it counts among the workers.
    ResourceManager::snatch();
    if (!m_controller || !m_controller->viewImage())
        return;
    // Comes before the slide test, so a view without a slide still gets its background.
    drawBackground(painter, rect);
    if (m_controller->versionAsset().isNull())
        return;
    drawImage(painter, rect);
    drawText(painter, rect);
}

void CSlideshowRenderer::drawBackground(QPainter& painter, const QRect&)
{
    painter.save();
    CSlideshowSettings* s = m_controller->settings();
    // The size is taken from the device and not from the rectangle passed in, so the fill does not
    // depend on which part was asked for.
    const int w = painter.device()->width();
    const int h = painter.device()->height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(s->backgroundColor()));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)));
    if (!m_controller->versionAsset().isNull() && s->isFrameVisible()) {
        painter.setBrush(QBrush(s->frameColor()));
        // A filled rectangle, not an outline, so it has to be drawn before the image.
        painter.drawRect(m_controller->frameRect());
    }
    if (s->isGuidesVisible() && !m_controller->isFullScreen()) {
        painter.setPen(s->backgroundColor().lighter(150));
        const int l = s->leftPad();
        const int t = s->topPad();
        const int r = s->rightPad();
        const int b = s->bottomPad();
        painter.drawLine(l, 0, l, h);
        painter.drawLine(0, t, w, t);
        // Right and bottom pads count from the far edge: on a device 800 wide, a right pad of 50
        // puts this line at x = 750.
        painter.drawLine(w - r, 0, w - r, h);
        painter.drawLine(0, h - b, w, h - b);
    }
    painter.restore();
}

void CSlideshowRenderer::drawImage(QPainter& painter, const QRect&)
{
    painter.save();
    const double z = m_controller->zoom();
    const QRect scaled = m_controller->scaledImageRect();
    const int sw = scaled.width();
    const int sh = scaled.height();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect v = m_controller->imageViewRect();
    // The area is given in the scaled image's own coordinates, starting at 0,0; the position in
    // the view is added below for each tile. The result can be null.
    AssetPtr<ViewFrame>& frame =
        m_controller->viewImage()->blockOnFrame(QRect(QPoint(0, 0), QPoint(sw - 1, sh - 1)), z, false);
    if (!frame.isNull()) {
        const QSize out = frame->tileList ? frame->tileList->outputSize : QSize(sw, sh);
        // Leaves out one pixel on each side: with v.left() at 10 and a width of 100 the image
        // spans columns 10 to 109 and the clip keeps 11 to 108. The smaller of output size and
        // scaled size counts.
        painter.setClipRect(QRect(QPoint(v.left() + 1, v.top() + 1),
                                  QPoint(v.left() + std::min(out.width(), sw) - 2,
                                         v.top() + std::min(out.height(), sh) - 2)),
                            Qt::ReplaceClip);
        // With a tile list, only the top-left square of tileSize pixels is taken from a tile's
        // image; -1 marks a frame without one, whose tile images are drawn whole.
        const int edge = frame->tileList ? frame->tileList->tileSize : -1;
        for (ViewTile* tile : qAsConst(frame->tiles)) {
            const QPoint at = v.topLeft() + tile->position();
            if (edge == -1)
                painter.drawImage(at, tile->image());
            else
                painter.drawImage(at, tile->image(), QRect(0, 0, edge, edge));
        }
    }
    // Stands outside the null test, so the controller is told even when no frame was drawn.
    m_controller->framePainted();
    painter.restore();
}

// Asks textRect for each text on its own, then shifts the rectangles so that labels and values
// meet in a column and the lines stack without covering the title.
QList<CTextLayout> CSlideshowRenderer::layoutCaptions(QPaintDevice* device)
{
    CSlideshowSettings* s = m_controller->settings();
    // Made for the device so that the metrics below fit its resolution.
    const QFont tf(s->titleFont(), device);
    const QFont ef(s->exifFont(), device);
    const QFontMetrics tm(tf);
    const QFontMetrics em(ef);
    const int t = tm.lineSpacing();
    const int ls = em.lineSpacing();
    const QStringList keys = s->exifProperties();
    const int n = keys.size();

    CTextLayout title(s->title(), QRect(), tf);
    // Height of the EXIF block, needed for vertical centring: four lines of height 17 and leading
    // 1 give 4 * 17 + 3 * 1 = 71.
    const int block = (s->isExifVisible() && n > 0) ? n * em.height() + (n - 1) * em.leading() : 0;
    if (s->isTitleVisible())
        title.setRect(m_controller->textRect(s->title(), tf, s->titlePosition(), s->doesTitleInset()));

    QList<CTextLayout> lines;
    if (s->isExifVisible()) {
        const CSlideshowSettings::ePosition p = s->exifPosition();
        const bool inset = s->doesExifInset();
        QStringList names, values;
        const AssetPtr<VersionAsset> version = m_controller->versionAsset();
        for (const QString& key : keys) {
            names << m_display.getDisplayName(key);
            values << m_display.getDisplayValue(key, version);
        }
        auto width = [](const QRect& r) { return r.right() - r.left() + 1; };
        auto rectOf = [&](const QString& text) { return m_controller->textRect(text, ef, p, inset); };
        // A label's bounding rectangle leaves out its trailing blanks, yet its value is drawn after
        // them: without this much more room the values would run past the area's edge.
        auto overhang = [&](const QString& label) { return em.horizontalAdvance(label) - width(em.boundingRect(label)); };
        int mv = 0;
        for (const QString& value : values)
            mv = std::max(mv, width(rectOf(value)));
        const QString sep = QStringLiteral(":  ");
        if (p & CSlideshowSettings::kLeft) {
            int mn = 0;
            for (const QString& name : names)
                mn = std::max(mn, width(rectOf(name)));
            // Shifts shorter labels right so that their ends line up: with widths 30 and 50, the
            // first moves by 20 and the second by 0.
            for (int j = 0; j < n; ++j) {
                const QRect r = rectOf(names[j]);
                lines << CTextLayout(names[j] + sep + values[j], r.translated(mn - width(r), 0), ef);
            }
        } else if (p & CSlideshowSettings::kCenter) {
            int mn = 0;
            for (const QString& name : names)
                mn = std::max(mn, width(rectOf(name + sep)));
            // Centres the pair of columns as one block. With mn = 60, mv = 40 and overhang aside,
            // a label 40 wide moves by 60 - 40 + 20 - 50 = -10 and one 60 wide by -20; both then
            // end 10 right of the centre.
            for (int j = 0; j < n; ++j) {
                const QRect r = rectOf(names[j] + sep);
                const int w = width(r);
                lines << CTextLayout(names[j] + sep + values[j],
                                     r.translated(mn - w + w / 2 - (mv + mn) / 2 - overhang(names[j] + sep) / 2, 0), ef);
            }
        } else {
            // Moves each label left by the widest value, so the values start in one column and the
            // widest ends at the area's edge.
            for (int j = 0; j < n; ++j)
                lines << CTextLayout(names[j] + sep + values[j],
                                     rectOf(names[j] + sep).translated(-mv - overhang(names[j] + sep), 0), ef);
        }
        // Title and EXIF lines would overlap only when they use the same place and inset; then
        // they are stacked as one block.
        const bool shared = s->isTitleVisible() && s->titlePosition() == p && s->doesTitleInset() == inset;
        for (int j = 0; j < lines.size(); ++j) {
            int dy;
            if (p & CSlideshowSettings::kTop) {
                dy = (shared ? t : 0) + j * ls;
            } else if (p & CSlideshowSettings::kMiddle) {
                // With t = 24, block = 71 and ls = 18, a shared first line gets 24 + (12 - 47) =
                // -11 while the title gets -35, exactly t higher. Alone, it gets 9 - 35 = -26.
                dy = shared ? t + (t / 2 - (t + block) / 2) + j * ls : ls / 2 - block / 2 + j * ls;
            } else {
                // Stacks upwards from the bottom: four lines with ls = 18 get -54, -36, -18 and 0.
                dy = -(n - 1 - j) * ls;
            }
            lines[j].setRect(lines[j].rect().translated(0, dy));
        }
        if (shared && n > 0) {
            if (p & CSlideshowSettings::kTop) {
            } else if (p & CSlideshowSettings::kMiddle) {
                title.setRect(title.rect().translated(0, t / 2 - (t + block) / 2));
            } else {
                // One line above the first EXIF line: -72 for four lines of 18.
                title.setRect(title.rect().translated(0, -n * ls));
            }
        }
    }
    // Added even when the title is hidden, so that the EXIF lines keep starting at index 1.
    lines.prepend(title);
    return lines;
}

void CSlideshowRenderer::drawText(QPainter& painter, const QRect&)
{
    painter.save();
    CSlideshowSettings* s = m_controller->settings();
    const QList<CTextLayout> lines = layoutCaptions(painter.device());
    if (s->isExifVisible()) {
        painter.setPen(s->exifColor());
        painter.setFont(s->exifFont());
        for (int j = 1; j < lines.size(); ++j)
            painter.drawText(lines[j].rect().topLeft(), lines[j].string());
    }
    if (s->isTitleVisible()) {
        painter.setPen(s->titleColor());
        painter.setFont(lines[0].font());
        // Drawing at a point puts the text's baseline there, not its top.
        painter.drawText(lines[0].rect().topLeft(), lines[0].string());
    }
    painter.restore();
}
