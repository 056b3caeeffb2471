/*
 * Computes where the parts of each thumbnail lie and draws the images for them. Registering an
 * item creates its layout; setSize and updateImageSize then send it through ImageLayout::setSize,
 * which gets the thumbnail size from CalculateThumbSize, places the parts with updateRect and
 * tells the item. Rectangles are kept per item, while pixmaps are kept per feature and shared by
 * the items. An item that is not registered gets a null rectangle from getRect.
 */
#include "UI/Organize/ThumbController.h"

#include "UI/Kit/SvgRenderCache.h"
#include "UI/Organize/ThumbItem.h"
#include "UI/Organize/ThumbView.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace {
const char* const kFrameColour = "#272727";
const QColor kSelectedColour(29, 177, 244);
} // namespace

// Both vectors get their full length here, because loadFilenames and getPixmap index them directly
// by feature number.
ThumbController::ThumbController(ThumbView* view)
    : m_view(view), m_pixmaps(kFeatureCount), m_fileNames(kFeatureCount), m_layouts(new ImageLayouts)
{
    setupActions();
    loadFilenames();
}

// The layouts go, the items do not: they are held by plain pointers.
ThumbController::~ThumbController() { delete m_layouts; }

void ThumbController::setupActions()
{
    m_clickFeatures = {LabelFeature, RatingNumber, RatingFeature, SpareStar, PickedImage, RejectedImage, PinSlot,
                       TagFeature,   Spare14,      CatalogueImage, Spare16,  StackFeature, StackCount};
}

void ThumbController::loadFilenames()
{
    // The keys are Features values. A feature without an entry keeps an empty name, and getPixmap
    // then leaves its image transparent unless it is a frame.
    static const QMap<int, const char*> names{
        {4, "star_on.svg"},        {5, "star_off.svg"},       {6, "star_on.svg"},        {7, "setting-p.svg"},
        {8, "stack-show.svg"},     {9, "pin.svg"},            {10, "pick-on.svg"},       {11, "pick-reject.svg"},
        {12, "pick-nomal.svg"},    {13, "pick.svg"},          {15, "database.svg"},      {22, "master.svg"},
        {24, "thumb-hover.svg"},   {25, "thumb-none.svg"},    {26, "thumb-red.svg"},     {27, "thumb-yellow.svg"},
        {28, "thumb-green.svg"},   {29, "thumb-blue.svg"},    {30, "thumb-purple.svg"},  {46, "setting-d.svg"},
        {47, "setting-c.svg"},     {48, "setting-d-c.svg"},   {49, "setting-d-p.svg"},   {50, "setting-cp.svg"},
        {51, "setting-d-cp.svg"},  {52, "master-ref.svg"},    {53, "missing.svg"}};
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        m_fileNames[it.key()] = QLatin1String(it.value());
}

bool ThumbController::isFrameFeature(int f) { return (f >= 1 && f <= 3) || (f >= 31 && f <= 45); }

void ThumbController::registerThumbItem(ThumbItem* item)
{
    m_thumbItems.append(item);
    // An item that already has a layout keeps it, though it is listed again; unregisterThumbItem
    // removes all its entries.
    m_layouts->create(item);
}

void ThumbController::unregisterThumbItem(ThumbItem* item)
{
    m_thumbItems.removeAll(item);
    m_layouts->remove(item);
}

void ThumbController::setSize(QSize size)
{
    for (ThumbItem* item : qAsConst(m_thumbItems))
        if (ImageLayout* layout = m_layouts->find(item))
            layout->setSize(size, m_layoutMode);
}

QRectF ThumbController::getRect(ThumbItem* item, Features feature) const
{
    auto it = m_layouts->constFind(item);
    if (it == m_layouts->constEnd())
        return QRectF();
    return it.value().m_rects.value(feature);
}

// Returns the feature's one cached pixmap and redraws it when the size differs. The reference
// points into the cache, so a later call for the same feature with another size changes what it
// shows.
QPixmap& ThumbController::getPixmap(ThumbItem* item, Features f, QSize size)
{
    QPixmap& cached = m_pixmaps[f];
    if (cached.size() == size && !cached.isNull())
        return cached;
    QSize made = size;
    const bool frame = isFrameFeature(f);
    if (frame) {
        const QRectF picture = getRect(item, Picture);
        // A frame takes its size from the item's picture, not from the request: a picture of 173
        // by 173 gives 177 by 177, and a cached frame is reused when the caller asks for that
        // size.
        made = QSize(int(picture.width() + 4), int(picture.height() + 4));
    }
    // Negative sides become 0, which makes a null pixmap; it is returned before a painter is
    // opened on it.
    cached = QPixmap(made.expandedTo(QSize(0, 0)));
    if (cached.isNull())
        return cached;
    cached.fill(Qt::transparent);
    QPainter painter(&cached);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (frame) {
        const bool selected = f == CellSelected || (f >= LabelFrameSelected1 && f <= LabelFrameSelected5);
        QPen pen(selected ? kSelectedColour : QColor(kFrameColour));
        pen.setWidthF(4.0);
        painter.setPen(pen);
        // Keeps the 4 wide line inside the pixmap: at width 177 the edges run along 2 and 175, so
        // the ink covers 0 to 4 and 173 to 177.
        painter.drawRect(QRect(QPoint(2, 2), QPoint(made.width() - 3, made.height() - 3)));
    } else if (!m_fileNames[f].isEmpty()) {
        if (QSvgRenderer* renderer = SvgRenderCache::rendererFile(m_fileNames[f]))
            renderer->render(&painter, QRectF(0, 0, made.width(), made.height()));
    }
    return cached;
}

// Moves a flag to the n-th place from the picture's right edge: with m_right 173 and width 12, n =
// 2 gives left 149. updateRect resets the rectangles it sets, so such a move has to be repeated
// after a size change.
void ThumbController::updateFlagRect(ThumbItem* item, Features feature, int n)
{
    ImageLayout* layout = m_layouts->find(item);
    if (!layout || !layout->m_rects.contains(feature))
        return;
    QRectF& r = layout->m_rects[feature];
    r.moveLeft(layout->m_right - n * r.width());
}

void ThumbController::updateImageSize(ThumbItem* item)
{
    ImageLayout* layout = m_layouts->find(item);
    if (!layout)
        return;
    // Cell is null until ImageLayout::setSize has run, so the item needs a setSize first.
    const QRectF cell = layout->m_rects.value(Cell);
    layout->setSize(QSize(int(cell.width()), int(cell.height())), m_layoutMode);
    if (m_view)
        m_view->refreshPositionInfoOfThumbItem(item);
}

// Fits the picture's aspect to the box and sets scale, the factor for the badges. Mode 0 stays
// within both sides, mode 1 takes the box height and mode 2 the box width. With 6000 by 4000 in a
// box of 173 by 173, upright and mode 0, the sides reduce to 375 and 250, the width 259 is too
// large, and the result is 173 by 115 with scale about 1.268.
QSize ThumbController::CalculateThumbSize(QSize image, QSize box, bool upright, int mode, double& scale)
{
    // Only the magnitude is reduced; the result depends on the aspect alone.
    int m = std::max(image.width(), image.height());
    int k = 0;
    while (m > 512) {
        ++k;
        // The break leaves k at 4 for large pictures, so 6000 is shifted to 375.
        if (k > 3)
            break;
        m >>= 1;
    }
    int a = image.width() >> k;
    int b = image.height() >> k;
    // A side the shifts took to 0 (a long strip) would turn the aspect into a division by 0.
    if (a <= 0 || b <= 0) {
        a = std::max(1, image.width());
        b = std::max(1, image.height());
    }
    // When upright is false the sides change places: 6000 by 4000 is treated as 4000 wide and 6000
    // high.
    const double dw = upright ? a : b;
    const double dh = upright ? b : a;
    int width = 0, height = 0;
    switch (mode) {
    case 0:
        width = int(box.height() * dw / dh);
        height = box.height();
        if (width > box.width()) {
            width = box.width();
            height = int(box.width() * dh / dw);
        }
        break;
    case 1:
        width = int(dw * box.height() / dh);
        height = box.height();
        break;
    case 2:
        width = box.width();
        height = int(dh * box.width() / dw);
        break;
    default:
        break;
    }
    // The side the mode holds fixed sets the scale; 100 gives exactly 1.
    const double A = mode == 1 ? box.height() : box.width();
    scale = 1 + (A - 100) * 0.0036705202312138727;
    // Lower limits that override the aspect: a 6000 by 10 strip in a 173 box would have height 0
    // and is raised to 45.
    if (72 * scale > width)
        width = int(72 * scale);
    if (36 * scale > height)
        height = int(36 * scale);
    return QSize(width, height);
}

ImageLayout* ImageLayouts::find(ThumbItem* item)
{
    // The base class is named because a plain find here would call this method again.
    auto it = QMap<ThumbItem*, ImageLayout>::find(item);
    return it == end() ? nullptr : &it.value();
}

void ImageLayouts::create(ThumbItem* item)
{
    // QMap::insert would overwrite the rectangles of an item that already has a layout.
    if (!contains(item))
        insert(item, ImageLayout(item));
}

ImageLayout::ImageLayout(ThumbItem* item) : m_item(item)
{
    // Gives all features an entry, so the contains test in updateFlagRect holds for a registered
    // item.
    for (int f = 0; f < ThumbController::kFeatureCount; ++f)
        m_rects.insert(ThumbController::Features(f), QRectF());
    updateRect(173, 173, 0, 0, 1.0);
    if (m_item)
        m_item->sizeChanged();
}

void ImageLayout::setSize(QSize size, int mode)
{
    const QImage picture = m_item ? m_item->getImage() : QImage();
    if (picture.width() == 0 || picture.height() == 0) {
        // Without a picture the whole box counts as the picture, and the scale never drops below
        // 1: width 346 gives 2, width 100 gives 1.
        updateRect(size.width(), size.height(), 0, 0, std::max(1.0, size.width() / 173.0));
        m_rects[ThumbController::Cell] = QRectF(0, 0, size.width(), size.height());
    } else {
        double scale = 1.0;
        // m_item is not null here, since a null item yields an empty image and takes the branch
        // above.
        const QSize t = ThumbController::CalculateThumbSize(picture.size(), size, m_item->isAutoRotate(), mode, scale);
        QRectF& cell = m_rects[ThumbController::Cell];
        // In mode 0 the cell is the box and the thumbnail is centred in it: height 115 in 173
        // gives y = 29. In the other modes the cell is the thumbnail, so both offsets are 0.
        cell = mode == 0 ? QRectF(0, 0, size.width(), size.height()) : QRectF(0, 0, t.width(), t.height());
        updateRect(t.width(), t.height(), int((cell.width() - t.width()) * 0.5), int((cell.height() - t.height()) * 0.5),
                   scale);
    }
    if (m_item)
        m_item->sizeChanged();
}

// S is the side of a badge and B the top of the bottom strip. For w 173, h 115, y 29 and scale
// 1.268, S is 15, B is 129 and D is 38. Cell is not touched here.
void ImageLayout::updateRect(int w, int h, int x, int y, double scale)
{
    using F = ThumbController::Features;
    const int S = int(12 * scale);
    const int B = y + h - S;
    const int D = int(2 * scale * S);
    m_rects[F::NameBand] = QRectF(x, B, w, S);
    // Lays features 4 to 11 in a row from the left. EditFlag (7) and StackFeature (8) fall in that
    // range and get their own places below, so those lines must stay after the loop.
    for (int i = 0; i <= 7; ++i)
        m_rects[F(F::RatingNumber + i)] = QRectF(x + i * S, y, S, S);
    m_right = x + w;
    m_rects[F::StackFeature] = QRectF(x, B - 10, D, D);
    m_rects[F::StackCount] = QRectF(int(x + 2 * scale * S), B - 8, S, S);
    // These use 0, the cell's left edge, not the picture's x; the edit, tag and label features
    // share one rectangle.
    m_rects[F::EditFlag] = QRectF(0, y, S, S);
    m_rects[F::MasterBadge] = QRectF(x + w - S, B, S, S);
    m_rects[F::TagFeature] = QRectF(0, y, S, S);
    m_rects[F::LabelFeature] = QRectF(0, y, S, S);
    m_rects[F::Picture] = QRectF(x, y, w, h);
}
