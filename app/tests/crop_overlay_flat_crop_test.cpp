// A crop without height given to the overlay in a ratio mode takes its ratio (none); a side drag
// from it then makes a frame without width, which stays where it is drawn, inside the image.
#include "CropOverlay.h"
#include "RectFrame.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(CropOverlayFlatCrop, ASideDragFromACropWithoutHeightStaysInsideTheImage)
{
    struct Case {
        const char* name;
        int dy;
    } const cases[] = {{"down", 60}, {"up", -60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(805, 605);
        auto* overlay = new CropOverlay(&parent);
        overlay->setMaxCropSize(QSizeF(6000, 4000));
        overlay->setAspectRatioMode(1.5);
        overlay->setCropRect(RectFrame(QRectF(0.2, 0.5, 0.4, 0.0)));
        const QRectF image = overlay->imageFrame();
        const QRectF flat = overlay->cropFrame();
        ASSERT_DOUBLE_EQ(flat.height(), 0.0);
        // The middle of the flat frame's edge: a side, not a corner.
        const QPoint grip(qRound(flat.center().x()), qRound(flat.top()));
        mouse(overlay, QEvent::MouseButtonPress, grip);
        mouse(overlay, QEvent::MouseMove, grip + QPoint(0, c.dy));
        const QRectF dragged = overlay->cropFrame();
        for (double v : {dragged.x(), dragged.y(), dragged.width(), dragged.height()})
            ASSERT_TRUE(std::isfinite(v)) << dragged.x() << "," << dragged.y() << " " << dragged.width() << "x"
                                          << dragged.height();
        EXPECT_DOUBLE_EQ(dragged.width(), 0.0);
        EXPECT_NEAR(dragged.height(), 60.0, 1.0);
        EXPECT_NEAR(dragged.center().x(), flat.center().x(), 1e-6);
        EXPECT_GE(dragged.top(), image.top());
        EXPECT_LE(dragged.bottom(), image.bottom());
        mouse(overlay, QEvent::MouseButtonRelease, grip + QPoint(0, c.dy));
    }
}
