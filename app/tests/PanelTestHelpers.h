// Shared by the tool panel tests: stacks built from the defaults, a byte-wise comparison of
// whole stacks and a grab of a shown panel (written to LMV_PANEL_SHOT_DIR when that is set).
#pragma once

#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace paneltest {
// Fields no panel of these tests owns get odd values, so a write to them shows.
inline void fillForeign(LMVParams* p)
{
    p->iFinishTemp = 17;
    p->iFinishSaturation = -23;
    p->bGroupFace = true;
}

inline void makeStack(QLMVParams& stack, const std::function<void(LMVParams*)>& edit)
{
    for (int i = 0; i < stack.count(); ++i) {
        *stack.params(i) = LMV::DEFAULT_PARAMS;
        fillForeign(stack.params(i));
    }
    edit(stack.params(0));
}

inline bool sameBlocks(const QLMVParams& a, const QLMVParams& b)
{
    for (int i = 0; i < a.count(); ++i)
        if (std::memcmp(a.params(i), b.params(i), sizeof(LMVParams)) != 0)
            return false;
    return true;
}

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A control the picture of a panel must show: its text, and whether it is checked (-1: not a
// check). It must stand inside the picture and be drawn there: more than one colour in its place.
struct Shown
{
    QWidget* control;
    QString text;
    int checked = -1;
};

inline QString shownText(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

inline int coloursIn(const QImage& picture, const QRect& place)
{
    QSet<QRgb> seen;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            seen.insert(picture.pixel(x, y));
    return seen.size();
}

// Where a rectangle of the panel's own coordinates lies in its picture, which may hold more than one
// pixel for each (a screen at another scale).
inline QRect inPicture(const QImage& picture, const QRect& place)
{
    const qreal scale = picture.devicePixelRatio();
    return QRect(QPoint(qRound(place.x() * scale), qRound(place.y() * scale)),
                 QSize(qRound(place.width() * scale), qRound(place.height() * scale)));
}

inline void expectShown(QWidget& panel, const QImage& picture, const Shown& s)
{
    SCOPED_TRACE(s.control->objectName().toStdString());
    EXPECT_TRUE(s.control->isVisibleTo(&panel)) << "hidden";
    const QRect place = inPicture(picture, QRect(s.control->mapTo(&panel, QPoint(0, 0)), s.control->size()));
    ASSERT_FALSE(place.isEmpty()) << "no room";
    ASSERT_TRUE(picture.rect().contains(place)) << "outside the picture";
    EXPECT_GT(coloursIn(picture, place), 1) << "nothing drawn in its place";
    if (!s.text.isNull()) {
        EXPECT_EQ(shownText(s.control), s.text);
    }
    if (s.checked >= 0) {
        const auto* b = qobject_cast<const QAbstractButton*>(s.control);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->isChecked(), s.checked == 1);
    }
}

// Shows the panel, grabs it and checks every control it must show; the picture is returned for a
// test's own looks (a colour it must hold) and written to LMV_PANEL_SHOT_DIR when that is set.
inline QImage grab(QWidget& panel, const QString& name, const std::vector<Shown>& controls)
{
    panel.show();
    settle();
    const QPixmap shot = panel.grab();
    EXPECT_FALSE(shot.isNull());
    const QImage picture = shot.toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(controls.empty());
    for (const Shown& s : controls)
        expectShown(panel, picture, s);
    const QString dir = qEnvironmentVariable("LMV_PANEL_SHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
    return picture;
}

// Whether the picture holds the colour within `tolerance` in each channel somewhere in `place` (in the
// panel's own coordinates).
inline bool holdsColour(const QImage& picture, const QRect& place, const QColor& colour, int tolerance = 2)
{
    const QRect in = inPicture(picture, place).intersected(picture.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) {
            const QColor c(picture.pixel(x, y));
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}
}  // namespace paneltest
