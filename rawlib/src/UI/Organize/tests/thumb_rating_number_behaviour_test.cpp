// The rating number of a thumbnail: white over a grey shadow one pixel to its right.
#include "GridFixture.h"

#include <QPainter>

using namespace gridfixture;

namespace {

// The column farthest right in `band` holding a pixel `bright` accepts; -1 for none.
int rightmostColumn(const QImage& image, const QRect& band, const std::function<bool(QRgb)>& bright)
{
    for (int x = band.right(); x >= band.left(); --x)
        for (int y = band.top(); y <= band.bottom(); ++y)
            if (bright(image.pixel(x, y)))
                return x;
    return -1;
}

TEST_F(Grid, TheRatingNumbersShadowLiesOnePixelRightOfIt)
{
    ThumbController& c = view->m_controller;
    for (int rating : {1, 3, 5}) {
        SCOPED_TRACE(rating);
        ThumbItem item(&c, HID(db, 77));
        ImageLayout* layout = c.m_layouts->find(&item);
        ASSERT_TRUE(layout);
        layout->setSize(QSize(200, 200), 0);
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(Qt::black);
        item.setImage(picture);
        item.setSettings(QStringLiteral("rating"), rating);
        QImage canvas(200, 200, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        // The rows the white number covers, from the rectangle's left edge to a little past its right.
        const QRect rect = c.getRect(&item, ThumbController::RatingNumber).toAlignedRect();
        int top = -1, bottom = -1;
        for (int y = rect.top(); y <= rect.bottom() + 2; ++y)
            for (int x = rect.left(); x <= rect.right() + 4; ++x)
                if (qGray(canvas.pixel(x, y)) > 230) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        ASSERT_GE(top, 0) << "the number is drawn";
        const QRect band(rect.left(), top, rect.width() + 4, bottom - top + 1);
        // The white number (grey above 230) and its shadow at full strength (the grey, 128, and what
        // the white's smoothing leaves over it).
        auto white = [](QRgb p) { return qGray(p) > 230; };
        auto shadow = [](QRgb p) { return qGray(p) > 100; };
        EXPECT_EQ(rightmostColumn(canvas, band, shadow) - rightmostColumn(canvas, band, white), 1);
    }
}

} // namespace
