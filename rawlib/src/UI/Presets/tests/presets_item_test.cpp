// The presets tree's items: path rules, display names, reading and writing preset files.
#include "UI/Presets/CPresetsItem.h"

#include "Globals/Globals.h"
#include "Utilities/LegacyFiles.h"
#include "Options/OptionList.h"
#include "Utilities/Product.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Options/XmpNamespaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt's message handler is a plain function without a context pointer, so the captured texts have
// to be kept in a global.
QStringList g_messages;
void catchMessage(QtMsgType, const QMessageLogContext&, const QString& m)
{
    g_messages << m;
}
// A part of the text is enough, because messages may carry a file path that changes with the
// temporary folder.
bool sawMessage(const QString& part)
{
    for (const QString& m : g_messages)
        if (m.contains(part))
            return true;
    return false;
}

// Runs items without a controller on a temporary home. The root is built by hand and finds its
// folder through the global user home, which is why globals must be set before an item is used.
class PresetsItem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Set before Globals is created, so that files placed by the XDG rules land in the
        // temporary folder and not in the user's own.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        OptionList::buildFactoryDefaults();
        m_globals.reset(new Globals);
        m_globals->userHome = home.path() + "/user";
        // globals is a bare pointer to the object m_globals owns.
        globals = m_globals.get();
        QDir().mkpath(home.path() + "/user/Presets/Looks");
        root.reset(new CPresetsItem(QStringLiteral("Presets"), nullptr, nullptr));
        g_messages.clear();
        // Installed last, so that messages from the set-up itself are not captured.
        m_previous = qInstallMessageHandler(catchMessage);
    }
    void TearDown() override
    {
        // The old handler returns first. The items are then deleted while globals is still set,
        // and the pointer is cleared before its object goes, so it does not dangle.
        qInstallMessageHandler(m_previous);
        root.reset();
        globals = nullptr;
        m_globals.reset();
    }

    QString presets() const { return home.path() + "/user/Presets"; }

    // The caller owns the result, unless it hands it to an item.
    static Settings* sampleSettings(double exposure)
    {
        Settings* s = new Settings(true);
        s->layers.value(0)->options->setDouble(QStringLiteral("exposureval"), 0, exposure);
        return s;
    }

    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened gives a marker text, which differs from the result for an
        // empty file and shows up in a failed comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Returns void because ASSERT_TRUE needs that. A failure leaves this helper but not the test
    // that called it.
    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Members are destroyed in reverse order, so the temporary folder is removed after the objects
    // that refer to it.
    QTemporaryDir home;
    std::unique_ptr<Globals> m_globals;
    std::unique_ptr<CPresetsItem> root;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(PresetsItem, PathRules)
{
    // The root's path does not depend on its name: it stays the presets home, and relative paths
    // still begin with "Presets".
    root->setName(QStringLiteral("Whatever"));
    EXPECT_EQ(root->path(), presets());
    EXPECT_EQ(root->relativePath(), QStringLiteral("Presets"));
    EXPECT_EQ(root->row(), 0);

    CPresetsItem* folder = new CPresetsItem(QStringLiteral("Looks"), root.get(), nullptr);
    root->addChild(folder);
    // The folder flag decides whether filePath and fileName get the suffix: "Looks" stays bare,
    // while "Warm" becomes "Warm.xmp". path leaves the suffix off in both cases.
    folder->setFolder(true);
    CPresetsItem* preset = new CPresetsItem(QStringLiteral("Warm"), folder, nullptr);
    folder->addChild(preset);
    EXPECT_TRUE(root->isFolder());
    EXPECT_EQ(folder->filePath(), presets() + "/Looks");
    EXPECT_EQ(folder->fileName(), QStringLiteral("Looks"));
    EXPECT_EQ(preset->path(), presets() + "/Looks/Warm");
    EXPECT_EQ(preset->filePath(), presets() + "/Looks/Warm.xmp");
    EXPECT_EQ(preset->fileName(), QStringLiteral("Warm.xmp"));
    EXPECT_EQ(preset->relativePath(), QStringLiteral("Presets/Looks/Warm"));
    EXPECT_EQ(preset->row(), 0);

    // Giving a parent does not put the item among that parent's children; addChild does. Without
    // it the parent cannot find the item, hence row -1.
    CPresetsItem orphan(QStringLiteral("Orphan"), folder, nullptr);
    EXPECT_EQ(orphan.row(), -1);
}

// A folder's locale.txt supplies display names for the folder itself and for the items in it.
TEST_F(PresetsItem, DisplayNamesFromTheNearestMapper)
{
    const QString language = CurrentLanguage::get().name();
    // Each section is an item's name and each key a language. The current language is filled in so
    // that the test holds in any locale, while Cold gets an entry for "xx" alone.
    writeFile(presets() + "/Looks/locale.txt",
              QStringLiteral("[Warm]\n%1=Chaud\n[Cold]\nxx=Froid\n[Looks]\n%1=Styles\n").arg(language).toUtf8());
    CPresetsItem* folder = new CPresetsItem(QStringLiteral("Looks"), root.get(), nullptr);
    root->addChild(folder);
    folder->setFolder(true);
    LocaleMapper* mapper = folder->localeMapper();
    // A second call with the same value must not build a new mapper, which comparing the pointers
    // shows.
    folder->setFolder(true);
    EXPECT_EQ(folder->localeMapper(), mapper) << "setting the same value keeps the mapper";
    EXPECT_EQ(folder->displayName(), QStringLiteral("Styles"));

    CPresetsItem* warm = new CPresetsItem(QStringLiteral("Warm"), folder, nullptr);
    CPresetsItem* cold = new CPresetsItem(QStringLiteral("Cold"), folder, nullptr);
    CPresetsItem* plain = new CPresetsItem(QStringLiteral("Plain"), folder, nullptr);
    folder->addChild(warm);
    folder->addChild(cold);
    folder->addChild(plain);
    // A preset has no mapper of its own and takes the one of the folder above it.
    EXPECT_EQ(warm->displayName(), QStringLiteral("Chaud"));
    EXPECT_EQ(cold->displayName(), QStringLiteral("Cold")) << "no entry for the current language";
    EXPECT_EQ(plain->displayName(), QStringLiteral("Plain"));
    // Without a parent there is no mapper to ask, so the plain name is shown.
    CPresetsItem lonely(QStringLiteral("Lonely"), nullptr, nullptr);
    EXPECT_EQ(lonely.displayName(), QStringLiteral("Lonely"));
}

TEST_F(PresetsItem, SaveThenReadBack)
{
    CPresetsItem* preset = new CPresetsItem(QStringLiteral("Bright"), root.get(), sampleSettings(1.25));
    root->addChild(preset);
    ASSERT_TRUE(preset->saveSettings());
    EXPECT_TRUE(QFile::exists(presets() + "/Bright.xmp"));
    // The Looks folder is not counted, as QDir::Files leaves folders out. Hidden files are
    // included to catch a leftover temporary file.
    EXPECT_EQ(QDir(presets()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    XQString expected;
    // Equal settings built separately must give the same bytes. This fixes the file's content as
    // the serialised text in UTF-8, with nothing around it.
    std::unique_ptr<Settings> same(sampleSettings(1.25));
    same->writeToString(expected);
    EXPECT_EQ(contents(presets() + "/Bright.xmp"), expected.value().toUtf8());

    Settings* back = preset->settings();
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->layers.value(0)->options->getDouble(QStringLiteral("exposureval")), 1.25);
    EXPECT_EQ(preset->settings(), back) << "cached after the first read";

    // The library's settings file loader reads the same file.
    Settings loaded(false);
    ASSERT_TRUE(dorrin::loadSettings(presets() + "/Bright.xmp", &loaded));
    EXPECT_DOUBLE_EQ(loaded.layers.value(0)->options->getDouble(QStringLiteral("exposureval")), 1.25);

    // An item without settings is refused before a file appears, and so is one whose settings have
    // no layers.
    CPresetsItem empty(QStringLiteral("Nothing"), root.get(), nullptr);
    EXPECT_FALSE(empty.saveSettings());
    EXPECT_FALSE(QFile::exists(presets() + "/Nothing.xmp"));
    CPresetsItem layerless(QStringLiteral("Layerless"), root.get(), new Settings(false));
    EXPECT_FALSE(layerless.saveSettings());
    EXPECT_FALSE(QFile::exists(presets() + "/Layerless.xmp"));
}

// Walks through the ways in which a read can fail. Each gives null, and the message, or its
// absence, tells them apart.
TEST_F(PresetsItem, UnreadableFiles)
{
    writeFile(presets() + "/Empty.xmp", QByteArray());
    CPresetsItem* empty = new CPresetsItem(QStringLiteral("Empty"), root.get(), nullptr);
    root->addChild(empty);
    EXPECT_EQ(empty->settings(), nullptr);
    EXPECT_TRUE(sawMessage("Error reading Presets: "));
    // Not cached: the next call reads the file again.
    std::unique_ptr<Settings> good(sampleSettings(0.5));
    XQString text;
    good->writeToString(text);
    writeFile(presets() + "/Empty.xmp", text.value().toUtf8());
    EXPECT_NE(empty->settings(), nullptr);

    // Cleared so that the check for silence below sees messages about the next file alone.
    g_messages.clear();
    // A well-formed packet that holds no preset. It gives null without a message, unlike a file
    // that cannot be parsed.
    TXMPMeta<XQString> other;
    registerXMP(other);
    other.SetProperty(kXmpNsDorrinToplevel, "dor:elsewhere", "1", 0);
    XQString otherText;
    other.SerializeToBuffer(&otherText, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
    writeFile(presets() + "/Other.xmp", otherText.value().toUtf8());
    // loadSettings reads the path it is given, not the item's own, and adds the suffix itself.
    EXPECT_EQ(root->loadSettings(presets() + "/Other"), nullptr);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('|').toStdString();

    writeFile(presets() + "/Broken.xmp", "<x:xmpmeta <<<");
    EXPECT_EQ(root->loadSettings(presets() + "/Broken"), nullptr);
    EXPECT_TRUE(sawMessage("XMP Error: "));
    EXPECT_EQ(root->loadSettings(presets() + "/Missing"), nullptr);
    EXPECT_TRUE(sawMessage("File does not exist or could not be opened: "));

    CPresetsItem* folder = new CPresetsItem(QStringLiteral("Looks"), root.get(), nullptr);
    root->addChild(folder);
    folder->setFolder(true);
    EXPECT_EQ(folder->settings(), nullptr);
}

// Saves in two places where the file cannot be written and checks that nothing on disk is damaged
// and no settings are lost.
TEST_F(PresetsItem, FailedSaveKeepsTheOldPreset)
{
    std::unique_ptr<Settings> old(sampleSettings(0.75));
    XQString oldText;
    old->writeToString(oldText);
    const QByteArray oldBytes = oldText.value().toUtf8();
    writeFile(presets() + "/Keep.xmp", oldBytes);

    // A write that cannot complete (the name is taken by a folder): false, and nothing replaced.
    QDir().mkpath(presets() + "/Taken.xmp/inside");
    CPresetsItem* taken = new CPresetsItem(QStringLiteral("Taken"), root.get(), sampleSettings(2.0));
    root->addChild(taken);
    EXPECT_FALSE(taken->saveSettings());
    EXPECT_TRUE(QFileInfo(presets() + "/Taken.xmp/inside").isDir());
    EXPECT_EQ(contents(presets() + "/Keep.xmp"), oldBytes);
    // Keep.xmp is the one file expected, since Taken.xmp is a folder.
    EXPECT_EQ(QDir(presets()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";

    // A folder that cannot take the file: nothing is opened, the settings stay cached.
    CPresetsItem* blocked = new CPresetsItem(QStringLiteral("Nowhere"), root.get(), sampleSettings(1.0));
    CPresetsItem* missingFolder = new CPresetsItem(QStringLiteral("Gone"), root.get(), nullptr);
    root->addChild(missingFolder);
    // Marked as a folder in memory, but no such directory exists on disk, so a file inside it
    // cannot be opened.
    missingFolder->setFolder(true);
    CPresetsItem* inside = new CPresetsItem(QStringLiteral("Deep"), missingFolder, sampleSettings(1.0));
    missingFolder->addChild(inside);
    EXPECT_FALSE(inside->saveSettings());
    EXPECT_TRUE(sawMessage("Could not open file: "));
    // There is no file to read back, so a result here can only be the settings still held in
    // memory.
    EXPECT_NE(inside->settings(), nullptr);
    // This item was not added to the root, so it has to be deleted by hand.
    delete blocked;
}

// Success marks the item as a folder and creates the directory. The two failures differ in whether
// the mark is set.
TEST_F(PresetsItem, CreateFolder)
{
    CPresetsItem* folder = new CPresetsItem(QStringLiteral("New"), root.get(), nullptr);
    root->addChild(folder);
    EXPECT_TRUE(folder->createFolder());
    EXPECT_TRUE(folder->isFolder());
    EXPECT_TRUE(QFileInfo(presets() + "/New").isDir());

    CPresetsItem* again = new CPresetsItem(QStringLiteral("New"), root.get(), nullptr);
    root->addChild(again);
    EXPECT_FALSE(again->createFolder()) << "exists already";
    // The directory is there, even if this call did not make it, so the item counts as a folder
    // all the same.
    EXPECT_TRUE(again->isFolder());

    // Ghost has no directory on disk. createFolder does not make missing parents, so Below fails
    // and stays an ordinary item.
    CPresetsItem* ghost = new CPresetsItem(QStringLiteral("Ghost"), root.get(), nullptr);
    root->addChild(ghost);
    CPresetsItem* below = new CPresetsItem(QStringLiteral("Below"), ghost, nullptr);
    ghost->addChild(below);
    EXPECT_FALSE(below->createFolder());
    EXPECT_FALSE(below->isFolder());
}

} // namespace
