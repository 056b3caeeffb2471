#pragma once
// A crop preset: a name and a size, either an aspect ratio (with pixels per aspect unit) or an
// exact pixel size. Its one-line text form "name;width;height;dpi;Aspect|Size" is what the
// presets file, the crop panel's preset list and the option "cropmenuitem" hold.

#include <QString>

class CropSettings
{
public:
    QString toString() const;
    // Fills the record from a text form; false (record untouched) unless it has five fields,
    // sizes from 0 and a resolution above 0, each a number up to kMostSize.
    bool fromString(const QString& text);
    static constexpr double kMostSize = 1e7;

    // Locale-free, 6 significant digits, trailing zeros dropped (300, 2.5, 1e-05).
    static QString number(double v);

    QString name;
    double width = 0;
    double height = 0;
    float dpi = 300;
    bool isAspect = true;
    int style = 0;
};

// The text form of the built-in entry that sets no size.
inline QString customCropText() { return QStringLiteral("Custom;0;0;1;Size"); }
