// Every picture the tool panels name is in the resources, in all its variants.
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

// Builds each resource path from a feature, an entry and a variant suffix and checks that it
// exists; EXPECT instead of ASSERT lets one run list every missing picture.
TEST(PanelPictures, EveryNamedPictureExists)
{
    const struct {
        const char* feature;
        QStringList entries;
    } features[] = {
        {"SKYENHANCE", {"Royal", "Cerulean", "Aquamarine", "NightEnhance", "NightSky", "Sunset"}},
        {"GREENFOLIAGE", {"MaxGreen", "Goldenrod", "Evergreen", "TropicalJungle", "ForestGreen"}},
        {"BROWNFOLIAGE", {"Mahogany", "BurntSienna", "Sepia", "Clay", "Autumn"}},
        {"NOISE", {"Default", "Face", "NightSky", "CameraPhone", "Strongest"}},
    };
    for (const auto& f : features)
        for (const QString& entry : f.entries)
            for (const char* variant : {".png", "__Active.png", "@2x.png", "__Active@2x.png"}) {
                const QString name = QStringLiteral(":/Style/Images/LmV_UIDropdown_Images_") +
                                     QLatin1String(f.feature) + QLatin1Char('_') + entry + QLatin1String(variant);
                EXPECT_TRUE(QFile::exists(name)) << qPrintable(name);
            }
    for (const char* icon : {":/Style/Images/question-on.svg", ":/Style/Images/question-off.svg"})
        EXPECT_TRUE(QFile::exists(QLatin1String(icon))) << icon;
}
