#pragma once
// The spatial distortion step: lens distortion, chromatic aberration and free rotation. Only the
// class-level rotation services live here so far; the step itself joins with the other filters.

#include <QSize>
#include <QTransform>

class OptionList;

class SpatialDistortionFilter
{
public:
    // `rotateangle` in radians; 0 when the list does not hold it. Throws for a null list.
    static double rotateAngleRadians(const OptionList* options);
    // Turns an image of `size` by `angle` about its truncated centre and moves the turned
    // image's bounding box to the origin; the identity for an angle of exactly 0.
    static QTransform createTransform(double angle, const QSize& size);
};
