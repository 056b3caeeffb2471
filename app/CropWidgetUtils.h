// The crop panel's aspect ratios: the drop-down's entries in order, each as a width / height of the
// image as rotated and flipped, and the way back from a frame's ratio to an entry.
#pragma once

#include <QSizeF>
#include <QStringList>

namespace CropWidgetUtils {

enum AspectRatio {
    Original = 0,
    FreeResize = 1,
    Transposed = 2,
    Custom = 3,
    Ratio16x10 = 4,
    Ratio16x9 = 5,
    Ratio7x5 = 6,
    Ratio5x4 = 7,
    Ratio4x3 = 8,
    Ratio3x2 = 9,
    Square = 10,
    Ratio2x3 = 11,
    Ratio3x4 = 12,
    Ratio4x5 = 13,
    Ratio5x7 = 14,
    Ratio9x16 = 15,
    Ratio10x16 = 16,
};

// The drop-down's entry texts, untranslated, in entry order.
QStringList entryTexts();
// The entry's ratio for an image of `size`; -1 for free resizing, the custom ratio and unknown
// values.
double aspectRatioToReal(AspectRatio ratio, QSizeF size);
// The first entry whose ratio equals `ratio` (fuzzy), else free resizing; never the custom entry.
AspectRatio realToAspectRatio(double ratio, QSizeF size);

}  // namespace CropWidgetUtils
