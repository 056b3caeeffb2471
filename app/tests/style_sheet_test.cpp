// The application style sheet on what opens over the dark parts of the correction window: the
// menus of the dark panel headers and the dark message boxes are dark too, with readable text,
// the film strip has no white where no tile is, and every text of the panels reads on its ground.
#include "ApplicationFont.h"
#include "FilmStripWidget.h"
#include "LoaderTestHelpers.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "PresetWidget.h"
#include "RAWAdjustmentsWidget.h"
#include "StrengthWidget.h"
#include "ThumbnailWidget.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyleOptionButton>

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
struct Spread {
    QRgb background = 0;
    int contrast = 0;
};

Spread lookOf(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y)];
    Spread look;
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
        const Spread look = lookOf(menu->grab().toImage());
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
        const Spread whole = lookOf(box.grab().toImage());
        const Spread button = lookOf(box.button(QMessageBox::Cancel)->grab().toImage());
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
    const Spread look = lookOf(list->viewport()->grab().toImage());
    EXPECT_EQ(look.background, qRgb(0x3d, 0x3d, 0x3d)) << std::hex << look.background;
}

namespace {

// The colour covering most of `area` (the ground) and the one there farthest from it by contrast
// ratio (the ink: the glyphs' fullest pixels; anti-aliased curves rarely repeat a colour).
struct Reading {
    QColor ground, ink;
    double ratio = 1;
};

Reading readingOf(const QImage& picture, QRect area)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    area &= img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++count[img.pixel(x, y)];
    Reading r;
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            r.ground = QColor(it.key());
        }
    r.ink = r.ground;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        const double ratio = shotcheck::contrast(r.ground, QColor(it.key()));
        if (ratio > r.ratio) {
            r.ratio = ratio;
            r.ink = QColor(it.key());
        }
    }
    return r;
}

// Where a widget draws its text, in the coordinates of `top`: beside the indicator of a radio
// button or check box, the whole widget otherwise.
QRect textArea(QWidget* w, QWidget* top)
{
    QRect r = w->rect();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        if (qobject_cast<QRadioButton*>(w))
            r = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b);
        else if (qobject_cast<QCheckBox*>(w))
            r = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b);
    }
    return QRect(w->mapTo(top, r.topLeft()), r.size()) & QRect(QPoint(0, 0), top->size());
}

QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return QString();
}

// Every shown text of `widgets` measured on the picture of `top`; the failures as one line each.
std::string unreadable(QWidget* top, const QList<QWidget*>& widgets, QStringList* measured = nullptr)
{
    const QImage shot = top->grab().toImage();
    std::string failed;
    for (QWidget* w : widgets) {
        const QString text = textOf(w);
        const QRect area = textArea(w, top);
        if (text.trimmed().isEmpty() || !w->isVisibleTo(top) || area.isEmpty())
            continue;
        const Reading r = readingOf(shot, area);
        const QString line = QStringLiteral("%1 \"%2\"%3 at %4,%5 %6x%7: %8 on %9, %10:1")
                                 .arg(w->objectName(), text, w->isEnabled() ? "" : " (disabled)")
                                 .arg(area.x())
                                 .arg(area.y())
                                 .arg(area.width())
                                 .arg(area.height())
                                 .arg(r.ink.name(), r.ground.name())
                                 .arg(r.ratio, 0, 'f', 2);
        if (measured)
            *measured << line;
        if (r.ratio < 4.5)
            failed += line.toStdString() + "\n";
    }
    return failed;
}

}  // namespace

// The correction panels as the standalone window shows them over a photograph that is no raw
// file, the window enabled and disabled (as while the RAW editor is open): the header switches,
// the strength bar, every caption of the tool column, the RAW panel's note and the preset names,
// selected or not, are each at least 4.5:1 against the ground they are drawn on.
TEST_F(AppStyle, EveryTextOfTheCorrectionPanelsReadsOnItsGround)
{
    loadertest::useStagedEngine();
    Environment::setSupportedFileTypes({"jpg", "tif", "png"});
    const QFont font = QApplication::font();
    ASSERT_TRUE(useWindowFont());
    auto restore = qScopeGuard([font] {
        QApplication::setFont(font);
        Environment::setSupportedFileTypes({});
    });
    auto* options = new MainWindowOptions;
    options->fileList = QStringList{loadertest::photo("rocket.jpg")};
    options->defaultPresetName = QStringLiteral("Zentro '21");
    options->hasFileControls = true;
    options->hasMenu = true;
    options->hideToolRaw = false;
    options->showCropTool = true;
    MainWindow w(nullptr, nullptr, options);
    w.showNormal();
    w.resize(1600, 1000);
    ASSERT_TRUE(loadertest::waitFor([&w] {
        return !w.pageLoading() && w.currentImage() && w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED;
    }));
    loadertest::drain();
    Ui_MainWindow* ui = w.form();
    QWidget* column = ui->rightToolbarScrollAreaContents;
    ASSERT_TRUE(ui->RawAdjustmentsWidget->findChild<QLabel*>("RawNotSupportedLabel")->isVisibleTo(column));

    QList<QWidget*> headers, captions;
    for (QWidget* c : column->findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(c) && !qobject_cast<QCheckBox*>(c) && !qobject_cast<QRadioButton*>(c))
            continue;
        (c->parentWidget()->property("isGroup").toBool() ? headers : captions) << c;
    }
    QList<QWidget*> switches;
    for (QWidget* h : headers)
        if (qobject_cast<QRadioButton*>(h))
            switches << h;
    QStringList names;
    for (QWidget* s : switches)
        names << qobject_cast<QRadioButton*>(s)->text();
    for (const char* expected : {"RAW ADJUSTMENTS", "CROP", "PREPROCESSING", "TONE"})
        EXPECT_TRUE(names.contains(expected)) << expected;

    QList<ThumbnailWidget*> tiles = ui->presetWidget->findChildren<ThumbnailWidget*>();
    QList<QWidget*> presetNames;
    bool selectedSeen = false;
    for (ThumbnailWidget* tile : tiles) {
        auto* label = tile->findChild<QLabel*>(QStringLiteral("label"));
        if (!label || !label->isVisibleTo(ui->presetWidget))
            continue;
        const QRect inWidget(label->mapTo(ui->presetWidget, QPoint(0, 0)), label->size());
        if (!ui->presetWidget->rect().contains(inWidget))
            continue;
        selectedSeen |= tile->property("itemSelected").toBool();
        presetNames << label;
    }
    ASSERT_TRUE(selectedSeen) << "the current preset's tile is not in view";
    ASSERT_GE(presetNames.size(), 2);

    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled, as under the RAW editor");
        w.setEnabled(enabled);
        QApplication::processEvents();
        QStringList measured;
        EXPECT_EQ(unreadable(column, headers, &measured), "");
        EXPECT_EQ(unreadable(column, captions, &measured), "");
        EXPECT_EQ(unreadable(ui->strengthWidget, ui->strengthWidget->findChildren<QWidget*>(), &measured), "");
        EXPECT_EQ(unreadable(ui->presetWidget, presetNames, &measured), "");
        const QString folder = shotcheck::folder();
        column->grab().save(QDir(folder).filePath(QStringLiteral("panels-%1.png").arg(enabled ? "on" : "off")));
        ui->presetWidget->grab().save(QDir(folder).filePath(QStringLiteral("presets-%1.png").arg(enabled ? "on" : "off")));
        QFile list(QDir(folder).filePath(QStringLiteral("panel-contrast-%1.txt").arg(enabled ? "on" : "off")));
        if (list.open(QIODevice::WriteOnly))
            list.write(measured.join('\n').toUtf8() + '\n');
    }
    w.setEnabled(true);
}

// The save progress's figure reads on the bar once the bar has passed it and on the trough before
// (light grey on the light blue bar was 1.3:1), in every window that shows the progress box.
TEST_F(AppStyle, TheProgressFigureReadsOnTheBarAndOnItsTrough)
{
    QProgressDialog progress(QStringLiteral("Processing files..."), QStringLiteral("Cancel"), 0, 20);
    progress.setAutoClose(false);  // as the windows keep it
    progress.setAutoReset(false);
    progress.setMinimumWidth(300);
    progress.show();
    auto* bar = progress.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    for (int value : {20, 1}) {
        SCOPED_TRACE(value == 20 ? "on the bar" : "on the trough");
        progress.setValue(value);
        QApplication::processEvents();
        const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QFontMetrics metrics(bar->font());
        const QString text = bar->text();
        ASSERT_FALSE(text.isEmpty());
        // The figure, centred in the bar.
        const QSize size(metrics.horizontalAdvance(text) + 4, metrics.height());
        const QRect figure(QPoint((shot.width() - size.width()) / 2, (shot.height() - size.height()) / 2), size);
        const auto [ground, ink] = shotcheck::groundAndInk(shot, figure);
        EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
        shot.save(QDir(shotcheck::folder()).filePath(QStringLiteral("progress-%1.png").arg(value)));
    }
}
