/*
 * Turns mouse, spin box and button input into edits of a tone curve and its levels, and keeps the
 * picture in step with the hot version. An edit works on a copy of the current layer's arrays,
 * which pushChange wraps in a command; nothing here writes to the layer itself. The result comes
 * back through assetChanged, which restarts the histogram and redraws the curves. m_grab carries a
 * drag from press to release, while m_selected keeps the point that the spin boxes and the delete
 * button act on; both count points from 1, so 0 means none. hotnessChangedAWhileAgo swaps the
 * watched assets, and assetComplete paints a finished histogram.
 */
#include "UI/Settings/CurvesWidget.h"

#include "ICCManager/CGammaLut.h"
#include "Options/OptionIds.h"
#include "UI/Panels/CIconButton.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "Asset/HistogramAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "Pipe/Zizevadi.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace {
constexpr int kMargin = 10;
// Half the width and height of the square around a curve point that counts as a hit, in 16-bit
// curve units. With full-range levels and a 224-pixel widget, 5120 * 204 / 65536 is about 16
// pixels.
constexpr int kReach = 5120;
// An insert is refused once a channel holds this many points.
constexpr int kMaxPoints = 20;
constexpr int kMarkerTolerance = 7;
const char kTypeKey[] = "/LastRun/Tools/Color/Curves/HistogramType";

// Free functions have no tr() of their own, so the class name is passed as the translation
// context. Without a translation the source text comes back.
QString trC(const char* text)
{
    return QCoreApplication::translate("CurvesWidget", text);
}

void showMessage(const char* text)
{
    Commander::instance()->showMessage(trC(text), 2.0, true);
}

// The found flag is dropped on purpose of brevity at the call sites: a variant that cannot be
// converted yields a default-constructed array, not an error.
template <class A>
A arrayOf(const OptionList* list, int id)
{
    bool found = false;
    return list->getVariant(id, 0, found).value<A>();
}

// Fills all eight arrays for all channels. pushChange sends whole arrays, so an edit must start
// from a complete read or it would overwrite the channels it did not mean to touch.
void readArrays(const OptionList* list, CurvesWidget::Curves& c)
{
    c.cx = arrayOf<int2Array>(list, OptionId::kCurvesMCx);
    c.cy = arrayOf<int2Array>(list, OptionId::kCurvesMCy);
    c.cn = arrayOf<int2Array>(list, OptionId::kCurvesMCn);
    c.ihi = arrayOf<int2Array>(list, OptionId::kCurvesMIhi);
    c.ilo = arrayOf<int2Array>(list, OptionId::kCurvesMIlo);
    c.ohi = arrayOf<int2Array>(list, OptionId::kCurvesMOhi);
    c.olo = arrayOf<int2Array>(list, OptionId::kCurvesMOlo);
    c.imid = arrayOf<float2Array>(list, OptionId::kCurvesMImid);
}

// Makes one channel the identity: two points at the corners, levels at full range and a midtone
// exponent of 1.0, which puts the midtone marker in the centre. The first index is the point or 0,
// the second the channel.
void resetChannel(CurvesWidget::Curves& c, int ch)
{
    c.cx.set(0, ch, 0);
    c.cy.set(0, ch, 0);
    c.cx.set(1, ch, 65535);
    c.cy.set(1, ch, 65535);
    c.cn.set(0, ch, 2);
    c.ilo.set(0, ch, 0);
    c.ihi.set(0, ch, 65535);
    c.olo.set(0, ch, 0);
    c.ohi.set(0, ch, 65535);
    c.imid.set(0, ch, 1.0);
}

// The spin boxes, combos and buttons are not children of this widget but are looked up by object
// name below its parent. The result is null without a parent or a match, so callers check it.
template <class W>
W* formChild(const QWidget* self, const char* name)
{
    QWidget* parent = self->parentWidget();
    return parent ? parent->findChild<W*>(QString::fromLatin1(name)) : nullptr;
}

// Needed before a cast to quint16, which would wrap: a pointer on the right edge of the drawing
// area gives 65536, and the bare cast would turn that into 0.
int clamp16(int v)
{
    return v < 0 ? 0 : (v > 65535 ? 65535 : v);
}
} // namespace

CurvesWidget::CurvesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Moves therefore arrive without a pressed button too; mouseMoveEvent drops them while m_grab
    // is 0.
    setAttribute(Qt::WA_MouseTracking);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_background = QImage(258, 258, QImage::Format_ARGB32);
    m_background.fill(Qt::transparent);
    m_curveImage = QImage(258, 258, QImage::Format_ARGB32);
    m_curveImage.fill(Qt::transparent);
    const int step = HistogramAsset::pipeStep(QStringLiteral("Curves"));
    // A negative answer means the step was not found, and the last pipe step stands in. The
    // "before" histogram uses the step one below this value.
    m_curvesStep = step < 0 ? HistogramAsset::lastPipeStep() : step;
    Commander* stack = Commander::instance();
    // The first signal clears the display at once and the second attaches the new version, so
    // quick changes of the hot version do not each start a histogram here.
    connect(stack, &Commander::hotnessChanged, this, &CurvesWidget::hotnessChanged);
    connect(stack, &Commander::hotnessChangedAWhileAgo, this, &CurvesWidget::hotnessChangedAWhileAgo);
    setBasePriority(200000);
}

CurvesWidget::~CurvesWidget()
{
    releaseAssets();
    m_histogram.reset();
    m_version.reset();
}

// Undoes the addAsset calls of hotnessChangedAWhileAgo. It works from m_version and m_histogram,
// so it has to run before either is reset or replaced.
void CurvesWidget::releaseAssets()
{
    if (!m_version.isNull()) {
        removeAsset(m_version);
        AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
        if (!sa.isNull())
            removeAsset(sa);
    }
    if (!m_histogram.isNull())
        removeAsset(m_histogram);
}

// The condition groups as (m_edit or linear): an editor or a linear display asks for the large
// size, a passive one of another type for the small size.
QSize CurvesWidget::sizeHint() const
{
    return m_edit || m_type == linear ? QSize(224, 224) : QSize(92, 92);
}

// Scales the distance from the left margin to 0..65536. At width 224 the area is 204 pixels wide,
// so px 10 gives 0 and px 112 gives 102 * 65536 / 204 = 32768. Positions in the margins give
// negative values or values above 65536; callers limit them.
int CurvesWidget::pointerX16(double px, int width)
{
    return int(std::trunc((px - kMargin) * 65536.0 / double(width - 2 * kMargin)));
}

// Same scale as pointerX16 but turned over, because widget coordinates grow downwards: the bottom
// edge of the area gives 0, the top edge 65536.
int CurvesWidget::pointerY16(double py, int height)
{
    return int(std::trunc((double(height) - kMargin - py) * 65536.0 / double(height - 2 * kMargin)));
}

// Stretches the span between the two levels to the full range. With lo 16384 and hi 49152, a
// position of 32768 gives 0.5 * 65536 = 32768, and 20480 gives 8192. If the levels have crossed
// (lo above hi), one of the first two tests catches every position, so the division never sees a
// negative span.
int CurvesWidget::curveCoordinate(double v16, int lo, int hi)
{
    if (v16 < lo)
        return 0;
    if (v16 > hi)
        return 65535;
    // Equal levels: the pointer stands on them; it counts as below, where the formula has no value.
    if (hi == lo)
        return 0;
    const float f = float(v16 - lo) / float(hi - lo) * 65536.0f;
    // A position exactly on hi yields 65536, one more than a quint16 holds, hence the cap.
    const int v = int(f);
    return v > 65535 ? 65535 : v;
}

// Solves 0.5 ^ e = x / 65536 for e, the inverse of the marker position computed in
// mousePressEvent. The centre, 32768, gives 1; 16384 gives 2; the right end stays just above 0
// because x stops at 65535.
double CurvesWidget::midtoneExponent(int x16)
{
    // At the far left the exponent has no finite value: it stops where one 16-bit step from the
    // edge puts it (16).
    const int x = x16 < 1 ? 1 : (x16 > 65535 ? 65535 : x16);
    return double(-std::log2(float(x) / 65536.0f));
}

// Copies the arrays out while the settings lock is held, so the caller can work on them afterwards
// without it. On false, out and the two layer values are left as they were, which drawnCurves
// relies on when it falls back to defaults. The layer id and position are what pushChange needs to
// address the same layer.
bool CurvesWidget::readCurves(Curves& out, int* layerId, int* layerPos) const
{
    if (m_version.isNull())
        return false;
    AutoUser user;
    m_version->waitBlock(user);
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    if (sa.isNull())
        return false;
    BMutexLocker locker;
    sa->waitBlock(user, &locker);
    SettingsLayer* layer = sa->settings.layerByID(sa->settings.curLayer);
    if (!layer || !layer->options)
        return false;
    readArrays(layer->options, out);
    if (layerId)
        *layerId = layer->layerId;
    if (layerPos)
        *layerPos = layer->layerPos;
    return true;
}

CurvesWidget::Curves CurvesWidget::drawnCurves() const
{
    Curves c;
    if (readCurves(c))
        return c;
    if (globals && globals->defaultOptions) {
        readArrays(globals->defaultOptions, c);
    } else {
        // Reached when there are no global defaults either; a temporary list then supplies the
        // values, and they are copied out before it goes away.
        OptionList defaults(false);
        readArrays(&defaults, c);
    }
    return c;
}

// Packs only the arrays that this kind of edit changed, so the command carries no other curve
// settings. Each array goes in whole, with all channels, which is why c has to come from a fresh
// read of the layer. The kind also picks the command's text and whether the edit switches the
// curves on.
void CurvesWidget::pushChange(Change kind, const Curves& c, int layerId, int layerPos)
{
    if (m_version.isNull())
        return;
    auto* changes = new OptionList(true);
    auto put = [&](int id, const auto& array) { changes->setVariant(id, 0, QVariant::fromValue(array), false); };
    const char* text = "Curve Point";
    bool curvesOn = false;
    bool markers = true;
    switch (kind) {
    case Change::Insert:
        put(OptionId::kCurvesMCx, c.cx);
        put(OptionId::kCurvesMCy, c.cy);
        put(OptionId::kCurvesMCn, c.cn);
        curvesOn = true;
        break;
    case Change::Drag:
        put(OptionId::kCurvesMCx, c.cx);
        put(OptionId::kCurvesMCy, c.cy);
        curvesOn = true;
        break;
    // The array is chosen by m_grab, not by a parameter, so a marker change must be pushed while
    // the drag is still in progress; mouseReleaseEvent sets m_grab to 0.
    case Change::Marker:
        switch (m_grab) {
        case -1: put(OptionId::kCurvesMIlo, c.ilo); break;
        case -2: put(OptionId::kCurvesMIhi, c.ihi); break;
        case -3: put(OptionId::kCurvesMOlo, c.olo); break;
        case -4: put(OptionId::kCurvesMOhi, c.ohi); break;
        default: put(OptionId::kCurvesMImid, c.imid); break;
        }
        curvesOn = true;
        break;
    case Change::InValue:
    case Change::OutValue:
        put(OptionId::kCurvesMCy, c.cy);
        put(OptionId::kCurvesMCx, c.cx);
        put(OptionId::kCurvesMCn, c.cn);
        text = kind == Change::InValue ? "Set curve point IN value" : "Set curve point OUT value";
        break;
    case Change::Delete:
        put(OptionId::kCurvesMCx, c.cx);
        put(OptionId::kCurvesMCy, c.cy);
        put(OptionId::kCurvesMCn, c.cn);
        text = "Delete Curve Point";
        break;
    case Change::Reset:
    case Change::ResetAll:
        put(OptionId::kCurvesMCx, c.cx);
        put(OptionId::kCurvesMCy, c.cy);
        put(OptionId::kCurvesMIlo, c.ilo);
        put(OptionId::kCurvesMIhi, c.ihi);
        put(OptionId::kCurvesMImid, c.imid);
        put(OptionId::kCurvesMOlo, c.olo);
        put(OptionId::kCurvesMOhi, c.ohi);
        put(OptionId::kCurvesMCn, c.cn);
        text = "Reset Curve";
        markers = kind == Change::ResetAll;
        break;
    case Change::AutoContrast:
        put(OptionId::kCurvesMIlo, c.ilo);
        put(OptionId::kCurvesMIhi, c.ihi);
        curvesOn = true;
        text = "Auto Contrast";
        break;
    }
    // Inserting, dragging, moving a marker and auto contrast turn the tool on; typed values,
    // deletes and resets leave that switch out of the command.
    if (curvesOn)
        changes->setBool(OptionId::kCurveson, 0, true, false);
    if (markers) {
        changes->setBool(QStringLiteral("optionchanged"), 0, true);
        changes->setBool(QStringLiteral("hasSettings"), 0, true);
    }
    auto* settings = new Settings(false);
    auto* layer = new SettingsLayer(changes, QMap<int, SettingsRegion*>());
    // The new layer object is a carrier for the changes. It takes the id and position of the layer
    // that was read, so that the command names that layer.
    layer->layerId = layerId;
    layer->layerPos = layerPos;
    settings->addLayer(layer);
    QList<DbID> versions{m_version->dbId()};
    Commander::instance()->push(new SettingsChangedCmd(versions, settings, trC(text), QStringList()));
}

// ---- mouse ----

void CurvesWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_version.isNull() || !m_edit)
        return;
    Curves c;
    int layerId = 0, layerPos = 0;
    if (!readCurves(c, &layerId, &layerPos))
        return;
    const int W = width(), H = height();
    const int px = event->pos().x(), py = event->pos().y();
    const int ch = m_mode;
    if (px >= 11 && px <= W - 11 && py >= 11 && py <= H - 11) {
        qDebug() << px << py;
        qDebug() << px - kMargin << H - kMargin - py;
        // The stored points lie between the levels, so the pointer is converted to curve
        // coordinates before it is compared with them.
        const int x = curveCoordinate(pointerX16(px, W), c.ilo.get(0, ch), c.ihi.get(0, ch));
        const int y = curveCoordinate(pointerY16(py, H), c.olo.get(0, ch), c.ohi.get(0, ch));
        const int n = c.cn.get(0, ch);
        bool hit = false;
        // The loop does not stop at the first hit: where the reach of several points overlaps, the
        // one with the highest index is taken.
        for (int j = 0; j < n; ++j) {
            const int cx = c.cx.get(j, ch), cy = c.cy.get(j, ch);
            if (cx - kReach <= x && x <= cx + kReach && cy - kReach <= y && y <= cy + kReach) {
                m_grab = m_selected = j + 1;
                hit = true;
            }
        }
        if (!hit) {
            int k = -1;
            // Looks for the last point left of the pointer, which becomes the left neighbour of
            // the new one. If there is none, k stays -1 and no point is inserted.
            for (int j = n - 1; j >= 0; --j)
                if (c.cx.get(j, ch) < x) {
                    k = j;
                    break;
                }
            if (k >= 0 && n < kMaxPoints) {
                // Moves the later points up one slot, starting from the end so that none is
                // overwritten before it is copied. With points at 0 and 65535 and a click at
                // 30000, k is 0: the end point goes to index 2, the new one to index 1, and the
                // count becomes 3.
                for (int j = n - 1; j > k; --j) {
                    c.cx.set(j + 1, ch, c.cx.get(j, ch));
                    c.cy.set(j + 1, ch, c.cy.get(j, ch));
                }
                c.cx.set(k + 1, ch, quint16(x));
                c.cy.set(k + 1, ch, quint16(y));
                c.cn.set(0, ch, quint16(n + 1));
                pushChange(Change::Insert, c, layerId, layerPos);
                // The new index is k + 1, and m_grab counts from 1, hence k + 2. Setting it here
                // lets the same press go on as a drag of the new point.
                m_grab = m_selected = k + 2;
            }
        }
    } else {
        const float A = float(W - 2 * kMargin), B = float(H - 2 * kMargin);
        int marker = 0;
        if (py > H - kMargin && H > kMargin) {
            const int black = int(kMargin + float(c.ilo.get(0, ch)) / 65536.0f * A);
            const int white = int(kMargin + float(c.ihi.get(0, ch)) / 65536.0f * A);
            // Inverse of midtoneExponent: an exponent of 1 puts the marker at half the width, 2 at
            // a quarter. It spans the full area and does not depend on the black and white levels.
            const int mid = int(kMargin + A * std::pow(0.5f, float(c.imid.get(0, ch))));
            // The order matters when markers lie close together: black wins over white, and white
            // over the midtone.
            if (std::abs(px - black) < kMarkerTolerance)
                marker = -1;
            else if (std::abs(px - white) < kMarkerTolerance)
                marker = -2;
            else if (std::abs(px - mid) < kMarkerTolerance)
                marker = -5;
        }
        // Runs after the bottom strip and can replace its result, so in the bottom left corner an
        // output marker wins over an input marker.
        if (px >= 1 && px <= 9) {
            const int black = int(kMargin + B * (1.0f - float(c.olo.get(0, ch)) / 65536.0f));
            const int white = int(kMargin + B * (1.0f - float(c.ohi.get(0, ch)) / 65536.0f));
            if (std::abs(py - black) < kMarkerTolerance)
                marker = -3;
            else if (std::abs(py - white) < kMarkerTolerance)
                marker = -4;
        }
        if (marker)
            m_grab = marker;
    }
    repaint();
    status(true);
}

// Each move reads the layer again, changes one marker or point and pushes a command of its own.
// Nothing is stored in the widget between moves except m_grab.
void CurvesWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_grab == 0 || m_version.isNull())
        return;
    Curves c;
    int layerId = 0, layerPos = 0;
    if (!readCurves(c, &layerId, &layerPos))
        return;
    const int ch = m_mode;
    int x16 = pointerX16(event->pos().x(), width());
    int y16 = pointerY16(event->pos().y(), height());
    if (m_grab < 1) {
        // The pointer can leave the widget during a drag, so the position is limited before it is
        // stored as a level. Curve points need no such step, since curveCoordinate already limits
        // them.
        x16 = clamp16(x16);
        y16 = clamp16(y16);
        switch (m_grab) {
        case -1: c.ilo.set(0, ch, quint16(x16)); break;
        case -2: c.ihi.set(0, ch, quint16(x16)); break;
        case -3: c.olo.set(0, ch, quint16(y16)); break;
        case -4: c.ohi.set(0, ch, quint16(y16)); break;
        default: c.imid.set(0, ch, midtoneExponent(x16)); break;
        }
        pushChange(Change::Marker, c, layerId, layerPos);
    } else {
        const int x = curveCoordinate(x16, c.ilo.get(0, ch), c.ihi.get(0, ch));
        const int y = curveCoordinate(y16, c.olo.get(0, ch), c.ohi.get(0, ch));
        const int n = c.cn.get(0, ch);
        int i = m_grab - 1;
        // The point count may have dropped since the press, for instance through another change to
        // the layer; the grabbed index would then lie past the end.
        if (i >= n)
            return;
        const bool hasNext = i + 1 < n, hasPrevious = i > 0;
        // Two neighbours must not share an x value, so a move onto a neighbour's x is ignored and
        // the point stays where it was until the pointer passes on.
        if ((hasNext && x == c.cx.get(i + 1, ch)) || (hasPrevious && x == c.cx.get(i - 1, ch)))
            return;
        // Passing a neighbour swaps slots to keep the points sorted by x. Say index 1 is grabbed,
        // index 2 lies at 40000 and the pointer is at 45000: index 1 takes over the 40000 point,
        // the dragged one goes to index 2, and m_grab rises by one to follow it.
        if (hasNext && x > c.cx.get(i + 1, ch)) {
            c.cx.set(i, ch, c.cx.get(i + 1, ch));
            c.cy.set(i, ch, c.cy.get(i + 1, ch));
            ++i;
            ++m_grab;
        } else if (hasPrevious && x < c.cx.get(i - 1, ch)) {
            c.cx.set(i, ch, c.cx.get(i - 1, ch));
            c.cy.set(i, ch, c.cy.get(i - 1, ch));
            --i;
            --m_grab;
        }
        c.cx.set(i, ch, quint16(x));
        c.cy.set(i, ch, quint16(y));
        pushChange(Change::Drag, c, layerId, layerPos);
    }
    status(true);
    repaint();
}

// Ends the drag but leaves m_selected alone, so the spin boxes and the delete button still refer
// to the point last clicked.
void CurvesWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_grab = 0;
    event->accept();
    status(true);
}

// Accepting the event keeps it from being passed on to the parent widget.
void CurvesWidget::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

// ---- form values ----

void CurvesWidget::status(bool update)
{
    if (!update)
        return;
    auto* out = formChild<QSpinBox>(this, "out_edit");
    auto* in = formChild<QSpinBox>(this, "in_edit");
    auto* del = formChild<QToolButton>(this, "delete_button");
    if (!out || !in || !del)
        return;
    // setValue would otherwise emit a change signal, and a mere refresh could come back as an
    // edit. The former blocking state is restored at the end instead of being switched off.
    const bool inBlocked = in->blockSignals(true);
    const bool outBlocked = out->blockSignals(true);
    if (m_selected == 0) {
        in->setEnabled(false);
        out->setEnabled(false);
        del->setEnabled(false);
    }
    Curves c;
    if (m_selected > 0 && readCurves(c)) {
        const int ch = m_mode, j = m_selected - 1;
        in->setEnabled(true);
        out->setEnabled(true);
        // The boxes show an 8-bit scale: 32768 / 256 is 128, and 65535 / 256 is cut to 255.
        in->setValue(c.cx.get(j, ch) / 256);
        out->setValue(c.cy.get(j, ch) / 256);
        // A curve keeps at least two points, so deleting needs three or more.
        del->setEnabled(c.cn.get(0, ch) >= 3);
    }
    in->blockSignals(inBlocked);
    out->blockSignals(outBlocked);
}

// Shared by both spin box slots; input chooses the box, the array and the command text. It needs a
// selected point that still exists in the layer.
void CurvesWidget::valueChanged(bool input)
{
    qDebug(input ? "CurvesWidget input value changed" : "CurvesWidget output value changed");
    if (m_version.isNull() || !m_edit)
        return;
    auto* box = formChild<QSpinBox>(this, input ? "in_edit" : "out_edit");
    Curves c;
    int layerId = 0, layerPos = 0;
    if (!box || m_selected < 1 || !readCurves(c, &layerId, &layerPos))
        return;
    const int ch = m_mode, j = m_selected - 1;
    if (j >= c.cn.get(0, ch))
        return;
    // Goes back from the box's scale to 16 bits: 128 becomes 32768, and 256 would be 65536, which
    // the cap brings to 65535 so that the cast cannot wrap.
    const int v = std::max(0, box->value());
    (input ? c.cx : c.cy).set(j, ch, quint16(std::min(v * 256, 65535)));
    pushChange(input ? Change::InValue : Change::OutValue, c, layerId, layerPos);
    repaint();
    status(true);
}

void CurvesWidget::inValChanged()
{
    valueChanged(true);
}

void CurvesWidget::outValChanged()
{
    valueChanged(false);
}

// ---- buttons ----

void CurvesWidget::buttonDeletePoint()
{
    if (m_version.isNull() || !m_edit)
        return;
    Curves c;
    int layerId = 0, layerPos = 0;
    if (!readCurves(c, &layerId, &layerPos))
        return;
    const int ch = m_mode, n = c.cn.get(0, ch);
    if (n >= 3 && m_selected > 0 && m_selected <= n) {
        // Closes the gap by moving each later point down one slot. The old last entry stays in the
        // array, but the lowered count puts it out of use.
        for (int j = m_selected - 1; j < n - 1; ++j) {
            c.cx.set(j, ch, c.cx.get(j + 1, ch));
            c.cy.set(j, ch, c.cy.get(j + 1, ch));
        }
        c.cn.set(0, ch, quint16(n - 1));
    }
    pushChange(Change::Delete, c, layerId, layerPos);
    repaint();
    status(true);
}

void CurvesWidget::buttonReset()
{
    if (m_version.isNull())
        return;
    Curves c;
    int layerId = 0, layerPos = 0;
    if (!readCurves(c, &layerId, &layerPos)) {
        showMessage("Invalid layer in reset all curves.");
        return;
    }
    // The other channels keep the values just read, although the whole arrays are sent. The
    // selection is cleared as well, since the selected point may be gone.
    resetChannel(c, m_mode);
    m_selected = 0;
    pushChange(Change::Reset, c, layerId, layerPos);
    status(true);
    repaint();
}

void CurvesWidget::buttonResetAll()
{
    if (m_version.isNull())
        return;
    Curves c;
    int layerId = 0, layerPos = 0;
    if (!readCurves(c, &layerId, &layerPos))
        return;
    for (int ch = 0; ch < 4; ++ch)
        resetChannel(c, ch);
    m_selected = 0;
    pushChange(Change::ResetAll, c, layerId, layerPos);
    status(true);
    repaint();
}

// Sets the input levels of channel 0 from the version's auto-level histogram. The shadow and
// highlight amounts come from the layer with id 0, while the levels are written to the current
// layer, so both must exist. Every failed check shows a message and pushes nothing.
void CurvesWidget::autoContrast()
{
    if (m_version.isNull())
        return;
    AutoUser user;
    m_version->waitBlock(user);
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    AssetPtr<HistogramAsset> hist(AssetRef(m_version->autoLevelHistogram()));
    if (!sa.isNull())
        sa->waitBlock(user);
    if (!hist.isNull())
        hist->waitBlock(user);
    if (!m_version->valid() || sa.isNull() || !sa->valid() || hist.isNull() || !hist->valid()) {
        showMessage("Problem getting version histogram for auto contrast.");
        return;
    }
    float low = 0, high = 0;
    Curves c;
    int layerId = 0, layerPos = 0;
    {
        BMutexLocker locker;
        sa->waitBlock(user, &locker);
        const Settings& s = sa->settings;
        SettingsLayer* current = s.layerByID(s.curLayer);
        SettingsLayer* base = s.layerByID(0);
        if (s.layers.isEmpty() || !current || !base) {
            showMessage("Invalid layer in auto contrast.");
            return;
        }
        if (!base->options) {
            showMessage("Settings are invalid auto contrast.");
            return;
        }
        bool found = false;
        const double shadow = base->options->getDouble(OptionId::kShadowval, 0, found);
        const double highlight = base->options->getDouble(OptionId::kHighlightval, 0, found);
        const HistogramAssetData& data = hist->data();
        low = float(data.calculatedInLow(float(shadow)));
        high = float(data.calculatedInHigh(float(highlight)));
        // Widens 14 bits to 16 by repeating the top two bits at the bottom, so that full scale
        // stays full scale: 16383 gives 65532 | 3 = 65535, where a plain shift would stop at
        // 65532.
        if (data.bits == 14) {
            low = float(int(low) * 4 | (int(low) >> 12));
            high = float(int(high) * 4 | (int(high) >> 12));
        }
        // Levels found in linear data are passed through the table to match the encoded scale of
        // the curve. The clamp keeps the index within 16 bits.
        if (data.linear) {
            const uint16_t* encode = Zizevadi::sRgbLut()->m_inverseLut;
            if (encode) {
                low = encode[clamp16(int(low))];
                high = encode[clamp16(int(high))];
            }
        }
        if (!current->options) {
            showMessage("Settings are invalid auto contrast.");
            return;
        }
        readArrays(current->options, c);
        layerId = current->layerId;
        layerPos = current->layerPos;
    }
    c.ilo.set(0, 0, quint16(clamp16(int(low))));
    c.ihi.set(0, 0, quint16(clamp16(int(high))));
    pushChange(Change::AutoContrast, c, layerId, layerPos);
    status(true);
    repaint();
}

// Remembers the mode even when there is no tool bar to switch, so dropperMode() reports the last
// request.
void CurvesWidget::startDropper(int mode)
{
    m_dropperMode = mode;
    if (DorrinToolBar* bar = DorrinToolBar::top())
        bar->setCursorMode(DorrinToolBar::cursorModes(mode), true);
}

void CurvesWidget::buttonClickWhite()
{
    if (globals && globals->mainWindow)
        globals->mainWindow->setFocus(Qt::OtherFocusReason);
    startDropper(DorrinToolBar::CUR_CWHITE);
}

void CurvesWidget::buttonClickGrey()
{
    if (globals && globals->mainWindow)
        globals->mainWindow->setFocus(Qt::OtherFocusReason);
    startDropper(DorrinToolBar::CUR_CGREY);
}

void CurvesWidget::buttonClickBlack()
{
    if (globals && globals->mainWindow)
        globals->mainWindow->setFocus(Qt::OtherFocusReason);
    startDropper(DorrinToolBar::CUR_CBLACK);
}

// Works only as a slot of a QAction, whose data holds the cursor mode. On a direct call sender()
// is null and nothing happens.
void CurvesWidget::curvesDropper()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    startDropper(action->data().toInt());
}

// Writes channel 0 as two lines of text, such as "x = { 0, 32768 }; ", one for x and one for y.
// Values go through the lookup table when there is one and are written unchanged otherwise.
void CurvesWidget::copyCurvesToClipboard()
{
    Curves c;
    if (m_version.isNull() || !readCurves(c))
        return;
    const uint16_t* decode = Zizevadi::sRgbLut()->m_lut;
    const int n = c.cn.get(0, 0);
    auto line = [&](const char* label, const int2Array& a) {
        QStringList values;
        for (int j = 0; j < n; ++j) {
            const unsigned v = a.get(j, 0);
            values << QString::number(decode ? decode[v] : v);
        }
        return QString::fromLatin1(label) + QStringLiteral(" = { ") + values.join(QStringLiteral(", ")) +
               QStringLiteral(" }; \n");
    };
    QApplication::clipboard()->setText(line("x", c.cx) + line("y", c.cy), QClipboard::Clipboard);
}

// ---- histogram type and channel ----

void CurvesWidget::changeHistogramType(int index)
{
    const CurvesType t = index == 1 ? before : after;
    setType(t);
    if (m_histogram.isNull())
        return;
    m_histogram->setStep(t == before ? m_curvesStep - 1 : m_curvesStep);
    if (m_histogram->valid()) {
        assetComplete(m_histogram, 0);
    } else {
        startAsset(m_histogram);
        AutoUser user;
        m_histogram->waitBlock(user);
        update();
    }
}

void CurvesWidget::setType(CurvesType t)
{
    if (!m_edit)
        return;
    m_type = t;
    // Stored as the word the first show reads back.
    if (t == after || t == before)
        globals->settings.setValue(QLatin1String(kTypeKey),
                                   t == after ? QStringLiteral("After") : QStringLiteral("Before"));
}

// Switches the edited channel; a number outside 0..3 falls back to 0. The histogram and the curves
// both depend on the channel, so both are refreshed. The combo's signals are blocked because
// setting its index could call this slot again.
void CurvesWidget::modeChanged(int channel)
{
    if (!m_edit)
        return;
    m_mode = channel < 0 || channel > 3 ? 0 : channel;
    if (auto* combo = formChild<QComboBox>(this, "mode_combobox")) {
        const bool blocked = combo->blockSignals(true);
        combo->setCurrentIndex(m_mode);
        combo->blockSignals(blocked);
    }
    if (!m_version.isNull()) {
        // A valid histogram already holds what is needed, so it is only painted again. Otherwise
        // it is started, provided the master image file exists.
        if (!m_histogram.isNull() && m_histogram->valid()) {
            assetComplete(m_histogram, 0);
        } else if (!m_histogram.isNull()) {
            AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
            if (!master.isNull() && master->fileExists())
                startAsset(m_histogram);
        }
    }
    drawCurves();
    update();
}

void CurvesWidget::showEvent(QShowEvent* event)
{
    // One-time setup waits for the first show because m_edit is a property set after construction;
    // the constructor cannot know yet whether this is an editor.
    if (!m_shown) {
        if (m_edit) {
            setCursor(Qt::CrossCursor);
            m_mode = 0;
            if (auto* combo = formChild<QComboBox>(this, "mode_combobox")) {
                const bool blocked = combo->blockSignals(true);
                combo->setCurrentIndex(0);
                combo->blockSignals(blocked);
            }
            const QString stored = lmv::readText(globals->settings, QLatin1String(kTypeKey), QStringLiteral("After"));
            // The combo's index 0 is after the Curves step, 1 before it, as changeHistogramType reads them.
            const CurvesType t = stored == QLatin1String("Before") ? before : after;
            if (auto* combo = formChild<QComboBox>(this, "histogramType_combo")) {
                const bool blocked = combo->blockSignals(true);
                combo->setCurrentIndex(t == before ? 1 : 0);
                combo->blockSignals(blocked);
            }
            m_type = t;
            // The histogram may have been created before the stored choice was read, so its step
            // is brought in line here.
            if (!m_histogram.isNull())
                m_histogram->setStep(t == before ? m_curvesStep - 1 : m_curvesStep);
            if (globals->developerMode()) {
                auto* row = parentWidget() ? parentWidget()->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"))
                                           : nullptr;
                if (row) {
                    auto* copy = new CIconButton(parentWidget());
                    copy->setObjectName(QStringLiteral("copyCurves_button"));
                    copy->setIcon(QIcon(QString(globals->systemHome) + QStringLiteral("/images/copy.png")));
                    connect(copy, &QAbstractButton::clicked, this, &CurvesWidget::copyCurvesToClipboard);
                    row->addWidget(copy);
                }
            }
        } else {
            m_mode = 0;
            m_type = after;
        }
        drawCurves();
        QPainter p(&m_background);
        drawBG(p);
        m_shown = true;
    }
    QWidget::showEvent(event);
}

// ---- following the hot version ----

void CurvesWidget::hotnessChanged(AssetPtr<VersionAsset>)
{
    hotnessChangedAWhileAgo(AssetPtr<VersionAsset>());
}

void CurvesWidget::hotnessChangedAWhileAgo(AssetPtr<VersionAsset> newhot)
{
    if (newhot == m_version)
        return;
    // Has to come first, while m_version and m_histogram still name the old assets.
    releaseAssets();
    if (!newhot.isNull()) {
        addAsset(newhot, 0);
        AssetPtr<SettingsAsset> sa = newhot->settingsAsset();
        if (!sa.isNull())
            addAsset(sa, 0);
        AssetPtr<HistogramAsset> h(new HistogramAsset(newhot, m_type == after ? m_curvesStep : m_curvesStep - 1, 4));
        m_histogram = h;
        addAsset(m_histogram, 0);
        startAsset(m_histogram);
    } else {
        m_histogram.reset();
        m_background.fill(Qt::transparent);
        QPainter p(&m_background);
        drawBG(p);
    }
    // Set before modeChanged, which reads m_version to decide whether to refresh the histogram.
    m_version = newhot;
    modeChanged(0);
    // modeChanged returns early when the widget is not an editor, so the curves are drawn here for
    // the passive display too.
    drawCurves();
}

// Settings and version assets report here as well, so anything but the current histogram is
// ignored.
void CurvesWidget::assetComplete(const BaseAssetPtr& asset, int)
{
    if (m_histogram.isNull() || asset != m_histogram)
        return;
    // The version changed while this histogram was being computed, so the result is out of date.
    // It is discarded and computed again instead of being painted.
    if (m_restartHistogram) {
        m_restartHistogram = false;
        m_histogram->invalidate();
        startAsset(m_histogram);
        return;
    }
    redrawBackground();
    update();
}

void CurvesWidget::redrawBackground()
{
    // The image is kept between calls, so the former histogram must be wiped before the new one is
    // painted.
    m_background.fill(Qt::transparent);
    QPainter p(&m_background);
    drawBG(p);
    drawHistogram(p);
}

void CurvesWidget::assetChanged(const BaseAssetPtr& asset)
{
    if (m_version.isNull() || asset != m_version)
        return;
    if (!m_histogram.isNull()) {
        // The lock keeps the activity check and the invalidation together. A histogram that is
        // still running gets the restart flag, which assetComplete acts on when that run ends.
        QMutex* lock = m_histogram->waitList()->lock();
        lock->lock();
        if (m_histogram->isActive())
            m_restartHistogram = true;
        m_histogram->invalidate();
        lock->unlock();
        startAsset(m_histogram);
    }
    drawCurves();
    update();
    status(true);
}
