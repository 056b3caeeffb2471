// The slideshow settings: defaults, the one change signal, and what the property system sees.
#include "UI/Slideshow/CSlideshowSettings.h"

#include <QApplication>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Checks a settings object from three sides: its getters on a fresh object, its setters under a
// signal spy, and its Qt meta-object. Each test makes its own object, so no state passes from one
// to the next and their order does not matter. The signal counts are running totals within a test,
// so a setter call added in the middle shifts the counts expected after it. The main function
// creates the application object before the tests run.
TEST(SlideshowSettings, FreshObjectHoldsTheDefaults)
{
    CSlideshowSettings s;
    EXPECT_EQ(s.parent(), nullptr);
    EXPECT_EQ(s.transitionEffect(), CSlideshowSettings::kNone);
    EXPECT_FALSE(s.isDoingTransitions());
    EXPECT_DOUBLE_EQ(s.transitionTime(), 0.5);
    EXPECT_TRUE(s.doesAutoAdvance());
    EXPECT_DOUBLE_EQ(s.slideTime(), 1.0);
    EXPECT_EQ(s.backgroundColor(), QColor(95, 95, 95));
    // A QColor made from three numbers is opaque, so alpha is 255 although it was not given.
    EXPECT_EQ(s.backgroundColor().alpha(), 255);
    EXPECT_EQ(s.topPad(), 50);
    EXPECT_EQ(s.bottomPad(), 50);
    EXPECT_EQ(s.leftPad(), 50);
    EXPECT_EQ(s.rightPad(), 50);
    EXPECT_EQ(s.zoomType(), CSlideshowSettings::kFullImage);
    EXPECT_EQ(s.screen(), -1);
    EXPECT_EQ(s.frameWidth(), 10);
    EXPECT_EQ(s.frameHeight(), 10);
    EXPECT_EQ(s.frameColor(), QColor(240, 240, 240));
    EXPECT_TRUE(s.isFrameVisible());
    EXPECT_TRUE(s.isGuidesVisible());
    EXPECT_EQ(s.title(), QStringLiteral("Slideshow"));
    EXPECT_EQ(s.titleFont().family(), QStringLiteral("Optima"));
    EXPECT_EQ(s.titleFont().pointSize(), 20);
    EXPECT_FALSE(s.titleFont().italic());
    EXPECT_EQ(s.titleColor(), QColor(255, 255, 255));
    EXPECT_EQ(s.titlePosition(), CSlideshowSettings::kTopLeft);
    EXPECT_TRUE(s.isTitleVisible());
    EXPECT_FALSE(s.doesTitleInset());
    // The defaults hold four property names but three values, so an index that fits the first list
    // can be out of range in the second.
    EXPECT_EQ(s.exifProperties(), (QStringList{"TIFFTAG_ISO", "TIFFTAG_EXPOSEURETIME", "TIFFTAG_FNUMBER",
                                               "TIFFTAG_FOCALLENGTH"}));
    EXPECT_EQ(s.exifValues(), (QStringList{"400", "1/200 s", "2.8"}));
    EXPECT_EQ(s.exifFont().family(), QStringLiteral("Optima"));
    EXPECT_EQ(s.exifFont().pointSize(), 14);
    EXPECT_EQ(s.exifColor(), QColor(255, 255, 255));
    EXPECT_EQ(s.exifPosition(), CSlideshowSettings::kBottomRight);
    EXPECT_TRUE(s.isExifVisible());
    EXPECT_TRUE(s.doesExifInset());
    // Compared with the EXIF font and not with a literal, so changing one default without the
    // other fails here.
    EXPECT_EQ(s.keywordsFont(), s.exifFont());
    EXPECT_EQ(s.keywordsColor(), QColor(255, 255, 255));
    EXPECT_EQ(s.keywordsPosition(), CSlideshowSettings::kBottomRight);
    EXPECT_FALSE(s.isKeywordsVisible());
    EXPECT_TRUE(s.doesKeywordsInset());
}

// The numbers themselves matter because an enum property can also be written as a plain int, as
// the property test below does with 36.
TEST(SlideshowSettings, EnumerationValues)
{
    EXPECT_EQ(CSlideshowSettings::kFade, 1);
    EXPECT_EQ(CSlideshowSettings::kFillScreen, 0);
    // Each row is the combined position, its vertical part and its horizontal part. For example
    // kTopLeft is 1 | 8 = 9 and kBottomRight is 4 | 32 = 36.
    const int combined[][3] = {
        {CSlideshowSettings::kTopLeft, CSlideshowSettings::kTop, CSlideshowSettings::kLeft},
        {CSlideshowSettings::kTopCenter, CSlideshowSettings::kTop, CSlideshowSettings::kCenter},
        {CSlideshowSettings::kTopRight, CSlideshowSettings::kTop, CSlideshowSettings::kRight},
        {CSlideshowSettings::kMidLeft, CSlideshowSettings::kMiddle, CSlideshowSettings::kLeft},
        {CSlideshowSettings::kMidCenter, CSlideshowSettings::kMiddle, CSlideshowSettings::kCenter},
        {CSlideshowSettings::kMidRight, CSlideshowSettings::kMiddle, CSlideshowSettings::kRight},
        {CSlideshowSettings::kBottomLeft, CSlideshowSettings::kBottom, CSlideshowSettings::kLeft},
        {CSlideshowSettings::kBottomCenter, CSlideshowSettings::kBottom, CSlideshowSettings::kCenter},
        {CSlideshowSettings::kBottomRight, CSlideshowSettings::kBottom, CSlideshowSettings::kRight},
    };
    for (const auto& c : combined)
        EXPECT_EQ(c[0], c[1] | c[2]);
    // The six parts are separate bits, so a combined value can be split again: the low three bits
    // give the row, the next three the column.
    EXPECT_EQ(CSlideshowSettings::kTop, 1);
    EXPECT_EQ(CSlideshowSettings::kMiddle, 2);
    EXPECT_EQ(CSlideshowSettings::kBottom, 4);
    EXPECT_EQ(CSlideshowSettings::kLeft, 8);
    EXPECT_EQ(CSlideshowSettings::kCenter, 16);
    EXPECT_EQ(CSlideshowSettings::kRight, 32);
}

TEST(SlideshowSettings, EverySetterButAutoAdvanceSignalsEvenWithoutChange)
{
    CSlideshowSettings s;
    QSignalSpy spy(&s, &CSlideshowSettings::settingsChanged);
    // 50 is already the default, so this count of 1 shows that the setter does not compare before
    // it signals.
    s.setTopPad(50);
    EXPECT_EQ(spy.count(), 1);
    s.setZoomType(CSlideshowSettings::kFullImage);
    s.setScreen(-1);
    s.setKeywordsVisible(false);
    s.setKeywordsFont(s.keywordsFont());
    EXPECT_EQ(spy.count(), 5);
    // Auto advance is the exception: the value changes and the count stays at 5, through the
    // setter and through the property alike.
    s.setDoAutoAdvance(false);
    EXPECT_FALSE(s.doesAutoAdvance());
    EXPECT_EQ(spy.count(), 5);
    EXPECT_TRUE(s.setProperty("autoAdvance", true));
    EXPECT_TRUE(s.doesAutoAdvance());
    EXPECT_EQ(spy.count(), 5);
    // No range check.
    s.setLeftPad(-7);
    // Both odd values are stored as given, and each call signals, which takes the count from 5 to
    // 7.
    s.setSlideTime(0.0);
    EXPECT_EQ(s.leftPad(), -7);
    EXPECT_EQ(s.slideTime(), 0.0);
    EXPECT_EQ(spy.count(), 7);
}

TEST(SlideshowSettings, ExifListsAreSeparate)
{
    CSlideshowSettings s;
    QSignalSpy spy(&s, &CSlideshowSettings::settingsChanged);
    s.setExifProperties(QStringList());
    EXPECT_TRUE(s.exifProperties().isEmpty());
    // Emptying the names leaves the three default values in place, since neither list is trimmed
    // to fit the other.
    EXPECT_EQ(s.exifValues().size(), 3);
    EXPECT_EQ(spy.count(), 1);
    s.setExifProperties(s.exifProperties());
    EXPECT_EQ(spy.count(), 2);
}

TEST(SlideshowSettings, PropertiesInOrderThroughTheAccessors)
{
    CSlideshowSettings s;
    const QMetaObject* mo = s.metaObject();
    // objectName comes first because it is inherited from QObject, and inherited properties
    // precede a class's own. The rest follow in declaration order, so moving a Q_PROPERTY line
    // breaks this test.
    const QStringList expected{"objectName", "transitionEffect", "doTransitions", "transitionTime", "autoAdvance",
                               "slideTime", "backgroundColor", "topPad", "bottomPad", "leftPad", "rightPad",
                               "screen", "frameWidth", "frameHeight", "frameColor", "frameVisible",
                               "guidesVisible", "title", "titleFont", "titleColor", "titleInset",
                               "titlePosition", "titleVisible", "exifFont", "exifColor", "exifInset",
                               "exifPosition", "exifVisible", "exifProperties"};
    QStringList names;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        names << QString::fromLatin1(p.name());
        EXPECT_TRUE(p.isReadable() && p.isWritable() && p.isStored()) << p.name();
    }
    EXPECT_EQ(names, expected);
    // isEnumType() holds only when the enumeration is registered with the meta-object system.
    for (const char* e : {"transitionEffect", "titlePosition", "exifPosition"})
        EXPECT_TRUE(mo->property(mo->indexOfProperty(e)).isEnumType()) << e;
    // These have accessors but are not properties; indexOfProperty() answers -1 for an unknown
    // name.
    for (const char* absent : {"zoomType", "exifValues", "keywordsFont", "keywordsVisible"})
        EXPECT_EQ(mo->indexOfProperty(absent), -1) << absent;
    // methodOffset() is the number of inherited methods, so the difference counts what this class
    // adds.
    EXPECT_EQ(mo->methodCount() - mo->methodOffset(), 1); // the one signal, no slots

    QSignalSpy spy(&s, &CSlideshowSettings::settingsChanged);
    // 36 is 4 | 32, bottom and right; the plain int is converted to the enumeration before the
    // setter runs.
    EXPECT_TRUE(s.setProperty("titlePosition", 36));
    EXPECT_EQ(s.titlePosition(), CSlideshowSettings::kBottomRight);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(s.setProperty("frameVisible", false));
    EXPECT_FALSE(s.isFrameVisible());
    EXPECT_EQ(s.property("doTransitions").toBool(), false);
    // The two writes make two signals; reading doTransitions adds none.
    EXPECT_EQ(spy.count(), 2);
}

int main(int argc, char** argv)
{
    // QApplication keeps a reference to argc, so both must live until the tests are done, as they
    // do in main.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
