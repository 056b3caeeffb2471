// The click tools of the image item: white balance, curves points and new regions, each an
// undoable settings change of the version.
#include "Options/OptionIds.h"
#include "UI/Viewer/ImageItem.h"

#include "Utilities/Image/BImage.h"
#include "Regions/BezierRegion.h"
#include "Regions/BrushRegion.h"
#include "ICCManager/CGammaLut.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Regions/CircularRegion.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Options/OptionArrays.h"
#include "Options/OptionList.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Regions/PolygonRegion.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Regions/ShapeCloneRegions.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Pipe/Zizevadi.h"

#include <QGraphicsSceneMouseEvent>

namespace {
// Turns a left click on the image, or the cursor entering it with the brush tool, into one
// undoable command on the version's settings. The press handler picks a tool by the current
// toolbar mode. The white balance and curves tools average a small square of pixels at a chosen
// pipeline step and derive options from it, while the region tool builds a shape at the click.
// Each path then wraps its options or region in a one-layer change and pushes it. Pixels and
// settings are waited for before they are read, and a new region must be numbered before it is
// wrapped.
const int kCloneLayer = Settings::kHealCloneLayerId;

// A one-layer change for the current layer: options or one region.
Settings* layerChange(const SettingsLayer* current, OptionList* options, SettingsRegion* region)
{
    // The map is keyed by regionid, so numberRegion must have run on the region before it gets
    // here; otherwise the entry would sit under whatever id the region was built with.
    QMap<int, SettingsRegion*> regions;
    if (region)
        regions.insert(region->regionid, region);
    auto* layer = new SettingsLayer(options, regions);
    layer->layerId = current->layerId;
    layer->layerPos = current->layerPos;
    // Makes the new region the current one of the layer within the same change.
    if (region)
        layer->currentRegion = region->regionid;
    auto* change = new Settings(false);
    change->addLayer(layer);
    change->curLayer = current->layerId;
    return change;
}

// The callers mark their texts with QT_TR_NOOP, and the translation happens here when the command
// is built. The version must not be null, which the callers test first.
void push(const AssetPtr<VersionAsset>& v, Settings* change, const char* text)
{
    Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << v->dbId(), change,
                                                       QObject::tr(text), QStringList()));
}

// Gives the pipeline position of a filter found by name, or -1 when there is no such filter.
int stepOf(const char* name)
{
    PipeFilter* f = Pipe::instance()->filter(QLatin1String(name));
    return f ? f->step() : -1;
}

// Id, order position and name of a new region of the layer.
void numberRegion(SettingsRegion* region, const SettingsLayer* layer)
{
    // Ids and positions count separately, each one past its highest key. With ids 0 and 2 at
    // positions 0 and 1, the new region gets id 3 and position 2, and its name ends in 3. An empty
    // layer starts both at 0.
    region->regionid = layer->regions.isEmpty() ? 0 : layer->regions.lastKey() + 1;
    region->regionpos = layer->regions.isEmpty() || layer->regionsByPosition.isEmpty()
                            ? 0
                            : layer->regionsByPosition.lastKey() + 1;
    region->setName(BString(region->genericName().toQString() + QLatin1Char(' ') +
                            QString::number(region->regionpos + 1)));
}
}

// Averages the 16-bit channels of a square around position, as the image stands after the given
// step. The results are zero when the tiles can't be had or no pixel could be read, so callers
// must test for zero before dividing. On an early return count is not written.
void ImageItem::sampleSpot(QPointF position, int step, float& r, float& g, float& b, int* count)
{
    r = g = b = 0;
    int n = 0;
    AutoUser user;
    AssetPtr<ImageMasterAsset> master = version()->imageMaster();
    if (!master.isNull()) {
        master->waitBlock(user);
        if (!master->cameraReaderAsset().isNull())
            master->cameraReaderAsset()->waitBlock(user);
    }
    AssetPtr<TileStack> stack = version()->tileStack(0);
    if (stack.isNull() || stack->waitBlock(user) != 0)
        return;
    // QTransform applies the left factor first: the point goes back through the transform of -1
    // and then forward through that of step, which puts it on the pixel grid that tilesIn and
    // tileAtXY use below.
    const QPointF p = (stack->transformAt(-1).inverted() * stack->transformAt(step)).map(position);
    int size = globals ? globals->clicktoolsize : 0;
    if (size >= 3)
        size = 2;
    // A larger setting gives a smaller square: 0, 1 and 2 give sides of 16, 12 and 8, and 3 or
    // more counts as 2.
    const int side = 16 - 4 * size;
    const int cx = qRound(p.x()), cy = qRound(p.y());
    // QRect built from two corners includes both, so each side covers side + 1 pixels. With side 8
    // and cx 100 the columns run from 96 to 104, nine in all.
    const QRect rect(QPoint(cx - side / 2, cy - side / 2), QPoint(cx - side / 2 + side, cy - side / 2 + side));
    QList<AssetPtr<StackTile>> tiles = stack->tilesIn(rect, step);
    // Every tile that the square touches is recorded with the user and waited for first, so that
    // the pixel loop finds finished images.
    for (const AssetPtr<StackTile>& t : tiles) {
        user.record(t.get());
        t->waitBlock(user);
    }
    double sr = 0, sg = 0, sb = 0;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            AssetPtr<StackTile> t = stack->tileAtXY(x, y, step);
            BImage* img = t.isNull() ? nullptr : t->image();
            // Pixels outside the image or without a tile are left out of n as well as of the sums,
            // so a click near an edge averages fewer pixels instead of mixing in zeros.
            if (!img || x < 0 || y < 0)
                continue;
            // The channels lie in separate planes of planeWords() words each: red first, green one
            // plane on, blue two planes on.
            const uint16_t* px = img->row16(y - t->y()) + (x - t->x());
            sr += px[0];
            sg += px[img->planeWords()];
            sb += px[2 * img->planeWords()];
            ++n;
        }
    if (n > 0) {
        r = float(sr / n);
        g = float(sg / n);
        b = float(sb / n);
    }
    if (count)
        *count = n;
}

// The range tests rest on the order of the cursor mode enumerators: the region modes from CUR_CIRC
// to CUR_BRUSH and the curves modes from CUR_CWHITE to CUR_CBLACK must stay contiguous. A handler
// that returns false passes the press on to the default handling.
void ImageItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const int mode = DorrinToolBar::currentMode();
    if (event->button() != Qt::LeftButton) {
        QGraphicsItem::mousePressEvent(event);
        return;
    }
    bool handled;
    if (mode >= DorrinToolBar::CUR_CIRC && mode <= DorrinToolBar::CUR_BRUSH)
        handled = clickRegion(event, mode);
    else if (mode >= DorrinToolBar::CUR_CWHITE && mode <= DorrinToolBar::CUR_CBLACK)
        handled = clickCurvesPoint(event, mode);
    else if (mode == DorrinToolBar::CUR_WHITE)
        handled = clickWhiteBalance(event);
    else
        handled = false;
    if (!handled)
        QGraphicsItem::mousePressEvent(event);
}

void ImageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const int mode = DorrinToolBar::currentMode();
    // The curves pickers work for one click: the release puts the earlier cursor mode back. The
    // white balance and region modes stay on.
    if (mode >= DorrinToolBar::CUR_CWHITE && mode <= DorrinToolBar::CUR_CBLACK && DorrinToolBar::top())
        DorrinToolBar::top()->restoreCursorMode();
    QGraphicsItem::mouseReleaseEvent(event);
}

// True when the press is finished with (accepted or consumed); false for the default handling.
bool ImageItem::clickWhiteBalance(QGraphicsSceneMouseEvent* event)
{
    if (version().isNull())
        return true;
    AutoUser user;
    AssetPtr<ImageMasterAsset> master = version()->imageMaster();
    if (master.isNull() || master->waitBlock(user) != 0 || !master->fileExists())
        return true;
    CameraReader* reader = master->cameraReaderAsset().isNull() ? nullptr : master->cameraReaderAsset()->cameraReader();
    float R, G, B;
    sampleSpot(event->pos(), stepOf("SpatialDistortion"), R, G, B);
    const int lum = qRound(0.299 * R + 0.587 * G + 0.114 * B);
    // The weighted sum is the usual luma of the sample on the 16-bit scale. Spots under 64 are too
    // dark to give a usable ratio, and a zero channel would make the divisions below fail.
    if (lum < 64 || R == 0 || G == 0 || B == 0 || !reader)
        return false;
    float r = 1, g = 1, b = 1;
    reader->getWB(r, g, b, 8);
    float r2, g2, b2;
    // Multipliers that are all 1 carry no white balance, so the new ones come from the sample
    // alone, with green kept at 1.
    if (r == 1.0f && g == 1.0f && b == 1.0f) {
        r2 = G / R;
        g2 = g;
        b2 = G / B;
    } else {
        // This reduces to r * G / R: the old red multiplier, scaled so that red meets green. With
        // multipliers 2, 1, 1.5 and a sample of 800, 1000, 500, red becomes 1000 / (800 * 1 / 2) =
        // 2.5 and blue 1000 / (500 * 1 / 1.5) = 3.
        r2 = G / (R * g / r) * g;
        g2 = g;
        b2 = G / (B * g / b) * g;
    }
    int kelvin = 0, tint = 0;
    // The settings store a temperature and a tint, not multipliers, so the reader converts them
    // for its camera.
    reader->calcTemp(r2, g2, b2, &kelvin, &tint);
    AssetPtr<SettingsAsset> sa = version()->settingsAsset();
    if (sa.isNull() || sa->waitBlock(user) != 0)
        return true;
    // A negative curLayer stands for no selection here and falls back to layer 0.
    SettingsLayer* current = sa->settings.layerByID(sa->settings.curLayer < 0 ? 0 : sa->settings.curLayer);
    if (!current || !current->enabled())
        return false;
    // Allocated after the last early return, so that no exit leaves the list behind.
    auto* options = new OptionList(true);
    // The same temperature goes into all three options, and the tint likewise below, so that they
    // agree after the click.
    for (int id : {OptionId::kKelvin, OptionId::kCkelvin, OptionId::kLkelvin})
        options->setInt(id, 0, kelvin, false);
    for (int id : {OptionId::kTint, OptionId::kCtint, OptionId::kLtint})
        options->setInt(id, 0, tint, false);
    options->setInt(OptionId::kWhitetype, 0, 6, false);
    options->setBool(OptionId::kWhiteauto, 0, true, false);
    options->setBool(QStringLiteral("optionchanged"), 0, true);
    options->setBool(QStringLiteral("hasSettings"), 0, true);
    push(version(), layerChange(current, options, nullptr), QT_TR_NOOP("Set Click White Balance"));
    event->accept();
    return true;
}

// Sets the white, black or gray point of the curves from the clicked spot. The existing arrays are
// read, changed in a copy and written back whole, so the entries not touched here survive.
bool ImageItem::clickCurvesPoint(QGraphicsSceneMouseEvent* event, int mode)
{
    if (version().isNull())
        return true;
    float R, G, B;
    // One step before the curves filter, so the sample is what goes into the curves and not what
    // they have already changed.
    sampleSpot(event->pos(), stepOf("Curves") - 1, R, G, B);
    AutoUser user;
    AssetPtr<SettingsAsset> sa = version()->settingsAsset();
    if (sa.isNull() || sa->waitBlock(user) != 0)
        return true;
    SettingsLayer* current = sa->settings.layerByID(sa->settings.curLayer < 0 ? 0 : sa->settings.curLayer);
    if (!current || !current->enabled())
        return false;
    OptionList* L = current->options;
    auto* options = new OptionList(true);
    const uint16_t* lut = Zizevadi::sRgbLut()->m_inverseLut;
    // The mean of 16-bit values can't exceed 65535, so the modulo changes nothing in range; it
    // bounds the index. The cast drops the fraction.
    const unsigned short r = lut[unsigned(R) % 65536], g = lut[unsigned(G) % 65536], b = lut[unsigned(B) % 65536];
    // Gives an empty array when the layer has no options or doesn't hold this one.
    auto read = [&](int id) {
        bool ok = false;
        QVariant v = L ? L->getVariant(id, 0, ok) : QVariant();
        return ok ? v.value<int2Array>() : int2Array();
    };
    const char* text;
    if (mode == DorrinToolBar::CUR_CWHITE || mode == DorrinToolBar::CUR_CBLACK) {
        const int id = mode == DorrinToolBar::CUR_CWHITE ? 163 : 164;
        int2Array a = read(id);
        // The second index is the channel: 1 red, 2 green, 3 blue. Entry 0 stays as read, which is
        // also why sample below begins with an unused 0.
        a.set(0, 1, r);
        a.set(0, 2, g);
        a.set(0, 3, b);
        options->setVariant(id, 0, QVariant::fromValue(a), false);
        text = mode == DorrinToolBar::CUR_CWHITE ? QT_TR_NOOP("Set Curves White Point") : QT_TR_NOOP("Set Curves Black Point");
    } else {
        int2Array X = read(160), Y = read(161), N = read(162);
        const unsigned short sample[4] = {0, r, g, b};
        // A channel curve with two points gets a third. One that already has three keeps its
        // count, so a second gray click moves the same point. Curves with other counts are left
        // alone.
        for (int c = 1; c <= 3; ++c)
            if (N.get(0, c) == 2)
                N.set(0, c, 3);
        for (int c = 1; c <= 3; ++c)
            if (N.get(0, c) == 3) {
                // Maps each channel's sampled value to the green one, which makes the spot
                // neutral. A sample of 20000, 18000, 15000 sends red 20000 to 18000 and blue 15000
                // to 18000, while green stays where it is.
                X.set(2, c, sample[c]);
                Y.set(2, c, g);
            }
        options->setVariant(OptionId::kCurvesMCx, 0, QVariant::fromValue(X), false);
        options->setVariant(OptionId::kCurvesMCy, 0, QVariant::fromValue(Y), false);
        options->setVariant(OptionId::kCurvesMCn, 0, QVariant::fromValue(N), false);
        text = QT_TR_NOOP("Set Curves Gray Point");
    }
    options->setBool(QStringLiteral("optionchanged"), 0, true);
    options->setBool(QStringLiteral("hasSettings"), 0, true);
    // Switches the curves on in the same command, so undo takes back the point and the switch
    // together.
    options->setBool(OptionId::kCurveson, 0, true, false);
    push(version(), layerChange(current, options, nullptr), text);
    event->accept();
    return true;
}

// Adds a region of the kind that mode names to the current layer. It needs an enabled layer other
// than the base: at least two layers and a curLayer of 1 or more.
bool ImageItem::clickRegion(QGraphicsSceneMouseEvent* event, int mode)
{
    // Region coordinates belong to the surface, whose transform updateSurface sets, so the click
    // is mapped from the scene into the surface and not taken as the item's own position.
    const QPointF mapped = regionSurface()->mapFromScene(event->scenePos());
    const QPoint at(qRound(mapped.x()), qRound(mapped.y()));
    if (version().isNull() || version()->settingsAsset().isNull())
        return true;
    AssetPtr<SettingsAsset> sa = version()->settingsAsset();
    AutoUser user;
    GuiRequestor::instance()->blockGui(sa, user, nullptr);
    sa->dataLock()->lock();
    // Releases the lock on every return below. It is declared after sa, so it is destroyed first,
    // while sa still holds the asset. The mutex is recursive, so code that push reaches on this
    // thread can take it again.
    struct Unlock { QRecursiveMutex* m; ~Unlock() { m->unlock(); } } unlock{sa->dataLock()};
    SettingsLayer* current = sa->settings.layerByID(sa->settings.curLayer);
    if (current && !current->enabled())
        return false;
    if (!current || sa->settings.layers.size() < 2 || sa->settings.curLayer < 1) {
        update();
        return false;
    }
    const bool clone = current->layerId == kCloneLayer;
    SettingsRegion* region = nullptr;
    const char* text = nullptr;
    switch (mode) {
    case DorrinToolBar::CUR_CIRC: {
        CircularSettingsRegion* c = clone ? new CircularCloneRegion : new CircularSettingsRegion;
        // The clone variant keeps the radii of its constructor.
        if (!clone) {
            c->rad1 = 75;
            c->rad2 = 200;
        }
        c->centre = at;
        region = c;
        text = QT_TR_NOOP("Add Circular Region");
        break;
    }
    case DorrinToolBar::CUR_POLY: {
        // The cast gives both branches one pointer type, which the conditional operator needs.
        CShapeRegion* s = clone ? static_cast<CShapeRegion*>(new PolygonCloneRegion) : new CPolygonRegion;
        // The click goes into the position, and the first point is entered as (0, 0), not as the
        // click again.
        s->setPos(at);
        s->setFeatherRadius(40);
        s->addPoint(QPoint(0, 0), -1);
        region = s;
        text = QT_TR_NOOP("Add Polygonal Region");
        break;
    }
    case DorrinToolBar::CUR_CURV: {
        CShapeRegion* s = nullptr;
        if (clone) {
            auto* bc = new BezierCloneRegion;
            bc->setOffset(QPoint(200, 200));
            s = bc;
        } else {
            s = new CBezierRegion;
        }
        s->setPos(at);
        s->setFeatherRadius(40);
        s->addPoint(QPoint(0, 0), -1);
        region = s;
        text = QT_TR_NOOP("Add Curved Region");
        break;
    }
    // Reached for the brush mode, the last of the range that mousePressEvent lets through. There
    // is no brush for the clone layer, and the test comes before anything is allocated.
    default: {
        if (clone)
            return false;
        // A brush region spans the whole image from (0, 0); the click position doesn't enter into
        // it.
        auto* br = new CBrushRegion(imageSize());
        br->setPos(QPoint(0, 0));
        br->setFeatherRadius(40);
        region = br;
        text = QT_TR_NOOP("Add Brush Region");
        break;
    }
    }
    // Runs after the values set above, so a preference that it loads replaces them.
    region->loadPrefs();
    numberRegion(region, current);
    push(version(), layerChange(current, nullptr, region), text);
    sa->closeCurrentHistory();
    update();
    event->accept();
    return true;
}

// Gives the brush tool a region to paint in as soon as the cursor enters the image, before a
// press. Once a brush item sits on the surface, further entries add nothing.
void ImageItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (DorrinToolBar::currentMode() != DorrinToolBar::CUR_BRUSH || getBrushItem()) {
        QGraphicsItem::hoverEnterEvent(event);
        return;
    }
    if (version().isNull() || version()->settingsAsset().isNull())
        return;
    AssetPtr<SettingsAsset> sa = version()->settingsAsset();
    AutoUser user;
    GuiRequestor::instance()->blockGui(sa, user, nullptr);
    sa->dataLock()->lock();
    struct Unlock { QRecursiveMutex* m; ~Unlock() { m->unlock(); } } unlock{sa->dataLock()};
    SettingsLayer* current = sa->settings.layerByID(sa->settings.curLayer);
    // The same conditions as in clickRegion, with the clone layer ruled out as well.
    if (sa->settings.layers.size() >= 2 && sa->settings.curLayer >= 1 && current && current->enabled() &&
        current->layerId != kCloneLayer) {
        auto* br = new CBrushRegion(imageSize());
        br->setPos(QPoint(0, 0));
        br->setFeatherRadius(40);
        numberRegion(br, current);
        push(version(), layerChange(current, nullptr, br), QT_TR_NOOP("Add Brush Region"));
        update();
        event->accept();
        return;
    }
    QGraphicsItem::hoverEnterEvent(event);
}
