// The grid's arithmetic and rules over a hand-filled list model: thumbnail sizes, item layouts
// and slots, stack gaps, screen order, strip positions, stack outlines, selection clicks and
// keys with their undo steps, tag cycle and popup texts, removal summaries and the next active
// thumbnail, drop sides and refusals.
#include "GridFixture.h"
#include "../../Kit/tests/UiDrain.h"
#include "Asset/VersionAsset.h"
#include "Settings/SettingsLayer.h"
#include "Settings/Settings.h"
#include "Options/OptionList.h"
#include "Options/OptionIds.h"

#include "Catalogue/XmpExportTable.h"
#include "Catalogue/XmpManager.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "DbManager/DbConnection.h"
#include "UI/Organize/InsertionItem.h"
#include "Asset/ItemSizeTable.h"
#include "UI/Organize/StackItem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include "UI/Organize/ThumbPopups.h"
#include "UI/Kit/KestravonStyle.h"
#include "Globals/Globals.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>
#include "UI/Toolbars/ThumbZoomBar.h"

using namespace gridfixture;

// The drag handlers, reached directly: a test sends no real drag.
class ThumbViewTest
{
public:
    static void move(ThumbView& v, QDragMoveEvent* e) { v.dragMoveEvent(e); }
    static void enter(ThumbView& v, QDragEnterEvent* e) { v.dragEnterEvent(e); }
    static void leave(ThumbView& v, QDragLeaveEvent* e) { v.dragLeaveEvent(e); }
    static void xmp(ThumbView& v, SelectionList& s, int action) { v.writeXmp(s, action); }
    static void wheel(ThumbView& v, QWheelEvent* e) { v.wheelEvent(e); }
};

int thumbNextActive(const QList<HID>& hids, int start, const QSet<HID>& removed);
QString thumbRemovalSummary(int masters, int derived);
QString thumbTagUndoText(int tag);
int thumbNextTag(int tag, Qt::KeyboardModifiers modifiers);

TEST(ThumbSize, TableOfImagesBoxesAndModes)
{
    struct Case {
        QSize image, box;
        bool upright;
        int mode;
        QSize want;
    };
    const double s200 = 1 + 100 * 0.0036705202312138727;
    const Case cases[] = {
        {{6000, 4000}, {200, 200}, true, 0, {200, 133}},
        {{6000, 4000}, {200, 200}, false, 0, {133, 200}},
        {{4000, 6000}, {150, 150}, true, 1, {100, 150}},
        {{10, 1000}, {100, 100}, true, 0, {72, 100}},
        // Reduced by at most 4 shifts: only the aspect counts.
        {{20000, 10000}, {200, 200}, true, 0, {200, 100}},
        {{4103, 100}, {200, 200}, true, 0, {200, int(36 * s200)}},
        {{500, 300}, {200, 200}, true, 2, {200, 120}},
        // A side the shifts take to 0 keeps the picture's aspect, in every mode.
        {{20000, 10}, {200, 200}, true, 0, {200, int(36 * s200)}},
        {{20000, 10}, {200, 200}, false, 0, {int(72 * s200), 200}},
        {{10, 20000}, {200, 200}, true, 1, {int(72 * s200), 200}},
        {{20000, 10}, {200, 200}, true, 2, {200, int(36 * s200)}},
        {{0, 0}, {200, 200}, true, 0, {200, 200}},
        {{6000, 4000}, {200, 200}, true, 3, {int(72 * s200), int(36 * s200)}},
    };
    for (const Case& c : cases) {
        double scale = 0;
        const QSize got = ThumbController::CalculateThumbSize(c.image, c.box, c.upright, c.mode, scale);
        EXPECT_EQ(got, c.want) << c.image.width() << "x" << c.image.height() << " mode " << c.mode;
    }
    double scale = 0;
    ThumbController::CalculateThumbSize({6000, 4000}, {200, 200}, true, 0, scale);
    EXPECT_DOUBLE_EQ(scale, s200);
    ThumbController::CalculateThumbSize({4000, 6000}, {300, 150}, true, 1, scale);
    EXPECT_DOUBLE_EQ(scale, 1 + 50 * 0.0036705202312138727) << "the strip's icon scale follows the height";
}

TEST_F(Grid, ItemLayoutRectanglesAndFrameImage)
{
    ThumbController& c = view->m_controller;
    ThumbItem item(&c, HID(db, 1));
    ImageLayout* layout = c.m_layouts->find(&item);
    ASSERT_TRUE(layout);
    layout->setSize(QSize(200, 200), 0);
    // No picture: the whole box, scale 200 / 173, icon size 13.
    EXPECT_EQ(c.getRect(&item, ThumbController::Cell), QRectF(0, 0, 200, 200));
    EXPECT_EQ(c.getRect(&item, ThumbController::Picture), QRectF(0, 0, 200, 200));
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 200, 200));

    item.setImage(QImage(600, 400, QImage::Format_RGB32));
    const double scale = 1 + 100 * 0.0036705202312138727;
    const int S = int(12 * scale);
    EXPECT_EQ(c.getRect(&item, ThumbController::Picture), QRectF(0, 33, 200, 133));
    EXPECT_EQ(c.getRect(&item, ThumbController::RatingNumber), QRectF(0, 33, S, S));
    EXPECT_EQ(c.getRect(&item, ThumbController::RejectedImage), QRectF(7 * S, 33, S, S));
    EXPECT_EQ(c.getRect(&item, ThumbController::NameBand), QRectF(0, 33 + 133 - S, 200, S));
    EXPECT_EQ(c.getRect(&item, ThumbController::MasterBadge), QRectF(200 - S, 33 + 133 - S, S, S));
    EXPECT_EQ(c.getRect(&item, ThumbController::StackFeature),
              QRectF(0, 33 + 133 - S - 10, int(2 * scale * S), int(2 * scale * S)));
    EXPECT_EQ(c.getRect(&item, ThumbController::StackCount), QRectF(int(2 * scale * S), 33 + 133 - S - 8, S, S));
    c.updateFlagRect(&item, ThumbController::TagFeature, 2);
    EXPECT_EQ(c.getRect(&item, ThumbController::TagFeature).x(), 200 - 2 * S);
    EXPECT_EQ(c.getPixmap(&item, ThumbController::CellSelected, QSize(200, 200)).size(), QSize(204, 137));

    ThumbItem stranger(nullptr, HID(db, 2));
    EXPECT_TRUE(c.getRect(&stranger, ThumbController::Picture).isNull());
    c.updateFlagRect(&stranger, ThumbController::TagFeature, 1); // nothing to move

    unsigned w = 7, h = 8;
    bool upright = false;
    EXPECT_FALSE(ItemSizeTable::getItemSize(HID(db, 987654), w, h, upright));
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 8u);
}

// Each frame a thumbnail can wear (plain, hover, selected; without a label and with each of the five)
// is drawn around the picture, 2 pixels out, in the selected blue when selected and dark grey
// otherwise; the icons beside the frame numbers are drawn at the size asked.
TEST_F(Grid, EveryFrameStateIsDrawnAroundThePictureInItsColour)
{
    using F = ThumbController;
    ThumbController& c = view->m_controller;
    ThumbItem item(&c, HID(db, 1));
    ImageLayout* layout = c.m_layouts->find(&item);
    ASSERT_TRUE(layout);
    layout->setSize(QSize(200, 200), 0);
    item.setImage(QImage(600, 400, QImage::Format_RGB32));
    ASSERT_EQ(c.getRect(&item, F::Picture).size(), QSizeF(200, 133));
    const QColor blue(29, 177, 244), grey(0x27, 0x27, 0x27);
    struct Case {
        int feature;
        QColor colour;
    };
    std::vector<Case> frames{{F::Cell, grey}, {F::CellHover, grey}, {F::CellSelected, blue}};
    for (int label = 1; label <= 5; ++label) {
        frames.push_back({F::LabelFrame1 + label - 1, grey});
        frames.push_back({F::LabelFrameHover1 + label - 1, grey});
        frames.push_back({F::LabelFrameSelected1 + label - 1, blue});
    }
    for (const Case& k : frames) {
        const QImage got = c.getPixmap(&item, F::Features(k.feature), QSize(200, 200)).toImage();
        ASSERT_EQ(got.size(), QSize(204, 137)) << "feature " << k.feature;
        EXPECT_EQ(got.pixelColor(1, 68), k.colour) << "feature " << k.feature << ": left edge";
        EXPECT_EQ(got.pixelColor(102, 135), k.colour) << "feature " << k.feature << ": bottom edge";
        EXPECT_EQ(got.pixelColor(102, 68).alpha(), 0) << "feature " << k.feature << ": the picture shows through";
    }
    for (int icon : {F::LabelPurple, F::SettingD})
        EXPECT_EQ(c.getPixmap(&item, F::Features(icon), QSize(20, 20)).size(), QSize(20, 20)) << "feature " << icon;
}

// A version's settings change reaches its thumbnail: the rating, label, pick tag, turn and flags the
// change holds; options the change removes go back to none; a preliminary notice changes nothing.
TEST_F(Grid, AChangedSettingReachesItsThumbnailAndARemovedOneLeavesIt)
{
    ThumbItem item(&view->m_controller, HID(db, 1));
    auto change = [](const std::function<void(OptionList&)>& set, const std::function<void(OptionList&)>& remove) {
        auto* s = new Settings(false);
        auto* options = new OptionList(true);
        set(*options);
        auto* layer = new SettingsLayer(options, QMap<int, SettingsRegion*>());
        layer->layerId = 0;
        if (remove) {
            layer->removedOptions = new OptionList(true);
            remove(*layer->removedOptions);
        }
        s->addLayer(layer);
        return std::unique_ptr<Settings>(s);
    };
    auto set = change(
        [](OptionList& o) {
            o.setInt(OptionId::kRating, 0, 4, false);
            o.setInt(OptionId::kLabel, 0, 2, false);
            o.setInt(OptionId::kTag, 0, 1, false);
            o.setInt(OptionId::kAutorotate, 0, 3, false);
            o.setBool(OptionId::kCropon, 0, true, false);
            o.setBool(OptionId::kHasSettings, 0, true, false);
        },
        {});
    // A preliminary notice comes before the change applies: nothing yet.
    item.settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), set.get(), true);
    EXPECT_NE(item.rating(), 4);
    item.settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), set.get(), false);
    EXPECT_EQ(item.rating(), 4);
    EXPECT_EQ(item.label(), 2);
    EXPECT_EQ(item.tag(), 1);
    EXPECT_EQ(item.rotation(), 3);
    EXPECT_TRUE(item.hasCrop());
    EXPECT_TRUE(item.hasPencil());

    // Only the rating changes: the rest stays.
    auto rating = change([](OptionList& o) { o.setInt(OptionId::kRating, 0, 2, false); }, {});
    item.settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), rating.get(), false);
    EXPECT_EQ(item.rating(), 2);
    EXPECT_EQ(item.label(), 2);

    // Removed: the rating and the crop go, the label stays.
    auto removed = change([](OptionList&) {},
                          [](OptionList& r) {
                              r.setInt(OptionId::kRating, 0, 0, false);
                              r.setBool(OptionId::kCropon, 0, false, false);
                          });
    item.settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), removed.get(), false);
    EXPECT_EQ(item.rating(), 0);
    EXPECT_FALSE(item.hasCrop());
    EXPECT_EQ(item.label(), 2);
    EXPECT_EQ(item.tag(), 1);
    EXPECT_TRUE(item.hasPencil());
}

// The flag slots fill from the picture's right edge: edit flag, tag, label.
TEST_F(Grid, FlagSlotsFollowWhatIsShown)
{
    ThumbController& c = view->m_controller;
    ThumbItem item(&c, HID(db, 1));
    c.m_layouts->find(&item)->setSize(QSize(200, 200), 0);
    const int S = int(c.getRect(&item, ThumbController::EditFlag).width());
    auto arrangement = [&](const QMap<QString, int>& values) {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            item.setSettings(it.key(), it.value());
        QImage canvas(220, 220, QImage::Format_ARGB32);
        QPainter p(&canvas);
        item.paint(&p, nullptr, nullptr);
        p.end();
        auto slot = [&](ThumbController::Features f) { return (200 - int(c.getRect(&item, f).x())) / S; };
        return QString("%1 %2 %3").arg(slot(ThumbController::EditFlag)).arg(slot(ThumbController::TagFeature)).arg(slot(ThumbController::LabelFeature));
    };
    EXPECT_EQ(arrangement({{"cropon", 1}, {"hasSettings", 1}, {"tag", 1}, {"label", 2}, {"autorotate", 0}}), "1 2 3");
    // Untagged and not hovered: no tag mark, the label moves into the second slot.
    EXPECT_EQ(arrangement({{"tag", 0}}), "1 2 2");
}

// A stack's first member shows the stack's count, whole, at its count place.
TEST_F(Grid, TheStackCountIsDrawnWhole)
{
    ThumbController& c = view->m_controller;
    ThumbItem item(&c, HID(db, 1));
    c.m_layouts->find(&item)->setSize(QSize(200, 200), 0);
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(Qt::black);
    item.setImage(picture);
    item.setStackCount(188);
    QImage canvas(220, 220, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    item.paint(&p, nullptr, nullptr);
    p.end();
    QFont font;
    font.setPointSize(10);
    const QRect text = QFontMetrics(font).boundingRect(QStringLiteral("188"));
    const QRectF place = c.getRect(&item, ThumbController::StackCount);
    // The rightmost bright column of the count, read on rows above the name band.
    int right = -1;
    for (int y = int(place.y()); y < int(place.y()) + 6 && y < canvas.height(); ++y)
        for (int x = int(place.x()); x < int(place.x()) + text.width() + 8 && x < canvas.width(); ++x)
            if (qGray(canvas.pixel(x, y)) > 160)
                right = qMax(right, x);
    ASSERT_GE(right, 0) << "no count drawn";
    EXPECT_GE(right - int(place.x()), text.width() - 2) << "the count's last digit is cut";
}

TEST_F(Grid, StackGapsInAFiveColumnGrid)
{
    plain();
    plain();
    plain();
    stack(3, true);
    view->assignPositions();
    EXPECT_EQ(view->m_columns, 5u);
    EXPECT_EQ(layout(), "1 2 3 . . 4 5 6") << "an open stack that does not fit the row starts the next";

    filter->entries->clear();
    filter->containerInfo.clear();
    next = 0;
    plain();
    plain();
    plain();
    stack(2, true);
    view->assignPositions();
    EXPECT_EQ(layout(), "1 2 3 4 5") << "one that fits continues the row";

    filter->entries->clear();
    filter->containerInfo.clear();
    next = 0;
    const DbID longStack = stack(7, true);
    view->assignPositions();
    EXPECT_EQ(layout(), "1 2 3 4 5 6 7") << "at column 0 no gap, even for a stack longer than a row";
    EXPECT_EQ(view->m_stackFirstIndex.value(longStack), 0);

    filter->entries->clear();
    filter->containerInfo.clear();
    next = 0;
    plain();
    const DbID closed = stack(4, false);
    plain();
    view->assignPositions();
    EXPECT_EQ(layout(), "1 2 6") << "a closed stack shows its first member";
    EXPECT_EQ(view->m_stackMembers.values(closed).size(), 4);
    EXPECT_EQ(view->m_stackOfHid.size(), 4);
    EXPECT_EQ(view->m_stackTopHid.value(closed), HID(db, 2));

    setColumns(0);
    view->assignPositions();
    EXPECT_EQ(view->m_columns, 1u) << "a viewport narrower than one cell gives one column";
}

// Placing makes an item for every cell inside the visible rectangle and none for a row wholly
// below it or a column wholly right of it; the others go when the view moves on.
TEST_F(Grid, PlacingMakesItemsForTheCellsOnScreenOnly)
{
    for (int i = 0; i < 60; ++i)
        plain();
    const double pitch = view->templateSize().width() + 2 * view->m_margin;
    // As wide as five cells to the pixel; the tops and bottoms cut rows through their middle.
    const struct {
        QRectF visible;
    } cases[] = {
        {QRectF(0, 0, 5 * pitch, 2.5 * pitch)},
        {QRectF(0, 6.5 * pitch, 5 * pitch, 3 * pitch)},
        {QRectF(0, 3.5 * pitch, 5 * pitch, 5 * pitch)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible.y() / pitch << " to " << c.visible.bottom() / pitch);
        view->m_visibleRect = c.visible;
        view->m_preloadRect = c.visible;
        view->assignPositions();
        ASSERT_EQ(view->m_columns, 5u);
        view->placeItems(false);
        int inside = 0;
        for (int i = 0; i < view->m_hids.size(); ++i) {
            const QRectF cell = view->rectOfIndex(i);
            const bool placed = view->m_items.contains(view->m_hids[i]);
            if (c.visible.contains(cell)) {
                ++inside;
                EXPECT_TRUE(placed) << "cell " << i << " is on screen";
            }
            if (cell.top() >= c.visible.bottom() + view->m_margin || cell.bottom() <= c.visible.top() - view->m_margin) {
                EXPECT_FALSE(placed) << "cell " << i << " lies off screen";
            }
        }
        EXPECT_GT(inside, 0);
    }
}

// The grid lists a version when one of its entries shows it and that entry is among the rows it
// lists; an entry left out, another version, an invalid id or a grid without a list do not.
TEST_F(Grid, TheGridListsAVersionOnlyThroughAListedEntryOfIt)
{
    const HID first = plain();
    const HID second = plain();
    const DbID firstVersion = filter->entries->at(0).id, secondVersion = filter->entries->at(1).id;
    filter->listed.insert(first, true);
    EXPECT_TRUE(view->listsVersion(firstVersion));
    EXPECT_FALSE(view->listsVersion(secondVersion)) << "its entry is not listed";
    EXPECT_FALSE(view->listsVersion(DbID(db, 999))) << "no entry shows it";
    // A listed row without a version (a folder's, say) does not list the invalid id.
    FilterEntry folder;
    folder.kind = 2;
    folder.hid = HID(db, 77);
    filter->entries->append(folder);
    filter->listed.insert(folder.hid, true);
    EXPECT_FALSE(view->listsVersion(DbID()));
    filter->listed.insert(second, true);
    EXPECT_TRUE(view->listsVersion(secondVersion));
    filter->listed.remove(first);
    EXPECT_FALSE(view->listsVersion(firstVersion));
    ThumbFilter* kept = view->m_filter;
    view->m_filter = nullptr;
    EXPECT_FALSE(view->listsVersion(secondVersion)) << "no list at all";
    view->m_filter = kept;
}

TEST_F(Grid, StripsInsertNoGapsAndKeepPositionsInTheirCache)
{
    plain();
    plain();
    stack(3, true);
    view->setMode(ThumbView::HorizontalStrip);
    EXPECT_EQ(layout(), "1 2 3 4 5");
    ItemSizeTable::ItemSize wide;
    wide.width = 600;
    wide.height = 300;
    ItemSizeTable::instance()->set(HID(db, 1), wide);
    view->m_positionInfo.clear();
    const int t = view->m_thumbSize;
    EXPECT_EQ(view->rectOfIndex(0), QRectF(3, 3, 2 * t, t));
    // The next starts 2 margins after the first.
    EXPECT_EQ(view->rectOfIndex(1).x(), 3 + 2 * t + 6);
    EXPECT_EQ(view->prevRectOfIndex(1), view->rectOfIndex(1));
    EXPECT_EQ(view->indexAtPoint(QPointF(3 + 2 * t - 1, 10)), 0);
    EXPECT_EQ(view->indexAtPoint(QPointF(3 + 2 * t + 7, 10)), 1);
    EXPECT_EQ(view->indexAtPoint(QPointF(1e6, 10)), 4) << "past the end: the last position";

    view->setMode(ThumbView::VerticalStrip);
    EXPECT_EQ(view->m_columns, 1u);
    EXPECT_EQ(view->rectOfIndex(0), QRectF(3, 3, t, t / 2));
    EXPECT_EQ(view->rectOfIndex(1).y(), 3 + t / 2 + 6);

    filter->entries->clear();
    view->assignPositions();
    EXPECT_EQ(view->indexAtPoint(QPointF(0, 0)), -1) << "an empty strip";
}

// In either strip a point belongs to the first thumbnail whose cell ends past it along the strip:
// its far edge (and the gap after it) is the next one's; past the end, the last.
TEST_F(Grid, AStripsPointBelongsToTheThumbnailWhoseCellEndsPastIt)
{
    plain();
    plain();
    stack(3, true);
    for (const auto mode : {ThumbView::HorizontalStrip, ThumbView::VerticalStrip}) {
        const bool vertical = mode == ThumbView::VerticalStrip;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        view->setMode(mode);
        auto at = [&](double along) { return view->indexAtPoint(vertical ? QPointF(10, along) : QPointF(along, 10)); };
        const int n = view->m_hids.size();
        ASSERT_GE(n, 3);
        for (int k = 0; k + 1 < n; ++k) {
            const QRectF r = view->rectOfIndex(k);
            const double start = vertical ? r.y() : r.x(), end = vertical ? r.y() + r.height() : r.x() + r.width();
            EXPECT_EQ(at(start), k) << k;
            EXPECT_EQ(at(end - 0.5), k) << k;
            EXPECT_EQ(at(end), k + 1) << k << ": the far edge is the next one's";
        }
        EXPECT_EQ(at(1e6), n - 1);
    }
}

// Scrolled along a strip, the visible rectangle is the part of the scene the viewport shows, to
// the pixel: a thumbnail of which only the last column of pixels shows at the left edge is still
// the first one on screen, and one that starts at the right edge is not yet.
TEST_F(Grid, AScrolledStripsVisibleRectangleIsWhatTheViewportShows)
{
    for (int i = 0; i < 30; ++i)
        plain();
    view->setMode(ThumbView::HorizontalStrip);
    view->resize(500, 200);
    view->show();
    view->assignPositions();
    view->updateSceneRect();
    QScrollBar* bar = view->horizontalScrollBar();
    const int k = 4;
    const QRectF cell = view->rectOfIndex(k);
    const int at = int(cell.x() + cell.width()) - 1;
    ASSERT_LE(at, bar->maximum());
    bar->setValue(at);
    const double left = view->sceneRect().left() + bar->value();
    // The view takes its visible rectangle when it paints the scrolled scene: once what the
    // scroll posted is delivered.
    view->viewport()->update();
    uidrain::deliverPosted();
    EXPECT_EQ(view->m_visibleRect, QRectF(left, view->m_visibleRect.y(), view->viewport()->width(),
                                          view->viewport()->height()));
    EXPECT_EQ(view->indexAtPoint(view->m_visibleRect.topLeft()), k) << "one column of its pixels shows";
    const QRectF right = view->rectOfIndex(view->indexAtPoint(view->m_visibleRect.topRight()));
    EXPECT_FALSE(right.x() >= view->m_visibleRect.right()) << "the last thumbnail on screen shows some of itself";
    view->hide();
}

// The scene ends one margin past the last cell, and never inside the viewport.
// A strip's zoom keeps the thumbnail at the centre of the viewport in the centre. Whatever way
// the selection changes in between (even to what it already was), the next zoom takes the
// thumbnail then at the centre: it never loses its place and jumps to the strip's start.
TEST_F(Grid, AfterASelectionAStripsZoomStaysOnTheThumbnailAtTheCentre)
{
    for (int i = 0; i < 40; ++i)
        plain();
    view->setMode(ThumbView::HorizontalStrip);
    view->resize(500, 200);
    view->show();
    view->zoomChanged(100);
    view->updateSceneRect();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    // The view takes its visible rectangle when it paints the scrolled scene: once what the
    // scroll posted is delivered.
    view->viewport()->update();
    uidrain::deliverPosted();
    const int middle = view->indexAtPoint(view->m_visibleRect.center());
    ASSERT_GT(middle, 5);
    auto centred = [&] {
        const QPointF c = view->mapToScene(view->viewport()->rect().center());
        return view->indexAtPoint(c);
    };
    // As between a user's steps: the zoomed strip is painted, which gives the view its new
    // visible rectangle.
    auto zoom = [&](int size) {
        view->zoomChanged(size);
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        view->viewport()->update();
        uidrain::deliverPosted();
        ASSERT_EQ(view->m_visibleRect, shown) << "the zoomed strip is painted";
    };
    const struct {
        const char* way;
        std::function<void()> select;
    } ways[] = {
        {"all", [&] { view->selectAll(); }},
        {"all again", [&] { view->selectAll(); }},
        {"none", [&] { view->selectNone(); }},
        {"none again", [&] { view->selectNone(); }},
        {"a click", [&] { view->activateThumb(HID(db, 3), Qt::NoModifier); }},
        {"one alone", [&] { view->thumbSelected(HID(db, 4), true); }},
        {"one off", [&] { view->thumbSelected(HID(db, 4), false); }},
    };
    int size = 100;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        zoom(size += 5);
        ASSERT_EQ(centred(), middle);
        w.select();
        zoom(size += 5);
        EXPECT_EQ(centred(), middle);
    }
    view->hide();
}

TEST_F(Grid, TheSceneRectangleEndsOneMarginPastTheLastCell)
{
    for (int i = 0; i < 40; ++i)
        plain();
    view->assignPositions();
    view->updateSceneRect();
    const QRectF lastCell = view->rectOfIndex(39);
    const double bar = view->m_zoomBar ? view->m_zoomBar->height() : 0;
    EXPECT_EQ(view->sceneRect().height(), lastCell.bottom() + 3 + bar);
    EXPECT_EQ(view->sceneRect().width(), view->m_visibleRect.width()) << "five cells fit inside the viewport";

    view->setMode(ThumbView::HorizontalStrip);
    view->updateSceneRect();
    const double barW = view->m_zoomBar ? view->m_zoomBar->width() : 0;
    EXPECT_EQ(view->sceneRect().width(), view->rectOfIndex(39).right() + 3 + barW);
    EXPECT_EQ(view->sceneRect().height(), view->m_visibleRect.height());
}

// However many image sizes arrive in a row, one placement is asked for.
TEST_F(Grid, ArrivingImageSizesPostOnePlacement)
{
    struct Count : QObject {
        int placed = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            placed += e->type() == PlaceEventType;
            return false;
        }
    } count;
    const HID a = plain(), b = plain();
    view->setMode(ThumbView::HorizontalStrip);
    ItemSizeTable::ItemSize wide;
    wide.width = 600;
    wide.height = 300;
    for (const HID& h : {a, b})
        ItemSizeTable::instance()->set(h, wide);
    view->m_positionInfo.clear();
    view->rectOfIndex(1);
    QCoreApplication::processEvents();
    ThumbController& c = view->m_controller;
    ThumbItem first(&c, a), second(&c, b);
    const int t = view->m_thumbSize;
    c.setSize(QSize(t, t));
    view->installEventFilter(&count);
    // The pictures came square, not as wide as the table said.
    QImage square(300, 300, QImage::Format_RGB32);
    square.fill(Qt::gray);
    first.setImage(square);
    second.setImage(square);
    QCoreApplication::processEvents();
    EXPECT_EQ(count.placed, 1);
    EXPECT_TRUE(view->m_placeEventAllowed);
    EXPECT_EQ(view->rectOfIndex(0).width(), t) << "the real size is kept";
    EXPECT_EQ(view->rectOfIndex(1).x(), 3 + t + 6) << "and the next moved up to it";
}

TEST_F(Grid, ScreenOrderCollapsesRecordsWithoutPosition)
{
    for (int i = 0; i < 8; ++i)
        plain();
    view->assignPositions();
    // Positions 7, none, 2 and none.
    const SelectionRecord a(HID(db, 8), kContainer, DbID(db, 1)), b(HID(db, 77), kContainer, DbID(db, 2));
    const SelectionRecord c(HID(db, 3), kContainer, DbID(db, 3)), d(HID(db, 78), kContainer, DbID(db, 4));
    const QList<SelectionRecord> got = view->screenOrder({a, b, c, d});
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].hid, c.hid);
    EXPECT_EQ(got[1].hid, a.hid);
    EXPECT_EQ(got[2].hid, d.hid);
}

TEST(StackOutline, ClosedOneRowAndTwoRows)
{
    const QRectF a(1, 1, 99, 99), b(105, 1, 99, 99), c(209, 1, 99, 99), d(1, 105, 99, 99);
    EXPECT_EQ(StackItem::outlinePoints({a, b, c}, false), (QList<QPointF>{a.topLeft(), {a.right(), a.top()},
                                                                             {a.right(), a.bottom()}, {a.left(), a.bottom()}}));
    EXPECT_EQ(StackItem::outlinePoints({a, b, c}, true), (QList<QPointF>{a.topLeft(), {c.right(), c.top()},
                                                                            {c.right(), c.bottom()}, {a.left(), a.bottom()}}));
    // From the middle of one row into the next: the last cell's top-right is 2 higher.
    const QList<QPointF> two = StackItem::outlinePoints({b, c, d}, true);
    EXPECT_EQ(two, (QList<QPointF>{b.topLeft(), {c.right(), c.top()}, {c.right(), c.bottom()}, {d.right(), d.top() - 2},
                                   {d.right(), d.bottom()}, {d.left(), d.bottom()}, {d.left(), d.top()}, {b.left(), b.bottom()}}));
    // A rectangle in clockwise order gets every corner rounded with radius 6.
    const QPainterPath path = StackItem::roundedPath({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 50));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(6, 6)));
}

TEST_F(Grid, StackFrameAroundAClosedStackAndItsMembersOrder)
{
    plain();
    const DbID s = stack(5, false);
    view->assignPositions();
    StackItem frame(view.get(), s);
    frame.setHids({HID(db, 2), HID(db, 3), HID(db, 4)});
    EXPECT_EQ(frame.members(), (QList<HID>{HID(db, 4), HID(db, 3), HID(db, 2)}));
    frame.setHids({HID(db, 2)});
    const QRectF cell = view->rectOf(HID(db, 2));
    EXPECT_EQ(frame.mapRectToScene(frame.boundingRect()), cell.adjusted(-2, -2, 2, 2));
    frame.addHID(HID(db, 2));
    EXPECT_EQ(frame.members().size(), 1);
}

// The frame lies below the thumbnails: it takes a press only where it is the topmost item.
TEST_F(Grid, TheStackFrameTakesAPressOnlyWhereItIsTopmost)
{
    plain();
    const DbID s = stack(5, false);
    view->assignPositions();
    QGraphicsScene scene;
    auto* frame = new StackItem(view.get(), s);
    frame->setHids({HID(db, 2)});
    scene.addItem(frame);
    const QRectF cell = view->rectOf(HID(db, 2));
    auto* thumb = scene.addRect(cell); // a thumbnail above the frame (z 0 against its -1)
    ASSERT_GT(thumb->zValue(), frame->zValue());
    const struct {
        QPointF at;
        bool accepted;
    } presses[] = {
        {cell.center(), false},                         // on the member thumbnail
        {QPointF(cell.left() - 1, cell.center().y()), true}, // on the band around it
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.accepted);
        ASSERT_TRUE(frame->shape().contains(frame->mapFromScene(p.at)) || !p.accepted);
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setScenePos(p.at);
        press.setButton(Qt::LeftButton);
        press.setAccepted(!p.accepted);
        scene.sendEvent(frame, &press);
        EXPECT_EQ(press.isAccepted(), p.accepted);
    }
}

TEST_F(Grid, ClicksShiftAndCommandWithTheirUndoSteps)
{
    for (int i = 0; i < 10; ++i)
        plain();
    view->assignPositions();
    Commander* commander = Commander::instance();
    const int base = commander->count();
    view->activateThumb(HID(db, 8), Qt::NoModifier); // position 7
    EXPECT_EQ(selectedHids(), (QList<quint64>{8}));
    view->activateThumb(HID(db, 4), Qt::ShiftModifier); // position 3: 3..7 added
    EXPECT_EQ(selectedHids(), (QList<quint64>{4, 5, 6, 7, 8}));
    EXPECT_EQ(view->m_selection.hotness().hid, HID(db, 4));
    view->activateThumb(HID(db, 6), Qt::NoModifier);
    EXPECT_EQ(selectedHids().size(), 5) << "a plain click on a selected item only moves the hot mark";
    EXPECT_EQ(view->m_selection.hotness().hid, HID(db, 6));
    view->activateThumb(HID(db, 10), Qt::ControlModifier);
    EXPECT_EQ(selectedHids().size(), 6);
    view->activateThumb(HID(db, 10), Qt::ControlModifier);
    EXPECT_EQ(selectedHids().size(), 5);
    view->activateThumb(HID(db, 4), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selectedHids(), (QList<quint64>{})) << "Shift-Command on a selected item removes the range 4..10";
    EXPECT_EQ(commander->count() - base, 6);
    commander->undo();
    EXPECT_EQ(selectedHids().size(), 5);
    commander->redo();
    view->activateThumb(HID(), Qt::NoModifier);
    EXPECT_EQ(commander->count() - base, 7) << "clearing with a last touched item is a step";
    view->activateThumb(HID(), Qt::NoModifier);
    EXPECT_EQ(commander->count() - base, 7) << "clearing nothing adds no step";
    view->selectAll();
    EXPECT_EQ(selectedHids().size(), 10);
    EXPECT_EQ(commander->undoText(), QStringLiteral("Select All"));
}

// Whatever way an item is selected, its record is marked visible (what the viewer and a drag
// take); selecting one item alone also makes it hot and is one step, as its deselection is.
TEST_F(Grid, EveryWayOfSelectingMarksTheSelectedVisible)
{
    for (int i = 0; i < 10; ++i)
        plain();
    view->assignPositions();
    auto visibleHids = [&] {
        QList<quint64> out;
        for (const SelectionRecord& r : view->m_selection.visibleRecords())
            out << r.hid.hid;
        std::sort(out.begin(), out.end());
        return out;
    };
    const struct {
        const char* way;
        std::function<void()> select;
        QList<quint64> selected;
    } ways[] = {
        {"click", [&] { view->activateThumb(HID(db, 3), Qt::NoModifier); }, {3}},
        {"command-click", [&] { view->activateThumb(HID(db, 7), Qt::ControlModifier); }, {3, 7}},
        {"shift range", [&] { view->activateThumb(HID(db, 5), Qt::ShiftModifier); }, {3, 5, 6, 7}},
        {"one alone", [&] { view->thumbSelected(HID(db, 9), true); }, {9}},
        {"all", [&] { view->selectAll(); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"one alone after all", [&] { view->thumbSelected(HID(db, 2), true); }, {2}},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        w.select();
        EXPECT_EQ(selectedHids(), w.selected);
        EXPECT_EQ(visibleHids(), w.selected);
    }
    EXPECT_EQ(view->m_selection.hotness().hid, HID(db, 2));
    Commander* commander = Commander::instance();
    EXPECT_EQ(commander->undoText(), QStringLiteral("Selection"));
    view->thumbSelected(HID(db, 2), false);
    EXPECT_EQ(selectedHids(), QList<quint64>{});
    EXPECT_EQ(commander->undoText(), QStringLiteral("Deselection"));
    commander->undo();
    EXPECT_EQ(visibleHids(), QList<quint64>{2});
}

TEST_F(Grid, KeyTableWithGapsAndAHiddenView)
{
    plain();
    plain();
    plain();
    stack(3, true); // 1 2 3 . . 4 5 6
    for (int i = 0; i < 14; ++i)
        plain();
    view->assignPositions();
    ASSERT_EQ(layout().left(13), "1 2 3 . . 4 5");
    auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(view.get(), &e);
        return view->m_selection.hotness().hid.hid;
    };
    ASSERT_FALSE(view->isVisible());
    EXPECT_EQ(key(Qt::Key_Home), 0u) << "hidden, no positioned hot item: Home does nothing";
    EXPECT_EQ(key(Qt::Key_Right), view->m_hids.last().hid) << "no hot item: Right takes the last";
    EXPECT_EQ(key(Qt::Key_Right), view->m_hids.last().hid) << "nothing after the last";
    EXPECT_EQ(key(Qt::Key_Left), view->m_hids[view->count() - 2].hid);
    view->activateThumb(HID(db, 3), Qt::NoModifier);
    EXPECT_EQ(key(Qt::Key_Right), 4u) << "the gaps are skipped";
    EXPECT_EQ(key(Qt::Key_Left), 3u);
    EXPECT_EQ(key(Qt::Key_PageDown), view->m_hids[2 + 10].hid) << "ten lines on by default";
    EXPECT_EQ(key(Qt::Key_Up, Qt::ShiftModifier), view->m_hids[11].hid) << "hidden: Up is Left, Shift ignored";
    EXPECT_EQ(selectedHids().size(), 1);
    EXPECT_EQ(key(Qt::Key_End), view->m_hids.last().hid);
    EXPECT_EQ(key(Qt::Key_Home), 1u);

    // Shown, Up and Down move by a row; Page Down only scrolls.
    view->resize(int(5.5 * (view->templateSize().width() + 6)) + 20, 300);
    view->show();
    QCoreApplication::processEvents();
    setColumns(5);
    view->assignPositions();
    view->activateThumb(HID(db, 2), Qt::NoModifier);
    EXPECT_EQ(key(Qt::Key_Down), view->m_hids[6].hid);
    EXPECT_EQ(key(Qt::Key_Up), 2u);
    EXPECT_EQ(key(Qt::Key_Up), 2u) << "nothing above the first row";
    EXPECT_EQ(key(Qt::Key_PageDown), 2u);
    view->selectNext();
    EXPECT_EQ(view->m_selection.hotness().hid.hid, 3u);
    EXPECT_EQ(selectedHids(), (QList<quint64>{3}));
}

TEST(Tags, CycleAndUndoTexts)
{
    widgets();
    EXPECT_EQ(thumbNextTag(0, Qt::NoModifier), 1);
    EXPECT_EQ(thumbNextTag(1, Qt::NoModifier), 2);
    EXPECT_EQ(thumbNextTag(2, Qt::NoModifier), 0);
    EXPECT_EQ(thumbNextTag(0, Qt::AltModifier), 2);
    EXPECT_EQ(thumbNextTag(0, Qt::AltModifier | Qt::ShiftModifier), 1);
    EXPECT_EQ(thumbNextTag(7, Qt::NoModifier), 0);
    EXPECT_EQ(thumbTagUndoText(0), "Untag");
    EXPECT_EQ(thumbTagUndoText(1), "Tag");
    EXPECT_EQ(thumbTagUndoText(2), "Reject");
    EXPECT_EQ(StarPopup::undoText(3), "Rate 3 star(s)");
    EXPECT_EQ(StarPopup::undoText(0), "Rate 0 star(s)");
    EXPECT_EQ(LabelPopup::undoText(3), "Set Label: Green");
    StarPopup stars(nullptr);
    stars.show(3);
    int lit = 0;
    for (int k = 1; k <= 5; ++k)
        lit += stars.m_buttons[k]->defaultAction()->icon().cacheKey() == stars.m_on->cacheKey();
    EXPECT_EQ(lit, 3);
    EXPECT_EQ(stars.m_buttons[2]->defaultAction()->toolTip(), "2 star(s)");
    stars.hide();
    LabelPopup labels(nullptr);
    EXPECT_EQ(labels.m_buttons[4]->defaultAction()->toolTip(), "Label: Blue");
    // No target: nothing is pushed.
    const int before = Commander::instance()->count();
    labels.triggered(labels.m_buttons[2]->defaultAction());
    EXPECT_EQ(Commander::instance()->count(), before);
}

// Both popups are dressed in the library's style first, then get their own background: the
// style's palette must not take back the popup's grey (with the star popup's translucency).
TEST(Popups, DressedInTheLibraryStyleUnderTheirOwnBackground)
{
    widgets();
    if (!globals)
        globals = new Globals;
    KestravonStyle::Style* saved = globals->style;
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    globals->style = style.get();
    const QPalette plain = QWidget().palette();
    ASSERT_NE(plain.color(QPalette::WindowText), style->palette().color(QPalette::WindowText));
    ASSERT_FALSE(style->styleSheet().isEmpty());
    {
        StarPopup stars(nullptr);
        LabelPopup labels(nullptr);
        const struct {
            QWidget* popup;
            int alpha;
            double opacity;
            bool ownSheet;
        } cases[] = {{&stars, 177, 0.9, true}, {&labels, 255, 1.0, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.popup->metaObject()->className());
            // (a widget with a style sheet shows its style through a wrapper: the palette and the
            // sheet tell that the library's style was applied)
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Button, QPalette::Highlight})
                EXPECT_EQ(c.popup->palette().color(role), style->palette().color(role)) << int(role);
            EXPECT_EQ(c.popup->windowFlags() & Qt::WindowType_Mask, Qt::Popup);
            EXPECT_TRUE(c.popup->isHidden());
            EXPECT_EQ(c.popup->palette().brush(QPalette::Active, c.popup->backgroundRole()).color(),
                      QColor(44, 44, 44, c.alpha));
            EXPECT_EQ(c.popup->palette().brush(QPalette::Disabled, c.popup->backgroundRole()).color(),
                      QColor(44, 44, 44, c.alpha));
            EXPECT_NEAR(c.popup->windowOpacity(), c.opacity, 0.01);
            if (c.ownSheet)
                EXPECT_TRUE(c.popup->styleSheet().startsWith(QStringLiteral("QToolButton:hover,pressed")));
            else
                EXPECT_EQ(c.popup->styleSheet(), style->styleSheet());
        }
    }
    globals->style = saved;
}

TEST(Removal, SummariesAndTheNextActiveThumbnail)
{
    EXPECT_EQ(thumbRemovalSummary(2, 3), "<p>2 Master Version(s) and 3 derived Version(s) are selected.</p>");
    EXPECT_EQ(thumbRemovalSummary(2, 0), "<p>2 Master Version(s) are selected.</p>");
    QList<HID> hids;
    for (int i = 1; i <= 6; ++i)
        hids << HID(1, i);
    hids[3] = HID(); // a gap at 3
    EXPECT_EQ(thumbNextActive(hids, 1, {HID(1, 2), HID(1, 3)}), 4) << "forward, over the gap";
    EXPECT_EQ(thumbNextActive(hids, 4, {HID(1, 5), HID(1, 6)}), 2) << "to the end, then backwards";
    EXPECT_EQ(thumbNextActive(hids, 5, {HID(1, 6)}), 4) << "from the last position backwards only";
    EXPECT_EQ(thumbNextActive(hids, 0, {HID(1, 1), HID(1, 2), HID(1, 3), HID(1, 5), HID(1, 6)}), -1);
}

TEST_F(Grid, DropSidesAndRefusals)
{
    plain();
    plain();
    const DbID s = stack(2, true); // 1 2 3 4
    plain();                       // 5
    view->assignPositions();
    ASSERT_EQ(layout(), "1 2 3 4 5");
    const double w = view->templateSize().width(), m = view->m_margin;
    const double pitch = w + 2 * m;
    auto move = [&](double x, double y) {
        SelectionList list;
        SelectionMime mime(list);
        QDragMoveEvent e(view->mapFromScene(QPointF(x, y)), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        ThumbViewTest::move(*view, &e);
        return qMakePair(view->m_insertionIndex, view->m_insertionItem ? view->m_insertionItem->m_side : -1);
    };
    // Between 2 (plain) and 3 (stack member): near the boundary side 0, over the member side 2.
    EXPECT_EQ(move(2 * pitch + 1, 50), qMakePair(2, 0));
    EXPECT_EQ(move(2 * pitch + 20, 50), qMakePair(2, 2));
    EXPECT_EQ(move(2 * pitch - 20, 50), qMakePair(2, 0)) << "over a plain thumbnail with no stack before";
    // Between the two members of one stack: centred.
    EXPECT_EQ(move(3 * pitch + 20, 50), qMakePair(3, 0));
    // Past the end: append.
    EXPECT_EQ(move(20 * pitch, 3 * pitch), qMakePair(5, 0));
    ASSERT_TRUE(view->m_insertionItem);
    EXPECT_FALSE(view->m_insertionItem->m_horizontal);
    // Marker line shifted 5 towards the stack for side 2.
    view->m_insertionItem->m_side = 2;
    EXPECT_EQ(view->m_insertionItem->line().x1(), 5);
    QDragLeaveEvent leave;
    ThumbViewTest::leave(*view, &leave);
    EXPECT_EQ(view->m_insertionItem, nullptr);
    Q_UNUSED(s);

    auto enter = [&](QMimeData* data) {
        QDragEnterEvent e(QPoint(5, 5), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        ThumbViewTest::enter(*view, &e);
        return e.isAccepted();
    };
    SelectionList list;
    SelectionMime selection(list);
    QMimeData files;
    EXPECT_TRUE(enter(&selection));
    EXPECT_FALSE(enter(&files)) << "other mime data is refused";
    filter->filterSpec.mask = 0x3;
    EXPECT_FALSE(enter(&selection)) << "a filtered grid refuses";
    filter->filterSpec.mask = 0xFFFF;
    EXPECT_TRUE(enter(&selection));
    view->m_container->isSingleContainer = false;
    EXPECT_FALSE(enter(&selection)) << "several containers, a search or a browsed folder refuse";
}

TEST_F(Grid, OneColumnMarkerIsHorizontal)
{
    plain();
    plain();
    setColumns(1);
    view->assignPositions();
    SelectionList list;
    SelectionMime mime(list);
    QDragMoveEvent e(view->mapFromScene(QPointF(20, 60)), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    ThumbViewTest::move(*view, &e);
    ASSERT_TRUE(view->m_insertionItem);
    EXPECT_TRUE(view->m_insertionItem->m_horizontal);
    EXPECT_EQ(view->m_insertionItem->boundingRect().width(), view->templateSize().width());
}

TEST(DragImage, BadgeForSeveralAndThreeQuartersOpaque)
{
    widgets();
    QPixmap picture(120, 80);
    picture.fill(Qt::red);
    const QImage one = ThumbItem::dragPixmap(picture, 1, QFont()).toImage();
    EXPECT_EQ(qAlpha(one.pixel(60, 40)), 192);
    EXPECT_EQ(qGreen(one.pixel(110, 70)), 0) << "one record: no badge";
    const QImage five = ThumbItem::dragPixmap(picture, 5, QFont()).toImage();
    EXPECT_EQ(qAlpha(five.pixel(60, 40)), 192);
    // The badge's grey sits just inside the bottom-right corner less 5.
    const QRgb corner = five.pixel(120 - 7, 80 - 7);
    EXPECT_GT(qGreen(corner), 0);
    EXPECT_EQ(qRed(corner), qGreen(corner));
}

TEST(HoverPoint, RotationsMapThePictureToTheImage)
{
    // A 102 x 52 picture in its rectangle; the full image is 1000 x 500.
    const QRectF r(0, 0, 102, 52);
    // The picture's top is taken 2 above its rectangle's top (height less picture less 2).
    EXPECT_EQ(ThumbItem::imagePoint(QPointF(1, 0), r, 102, 52, 1000, 500, 0), QPoint(0, 20));
    EXPECT_EQ(ThumbItem::imagePoint(QPointF(51, 25), r, 102, 52, 1000, 500, 0), QPoint(500, 270));
    // A quarter turn: near the top-left of the shown picture is near the top-right of the image.
    const QPoint turned = ThumbItem::imagePoint(QPointF(3, 2), r, 102, 52, 1000, 500, 1);
    EXPECT_GT(turned.x(), 900);
    EXPECT_LT(turned.y(), 50);
}

// A failed statement must not leave the catalogue's shared connection inside a transaction.
TEST_F(Grid, XmpWriteRollsBackWhenAStatementFails)
{
    {
        BSqlQuery drop(db, true);
        ASSERT_TRUE(drop.exec(QStringLiteral("alter table Version rename to VersionGone")));
    }
    SelectionList list;
    list.beginChange();
    list.addItem(SelectionRecord(HID(db, 1), kContainer, DbID(db, 7)));
    list.endChange();
    ThumbViewTest::xmp(*view, list, 131);
    {
        BSqlQuery probe(db, false);
        EXPECT_EQ(probe.connection().database()->depth(), 0) << "the transaction was rolled back";
    }
    BSqlQuery back(db, true);
    EXPECT_TRUE(back.exec(QStringLiteral("alter table VersionGone rename to Version")));
}

// Writing standard sidecars clears the changed mark of a master only when its sidecar is queued:
// one queued already keeps its row and loses its mark, one the queue refuses keeps its mark.
TEST_F(Grid, XmpWriteClearsTheMarksOfQueuedMastersOnly)
{
    auto sql = [&](BSqlQuery& q, const QString& text) { EXPECT_TRUE(q.exec(text)) << text.toStdString(); };
    {
        BSqlQuery q(db, true);
        for (int m = 1; m <= 3; ++m) {
            sql(q, QStringLiteral("insert into Master (id, dirty) values (%1, 1)").arg(m));
            sql(q, QStringLiteral("insert into Version (id, masterID) values (%1, %2)").arg(70 + m).arg(m));
        }
    }
    XmpExportTable& table = AssetManager::instance()->xmpExportTable;
    ASSERT_TRUE(table.addMaster(DbID(db, 3), false));
    BSqlQuery root(DbManager::instance()->rootConnection(), true);
    sql(root, QStringLiteral("create trigger refuseTwo before insert on XmpExport when new.id = 2 "
                             "begin select raise(abort, 'refused'); end"));
    SelectionList list;
    list.beginChange();
    for (int v = 1; v <= 3; ++v)
        list.addItem(SelectionRecord(HID(db, quint64(v)), kContainer, DbID(db, 70 + v)));
    list.endChange();
    ThumbViewTest::xmp(*view, list, 131);
    sql(root, QStringLiteral("drop trigger refuseTwo"));
    // The writers of the queued masters end before the catalogue goes.
    spinUntil([&] { return table.count() == 0 && XmpManager::instanceStandard()->writing() == DbID(); });

    BSqlQuery q(db, false);
    sql(q, QStringLiteral("select id, dirty from Master order by id"));
    QStringList marks;
    while (q.next())
        marks << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    EXPECT_EQ(marks.join(' ').toStdString(), "1:0 2:1 3:0");
}

TEST_F(Grid, AnimationGlidesFadesInAndClearsBeforeARebuild)
{
    for (int i = 0; i < 6; ++i)
        plain();
    view->assignPositions(); // placed at once
    ASSERT_EQ(view->m_items.size(), 6);
    view->m_animate = true;
    // One version inserted at position 0.
    FilterEntry first;
    first.kind = 1;
    first.hid = HID(db, 99);
    first.id = DbID(db, 199);
    first.parentId = kContainer;
    filter->entries->prepend(first);
    view->assignPositions();
    ASSERT_EQ(view->m_timeLine.state(), QTimeLine::Running);
    EXPECT_EQ(view->m_timeLine.duration(), 500);
    ThumbItem* arriving = view->m_items.value(HID(db, 99));
    ASSERT_TRUE(arriving);
    EXPECT_DOUBLE_EQ(arriving->alpha(), 0.0);
    EXPECT_EQ(view->m_tweeners.size(), 7) << "six glide one cell on, one fades in";
    ASSERT_TRUE(spinUntil([&] { return view->m_timeLine.state() != QTimeLine::Running; }));
    EXPECT_TRUE(view->m_tweeners.isEmpty());
    EXPECT_DOUBLE_EQ(arriving->alpha(), 1.0);
    EXPECT_EQ(view->m_items.value(HID(db, 1))->pos(), view->rectOfIndex(1).topLeft());

    // Emptying the grid fades out in 250 ms; a rebuild asked meanwhile waits for its end.
    filter->entries->clear();
    view->assignPositions();
    EXPECT_TRUE(view->m_clearing);
    EXPECT_EQ(view->m_timeLine.duration(), 250);
    plain();
    view->assignPositions();
    EXPECT_TRUE(view->m_reassignPending);
    EXPECT_EQ(view->count(), 0);
    ASSERT_TRUE(spinUntil([&] { return !view->m_clearing && view->m_timeLine.state() != QTimeLine::Running; }));
    EXPECT_FALSE(view->m_reassignPending);
    EXPECT_EQ(view->count(), 1) << "the held-back rebuild ran";
}

// Members leaving a stack that closed slide onto the stack's first cell as they fade.
TEST_F(Grid, ItemsLeavingAClosedStackGlideOntoItsFirstCell)
{
    plain();
    const DbID s = stack(3, true);
    plain();
    view->assignPositions();
    ASSERT_EQ(layout(), "1 2 3 4 5");
    ThumbItem* third = view->m_items.value(HID(db, 3));
    ThumbItem* fourth = view->m_items.value(HID(db, 4));
    ASSERT_TRUE(third && fourth);
    const QPointF thirdFrom = third->pos(), fourthFrom = fourth->pos();
    view->m_animate = true;
    filter->containerInfo[s].open = false;
    view->assignPositions();
    ASSERT_EQ(layout(), "1 2 5");
    ASSERT_EQ(view->m_timeLine.state(), QTimeLine::Running);
    ASSERT_TRUE(view->m_leavingItems.contains(third) && view->m_leavingItems.contains(fourth));
    const QPointF stackCell = view->rectOfIndex(view->m_stackFirstIndex.value(s)).topLeft();
    view->setStep(0.5);
    EXPECT_EQ(third->pos(), (thirdFrom + stackCell) / 2);
    EXPECT_DOUBLE_EQ(third->alpha(), 0.5);
    view->setStep(1.0);
    EXPECT_EQ(third->pos(), stackCell);
    EXPECT_EQ(fourth->pos(), stackCell);
    EXPECT_NE(fourthFrom, stackCell);
    EXPECT_DOUBLE_EQ(fourth->alpha(), 0.0);
    ASSERT_TRUE(spinUntil([&] { return view->m_timeLine.state() != QTimeLine::Running; }));
    EXPECT_FALSE(view->m_items.contains(HID(db, 3))) << "the leaving items are gone";
    EXPECT_EQ(view->m_items.value(HID(db, 5))->pos(), view->rectOfIndex(2).topLeft());
}

// A rebuild during an animation ends it without placing or selecting: the versions waiting to
// be selected are selected once, when the new animation ends.
TEST_F(Grid, ARebuildDuringAnAnimationLeavesTheSelectionToItsEnd)
{
    for (int i = 0; i < 6; ++i)
        plain();
    view->assignPositions();
    view->m_animate = true;
    auto insertFirst = [&](quint64 hid) {
        FilterEntry e;
        e.kind = 1;
        e.hid = HID(db, hid);
        e.id = DbID(db, 100 + hid);
        e.parentId = kContainer;
        filter->entries->prepend(e);
        view->assignPositions();
    };
    insertFirst(90);
    ASSERT_EQ(view->m_timeLine.state(), QTimeLine::Running);
    view->m_specialVersions << HID(db, 3);
    const int steps = Commander::instance()->count();
    insertFirst(91);
    ASSERT_EQ(view->m_timeLine.state(), QTimeLine::Running) << "the new animation runs";
    EXPECT_EQ(view->m_specialVersions, QList<HID>{HID(db, 3)}) << "nothing selected at the restart";
    EXPECT_TRUE(selectedHids().isEmpty());
    EXPECT_EQ(Commander::instance()->count(), steps);
    ASSERT_TRUE(spinUntil([&] { return view->m_timeLine.state() != QTimeLine::Running; }));
    EXPECT_EQ(selectedHids(), QList<quint64>{3});
    EXPECT_EQ(Commander::instance()->count(), steps + 1);
    EXPECT_TRUE(view->m_specialVersions.isEmpty());
}

// A version restored hot from the last run is made hot only while nothing else is hot: a hot
// version chosen meanwhile stays the one the tools work on.
TEST_F(Grid, APendingHotVersionDoesNotReplaceTheCurrentHotVersion)
{
    for (int i = 0; i < 4; ++i)
        plain();
    view->assignPositions();
    const AssetPtr<VersionAsset> elsewhere(new VersionAsset(BaseAssetPtr(), Asset::s_allocator, DbID(db, 999)));
    struct Case {
        bool hotElsewhere;
        quint64 hot;
    };
    // First with another version hot, while the grid has no hot record of its own yet.
    for (const Case c : {Case{true, 0}, Case{false, 3}}) {
        Commander::instance()->hotVersion = c.hotElsewhere ? elsewhere : AssetPtr<VersionAsset>();
        view->m_specialVersions = {HID(db, 2), HID(db, 3)};
        view->m_specialHot = HID(db, 3);
        view->selectSpecialVersions();
        EXPECT_EQ(selectedHids(), (QList<quint64>{2, 3})) << c.hotElsewhere;
        EXPECT_EQ(view->m_selection.hotness().hid.hid, c.hot) << c.hotElsewhere;
        EXPECT_TRUE(view->m_specialVersions.isEmpty());
        EXPECT_EQ(view->m_specialHot, HID());
    }
    Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
}

TEST_F(Grid, WheelWithAModifierSizesTheThumbnailsWithinTheSlider)
{
    plain();
    view->assignPositions();
    view->setThumbZoomBar(new ThumbZoomBar);
    QSlider* slider = view->m_zoomBar->slider();
    globals->settings.setValue(QStringLiteral("/Preferences/wheelUpZoomsIn"), true);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        ThumbViewTest::wheel(*view, &e);
        return view->m_thumbSize;
    };
    slider->setValue(200);
    EXPECT_EQ(wheel(120), 215) << "one notch is 15 pixels";
    EXPECT_EQ(slider->value(), 215);
    EXPECT_EQ(globals->settings.value(QStringLiteral("/Browser/thumbIndex")).toInt(), 215);
    EXPECT_EQ(wheel(120 * 100), slider->maximum() - 1);
    EXPECT_EQ(wheel(-120 * 100), slider->minimum());
    globals->settings.setValue(QStringLiteral("/Preferences/wheelUpZoomsIn"), false);
    slider->setValue(200);
    EXPECT_EQ(wheel(120), 185);
    globals->settings.remove(QStringLiteral("/Preferences/wheelUpZoomsIn"));
}

TEST_F(Grid, TheSplitterSqueezingTheGridMakesItAStripAndTurningItSwapsTheStrip)
{
    QSplitter splitter(Qt::Vertical);
    splitter.addWidget(new QWidget);
    auto* grid = new ThumbView(&splitter);
    grid->setMode(ThumbView::Grid);
    splitter.resize(800, 600);
    splitter.show();
    QCoreApplication::processEvents();
    // As while a handle is held: nothing is forced, the grid grows back.
    grid->m_sizeUnlocked = true;
    grid->setupSizes();
    splitter.setSizes({300, 300});
    QCoreApplication::processEvents();
    grid->m_sizeUnlocked = false;
    EXPECT_EQ(grid->mode(), ThumbView::Grid);
    splitter.setSizes({600, 0}); // down to the grid's minimum: one cell high
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->mode(), ThumbView::HorizontalStrip);
    EXPECT_EQ(grid->maximumHeight(), grid->minimumHeight());
    splitter.setOrientation(Qt::Horizontal);
    splitter.resize(801, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->mode(), ThumbView::VerticalStrip);
}

namespace {
struct HoverableThumb : ThumbItem {
    using ThumbItem::ThumbItem;
    using ThumbItem::hoverEnterEvent;
};
struct DraggableThumb : ThumbItem {
    using ThumbItem::ThumbItem;
    using ThumbItem::mouseMoveEvent;
    using ThumbItem::mousePressEvent;
};
} // namespace

// The stars of the rating: always on a rated thumbnail, on an unrated one only under the
// pointer, never on a rating below zero.
TEST_F(Grid, AnUnratedThumbnailShowsItsStarsOnlyUnderThePointer)
{
    struct Case {
        int rating;
        bool hover;
        bool stars;
    };
    const Case cases[] = {
        {0, false, false}, {0, true, true}, {3, false, true}, {3, true, true}, {-1, true, false}, {-1, false, false},
    };
    ThumbController& c = view->m_controller;
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("rating %1, %2").arg(QString::number(k.rating), k.hover ? "hovered" : "not hovered").toStdString());
        HoverableThumb item(&c, HID(db, 77));
        item.setSettings(QStringLiteral("rating"), k.rating);
        if (k.hover) {
            QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
            item.hoverEnterEvent(&enter);
        }
        ASSERT_FALSE(c.getRect(&item, ThumbController::RatingFeature).isNull());
        c.m_pixmaps[ThumbController::RatingFeature] = QPixmap();
        QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        EXPECT_EQ(!c.m_pixmaps[ThumbController::RatingFeature].isNull(), k.stars);
    }
}

// A thumbnail is dragged only with the left button held, once the pointer has moved the
// platform's drag distance from where that button went down; a move without it is a hover.
TEST_F(Grid, AThumbnailIsDraggedOnlyWithTheLeftButtonPastTheDragDistance)
{
    plain();
    view->assignPositions();
    ThumbController& c = view->m_controller;
    const int far = QApplication::startDragDistance();
    const struct {
        Qt::MouseButtons held;
        int moved;
        bool drags;
    } cases[] = {
        {Qt::LeftButton, far, true},           {Qt::LeftButton, far - 1, false},
        {Qt::LeftButton, far + 20, true},      {Qt::NoButton, far + 20, false},
        {Qt::RightButton, far + 20, false},    {Qt::LeftButton | Qt::RightButton, far, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("buttons %1, moved %2").arg(QString::number(int(k.held)), QString::number(k.moved)).toStdString());
        DraggableThumb item(&c, HID(db, 1));
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setPos(QPointF(30, 30));
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        item.mousePressEvent(&press);
        const int before = view->findChildren<QDrag*>().size();
        // A drag runs its own event loop until it ends: end it from there.
        QTimer::singleShot(0, [] { QDrag::cancel(); });
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setPos(QPointF(30 + k.moved, 30));
        move.setButtons(k.held);
        item.mouseMoveEvent(&move);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->findChildren<QDrag*>().size() - before, k.drags ? 1 : 0);
    }
}

// The pick mark, the colour label and the edit mark a thumbnail draws: its values say which; an
// unpicked or unlabelled thumbnail shows its empty mark only under the pointer (the hover form
// over that mark itself), a label past the last colour the last colour, and a label not read yet
// only the label's hover form.
TEST_F(Grid, PickLabelAndEditMarksFollowTheValuesAndThePointer)
{
    using F = ThumbController::Features;
    struct Case {
        int tag, label, edits; // edits: 1 pencil, 2 crop
        bool hover;
        int over;
        QList<int> want;
    };
    const Case cases[] = {
        {0, 0, 0, false, 0, {}},
        {0, 0, 0, true, 0, {F::TagFeature, F::LabelFeature}},
        {0, 0, 0, true, F::TagFeature, {F::TagHover, F::LabelFeature}},
        {0, 0, 0, true, F::LabelFeature, {F::TagFeature, F::LabelHover}},
        {1, 2, 0, false, 0, {F::PickedImage, F::LabelFeature + 2}},
        {2, 5, 0, true, 0, {F::RejectedImage, F::LabelPurple}},
        {1, 9, 0, false, 0, {F::PickedImage, F::LabelPurple}},
        {-1, -1, 0, false, 0, {}},
        {-1, -1, 0, true, 0, {F::LabelHover}},
        {1, 1, 1, false, 0, {F::PickedImage, F::LabelRed, F::EditFlag}},
        {1, 1, 2, false, 0, {F::PickedImage, F::LabelRed, F::SettingC}},
        {1, 1, 3, false, 0, {F::PickedImage, F::LabelRed, F::SettingCP}},
    };
    const QList<int> marks = {F::TagFeature, F::TagHover,  F::PickedImage, F::RejectedImage, F::LabelHover, F::LabelFeature,
                              F::LabelRed,   F::LabelFeature + 2, F::LabelFeature + 3, F::LabelFeature + 4, F::LabelPurple,
                              F::EditFlag,   F::SettingC,  F::SettingCP};
    ThumbController& c = view->m_controller;
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("tag %1, label %2, edits %3, over %4")
                         .arg(QString::number(k.tag), QString::number(k.label), QString::number(k.edits),
                              k.hover ? QString::number(k.over) : QStringLiteral("-"))
                         .toStdString());
        HoverableThumb item(&c, HID(db, 78));
        item.setSettings(QStringLiteral("tag"), k.tag);
        item.setSettings(QStringLiteral("label"), k.label);
        item.setSettings(QStringLiteral("hasSettings"), k.edits & 1);
        item.setSettings(QStringLiteral("cropon"), k.edits & 2);
        if (k.hover) {
            QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
            item.hoverEnterEvent(&enter);
        }
        c.m_hoverFeature = k.over;
        for (QPixmap& p : c.m_pixmaps)
            p = QPixmap();
        QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        QList<int> drawn;
        for (int f : marks)
            if (!c.m_pixmaps[f].isNull())
                drawn << f;
        QList<int> want = k.want;
        std::sort(want.begin(), want.end());
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, want);
    }
    c.m_hoverFeature = 0;
}

// The wheel's size stays below the slider's top and never under its bottom: one that lands on
// the top is taken one below it, one that lands on the bottom stays there.
TEST_F(Grid, AWheelSizeLandingOnTheSlidersEndsIsKeptInsideThem)
{
    plain();
    view->assignPositions();
    view->setThumbZoomBar(new ThumbZoomBar);
    QSlider* slider = view->m_zoomBar->slider();
    globals->settings.setValue(QStringLiteral("/Preferences/wheelUpZoomsIn"), true);
    const int top = slider->maximum(), bottom = slider->minimum();
    ASSERT_GT(top - bottom, 40);
    const struct {
        int from, delta, size;
    } cases[] = {
        {top - 15, 120, top - 1},      {top - 16, 120, top - 1}, {top - 17, 120, top - 2},
        {bottom + 15, -120, bottom},   {bottom + 14, -120, bottom}, {bottom + 16, -120, bottom + 1},
    };
    for (const auto& c : cases) {
        slider->setValue(c.from);
        ASSERT_EQ(view->m_thumbSize, c.from);
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        ThumbViewTest::wheel(*view, &e);
        EXPECT_EQ(view->m_thumbSize, c.size) << c.from << " " << c.delta;
        EXPECT_EQ(slider->value(), c.size);
    }
    globals->settings.remove(QStringLiteral("/Preferences/wheelUpZoomsIn"));
}

// The browser's mode as the user left it, the last of its enumeration (the vertical strip)
// included, is the mode a browser opened after a restart has: its settings file is read anew.
TEST_F(Grid, TheModeLeftIsTheModeABrowserOpensWithAfterARestart)
{
    ASSERT_TRUE(globals);
    for (const ThumbView::Mode mode : {ThumbView::Grid, ThumbView::HorizontalStrip, ThumbView::VerticalStrip}) {
        SCOPED_TRACE(int(mode));
        {
            ThumbView left;
            left.setMode(mode == ThumbView::Grid ? ThumbView::VerticalStrip : ThumbView::Grid);
            left.setMode(mode);
        }
        globals->settings.sync();
        {
            // A fresh store on the file: what a restarted program reads.
            QSettings restarted(globals->settings.fileName(), globals->settings.format());
            EXPECT_EQ(restarted.value(QStringLiteral("Browser/ThumbViewMode")).toInt(), int(mode));
        }
        ThumbView opened;
        EXPECT_EQ(opened.mode(), mode);
    }
}
