// The list file, the preset lookup by name and the message forms of the export helper.
#include "Environment.h"
#include "ExportSession.h"
#include "InputFileParser.h"
#include "MainWindowOptions.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "PresetLookup.h"
#include "WindowOptions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath("list.txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return path;
}

TEST(InputFileParser, ReadsPresetFromLineTwoAndPathsFromLineFive)
{
    const struct {
        const char* content;
        const char* preset;
        QStringList files;
    } cases[] = {
        {"h\nVivid \n3\n0.8\n/a.jpg\n/b.png\n", "Vivid ", {"/a.jpg", "/b.png"}},
        {"h\r\nVivid\r\n3\r\n0.8\r\n/a.jpg\r\n/b.png\r\n", "Vivid", {"/a.jpg", "/b.png"}},
        {"h\nP\n3\n0.8\n/a.jpg\n\n/b.jpg", "P", {"/a.jpg", "", "/b.jpg"}},
        {"h\nP\n3\n0.8\n", "P", {}},
        {"h\nP", "P", {}},
        {"", "", {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        InputFileParser parser(writeFile(dir, c.content));
        ASSERT_TRUE(parser.parse()) << c.content;
        EXPECT_EQ(parser.preset(), QString::fromUtf8(c.preset)) << c.content;
        EXPECT_EQ(parser.files(), c.files) << c.content;
    }
    InputFileParser missing(dir.filePath("none.txt"));
    EXPECT_FALSE(missing.parse());
    EXPECT_TRUE(missing.files().isEmpty());
}

TEST(PresetLookup, BuiltInFirstThenUserFolderElseFirstBuiltIn)
{
    const QSharedPointer<Preset> first = getPresetWithName(QStringLiteral("no such preset"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(QString()), QStringLiteral("Zentro '21"));
    // Names are compared as the preset gives them, trimmed; the asked name is not trimmed.
    EXPECT_EQ(getPresetWithName(QStringLiteral("Zentro '21"))->name(QString()), QStringLiteral("Zentro '21"));

    // A preset of a later built-in file is found by its name.
    QSharedPointer<Preset> later;
    const QStringList files = builtInPresetFiles();
    ASSERT_EQ(files.size(), 6);
    ASSERT_EQ(files.first(), QStringLiteral(":/presets/corevia.preset"));
    const auto groups = PresetFile::fromFile(files.last(), true, false).groups();
    ASSERT_FALSE(groups.isEmpty());
    const QString lastName = groups.last()->presets().last()->name(QString());
    qDeleteAll(groups);
    later = getPresetWithName(lastName);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->name(QString()), lastName);
    EXPECT_EQ(getPresetWithName(lastName + ' ')->name(QString()), QStringLiteral("Zentro '21"));
}

TEST(PresetLookup, UserPresetsAfterBuiltIns)
{
    QDir().mkpath(Environment::presetsLocation());
    QFile f(Environment::presetsLocation() + "mine.preset");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The user's own preset, and one that takes a built-in preset's name.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles><group><names><name lang=\"user\">Mine</name>"
            "</names><profile><names><name lang=\"user\">My Look</name></names><uid>7</uid><LVVersion>4</LVVersion>"
            "</profile><profile><names><name lang=\"user\">Zentro '21</name></names><uid>8</uid>"
            "<LVVersion>4</LVVersion></profile></group></profiles>\n");
    f.close();
    const QSharedPointer<Preset> mine = getPresetWithName(QStringLiteral("My Look"));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->name(QString()), QStringLiteral("My Look"));
    const QSharedPointer<Preset> zentro = getPresetWithName(QStringLiteral("Zentro '21"));
    EXPECT_NE(zentro->uid, 8);  // the built-in one wins
    QFile::remove(f.fileName());
}

TEST(ExportMessages, AnswerStatusesNeverHideAFailure)
{
    const struct {
        QByteArray answer;
        int status;
    } cases[] = {{"0", 0}, {"-1", 255}, {"3", 3}, {"256", 1}, {"-256", 1}, {"512", 1},
                 {"", LRStatus::BadAnswer}, {"ok", LRStatus::BadAnswer}, {"1x", LRStatus::BadAnswer}};
    for (const auto& c : cases)
        EXPECT_EQ(exitStatusForAnswer(c.answer), c.status) << c.answer.constData();
}

TEST(ExportMessages, FileListFormAndItsReading)
{
    using List = QList<QByteArray>;
    EXPECT_EQ(fileListMessage({"/a.jpg", "/b c.jpg"}), QByteArray("/a.jpg::/b c.jpg::"));
    EXPECT_EQ(pathsOfMessage(fileListMessage({"/a.jpg", "/b.jpg"})), (List{"/a.jpg", "/b.jpg"}));
    EXPECT_EQ(pathsOfMessage("/one.jpg"), List{"/one.jpg"});
    EXPECT_EQ(pathsOfMessage(QByteArray("/x.jpg\0/y.jpg", 13)), List{"/x.jpg"});
    // The message ends at its first NUL wherever it is: one at the start leaves no path at all.
    EXPECT_TRUE(pathsOfMessage(QByteArray("\0/y.jpg::/z.jpg", 15)).isEmpty());
    EXPECT_EQ(pathsOfMessage(QByteArray("/x.jpg::\0/y.jpg", 15)), List{"/x.jpg"});
    EXPECT_EQ(pathsOfMessage("::/a::::/b"), (List{"/a", "/b"}));
    EXPECT_TRUE(pathsOfMessage("").isEmpty());
    // Bytes that are not UTF-8 pass through the list form unchanged.
    EXPECT_EQ(pathsOfMessage(fileListMessage({"/caf\xe9.jpg"})), List{"/caf\xe9.jpg"});
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    EXPECT_EQ(absolutePathForRequest("a.jpg"), here + "/a.jpg");
    EXPECT_EQ(absolutePathForRequest("\xff.jpg"), here + "/\xff.jpg");
    EXPECT_EQ(absolutePathForRequest("/abs/a.jpg"), QByteArray("/abs/a.jpg"));
}

TEST(ExportMessages, OutputNameAndTextOfAPath)
{
    const struct {
        QByteArray path, output;
    } cases[] = {{"/p/a.jpg", "/p/a.jpg"},   {"/p/a.JPEG", "/p/a.JPEG"}, {"/p/a.tif", "/p/a.tif"},
                 {"/p/a.TIFF", "/p/a.TIFF"}, {"/p/a.png", "/p/a.png"},   {"/p/a.bmp", "/p/a.jpg"},
                 {"/p/a", "/p/a.jpg"},       {"/p.d/a", "/p.d/a.jpg"},   {"/p/caf\xe9.bmp", "/p/caf\xe9.jpg"},
                 {"a", "a.jpg"},             {"a.png", "a.png"},         {"a.gif", "a.jpg"}};  // no folder named
    for (const auto& c : cases)
        EXPECT_EQ(outputPathOf(c.path), c.output) << c.path.constData();
    QString text;
    EXPECT_TRUE(pathAsText("/p/caf\xc3\xa9.jpg", &text));
    EXPECT_EQ(text, QString::fromUtf8("/p/caf\xc3\xa9.jpg"));
    EXPECT_FALSE(pathAsText("/p/caf\xe9.jpg", &text));  // its text would name another file
}


// The options the shell hands to its two windows. The list-file window starts on the preset found
// for the list file's name, here the lookup's fallback (the name matches no preset), not the name
// as the file spells it; the edit-in window keeps the default start preset and has no save-all.
TEST(WindowOptions, TheShellsFillOfBothWindows)
{
    QSettings().setValue(QStringLiteral("preloadSizeRatio"), 7);
    QTemporaryDir dir;
    InputFileParser list(writeFile(dir, "h\nNo Such Look\n3\n0.8\n/a.jpg\n/b.png\n"));
    ASSERT_TRUE(list.parse());
    const QSharedPointer<Preset> found = getPresetWithName(QStringLiteral("No Such Look"));
    ASSERT_TRUE(found);
    const std::unique_ptr<MainWindowOptions> listed(listFileWindowOptions(list));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->defaultPresetName, found->name(QString()));
    EXPECT_EQ(listed->defaultPresetName, QStringLiteral("Zentro '21"));
    EXPECT_EQ(listed->fileList, (QStringList{"/a.jpg", "/b.png"}));
    EXPECT_TRUE(listed->showSaveAllButton);

    const std::unique_ptr<MainWindowOptions> editIn(editInWindowOptions({"/c.jpg"}));
    EXPECT_EQ(editIn->fileList, QStringList{"/c.jpg"});
    EXPECT_TRUE(editIn->defaultPresetName.isEmpty());
    EXPECT_FALSE(editIn->showSaveAllButton);

    const MainWindowOptions defaults;
    for (const MainWindowOptions* o : {listed.get(), editIn.get()}) {
        EXPECT_TRUE(o->hasFileControls);
        EXPECT_TRUE(o->preloadImages);
        EXPECT_EQ(o->preloadSizeRatio, 7);
        EXPECT_EQ(o->jpegQuality, defaults.jpegQuality);
        EXPECT_EQ(o->hasMenu, defaults.hasMenu);
        EXPECT_EQ(o->hasJobs, defaults.hasJobs);
        EXPECT_EQ(o->showSaveButtons, defaults.showSaveButtons);
    }
    QSettings().remove(QStringLiteral("preloadSizeRatio"));
    const std::unique_ptr<MainWindowOptions> unset(editInWindowOptions({}));
    EXPECT_EQ(unset->preloadSizeRatio, 3);  // the setting's default, not the record's
}

}  // namespace
