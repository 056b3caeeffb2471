// The picture watermark panel on a version of a real photograph: imports are stored once under
// their content's SHA-1 and lower-case suffix, read-only; a file that is no picture is refused
// and its copy removed; the stored name is one undoable change of the current layer.
#include "Options/OptionIds.h"
#include "ToolFixture.h"

#include "UI/Tools/ImageWatermarkWidget.h"
#include "Pipe/Watermark.h"
#include "Settings/XmpOptions.h"

#include <QCryptographicHash>
#include <QLineEdit>

using namespace toolfixture;

namespace {

// Replaces the panel's error display with a list, so a test can check both the wording and the
// number of refusals.
class RecordingPanel : public ImageWatermarkWidget
{
public:
    QStringList messages;

protected:
    void showCritical(const QString& text) override { messages << text; }
};

// Fixture with one panel, one shown photograph and the folder that holds imported pictures. Tests
// compare whole listings of that folder, so it is removed before and after each of them.
class WatermarkPanel : public ToolScene
{
protected:
    void SetUp() override
    {
        ToolScene::SetUp();
        panel.reset(new RecordingPanel);
        v = show(QStringLiteral("rocket_sky.png"), QSize(320, 200));
        settle();
        folder = Watermark::internalImageDirectory();
        QDir(folder).removeRecursively();
    }
    void TearDown() override
    {
        // Stored imports are read-only, and some platforms refuse to delete such files, so the
        // owner's write bit is put back before the folder is removed.
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
            QFile(f.filePath()).setPermissions(f.permissions() | QFileDevice::WriteOwner);
        }
        QDir(folder).removeRecursively();
        // The panel and the version are released while the base fixture still stands; its teardown
        // comes last.
        panel.reset();
        v.reset();
        ToolScene::TearDown();
    }
    // Puts a test photograph under a chosen name in the temporary directory and returns its path.
    // The name may contain a subdirectory, such as "one/Astro.PNG", which is created first.
    QString copyOf(const QString& photo, const QString& as)
    {
        const QString to = dir.path() + QLatin1Char('/') + as;
        QDir().mkpath(QFileInfo(to).path());
        // QFile::copy does not overwrite, so an earlier file of that name has to go first.
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + photo, to));
        return to;
    }
    // Computes the digest independently of the importer, so the expected names do not come from
    // the code under test. A path that cannot be opened yields the digest of empty data, not an
    // error.
    static QString sha1(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    // The picture name held by the version's current options, which is what undo must restore.
    // Whether the option was found is dropped; callers compare the string alone.
    QString stored()
    {
        bool found = false;
        return current(v)->getString(OptionId::kWatermarkImageFilename, 0, found);
    }

    std::unique_ptr<RecordingPanel> panel;
    AssetPtr<VersionAsset> v;
    QString folder;
};

TEST_F(WatermarkPanel, APictureImportedTwiceIsStoredOnceReadOnlyUnderItsDigest)
{
    const QString a = copyOf(QStringLiteral("astronaut.png"), QStringLiteral("one/Astro.PNG"));
    const QString b = copyOf(QStringLiteral("astronaut.png"), QStringLiteral("two/again.png"));
    // The source is named "Astro.PNG", yet the expected name ends in ".png": the suffix is
    // lower-cased and the original base name plays no part.
    const QString name = sha1(a) + QStringLiteral(".png");
    fresh(v);
    const int before = Commander::instance()->index();
    ASSERT_TRUE(panel->importImage(a));
    // One step on the command index means the whole import is a single undo entry.
    EXPECT_EQ(Commander::instance()->index(), before + 1);
    EXPECT_EQ(lastCommand()->text, QStringLiteral("Replace watermark image filename"));
    settle();
    EXPECT_EQ(stored(), name);
    EXPECT_EQ(panel->form()->imagePathView->text(), folder + name);
    const QFileInfo copy(folder + name);
    ASSERT_TRUE(copy.isFile());
    // The mode bits (the user bit would report root's access).
    EXPECT_FALSE(copy.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    fresh(v);
    ASSERT_TRUE(panel->importImage(b));
    // The second source has another name and directory but the same bytes, so it maps to the same
    // stored file and the listing still has one entry.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{name});
    EXPECT_TRUE(panel->messages.isEmpty());

    // Two undos, one for each import, lead back to the state before the first.
    Commander::instance()->undo();
    Commander::instance()->undo();
    settle();
    EXPECT_EQ(stored(), QString()) << "the name is an undoable change";
    EXPECT_EQ(panel->form()->imagePathView->text(), QString()) << "the panel follows the version";
}

// The suffix promises a picture but the content is text, so the refusal has to come from reading
// the data.
TEST_F(WatermarkPanel, ATextFileNamedPngIsRefusedAndItsCopyRemoved)
{
    const QString fake = dir.path() + QStringLiteral("/notes.png");
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, no picture\n");
    f.close();
    const int before = Commander::instance()->index();
    EXPECT_FALSE(panel->importImage(fake));
    EXPECT_EQ(panel->messages, QStringList{QStringLiteral("Invalid image watermark format.")});
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    // A refused import must leave no undo entry behind.
    EXPECT_EQ(Commander::instance()->index(), before);

    // A file already there under that name is not the import's to remove.
    QDir().mkpath(folder);
    // This is the exact path the import would store to, so the import finds its target already
    // present.
    const QString present = folder + sha1(fake) + QStringLiteral(".png");
    ASSERT_TRUE(QFile::copy(fake, present));
    EXPECT_FALSE(panel->importImage(fake));
    EXPECT_TRUE(QFileInfo::exists(present));
}

TEST_F(WatermarkPanel, NamesWithoutASuffixEndInADotAndUnreadableSourcesFail)
{
    const QString bare = copyOf(QStringLiteral("camera.png"), QStringLiteral("picture"));
    Watermark::ImageCopier copier(bare);
    ASSERT_TRUE(copier.copyIfAbsent());
    EXPECT_EQ(copier.fileName(), sha1(bare) + QStringLiteral("."));
    // This copier made the file itself, so it may delete it; a file that was there beforehand
    // stays, as the previous test checks.
    copier.removeIfCopied();
    EXPECT_FALSE(QFileInfo::exists(folder + sha1(bare) + QStringLiteral(".")));

    EXPECT_FALSE(panel->importImage(dir.path() + QStringLiteral("/missing.png")));
    // Using the copier directly reports nothing to the panel, so the single message belongs to the
    // missing source.
    ASSERT_EQ(panel->messages.size(), 1);
    EXPECT_TRUE(panel->messages.first().startsWith(QStringLiteral("Failed to store file ")));
    EXPECT_TRUE(panel->messages.first().contains(folder));
}

TEST_F(WatermarkPanel, AHotPhotoInTextModeLeavesThePictureShownAndAMissingFileShowsAnError)
{
    const QString a = copyOf(QStringLiteral("rocket_sky.png"), QStringLiteral("sky.png"));
    ASSERT_TRUE(panel->importImage(a));
    settle();
    const QString shown = panel->form()->imagePathView->text();
    AssetPtr<VersionAsset> text = show(QStringLiteral("chelsea.png"), QSize(451, 300));
    change(text, [](OptionList& o) { o.setInt(OptionId::kWatermarkMode, 0, 1, false); });
    // Makes the picture version hot first, so that the later switch to the text version is a real
    // change with a known path on show.
    Commander::instance()->setHotness(v);
    settle();
    ASSERT_EQ(panel->form()->imagePathView->text(), shown);
    Commander::instance()->setHotness(text);
    settle();
    // Proves that the panel did follow the switch; otherwise an unchanged path could simply mean
    // that it never noticed.
    EXPECT_EQ(panel->tracker()->hotVersion(), text);
    EXPECT_EQ(panel->form()->imagePathView->text(), shown);

    // A stored name whose file is gone: its path with the error look and no preview.
    change(text, [](OptionList& o) {
        o.setInt(OptionId::kWatermarkMode, 0, 0, false);
        // Nothing was imported under this name, so the option points to a file that is not in the
        // folder.
        o.setString(OptionId::kWatermarkImageFilename, 0,
                    QStringLiteral("0000000000000000000000000000000000000000.png"), false);
    });
    settle();
    EXPECT_EQ(panel->form()->imagePathView->text(), folder + QStringLiteral("0000000000000000000000000000000000000000.png"));
    EXPECT_EQ(panel->form()->imagePathView->toolTip(), panel->form()->imagePathView->text());
}

} // namespace

LMV_TOOL_TEST_MAIN
