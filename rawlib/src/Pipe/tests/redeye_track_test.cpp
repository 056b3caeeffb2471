// Red-eye tracks: the text form of a spot, the crop and straighten transformers, and the eye
// areas the renderer reads from a track (with the damaged entries it leaves out).
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Pipe/RedeyeRect.h"
#include "Pipe/RedeyeRenderer.h"
#include "Pipe/RedeyeTrackTrans.h"
#include "Pipe/RedeyeTrackTransForCrop.h"
#include "Pipe/RedeyeTrackTransForStra.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(RedeyeTrack, NumbersHaveSixDigitsAndAPointInEveryLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where the system has it
    struct Case
    {
        double v;
        const char* text;
    };
    const Case cases[] = {{0.02, "0.02"},        {0.5, "0.5"},           {1, "1"},
                          {0.123456789, "0.123457"}, {1.0 / 3, "0.333333"}, {0.0001, "0.0001"},
                          {0.00001234, "1.234e-05"}, {123456, "123456"},   {1234567, "1.23457e+06"},
                          {-0.25, "-0.25"},      {0, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(RedeyeRect::formatNumber(c.v), QString::fromLatin1(c.text)) << c.text;
    RedeyeRect spot(400, 300, 10.0f);
    EXPECT_EQ(spot.toTrackString(QSize(500, 400)), QStringLiteral("0.02,0.8,0.75;"));
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
}

TEST(RedeyeTrack, BoxTruncatesTowardZeroWithASinglePrecisionSide)
{
    struct Case
    {
        double x, y;
        float r;
        QRect box;
    };
    const Case cases[] = {
        {1000, 1500, 10, QRect(QPoint(990, 1490), QPoint(1009, 1509))},
        {10.7, 20.2, 3.4f, QRect(7, 16, 6, 6)},
        {2.5, 2.5, 4.0f, QRect(-1, -1, 8, 8)}, // trunc(-1.5) is -1
        {50, 50, 0.4f, QRect(49, 49, 0, 0)},   // below half a pixel: empty
    };
    for (const Case& c : cases) {
        const RedeyeRect r(c.x, c.y, c.r);
        EXPECT_EQ(r.box, c.box) << c.x << "," << c.y << " r " << c.r;
    }
    EXPECT_TRUE(RedeyeRect(1e300, 0, 5).box.isNull());
    EXPECT_TRUE(RedeyeRect(0, 0, std::numeric_limits<float>::infinity()).box.isNull());
}

TEST(RedeyeTrack, CropMovesSpotsIntoTheCrop)
{
    RedeyeTrackTransForCrop t(QStringLiteral("0.01,0.5,0.5;"), QSize(1000, 800), QRect(QPoint(100, 100), QPoint(599, 499)));
    QString out = QStringLiteral("old");
    t.transToNewTrack(QSize(500, 400), out);
    EXPECT_EQ(out, QStringLiteral("0.02,0.8,0.75;"));

    // A spot the crop cuts away stays, outside 0 ... 1.
    RedeyeTrackTransForCrop away(QStringLiteral("0.01,0.05,0.05;"), QSize(1000, 800), QRect(100, 100, 500, 400));
    away.transToNewTrack(QSize(500, 400), out);
    EXPECT_EQ(out, QStringLiteral("0.02,-0.1,-0.15;"));

    RedeyeTrackTransForCrop empty(QString(), QSize(1000, 800), QRect(100, 100, 500, 400));
    empty.transToNewTrack(QSize(500, 400), out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(RedeyeTrack, MalformedEntriesAreDroppedOrReadAsZero)
{
    struct Case
    {
        const char* track;
        const char* out;
    };
    const Case cases[] = {
        {"0.01,0.5,0.5", "0.01,0.5,0.5;"},                    // no final ";"
        {";;0.01,0.5,0.5;", "0.01,0.5,0.5;"},                 // empty pieces
        {"0.01,0.5;0.01,0.5,0.5,0.5;nocomma;", ""},           // two and four fields, none
        {"0.01,x,0.75;", "0.01,0,0;"},                        // x fails: y is 0 too
        {"0.01,0.5,y;", "0.01,0.5,0;"},
        {"r,0.5,0.25;", "0,0.5,0.25;"},
        {"0.01,0.5,0.5;0.02,0.25,0.75;", "0.01,0.5,0.5;0.02,0.25,0.75;"},
    };
    for (const Case& c : cases) {
        RedeyeTrackTrans t(QString::fromLatin1(c.track), QSize(1000, 800));
        QString out;
        t.transToNewTrack(QSize(1000, 800), out);
        EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.track;
    }
}

TEST(RedeyeTrack, StraightenMapsCentresAndKeepsRadii)
{
    // Identity: each well-formed entry comes back up to the 6-digit form.
    RedeyeTrackTransForStra same(QStringLiteral("0.0123456789,0.3333333333,0.75;"), QSize(640, 480), QTransform());
    QString out;
    same.transToNewTrack(QSize(640, 480), out);
    EXPECT_EQ(out, QStringLiteral("0.0123457,0.333333,0.75;"));
    // A quarter turn about the origin, then moved right by the height: (x, y) -> (480 - y, x).
    QTransform turn;
    turn.translate(480, 0);
    turn.rotate(90);
    RedeyeTrackTransForStra t(QStringLiteral("0.01,0.25,0.5;"), QSize(640, 480), turn);
    t.transToNewTrack(QSize(480, 640), out);
    // Centre (160, 240) goes to (240, 160); the radius 6.4 pixels over the new width 480.
    EXPECT_EQ(out, QStringLiteral("0.0133333,0.5,0.25;"));
}

TEST(RedeyeTrack, EyeAreasForTheRenderedImage)
{
    RedeyeTrackTrans t(QStringLiteral("0.0025,0.25,0.5;"), QSize(4000, 3000));
    QList<RedeyeRect> areas;
    t.transToRedeyeRect(areas);
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas[0].x, 1000);
    EXPECT_EQ(areas[0].y, 1500);
    EXPECT_EQ(areas[0].radius, 10.0f);
    EXPECT_EQ(areas[0].box, QRect(QPoint(990, 1490), QPoint(1009, 1509)));
}

TEST(RedeyeTrack, EyeAreasLeaveOutMalformedAndDamagedEntries)
{
    struct Case
    {
        const char* track;
        int areas;
    };
    const Case cases[] = {
        {"0.0025,0.25,0.5", 1},                         // no final ";"
        {";0.0025,0.25,0.5;;", 1},                      // empty entries
        {"0.0025,0.25;0.0025,0.25,0.5,0.5;", 0},        // two and four fields
        {"x,0.25,0.5;", 0},                             // any field not a number
        {"0.0025,x,0.5;", 0},
        {"0.0025,0.25,x;", 0},
        {"inf,0.25,0.5;", 0},                           // numbers Qt reads, but not finite
        {"0.0025,nan,0.5;", 0},
        {"0.0025,0.25,-inf;", 0},
        {"0,0.25,0.5;", 0},                             // no radius
        {"-0.01,0.25,0.5;", 0},
        {"0.0025,1.5,0.5;", 0},                         // misses the image
        {"0.0025,-0.2,0.5;", 0},
        {"1e30,0.5,0.5;", 0},                           // a mask quadratic in this radius
        {"0.5,0.5,0.5;", 1},                            // as wide as the image: still usable
        {"0.51,0.5,0.5;", 0},                           // wider than the longer side
        {"0.0025,0.25,0.5;0.005,0.75,0.25;", 2},
        {"0.0025,0.999,0.999;", 1},                     // reaches past the edge, still touches
    };
    for (const Case& c : cases) {
        RedeyeTrackTrans t(QString::fromLatin1(c.track), QSize(4000, 3000));
        QList<RedeyeRect> areas;
        t.transToRedeyeRect(areas);
        EXPECT_EQ(areas.size(), c.areas) << c.track;
    }
}

TEST(RedeyeTrack, CropTrackOnlyWhenTheImageHasTheCropsAspect)
{
    OptionList::buildFactoryDefaults();
    struct Case
    {
        const char* crop;
        const char* stra;
        QRect cropRect;
        QSize size;
        const char* chosen;
    };
    const QRect crop(QPoint(100, 50), QPoint(899, 649)); // 800 x 600
    const Case cases[] = {
        {"c;", "s;", crop, QSize(800, 600), "c;"},
        {"c;", "s;", crop, QSize(400, 300), "c;"},       // the same aspect at a mip level
        {"c;", "s;", crop, QSize(805, 600), "c;"},       // 1.3417 against 1.3333
        {"c;", "s;", crop, QSize(810, 600), "s;"},       // 1.35: too far
        {"c;", "s;", crop, QSize(1000, 800), "s;"},
        {"", "s;", crop, QSize(800, 600), "s;"},
        {"", "", crop, QSize(800, 600), "t;"},
        {"c;", "", crop, QSize(1000, 800), "t;"},
    };
    for (const Case& c : cases) {
        OptionList options(true);
        options.setString(OptionId::kRedeyeTrack, 0, QString::fromLatin1("t;"), false);
        options.setString(OptionId::kRedeyeTrackStra, 0, QString::fromLatin1(c.stra), false);
        options.setString(OptionId::kRedeyeTrackCrop, 0, QString::fromLatin1(c.crop), false);
        EXPECT_EQ(RedeyeRenderer::chooseTrack(options, c.cropRect, c.size), QString::fromLatin1(c.chosen))
            << c.crop << "|" << c.stra << " " << c.size.width() << "x" << c.size.height();
    }
}

} // namespace
