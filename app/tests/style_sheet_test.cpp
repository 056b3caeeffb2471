// The application style sheet on what opens over the dark parts of the correction window: the
// menus of the dark panel headers and the dark message boxes are dark too, with readable text,
// and the film strip has no white where no tile is.
#include "FilmStripWidget.h"
#include "PresetWidget.h"
#include "RAWAdjustmentsWidget.h"

#include <QApplication>
#include <QListView>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class AppStyle : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile css(QStringLiteral(":/Style/stylesheet.css"));
        ASSERT_TRUE(css.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

// The colour that covers most of the picture, and the largest grey-level distance from it.
struct Look {
    QRgb background = 0;
    int contrast = 0;
};

Look lookOf(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y)];
    Look look;
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            look.background = it.key();
        }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        look.contrast = qMax(look.contrast, qAbs(qGray(it.key()) - qGray(look.background)));
    return look;
}

}  // namespace

TEST_F(AppStyle, MenusOfTheDarkPanelHeadersAreDarkAndReadable)
{
    PresetWidget presets;
    RAWAdjustmentsWidget raw;
    for (QMenu* menu : {presets.findChild<QMenu*>(QStringLiteral("presetMenu")),
                        raw.findChild<QMenu*>(QStringLiteral("rawMenu"))}) {
        ASSERT_NE(menu, nullptr);
        SCOPED_TRACE(menu->objectName().toStdString());
        menu->popup(QPoint(10, 10));
        QApplication::processEvents();
        const Look look = lookOf(menu->grab().toImage());
        EXPECT_LT(qGray(look.background), 80) << std::hex << look.background;
        EXPECT_GE(look.contrast, 120);
        menu->hide();
    }
}

TEST_F(AppStyle, ButtonsOfTheDarkMessageBoxesAreDark)
{
    for (const char* name : {"largeMessageBox", "smallMessageBox"}) {
        SCOPED_TRACE(name);
        QMessageBox box;
        box.setObjectName(QLatin1String(name));
        box.setText(QStringLiteral("Saving 4 photo(s) stopped"));
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.show();
        QApplication::processEvents();
        const Look whole = lookOf(box.grab().toImage());
        const Look button = lookOf(box.button(QMessageBox::Cancel)->grab().toImage());
        EXPECT_LT(qGray(whole.background), 80);
        EXPECT_LT(qAbs(qGray(button.background) - qGray(whole.background)), 40) << "a light button on a dark box";
        EXPECT_GE(button.contrast, 120);
    }
}

// The strip's list past its last tile is the tiles' grey, not the light list background (a white
// band beside a few photographs).
TEST_F(AppStyle, TheFilmStripIsGreyWhereNoTileIs)
{
    FilmStripWidget strip;
    strip.resize(640, 130);
    strip.show();
    QApplication::processEvents();
    auto* list = strip.findChild<QListView*>(QStringLiteral("filmStrip"));
    ASSERT_NE(list, nullptr);
    const Look look = lookOf(list->viewport()->grab().toImage());
    EXPECT_EQ(look.background, qRgb(0x3d, 0x3d, 0x3d)) << std::hex << look.background;
}
