/*
 * Draws one layer's text or picture watermark into m_image, ready to be laid over tiles. run()
 * takes the processing settings, finds its layer by id and calls the text or picture painter. Both
 * painters get their geometry from getTransform(), which asks getScale() for the size relative to
 * the photo and getPhotoSize() for the photo's dimensions. m_mutex guards m_image for the whole
 * drawing, and m_valid says whether a run has finished since the last invalidate(). The painters
 * leave m_image alone when they give up, so a redraw relies on invalidate() having emptied it.
 */
#include "Pipe/WatermarkRenderer.h"

#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Options/OptionIds.h"
#include "Pipe/Watermark.h"

#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace Watermark;

namespace {
// The step is looked up once, at construction, and getPhotoSize() later measures the photo there.
// A null stack or a pipe without the filter gives -1.
int watermarkStep(const AssetPtr<TileStack>& stack)
{
    if (stack.isNull() || !stack->pipe().hasFilter(QStringLiteral("Watermark")))
        return -1;
    return stack->pipe().filter(QStringLiteral("Watermark"))->step();
}

Allocator* rendererAllocator()
{
    Allocator* a = MemoryManager::instance()->getAllocatorByName(QStringLiteral("UncompressedRawData"));
    return a ? a : Asset::s_allocator;
}

int intOption(const OptionList& options, int id)
{
    bool found = false;
    return options.getInt(id, 0, found);
}

// The value counts quarter turns: getTransform() multiplies it by 90. It is read from layer 0
// whichever layer is drawn, and counts as 0 when that layer has no options.
int autorotate(const Settings& settings)
{
    SettingsLayer* main = settings.layerByID(0);
    return main && main->options ? intOption(*main->options, OptionId::kAutorotate) : 0;
}

// Gives the version's settings back however the run ends.
struct SettingsHold
{
    AssetPtr<TileStack> stack;
    AssetPtr<VersionAsset> version;
    ProcessingSettings* settings = nullptr;
    // The version is fixed here, so the destructor returns the settings to the same owner that
    // lent them: the version if there is one, else the stack. `s` must not be null; run() checks
    // that first.
    explicit SettingsHold(const AssetPtr<TileStack>& s) : stack(s), version(s->version())
    {
        settings = version.isNull() ? stack->acquireSettings() : version->processingSettingsAcquire();
    }
    ~SettingsHold()
    {
        if (version.isNull())
            stack->releaseSettings(settings);
        else if (settings)
            version->processingSettingsRelease(settings);
    }
    SettingsHold(const SettingsHold&) = delete;
    SettingsHold& operator=(const SettingsHold&) = delete;
};

int textFlags(int code)
{
    // Only the horizontal part of the placement shows here; text is centred vertically for every
    // code. TextDontClip lets glyphs that overhang the layout box still be painted.
    const int base = Qt::AlignVCenter | Qt::TextDontClip;
    switch (code) {
    case BottomLeft:
    case TopLeft:
        return base | Qt::AlignLeft;
    case BottomRight:
    case TopRight:
        return base | Qt::AlignRight;
    case Centre:
        return base | Qt::AlignHCenter;
    default:
        return base;
    }
}
} // namespace

WatermarkRenderer::WatermarkRenderer(const AssetPtr<TileStack>& stack, int layerId)
    : Renderer(stack, watermarkStep(stack), rendererAllocator()), m_layerId(layerId)
{
}

WatermarkRenderer::~WatermarkRenderer() = default;

void WatermarkRenderer::invalidate()
{
    // run() holds the same mutex while it draws, so this waits for a drawing in progress and then
    // discards its result.
    QMutexLocker lock(&m_mutex);
    m_valid.store(false);
    m_image = QImage();
}

TMReturnStatus WatermarkRenderer::run()
{
    AutoUser self;
    self.record(this);
    {
        QMutexLocker lock(&m_mutex);
        AssetPtr<TileStack> s = stack();
        if (!s.isNull()) {
            SettingsHold hold(s); // may end the run blocked until the settings are there
            SettingsLayer* layer = hold.settings ? hold.settings->layerByID(m_layerId) : nullptr;
            if (layer && layer->options) {
                bool found = false;
                if (layer->options->getInt(OptionId::kWatermarkMode, 0, found) != 0)
                    drawTextWatermark(*hold.settings, *layer->options);
                else
                    drawImageWatermark(*hold.settings, *layer->options);
                // Readers of image() can count on one pixel format, whatever the picture file or
                // the transform produced.
                if (!m_image.isNull() && m_image.format() != QImage::Format_ARGB32)
                    m_image = m_image.convertToFormat(QImage::Format_ARGB32);
            }
        }
        // Set even when nothing was drawn: a null image is a finished result here, meaning there
        // is no watermark to lay on.
        m_valid.store(true);
    }
    allocator()->touchAsset(this);
    return finishRun(0);
}

QSize WatermarkRenderer::getPhotoSize(int angle)
{
    AssetPtr<TileStack> s = stack();
    const QSize size = s.isNull() ? QSize() : s->sizeAt(step());
    // Quarter turns swap the sides exactly, with no rounding. Negative angles work too: -90 / 90
    // is -1, whose remainder by 2 is -1 and not 0, so 6000x4000 becomes 4000x6000. Other angles
    // give the bounding box of the turned photo.
    if (angle % 90 == 0)
        return (angle / 90) % 2 != 0 ? size.transposed() : size;
    const QRectF turned = QTransform().rotate(angle).mapRect(QRectF(0, 0, size.width(), size.height()));
    return turned.size().toSize();
}

double WatermarkRenderer::getScale(const OptionList& options, const QRectF& source, int angle)
{
    // The size option is a percentage of the chosen photo side. With a 6000x4000 photo, a 300x100
    // source, base 0 and size 50, the longer sides give 6000 / 300 = 20 and the result is 10. The
    // source sides must not be zero; the callers reject null pictures and pad the text box.
    const QSize p = getPhotoSize(angle);
    double ratio;
    switch (intOption(options, OptionId::kWatermarkBasesize)) {
    case 0:
        ratio = std::max(p.width(), p.height()) / std::max(source.width(), source.height());
        break;
    case 1:
        ratio = std::min(p.width(), p.height()) / std::min(source.width(), source.height());
        break;
    case 3:
        ratio = p.width() / source.width();
        break;
    default: // 2, and stored values the panels never write
        ratio = p.height() / source.height();
        break;
    }
    return intOption(options, OptionId::kWatermarkSize) * ratio / 100;
}

QTransform WatermarkRenderer::getTransform(const Settings& settings, const OptionList& options, const QRectF& source)
{
    const double x = source.x(), y = source.y(), w = source.width(), h = source.height();
    const QPolygonF q0({QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)});
    const int hProject = intOption(options, OptionId::kWatermarkHproject), vProject = intOption(options, OptionId::kWatermarkVproject);
    // A keystone: positive hProject lengthens the left edge and shortens the right one by 2 * dH.
    // For w 300, h 100 and hProject 45, dH is 18.75, so the edges become 137.5 and 62.5. Up to 90
    // degrees dH stays below h / 2, so no edge collapses. dV does the same for top and bottom.
    const double dH = 0.5 * h * w / (w + h) * hProject / 90;
    const double dV = 0.5 * w * h / (w + h) * vProject / 90;
    QPolygonF p({QPointF(x + dV, y - dH), QPointF(x + w - dV, y + dH), QPointF(x + w + dV, y + h - dH),
                 QPointF(x - dV, y + h + dH)});
    const int r = autorotate(settings);
    p = QTransform().rotate(hProject, Qt::YAxis).map(p);
    p = QTransform().rotate(vProject, Qt::XAxis).map(p);
    p = QTransform().scale(intOption(options, OptionId::kWatermarkHstretch) / 100.0, intOption(options, OptionId::kWatermarkVstretch) / 100.0).map(p);
    p = QTransform().shear(intOption(options, OptionId::kWatermarkHskew) / 100.0, intOption(options, OptionId::kWatermarkVskew) / 100.0).map(p);
    // The photo is measured turned back by the autorotation, so the size refers to the upright
    // picture; the rotation below then adds the same quarter turns to the watermark.
    const double s = getScale(options, source, -90 * r);
    p = QTransform().scale(s, s).map(p);
    p = QTransform().rotate(intOption(options, OptionId::kWatermarkRotation) + 90 * r).map(p);
    // Turning about the origin moves corners to negative coordinates, which an image cannot hold.
    // A 300x100 quad turned by 90 degrees spans x from -100 to 0 and is shifted right by 100.
    double mx = 0, my = 0;
    for (const QPointF& c : qAsConst(p)) {
        mx = std::min(mx, c.x());
        my = std::min(my, c.y());
    }
    p.translate(-mx, -my);
    QTransform t;
    if (!QTransform::quadToQuad(q0, p, t))
        return QTransform();
    return t;
}

void WatermarkRenderer::drawImageWatermark(const Settings& settings, const OptionList& options)
{
    bool found = false;
    const QString path = internalImagePath(options.getString(OptionId::kWatermarkImageFilename, 0, found));
    if (path.isEmpty())
        return;
    const QImage picture(path);
    if (picture.isNull())
        return;
    const QTransform t = getTransform(settings, options, QRectF(0, 0, picture.width(), picture.height()));
    m_image = picture.transformed(t, Qt::FastTransformation);
}

void WatermarkRenderer::drawTextWatermark(const Settings& settings, const OptionList& options)
{
    // Fonts need the GUI application; a host without one gets no text.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        qDebug("Watermark text needs a GUI application; none drawn");
        return;
    }
    bool found = false;
    QString family = options.getString(OptionId::kWatermarkFontName, 0, found);
    if (family == QLatin1String("<default>"))
        family = QFont().family();
    // The point size only fixes the proportions of the measured box; getTransform() scales that
    // box to the photo.
    QFont font(family, 20);
    font.setItalic(options.getBool(OptionId::kWatermarkFontItalic, 0, found));
    font.setUnderline(options.getBool(OptionId::kWatermarkFontUnderline, 0, found));
    font.setWeight(options.getBool(OptionId::kWatermarkFontBold, 0, found) ? 75 : 50);
    font.setStrikeOut(options.getBool(OptionId::kWatermarkFontStrikeout, 0, found));
    const QString text = options.getString(OptionId::kWatermarkText, 0, found);
    if (text.isEmpty())
        return;
    QRectF box = QFontMetricsF(font).boundingRect(text);
    box.moveTo(0, 0);
    // The slack keeps overhanging glyphs inside the image: a 200x30 text box gives w 204 and a
    // source of 220x32 starting at (-8, -1).
    const double w = box.width() * 1.02, h = box.height();
    const QRectF source(-8, -1, w + 16, h + 2);
    const QTransform t = getTransform(settings, options, source);
    const QRectF m = t.mapRect(source);
    // Nothing to see, or more pixels than an image can hold (damaged sizes).
    if (!(m.width() > 0) || !(m.height() > 0) || m.width() > 1e6 || m.height() > 1e6)
        return;
    QImage image(int(std::ceil(m.width())), int(std::ceil(m.height())), QImage::Format_ARGB32);
    if (image.isNull())
        return;
    // A new QImage has undefined pixels; zero makes it fully transparent.
    image.fill(0);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(options.getString(OptionId::kWatermarkFontColor, 0, found)));
    painter.setWorldTransform(t);
    painter.drawText(QRectF(0, 0, w, h), textFlags(getAlignmentIndexFromUi(options)), text);
    painter.end();
    m_image = image;
}
