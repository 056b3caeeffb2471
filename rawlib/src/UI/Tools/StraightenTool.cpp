/*
 * Lets the user drag a line on the image and turns its direction into a new rotation angle. A
 * press inside the hot version's image starts the drag, moves shift the line's end and repaint,
 * and the release computes the angle and pushes the change, unless the pointer hardly moved. Start
 * and end are kept in scene coordinates but painted in the item's own, so the code relies on the
 * two coinciding.
 */
#include "UI/Tools/StraightenTool.h"

#include "Commands/Commander.h"
#include "UI/Viewer/ImageItem.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/RedeyeTrackTransForCrop.h"
#include "Pipe/RedeyeTrackTransForStra.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "Utilities/SystemUtilities.h"
#include "Pipe/TileStack.h"
#include "UI/Tools/ToolAssets.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

using namespace ToolAssets;

namespace {
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

// Halves go up for negative values too: 2.5 gives 3, but -2.5 gives -2.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }
} // namespace

StraightenTool::StraightenTool(ImageItem* item) : QGraphicsItem(item)
{
    setAcceptHoverEvents(true);
    setBasePriority(170000);
    m_version = item ? item->version() : AssetPtr<VersionAsset>();
    if (m_version.isNull())
        return;
    waitFor(m_version.get());
    waitFor(m_version->imageMaster().get());
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    waitFor(sa.get());
    addAsset(m_version, 0);
    addAsset(sa, 0);
    // Without a version or a tile stack the rectangle stays empty, so every press is ignored.
    AssetPtr<TileStack> stack = m_version->tileStack(0);
    if (!stack.isNull())
        m_imageRect = QRectF(QPointF(0, 0), QSizeF(stack->size()));
}

StraightenTool::~StraightenTool()
{
    if (!m_version.isNull()) {
        removeAsset(m_version);
        removeAsset(m_version->settingsAsset());
    }
}

QRectF StraightenTool::boundingRect() const { return m_imageRect; }

// The arctangent covers only the right half plane, so lines running left get half a turn added;
// vertical ones are answered first, as dx would divide by zero. Results run from -π/2 to 3π/2: a
// line by (100, -100) gives -π/4, and straightenAngle adds the full turn.
float StraightenTool::lineAngle(QPointF start, QPointF end)
{
    const float dx = float(end.x() - start.x()), dy = float(end.y() - start.y());
    if (dx == 0)
        return dy >= 0 ? kPi / 2 : 3 * kPi / 2;
    float theta = std::atan(dy / dx);
    if (dx < 0)
        theta += kPi;
    return theta;
}

float StraightenTool::straightenAngle(float alpha, float cur)
{
    // Taking off a full turn keeps the direction and makes t at most 0 for angles up to 360, so
    // the difference below is not negative and only surplus turns need removing.
    const float t = cur > 0 ? (cur - 360.0f) * kPi / 180.0f : cur * kPi / 180.0f;
    if (alpha < 0)
        alpha += kTwoPi;
    float o = alpha - t;
    while (o > kTwoPi)
        o -= kTwoPi;
    // Measures the line from an axis near it. With cur 0, a line at 80° folds to -10 and the
    // answer is 10; one at 280° becomes 370, wraps to 10 below, and the answer is -10. A line seen
    // at 10° on a view already turned by 5 leaves 5, so the new total is -5.
    const double d = o;
    float folded = o;
    if (d <= M_PI / 4)
        folded = o;
    else if (d < 3 * M_PI / 4)
        folded = o - kPi / 2;
    else if (d < 5 * M_PI / 4)
        folded = o - kPi;
    else if (d > 5 * M_PI / 4 && d < 7 * M_PI / 4)
        folded = o + kPi / 2;
    // Degrees: the product in single precision, the quotient by π in double.
    float u = float(double(folded * 180.0f) / M_PI);
    if (u > 180)
        u -= 360;
    return -u;
}

void StraightenTool::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    if (!m_imageRect.contains(p) || m_version.isNull() || m_version != Commander::instance()->hotVersion) {
        event->ignore();
        return;
    }
    event->accept();
    m_start = m_end = p;
    m_dragging = true;
}

void StraightenTool::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    m_end = event->scenePos();
    update();
}

void StraightenTool::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!m_version.isNull())
        Commander::instance()->sendMouseHover(m_version->dbId(), event->pos());
}

void StraightenTool::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    m_dragging = false;
    const QPointF down = m_start, pos = event->scenePos();
    // A move of at most 3 units, x and y added, is a click: 2 and 1 end here, 2 and 2 make a line.
    if (std::abs(roundHalfUp(down.x() - pos.x())) + std::abs(roundHalfUp(down.y() - pos.y())) <= 3) {
        update();
        return;
    }
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    waitFor(sa.get());
    float cur;
    {
        // The lock ends with this block, before sendSettingsUpdate takes it again.
        QMutexLocker lock(sa->dataLock());
        cur = float(number(mainOptions(&sa->settings), kRotateAngle));
    }
    // The angle the drawing shows for the line as last moved (without a view nothing paints).
    m_lineAngle = lineAngle(m_start, m_end);
    m_angle = straightenAngle(m_lineAngle, cur);
    sendSettingsUpdate();
}

void StraightenTool::sendSettingsUpdate()
{
    if (m_version.isNull())
        return;
    try {
        auto* settings = new Settings(true);
        OptionList* o = mainOptions(settings);
        markChanged(o, true);
        o->setDouble(kRotateAngle, 0, double(m_angle), false);

        AssetPtr<TileStack> stack = m_version->tileStack(0);
        const int step = stepOf(QStringLiteral("SpatialDistortion"));
        // The size before the rotation step; it stays invalid without a stack or an earlier step
        // to ask for.
        const QSize S0 = stack.isNull() || step < 1 ? QSize() : stack->sizeAt(step - 1);
        const QTransform T = SpatialDistortionFilter::createTransform(double(m_angle) * M_PI / 180.0, S0);
        const QRectF box = T.mapRect(QRectF(QPointF(0, 0), QSizeF(S0)));
        const QSize Sb(int(box.width()), int(box.height()));

        AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
        QString track;
        bool cropOn;
        {
            QMutexLocker lock(sa->dataLock());
            const OptionList* full = mainOptions(&sa->settings);
            track = text(full, kRedeyeTrack);
            cropOn = flag(full, kCropOn);
        }
        // Starts from the unrotated track, not the last rotated one, because the new angle is a
        // total and not an addition.
        RedeyeTrackTransForStra turn(track, S0, T);
        QString stra;
        turn.transToNewTrack(Sb, stra);
        o->setString(kRedeyeTrackStra, 0, stra, false);

        Pipe* pipe = Pipe::instance();
        if (cropOn && !stack.isNull() && pipe->hasFilter(QStringLiteral("Crop"))) {
            PipeFilter* crop = pipe->filter(QStringLiteral("Crop"));
            ProcessingSettings* ps = m_version->processingSettingsAcquire();
            QSize Sc;
            QTransform shift;
            if (ps) {
                Sc = crop->size(*ps, stack->pipeSettings(), Sb);
                shift = crop->transform(*ps, stack->pipeSettings(), Sb);
            }
            m_version->processingSettingsRelease(ps);
            // The crop's transform moves its corner to the origin, so the corner is the negated
            // shift. QRect's second corner is inclusive: left 50 and width 200 end at 249.
            const int left = int(-shift.dx()), top = int(-shift.dy());
            RedeyeTrackTransForCrop cut(stra, Sb,
                                        QRect(QPoint(left, top), QPoint(left + Sc.width() - 1, top + Sc.height() - 1)));
            QString cropped;
            cut.transToNewTrack(Sc, cropped);
            o->setString(kRedeyeTrackCrop, 0, cropped, false);
        }

        const QString label = QObject::tr("Straighten angle %1").arg(QString::number(double(m_angle), 'g', 6));
        qDebug().noquote() << label;
        Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << m_version->dbId(), settings, label,
                                                           QStringList()));
    } catch (...) {
        qDebug("Error sending straighten settings");
        return;
    }
    update();
}

void StraightenTool::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_dragging)
        return;
    // Image units per screen pixel: at zoom 0.5 it is 2, so a pen of 2 * s still looks two pixels
    // wide.
    const double s = 1.0 / painterZoom(*painter);
    painter->save();
    painter->setClipRect(m_imageRect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const float theta = lineAngle(m_start, m_end);
    m_lineAngle = theta;
    const float dx = float(m_end.x() - m_start.x()), dy = float(m_end.y() - m_start.y());
    const double len = std::sqrt(dx * dx + dy * dy);
    // The circle grows with the line up to 200 screen pixels; the minimum of 1 covers a press
    // without a move.
    const int r = std::max(1, std::min(int(len), int(200 * s)));
    const double c = std::cos(theta), sn = std::sin(theta);
    const QPointF o = m_start;
    auto at = [&](double x, double y) { return QPointF(int(o.x() + x), int(o.y() + y)); };

    painter->setPen(QPen(Qt::white, 2 * s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(QLineF(o, QPointF(o.x() + len * c, o.y() + len * sn)));

    // Above zoom 2 the width truncates to 0, which Qt draws as a one-pixel line.
    painter->setPen(QPen(Qt::darkGray, int(2 * s)));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRect(int(o.x() - r), int(o.y() - r), 2 * r, 2 * r));
    // Three arms, with the white line as the fourth. At θ = 0 they point up, down and left.
    painter->drawLine(QLineF(at(0, 0), at(r * sn, -r * c)));
    painter->drawLine(QLineF(at(0, 0), at(-r * sn, r * c)));
    painter->drawLine(QLineF(at(0, 0), at(-r * c, -r * sn)));

    painter->setPen(QPen(Qt::gray, 2 * s, Qt::DotLine));
    // Half a radius along the line and half across it. With r = 100 and θ = 0 the dotted lines lie
    // 50 to either side of the start, both ways.
    const QPointF q1(int(r * c / 2), int(r * sn / 2)), q2(int(-r * sn / 2), int(r * c / 2));
    // A diameter moved by `shift`, drawn as two segments from its moved centre.
    auto diameter = [&](QPointF a, QPointF b, QPointF shift) {
        const QPointF centre(int(o.x() + shift.x()), int(o.y() + shift.y()));
        painter->drawLine(QLineF(centre, QPointF(int(a.x() + shift.x()), int(a.y() + shift.y()))));
        painter->drawLine(QLineF(centre, QPointF(int(b.x() + shift.x()), int(b.y() + shift.y()))));
    };
    const QPointF perpA(o.x() + r * sn, o.y() - r * c), perpB(o.x() - r * sn, o.y() + r * c);
    const QPointF alongA(o.x() - r * c, o.y() - r * sn), alongB(o.x() + r * c, o.y() + r * sn);
    diameter(perpA, perpB, q1);
    diameter(perpA, perpB, -q1);
    diameter(alongA, alongB, q2);
    diameter(alongA, alongB, -q2);
    painter->restore();
}
