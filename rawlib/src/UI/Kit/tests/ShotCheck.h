// What the interface pictures of the tests must show, checked where they are taken: a picture
// that is not blank, a photograph that is really shown, and labels whose whole text fits. The
// pictures go to LMV_SNAPSHOT_DIR (or LMV_SHOT_DIR) when set, for a person to look at, and
// otherwise to a temporary folder of the test program, so the checks always run.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace shotcheck {

// The contrast ratio of two colours by their relative luminance (1 to 21); text under 3 is hard

// The ground of an area (its commonest colour) and its ink (the colour furthest from the ground in
// grey), for measuring a text's contrast where the text is drawn; the first is the ground.
inline std::pair<QColor, QColor> groundAndInk(const QImage& shot, const QRect& area)
{
    QHash<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++count[shot.pixel(x, y)];
    QRgb ground = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > count.value(ground))
            ground = it.key();
    QRgb ink = ground;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (qAbs(qGray(it.key()) - qGray(ground)) > qAbs(qGray(ink) - qGray(ground)))
            ink = it.key();
    return {QColor(ground), QColor(ink)};
}
// to read.
inline double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}


inline QString folder()
{
    QString named = qEnvironmentVariable("LMV_SNAPSHOT_DIR");
    if (named.isEmpty())
        named = qEnvironmentVariable("LMV_SHOT_DIR");
    if (!named.isEmpty()) {
        QDir().mkpath(named);
        return named;
    }
    static QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/lmv-shots-XXXXXX"));
    return scratch.path();
}

// Distinct colours in `area` of the picture, counted up to `enough`.
inline int colours(const QImage& picture, QRect area = QRect(), int enough = 100000)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    if (area.isNull())
        area = img.rect();
    area &= img.rect();
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right() && seen.size() < enough; ++x)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

// Not blank: more than a few colours, and not all of them close to one.
inline ::testing::AssertionResult notBlank(const QImage& picture)
{
    if (picture.isNull() || picture.width() < 4 || picture.height() < 4)
        return ::testing::AssertionFailure() << "no picture";
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    int darkest = 255 * 3, lightest = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int sum = qRed(p) + qGreen(p) + qBlue(p);
            darkest = qMin(darkest, sum);
            lightest = qMax(lightest, sum);
        }
    const int n = colours(img, QRect(), 16);
    if (n < 3 || lightest - darkest < 60)
        return ::testing::AssertionFailure() << "blank: " << n << " colours, contrast " << lightest - darkest;
    return ::testing::AssertionSuccess();
}

// A photograph shows as thousands of colours in its place; interface chrome has a few dozen.
inline ::testing::AssertionResult showsPhotograph(const QImage& picture, QRect area = QRect(), int atLeast = 1000)
{
    const int n = colours(picture, area, atLeast);
    if (n < atLeast)
        return ::testing::AssertionFailure() << "only " << n << " colours where a photograph should be";
    return ::testing::AssertionSuccess();
}

// The text a button (or a label with a buddy) shows for `text`: "&&" is one literal ampersand, a
// single '&' marks the next character as the mnemonic and is not drawn.
inline QString shownText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 >= text.size())
                break;  // a trailing '&' marks nothing and is not drawn
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

// The visible one-line labels (and buttons) of `root` whose text is wider than their room in
// their own font: each is named with its text.
inline std::string cutLabels(QWidget* root)
{
    std::string cut;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root->window()) || w->width() <= 0)
            continue;
        QString text;
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (label->wordWrap() || rich || text.contains(QLatin1Char('\n')) || !label->pixmap(Qt::ReturnByValue).isNull())
                continue;
            if (label->buddy())
                text = shownText(text);
            const int margin = label->margin() * 2 + (label->indent() > 0 ? label->indent() : 0);
            room = label->contentsRect().width() - margin;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->icon().isNull())
                continue;
            text = shownText(button->text());
            room = button->contentsRect().width();
            // A check box or radio button gives its indicator and the spacing after it first.
            if (button->inherits("QCheckBox"))
                room -= button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                        button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
            else if (button->inherits("QRadioButton"))
                room -= button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                        button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        } else {
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        const int needed = w->fontMetrics().horizontalAdvance(text);
        // A widget wider than its parent is cut by the parent.
        if (QWidget* parent = w->parentWidget(); parent && w != root && w->geometry().right() > parent->width() + 1)
            room = qMin(room, room - (w->geometry().right() - parent->width()));
        if (needed > room)
            cut += (cut.empty() ? "" : ", ") + std::string(w->metaObject()->className()) + " '" +
                   text.toStdString() + "' needs " + std::to_string(needed) + " of " + std::to_string(room);
    }
    return cut;
}

// The checks every picture of a widget gets, and the picture written: `name` without ".png".
inline void check(QWidget* w, const QImage& picture, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(notBlank(picture));
    EXPECT_EQ(cutLabels(w), "");
    EXPECT_TRUE(picture.save(QDir(folder()).filePath(name + QStringLiteral(".png"))));
}

}  // namespace shotcheck
