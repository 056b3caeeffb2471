#include "VisualComboBox.h"

#include "DetailsWidget.h"
#include "EyesWidget.h"
#include "FaceWidget.h"
#include "MakeupWidget.h"
#include "SkinWidget.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
QString pictureFile(const QTemporaryDir& dir, const char* name, QColor colour)
{
    QImage image(150, 50, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path));
    return path;
}

QImage paintEntry(const VisualComboBox& box, int row, bool hovered)
{
    QImage out(150, 50, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 150, 50);
    option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
    box.itemDelegate()->paint(&painter, option, box.model()->index(row, 0));
    return out;
}
}  // namespace

TEST(VisualComboBox, EntriesAre150PointsWideTimesTheScreensRatio)
{
    VisualComboBox box(nullptr);
    box.addItem(QStringLiteral("plain"));
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(box.itemDelegate()->sizeHint(QStyleOptionViewItem(), box.model()->index(0, 0)),
              QSize(int(ratio * 150.0), 50));
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        EXPECT_EQ(box.itemDelegate()->sizeHint(QStyleOptionViewItem(), box.model()->index(0, 0)), QSize(300, 50));
    }
}

TEST(VisualComboBox, DrawsPictureBandLabelAndHoverFrame)
{
    QTemporaryDir dir;
    VisualComboBox box(nullptr);
    box.addVisualItem(QStringLiteral("Strong"), pictureFile(dir, "active.png", QColor(200, 0, 0)),
                      pictureFile(dir, "normal.png", QColor(0, 200, 0)));
    box.addVisualItem(QStringLiteral("Empty"), pictureFile(dir, "active2.png", QColor(200, 0, 0)), QString());
    box.addItem(QStringLiteral("Plain"));
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Strong"));
    EXPECT_TRUE(box.itemIcon(0).isNull());
    EXPECT_TRUE(box.itemData(0, Qt::UserRole).canConvert<QIcon>());

    const QImage normal = paintEntry(box, 0, false);
    const QImage hovered = paintEntry(box, 0, true);
    EXPECT_EQ(QColor(normal.pixel(75, 10)), QColor(0, 200, 0));   // the normal picture
    EXPECT_EQ(QColor(hovered.pixel(75, 10)), QColor(200, 0, 0));  // the active picture
    EXPECT_EQ(QColor(hovered.pixel(4, 25)), QColor(80, 192, 235));  // hover frame
    EXPECT_NE(QColor(normal.pixel(4, 25)), QColor(80, 192, 235));
    // The band darkens towards the bottom: nearly (42, 42, 42) at the last row.
    const QColor bottom(normal.pixel(140, 49));
    EXPECT_LE(std::abs(bottom.red() - 42), 4);

    // No picture when not hovered, or none at all: white shows above the band, the band is there.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        const QImage entry = paintEntry(box, row, false);
        EXPECT_EQ(QColor(entry.pixel(75, 10)), QColor(Qt::white));
        EXPECT_LE(std::abs(QColor(entry.pixel(140, 49)).red() - 42), 4);
    }
}

// The band covers from two pixels inside the entry's left edge to its right edge, from 25 pixels
// below its top to its bottom, wherever the entry lies in the list.
TEST(VisualComboBox, BandCoversTheEntryFromItsThirdColumnAndLowerHalfOnly)
{
    VisualComboBox box(nullptr);
    box.addItem(QString());
    for (const QPoint at : {QPoint(0, 0), QPoint(13, 50)}) {
        SCOPED_TRACE(at.x());
        QImage out(200, 130, QImage::Format_ARGB32);
        out.fill(Qt::white);
        QPainter painter(&out);
        QStyleOptionViewItem option;
        option.rect = QRect(at, QSize(150, 50));
        option.state = QStyle::State_Enabled;
        box.itemDelegate()->paint(&painter, option, box.model()->index(0, 0));
        painter.end();
        const int x = at.x(), y = at.y(), r = option.rect.right(), b = option.rect.bottom();
        const auto dark = [&](int px, int py) { return std::abs(QColor(out.pixel(px, py)).red() - 42) <= 4; };
        const auto white = [&](int px, int py) { return QColor(out.pixel(px, py)) == QColor(Qt::white); };
        for (int px : {x + 2, x + 3, x + 75, r})
            EXPECT_TRUE(dark(px, b)) << px;
        EXPECT_TRUE(white(x + 1, b));
        if (x > 0) {
            EXPECT_TRUE(white(x - 1, b));
        }
        EXPECT_TRUE(white(r + 1, b));
        EXPECT_TRUE(white(x + 2, b + 1));
        for (int px : {x + 2, x + 75, r})
            EXPECT_TRUE(white(px, y + 24)) << px;  // above the band
        // The band grows darker downwards along its first column as elsewhere.
        EXPECT_GT(QColor(out.pixel(x + 2, y + 30)).red(), QColor(out.pixel(x + 2, b - 5)).red());
    }
}

TEST(VisualComboBox, OpenListIsAsWideAsTheBoxAndStartsAtItsLeftEdge)
{
    QWidget window;
    window.resize(400, 300);
    VisualComboBox* box = new VisualComboBox(&window);
    box->setGeometry(40, 20, 90, 24);  // narrower than an entry
    const QString photos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");
    box->addVisualItem(QStringLiteral("Low"), photos + "coffee.png", photos + "chelsea.png");
    box->addVisualItem(QStringLiteral("Medium"), photos + "rocket_sky.png", photos + "astronaut.png");
    box->addItem(QStringLiteral("High"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    QFrame* frame = box->findChild<QFrame*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), box->width());
    EXPECT_EQ(frame->x(), box->mapToGlobal(QPoint(0, 0)).x());
    if (qEnvironmentVariableIsSet("LMV_CAPTURE_DIR"))
        frame->grab().save(qEnvironmentVariable("LMV_CAPTURE_DIR") + QStringLiteral("/visual-combo-list.png"));
    box->hidePopup();
}

namespace {
// Pixels of text brightness (the label is written in light grey on the band).
int inked(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += qGray(picture.pixel(x, y)) >= 200;
    return n;
}

QImage paintOnDark(const QComboBox& box, int row)
{
    QImage out(150, 50, QImage::Format_RGB32);
    out.fill(QColor(58, 58, 58));
    QPainter painter(&out);
    QStyleOptionViewItem option;
    option.rect = out.rect();
    option.state = QStyle::State_Enabled;
    box.itemDelegate()->paint(&painter, option, box.model()->index(row, 0));
    return out;
}

// The panels whose lists show pictograms, each by name with a way to make it.
std::vector<std::pair<const char*, std::function<QWidget*()>>> pictogramPanels()
{
    return {
        {"skin", [] { return new SkinWidget; }},
        {"details", [] { return new DetailsWidget; }},
        {"eyes", [] { return new EyesWidget; }},
        {"make-up", [] { return new MakeupWidget; }},
        {"face", [] { return new FaceWidget; }},
    };
}
}  // namespace

// The panels' pictogram lists write each entry's name once: the picture adds no text of its own
// (pictures that carried the word showed every name twice, one over the other).
TEST(VisualComboBox, EveryPanelEntryShowsItsNameOnce)
{
    const auto panels = pictogramPanels();
    int entries = 0;
    for (const auto& p : panels) {
        std::unique_ptr<QWidget> panel(p.second());
        for (VisualComboBox* box : panel->findChildren<VisualComboBox*>()) {
            QImage list(150, 50 * box->count(), QImage::Format_RGB32);  // the open list, for looking at
            QPainter listPainter(&list);
            for (int row = 0; row < box->count(); ++row) {
                listPainter.drawImage(0, 50 * row, paintOnDark(*box, row));
                const QString name = box->itemText(row);
                SCOPED_TRACE(std::string(p.first) + " " + box->objectName().toStdString() + " " + name.toStdString());
                const QModelIndex index = box->model()->index(row, 0);
                const QVariant picture = index.data(Qt::UserRole);
                ASSERT_TRUE(picture.isValid());
                const int shown = inked(paintOnDark(*box, row));
                box->model()->setData(index, QVariant(), Qt::UserRole);
                const int label = inked(paintOnDark(*box, row));
                box->model()->setData(index, picture, Qt::UserRole);
                EXPECT_GT(label, 15);                 // the name is written
                EXPECT_LE(shown, label + label / 10);  // and only once
                ++entries;
            }
            listPainter.end();
            list.save(QDir(shotcheck::folder()).filePath(QStringLiteral("list-%1-%2.png").arg(QLatin1String(p.first), box->objectName())));
        }
    }
    EXPECT_GE(entries, 15);
}

// Every pictogram entry of the panels carries a picture of its own for the pointer (the delegate
// paints the active one when hovered): an entry given its resting picture twice never lights up.
TEST(VisualComboBox, EveryPanelEntryHasAnotherPictureForHovering)
{
    const auto panels = pictogramPanels();
    int entries = 0;
    for (const auto& p : panels) {
        std::unique_ptr<QWidget> panel(p.second());
        for (VisualComboBox* box : panel->findChildren<VisualComboBox*>()) {
            for (int row = 0; row < box->count(); ++row) {
                SCOPED_TRACE(std::string(p.first) + " " + box->objectName().toStdString() + " " +
                             box->itemText(row).toStdString());
                const QIcon picture = box->itemData(row, Qt::UserRole).value<QIcon>();
                const QImage rest = picture.pixmap(QSize(150, 50), QIcon::Normal).toImage();
                const QImage hovered = picture.pixmap(QSize(150, 50), QIcon::Active).toImage();
                ASSERT_FALSE(rest.isNull());
                ASSERT_FALSE(hovered.isNull());
                EXPECT_NE(rest, hovered);
                ++entries;
            }
        }
    }
    EXPECT_GE(entries, 15);
}
