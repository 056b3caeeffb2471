/*
 * Draws and measures the rows of the metadata tree, choosing by the type of the item behind the
 * index. displayText() makes the words, and both sizeHint() and paint() call it and add the star
 * strip or icon, so a change to which rows carry a picture has to be made in all three. The
 * pictures are loaded once, in the constructor, from the folder in globals->systemHome, which must
 * therefore be set before a delegate is built. Counts are asked from the model at each call, and
 * pathsInPlay is only read here.
 */
#include "UI/Browse/BrowseDisplayDelegate.h"

#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "MetaBrowser/MetaDataModel.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// Looked up again at each call, so the shared modulator takes over from the fallback as soon as
// globals has one. The fallback is built only when it is first needed.
BModulator& modulator()
{
    if (globals && globals->modulator)
        return *globals->modulator;
    static BModulator own;
    return own;
}

QString systemFolder() { return globals ? globals->systemHome.toQString() : QString(); }

// A missing or unreadable file gives an empty image, so nothing is drawn in its place.
QImage* loadIcon(const QString& name)
{
    QImage image(systemFolder() + name);
    // The result is never null, so a picture that failed to load shows by isNull() on the image
    // and not by a null pointer. The caller owns it.
    if (image.isNull())
        return new QImage;
    return new QImage(image.scaled(14, 14, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// The order is an index: entries 0 to 4 are labels 1 to 5, and entries 5 to 7 are flags 0 to 2, so
// flag 2 is found at 5 + 2 = 7.
const char* const kIconNames[8] = {
    "/images/action-red.svg",        "/images/action-yellow.svg", "/images/action-green.svg",
    "/images/action-blue.svg",       "/images/action-purple.svg", "/images/action-pick-clear.svg",
    "/images/action-pick-on.svg",    "/images/action-reject-on.svg",
};

BrowseItem* itemOf(const QModelIndex& index) { return static_cast<BrowseItem*>(index.internalPointer()); }

bool is(const QString& type, const char* kind) { return type.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0; }

// The number of a rating, label or flag row, or -1 when it is not a plain number.
int numberOf(const QString& name)
{
    // "3" gives 3, while "3.5" and an empty name give -1, which lies outside each picture range
    // and so selects no picture.
    bool ok = false;
    const int n = name.toInt(&ok);
    return ok ? n : -1;
}

} // namespace

BrowseDisplayDelegate::BrowseDisplayDelegate(QObject*) : QItemDelegate(nullptr)
{
    setClipping(false);
    QImage* star = loadIcon(QStringLiteral("/images/star_on.svg"));
    for (int k = 1; k <= 5; ++k) {
        auto* strip = new QImage;
        if (!star->isNull()) {
            *strip = QImage(k * star->width(), star->height(), QImage::Format_ARGB32);
            // A new QImage has undefined pixels, so it is cleared before the stars go on. For k =
            // 3 and a star 14 pixels wide the strip is 42 wide, with stars at 0, 14 and 28.
            strip->fill(Qt::transparent);
            QPainter p(strip);
            for (int i = 0; i < k; ++i)
                p.drawImage(i * star->width(), 0, *star);
        }
        starStrips[k - 1] = strip;
    }
    delete star;
    for (int i = 0; i < 8; ++i)
        labelIcons[i] = loadIcon(QLatin1String(kIconNames[i]));
}

BrowseDisplayDelegate::~BrowseDisplayDelegate()
{
    for (QImage* strip : starStrips)
        delete strip;
    for (QImage* icon : labelIcons)
        delete icon;
}

const QImage* BrowseDisplayDelegate::starStrip(int k) const { return k >= 1 && k <= 5 ? starStrips[k - 1] : nullptr; }
const QImage* BrowseDisplayDelegate::labelIcon(int label) const
{
    return label >= 1 && label <= 5 ? labelIcons[label - 1] : nullptr;
}
const QImage* BrowseDisplayDelegate::flagIcon(int flag) const
{
    return flag >= 0 && flag <= 2 ? labelIcons[5 + flag] : nullptr;
}

QString BrowseDisplayDelegate::countText(const BrowseItem* item, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const MetaDataModel*>(index.model());
    // Another kind of model, or one without a counter, shows as (0).
    const int count = model && model->counter() ? model->counter()->count(item->fullPath()) : 0;
    return QStringLiteral(" (%1)").arg(count);
}

// Ratings and labels with a picture return the count alone, since paint() puts the picture in
// place of the word; flags keep their words beside the icon.
QString BrowseDisplayDelegate::displayText(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const BrowseItem* item = itemOf(index);
    if (!item)
        return QString();
    const QString& n = item->name();
    const QString& k = item->type();
    BModulator& m = modulator();
    const QString label = QString(m.displayString(BString(n)));

    if (is(k, "RATING")) {
        if (n.contains(QLatin1String("Unrated")))
            return tr("Unrated") + countText(item, index);
        if (n == QLatin1String("0"))
            return tr("Zero Stars") + countText(item, index);
        // A rating without a strip of its own (outside 1 to 5) shows its number.
        if (!starStrip(numberOf(n)))
            return n + countText(item, index);
        return countText(item, index);
    }
    if (is(k, "LABEL")) {
        if (n == QLatin1String("0"))
            return tr("None") + countText(item, index);
        if (!labelIcon(numberOf(n)))
            return n + countText(item, index);
        return countText(item, index);
    }
    if (is(k, "TAG")) {
        if (n == QLatin1String("1"))
            return tr("Flag as Pick") + countText(item, index);
        if (n == QLatin1String("2"))
            return tr("Flag as Reject") + countText(item, index);
        if (n == QLatin1String("0"))
            return tr("No Flag") + countText(item, index);
        return label + countText(item, index);
    }
    if (k == QLatin1String("DATETIME")) {
        // The level is found by how far above the row the date node lies: its parent for a year,
        // then one step more each for month, day and hour. The row 14 below 2021 and 5 passes
        // 2021, 5 and 14 to dayName(). A row without the date node in that reach gets its label
        // and no count.
        const QString dateNode = QString(m.getName(126));
        const BrowseItem* parent = item->parent();
        const BrowseItem* grand = parent ? parent->parent() : nullptr;
        if (!parent || !grand)
            return label;
        if (parent->name() == dateNode)
            return n + countText(item, index);
        if (grand->name() == dateNode)
            return m.shortMonthName(n.toInt()) + countText(item, index);
        const BrowseItem* great = grand->parent();
        if (!great)
            return label;
        if (great->name() == dateNode)
            return m.ordinateEnglish(n.toInt()) + QStringLiteral(" - ") +
                   m.dayName(grand->name().toInt(), parent->name().toInt(), n.toInt()) + countText(item, index);
        const BrowseItem* greatGreat = great->parent();
        if (greatGreat && greatGreat->name() == dateNode)
            return m.timeString(n.toInt()) + countText(item, index);
        return label;
    }
    if (k == QLatin1String("KW"))
        return n + countText(item, index);
    const BrowseItem* parent = item->parent();
    // The root and the headings directly below it have no grandparent and show no count.
    if (!parent || !parent->parent())
        return label;
    if (parent->type() == QLatin1String("EXIF")) {
        // The parent row names the tag and this row holds one of its values, so the tag's id
        // decides how the value is formatted. An id of 0 falls back to the general label.
        const int id = m.getTag(BString(parent->name()));
        if (id == 0)
            return label + countText(item, index);
        QVariant value(n);
        return QString(m.displayString(value, id)) + countText(item, index);
    }
    return label + countText(item, index);
}

QSize BrowseDisplayDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class supplies the height; the width is replaced below by one reckoned from the
    // text and the picture, unless that comes to 0.
    QSize size = QItemDelegate::sizeHint(option, index);
    const BrowseItem* item = itemOf(index);
    if (!item)
        return size;
    const QString& n = item->name();
    const QString& k = item->type();
    const int w = option.fontMetrics.boundingRect(displayText(option, index)).width();
    int width = w;
    if (is(k, "RATING")) {
        const QImage* strip = n.contains(QLatin1String("Unrated")) || n == QLatin1String("0") ? nullptr
                                                                                               : starStrip(numberOf(n));
        if (strip)
            width += strip->width();
    } else if (is(k, "LABEL")) {
        const QImage* icon = n == QLatin1String("0") ? nullptr : labelIcon(numberOf(n));
        if (icon)
            width = 2 * w + icon->width();
    } else if (is(k, "TAG")) {
        width = w + labelIcons[5]->width() + 4;
    }
    if (width > 0)
        size.setWidth(width);
    return size;
}

void BrowseDisplayDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const BrowseItem* item = itemOf(index);
    if (!item)
        return;
    painter->save();
    const QString& n = item->name();
    const QString& k = item->type();
    const QRect rect = option.rect;
    const int align = Qt::AlignLeft;

    // highlight() sets a black pen and inPlay() a red one, so inPlay() has to run second for a
    // selected row in play to stay red.
    auto highlight = [&] {
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(rect, option.palette.highlight());
            painter->setPen(QColor(0, 0, 0, 255));
        }
    };
    auto inPlay = [&] {
        // A factor below 100 makes darker() return a lighter colour.
        if (pathsInPlay.contains(item->fullPath()))
            painter->setPen(QColor(Qt::red).darker(75));
    };
    // An image drawn at the corner with the count beside it; without an image, the text alone.
    auto imageAndCount = [&](const QImage* image, int gap) {
        if (!image) {
            painter->drawText(rect, align, displayText(option, index));
            return;
        }
        painter->drawImage(rect.topLeft(), *image);
        QRect text = rect;
        // For three stars at a left edge of 20 the text starts at 20 + 42 - 1 = 61. An image that
        // failed to load has width 0 and leaves the text almost at the edge.
        text.setLeft(rect.left() + image->width() + gap);
        painter->drawText(text, align, displayText(option, index));
    };

    if (is(k, "RATING")) {
        highlight();
        inPlay();
        if (n.contains(QLatin1String("Unrated")) || n == QLatin1String("0"))
            painter->drawText(rect, align, displayText(option, index));
        else
            imageAndCount(starStrip(numberOf(n)), -1);
    } else if (is(k, "LABEL")) {
        highlight();
        inPlay();
        if (n == QLatin1String("0"))
            painter->drawText(rect, align, displayText(option, index));
        else
            imageAndCount(labelIcon(numberOf(n)), -1);
    } else if (is(k, "TAG")) {
        highlight();
        inPlay();
        imageAndCount(flagIcon(numberOf(n)), 3);
    } else {
        const QString text = displayText(option, index);
        highlight();
        inPlay();
        painter->drawText(rect, align, text);
    }
    painter->restore();
}
