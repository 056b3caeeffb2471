// Product names and versions, dotted version texts, languages and per-folder name mapping.

#include "Utilities/LocaleMapper.h"
#include "Utilities/Product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

TEST(Product, NamesAndVersions)
{
    EXPECT_EQ(Product::applicationNameShort(), QString("Kestravon"));
    EXPECT_EQ(Product::applicationName(), QString("Kestravon Pro"));
    EXPECT_EQ(Product::applicationNameShortWithVersion(), QString("Kestravon 3"));
    EXPECT_EQ(Product::applicationNameWithVersion(), QString("Kestravon Pro 3"));
    EXPECT_EQ(Product::organizationName(), QString("Veltro"));
    EXPECT_EQ(&Product::applicationName(), &Product::applicationName()); // computed once
    EXPECT_EQ(Product::settingsKeyName(Product::LibraryType), QString("DorrinPro5SDK v3"));
    EXPECT_EQ(Product::settingsKeyName(Product::ApplicationType), QString("Kestravon Pro v3"));
    const Product::Version v = Product::currentVersion();
    EXPECT_EQ(QString("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.build).arg(v.fix),
              Product::majorVersionStr() + "." + Product::minorVersionStr() + "." + Product::buildVersionStr()
                  + "." + Product::fixVersionStr());
}

TEST(Product, VersionOrder)
{
    const auto v = [](const char* t) { return Product::Version::fromString(t); };
    EXPECT_TRUE(v("3.3.0.249") < v("3.3.1.0"));
    EXPECT_TRUE(v("3.3.0.249") < v("3.10.0.0"));
    EXPECT_FALSE(v("3.3.0.249") < v("3.3.0.249"));
    EXPECT_FALSE(v("4") < v("3.99.99.99"));
    EXPECT_TRUE(v("-1") < v("0"));
}

TEST(Product, SplitIntegersByDot)
{
    struct Case {
        const char* text;
        bool ok;
        int a, b, c, d;
    } cases[] = {
        {"3.3", true, 3, 3, 0, 0},
        {"3..1", false, 3, 0, 1, 0},
        {"1.2.3.4.5", false, 1, 2, 3, 4},
        {"", true, 0, 0, 0, 0},
        {"3.x", false, 3, 0, 0, 0},
        {"x", false, 0, 0, 0, 0},
        {"1.2.3.4", true, 1, 2, 3, 4},
    };
    for (const Case& c : cases) {
        int a = -9, b = -9, cc = -9, d = -9;
        EXPECT_EQ(Utilities::splitIntegersByDot(c.text, &a, &b, &cc, &d), c.ok) << c.text;
        EXPECT_EQ(a, c.a) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
        EXPECT_EQ(cc, c.c) << c.text;
        EXPECT_EQ(d, c.d) << c.text;
    }
    int a = 0;
    EXPECT_FALSE(Utilities::splitIntegersByDot("1.2", &a, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Utilities::splitIntegersByDot("1", nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(Utilities::splitIntegersByDot("7", &a, nullptr, nullptr, nullptr));
    EXPECT_EQ(a, 7);
}

TEST(Language, TableAndOutOfRange)
{
    EXPECT_EQ(Language(0).name(), QString("en"));
    EXPECT_EQ(Language(1).name(), QString("de"));
    EXPECT_EQ(Language(2).name(), QString("ja"));
    EXPECT_EQ(Language(2).nameOrJpIfJapanese(), QString("jp"));
    EXPECT_EQ(Language(1).nameOrJpIfJapanese(), QString("de"));
    EXPECT_TRUE(Language(5).isEnglish());
    EXPECT_TRUE(Language(-1).isEnglish());
    EXPECT_TRUE(Language(2).isJapanese());
}

TEST(Language, StartUpChoice)
{
    EXPECT_EQ(CurrentLanguage::defaultIndexForLocale("ja_JP"), 2);
    EXPECT_EQ(CurrentLanguage::defaultIndexForLocale("fr_FR"), 0);
    EXPECT_EQ(CurrentLanguage::defaultIndexForLocale("DE_at"), 1);

    QTemporaryDir dir;
    QSettings store(dir.path() + "/s.ini", QSettings::IniFormat);
    for (const QVariant& stored : {QVariant(7), QVariant(-1), QVariant("text")}) {
        store.setValue(CurrentLanguage::settingsKey(), stored);
        CurrentLanguage::initFromSettings(store);
        EXPECT_TRUE(CurrentLanguage::get().isEnglish()) << stored.toString().toStdString();
    }
    store.setValue(CurrentLanguage::settingsKey(), 2);
    CurrentLanguage::initFromSettings(store);
    EXPECT_TRUE(CurrentLanguage::get().isJapanese());
    store.setValue(CurrentLanguage::settingsKey(), 0);
    CurrentLanguage::initFromSettings(store);
}

TEST(LocaleMapper, DefaultFileAndTranslation)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Portraits";
    QDir().mkpath(folder);
    LocaleMapper::createDefaultFile(folder, "xmp");
    EXPECT_FALSE(QFile::exists(folder + "/locale.txt")); // no file of the extension

    QFile(folder + "/Soft.xmp").open(QIODevice::WriteOnly);
    QFile(folder + "/other.txt").open(QIODevice::WriteOnly);
    LocaleMapper::createDefaultFile(folder, "xmp");
    QSettings written(folder + "/locale.txt", QSettings::IniFormat);
    EXPECT_EQ(written.childGroups(), QStringList({"Portraits", "Soft"}));
    EXPECT_EQ(written.value("Soft/de").toString(), QString("de-Soft"));
    EXPECT_EQ(written.value("Portraits/en").toString(), QString("Portraits"));

    // Writing the default again keeps names that were translated meanwhile.
    written.setValue("Soft/de", "Weich");
    written.sync();
    QFile(folder + "/Hard.xmp").open(QIODevice::WriteOnly);
    LocaleMapper::createDefaultFile(folder, "xmp");
    written.sync();
    EXPECT_EQ(written.value("Soft/de").toString(), QString("Weich"));
    EXPECT_EQ(written.value("Hard/ja").toString(), QString("ja-Hard"));

    QFile file(folder + "/locale.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << QString::fromUtf8("[Soft]\nen=Soft\nde=Weich \xc3\xa4\n[OnlyEnglish]\nen=Only\n[Empty]\n");
    out.flush();
    file.close();
    LocaleMapper mapper(folder, "xmp");
    QSettings store(dir.path() + "/s.ini", QSettings::IniFormat);
    store.setValue(CurrentLanguage::settingsKey(), 1);
    CurrentLanguage::initFromSettings(store);
    EXPECT_EQ(mapper.translate("Soft"), QString::fromUtf8("Weich \xc3\xa4"));
    EXPECT_EQ(mapper.translate("OnlyEnglish"), QString("OnlyEnglish"));
    EXPECT_EQ(mapper.translate("Unknown"), QString("Unknown"));
    store.setValue(CurrentLanguage::settingsKey(), 0);
    CurrentLanguage::initFromSettings(store);
    EXPECT_EQ(mapper.translate("OnlyEnglish"), QString("Only"));
    EXPECT_EQ(LocaleMapper(dir.path() + "/missing", "xmp").translate("Soft"), QString("Soft"));
}
