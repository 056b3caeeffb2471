#include "SpatialDistortionFilter.h"

#include "BError.h"
#include "OptionList.h"

#include <QCoreApplication>
#include <QPolygonF>

namespace {
const int kRotateAngleId = 63;
const double kPi = 3.141592653589793;
}

double SpatialDistortionFilter::rotateAngleRadians(const OptionList* options)
{
    if (!options)
        throw BError(QCoreApplication::translate("SpatialDistortionFilter", "Option list is NULL"),
                     IBError::NullOptionList, QStringLiteral("src/Pipe/SpatialDistortionFilter"), __LINE__);
    if (!options->contains(kRotateAngleId, 0))
        return 0.0;
    bool found = false;
    return options->getDouble(kRotateAngleId, 0, found) * kPi / 180.0;
}

QTransform SpatialDistortionFilter::createTransform(double angle, const QSize& size)
{
    if (angle == 0.0)
        return QTransform();
    const double cw = size.width() / 2;
    const double ch = size.height() / 2;
    QTransform turn;
    turn.translate(cw, ch);
    turn.rotateRadians(angle);
    turn.translate(-cw, -ch);
    const QRectF box = turn.map(QPolygonF(QRectF(0, 0, size.width(), size.height()))).boundingRect();
    return turn * QTransform::fromTranslate(-box.x(), -box.y());
}
