#pragma once
// Where the slideshow's margins end, where the frame and the picture go, the zoom that fits a
// picture, and where a caption sits: pure computations over the view size, the settings and the
// picture size, which the controller's layout operations hand on to.

#include "UI/Slideshow/CSlideshowSettings.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace SlideshowLayout {

struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool frameVisible = true;
};

Margins marginsOf(CSlideshowSettings& settings);

QRect padRect(const QSize& view, const Margins& m);
QRect frameRect(const QSize& view, const Margins& m, const QSize& picture);
QRect imageViewRect(const QSize& view, const Margins& m, const QSize& picture);
// The scale that fits a slide of size `slide` into `viewRect`.
double zoom(const QRect& viewRect, const QSize& slide);
QRect scaledImageRect(const QRect& roi, double zoom);
// `area` is the picture rectangle for an inset caption, else the whole view.
QRect textRect(const QString& text, const QFont& font, int position, const QRect& area);

} // namespace SlideshowLayout
