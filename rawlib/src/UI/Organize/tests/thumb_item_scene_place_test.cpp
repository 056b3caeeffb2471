// A thumbnail draws its frame, picture and marks at its own place in the scene: a cell the grid
// put farther along, or a grid scrolled, shows the same drawing as the thumbnail alone, moved
// with it. Drawn twice as far, a cell would show nothing and its picture would land on another.
#include "GridFixture.h"
#include "UI/Organize/ThumbItem.h"

#include <QGraphicsScene>
#include <QPainter>

using namespace gridfixture;

TEST_F(Grid, AThumbnailIsDrawnAtItsPlaceInTheScene)
{
    ThumbController& c = view->m_controller;
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    const QPoint places[] = {{0, 0}, {220, 0}, {440, 0}, {0, 220}, {220, 220}};
    QGraphicsScene scene;
    QList<ThumbItem*> items;
    for (int i = 0; i < 5; ++i) {
        auto* item = new ThumbItem(&c, HID(db, quint64(i + 1)));
        c.m_layouts->find(item)->setSize(QSize(200, 200), 0);
        item->setImage(picture);
        item->setSettings(QStringLiteral("rating"), 3);
        item->setSettings(QStringLiteral("tag"), 1);
        item->setSettings(QStringLiteral("label"), 2);
        item->setPos(places[i]);
        scene.addItem(item);
        items << item;
    }
    ASSERT_EQ(items[0]->boundingRect(), QRectF(0, 0, 200, 200));

    // Each thumbnail alone, drawn where it stands in its own coordinates.
    QList<QImage> alone;
    for (ThumbItem* item : items) {
        QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        item->paint(&p, nullptr, nullptr);
        p.end();
        alone << canvas;
    }
    {
        // The lone drawing holds the frame and the picture, so that a cell drawn elsewhere shows.
        const QImage& a = alone[0];
        EXPECT_EQ(a.pixelColor(100, 100), QColor(200, 120, 40)) << "no picture";
        EXPECT_EQ(a.pixelColor(100, 32), QColor(0x27, 0x27, 0x27)) << "no frame above the picture";
    }

    // The scene as the grid's viewport shows it: from its origin and scrolled.
    const QPoint scrolls[] = {{0, 0}, {15, 25}, {0, 220}};
    for (const QPoint& scroll : scrolls) {
        SCOPED_TRACE(testing::Message() << "scrolled by " << scroll.x() << ", " << scroll.y());
        const QSize size(660, 440);
        QImage shown(size, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        QPainter p(&shown);
        scene.render(&p, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(scroll, QSizeF(size)));
        p.end();
        for (int i = 0; i < items.size(); ++i) {
            const QRect cell = QRect(places[i] - scroll, QSize(200, 200));
            if (!shown.rect().contains(cell))
                continue;
            SCOPED_TRACE(testing::Message() << "cell " << i);
            EXPECT_TRUE(shown.copy(cell) == alone[i]) << "the cell does not show its thumbnail";
        }
    }
    for (ThumbItem* item : items) {
        scene.removeItem(item);
        delete item;
    }
}
