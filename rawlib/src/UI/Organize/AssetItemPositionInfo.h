#pragma once
// One record of the strip layouts' position cache: where an item of a given image size sits
// for the mode and thumbnail size it was computed for.

#include <QRectF>
#include <QSize>

struct AssetItemPositionInfo {
    QSize imageSize{-1, -1};
    QRectF rect{0, 0, 0, 0};
    int index = -1;
    int mode = -1;
    int thumbSize = 0;
    bool autoRotate = false;
};
