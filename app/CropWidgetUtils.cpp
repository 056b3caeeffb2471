/*
 * Translates between drop-down entries and width-to-height ratios. The texts, the AspectRatio
 * values and kFixed must keep the same order, because entries are found by position alone.
 */
#include "CropWidgetUtils.h"

#include <QtGlobal>

namespace {
// Entries 4 to 16.
const double kFixed[] = {1.6, 16.0 / 9.0, 1.4, 1.25, 4.0 / 3.0, 1.5, 1.0, 2.0 / 3.0, 0.75, 0.8, 5.0 / 7.0, 0.5625, 0.625};

double original(QSizeF size)
{
    // An empty size counts as square, which also keeps Transposed from dividing by zero.
    if (size.width() <= 0.0 || size.height() <= 0.0)
        return 1.0;
    return size.width() / size.height();
}
}  // namespace

QStringList CropWidgetUtils::entryTexts()
{
    return {QStringLiteral("Original"), QStringLiteral("Free Resize"), QStringLiteral("Transposed"),
            QStringLiteral("Custom"),   QStringLiteral("16 : 10"),     QStringLiteral("16 : 9"),
            QStringLiteral("7 : 5"),    QStringLiteral("5 : 4"),       QStringLiteral("4 : 3"),
            QStringLiteral("3 : 2"),    QStringLiteral("1 : 1 (Square)"), QStringLiteral("2 : 3"),
            QStringLiteral("3 : 4"),    QStringLiteral("4 : 5"),       QStringLiteral("5 : 7"),
            QStringLiteral("9 : 16"),   QStringLiteral("10 : 16")};
}

double CropWidgetUtils::aspectRatioToReal(AspectRatio ratio, QSizeF size)
{
    switch (ratio) {
    case Original:
        return original(size);
    case Transposed:
        return 1.0 / original(size);
    case FreeResize:
    case Custom:
        return -1.0;
    default:
        // 16 : 9 is entry 5 and reads kFixed[5 - 4]. A result of -1.0 means the entry stands for
        // no ratio of its own.
        if (ratio >= Ratio16x10 && ratio <= Ratio10x16)
            return kFixed[ratio - Ratio16x10];
        return -1.0;
    }
}

CropWidgetUtils::AspectRatio CropWidgetUtils::realToAspectRatio(double ratio, QSizeF size)
{
    // The image's own proportions go first, so 1.5 on a 3 : 2 image is Original, not 3 : 2. The
    // comparison is tight: a ratio that is off by a pixel's rounding ends as FreeResize.
    if (qFuzzyCompare(ratio, size.width() / size.height()))
        return Original;
    if (qFuzzyCompare(ratio, size.height() / size.width()))
        return Transposed;
    for (int i = 0; i < int(sizeof(kFixed) / sizeof(kFixed[0])); ++i)
        if (qFuzzyCompare(ratio, kFixed[i]))
            return AspectRatio(Ratio16x10 + i);
    return FreeResize;
}
