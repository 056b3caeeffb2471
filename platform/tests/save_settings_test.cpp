/*
 * Checks how save settings are read from their XML file, written back, and turned into a JPEG
 * quality, an output size, a colour space and an output path. A new SaveSettings already holds the
 * stored values, so a test that needs particular content writes the file before it makes the
 * object. The fixture deletes that file around each test, which gives the others plain defaults.
 * Output paths depend on what exists on disk, so those tests create real files in a temporary
 * folder. Failed saves are provoked by a file in the folder's place and by a size limit in a child
 * process.
 */
#include "SaveSettings.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state. The test
// that installs the handler clears the list first.
QStringList g_messages;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

// The stored file has one fixed path that the tests share. Removing it beforehand also covers a
// file left by a run that ended early.
class SaveSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(SaveSettings::pathForDataFile()); }
    void TearDown() override { QFile::remove(SaveSettings::pathForDataFile()); }

    // Writes raw bytes, so a test can store malformed XML as well. The QFile closes as the
    // function returns, which puts the content on disk before the next SaveSettings reads it. A
    // failed assertion leaves this helper only, not the calling test.
    static void writeStoredFile(const QByteArray& content)
    {
        QFile file(SaveSettings::pathForDataFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

}  // namespace

TEST_F(SaveSettingsTest, StoredFileLivesInTheSharedFolder)
{
    const QString path = SaveSettings::pathForDataFile();
    EXPECT_EQ(path, TempXdgFolders::root() + "/data/Orvalis/Lumivant Shared/SaveSettings.xml");
    EXPECT_TRUE(QFileInfo(path).dir().exists()) << "asking for the path creates the folder";
}

TEST_F(SaveSettingsTest, DefaultsWithoutAStoredFile)
{
    SaveSettings s;
    EXPECT_EQ(s.iWhereMode(), 0);
    EXPECT_FALSE(s.bSubfolder());
    EXPECT_EQ(s.sSubfolder(), "QARiV");
    EXPECT_EQ(s.iNameTemplate(), 0);
    EXPECT_EQ(s.iOverwriteMode(), 0);
    EXPECT_TRUE(s.sPrefix().isEmpty());
    EXPECT_TRUE(s.bShowDialog());
    EXPECT_EQ(s.iColorSpace(), 0);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.93f);
}

TEST_F(SaveSettingsTest, StoredValuesAreCoercedAsTheyAreRead)
{
    struct Case {
        const char* xml;
        // A lambda without captures converts to this function pointer, so each row can carry its
        // own expectations.
        void (*check)(const SaveSettings&);
    };
    const Case cases[] = {
        {"<saveSettings><sPrefix>x</sPrefix></saveSettings>", [](const SaveSettings& s) {
             EXPECT_EQ(s.sPrefix(), "x");
             EXPECT_TRUE(s.bShowDialog());
             // The file has no iOverwriteMode element, yet the value is 1 and not the default 0:
             // the presence of another element is enough. The elements that are absent otherwise
             // keep their defaults, as the next lines show.
             EXPECT_EQ(s.iOverwriteMode(), 1);
             EXPECT_EQ(s.sSubfolder(), "QARiV");
             EXPECT_EQ(s.iResizeMode(), 0);
         }},
        {"<saveSettings/>", [](const SaveSettings& s) { EXPECT_EQ(s.iOverwriteMode(), 0); }},
        {"<saveSettings><iResizeMode>5</iResizeMode></saveSettings>",
         [](const SaveSettings& s) { EXPECT_EQ(s.iResizeMode(), 2); }},
        {"<saveSettings><bResize>2</bResize><bSubfolder>1</bSubfolder></saveSettings>", [](const SaveSettings& s) {
             EXPECT_FALSE(s.bResize()) << "only exactly 1 is true";
             EXPECT_TRUE(s.bSubfolder());
         }},
        {"<saveSettings><bShowDialog>0</bShowDialog><iOverwriteMode>2</iOverwriteMode></saveSettings>",
         [](const SaveSettings& s) {
             // Neither stored value survives: the dialog flag reads as true although 0 is stored,
             // and the overwrite mode reads as 1 although 2 is stored.
             EXPECT_TRUE(s.bShowDialog());
             EXPECT_EQ(s.iOverwriteMode(), 1);
         }},
        {"<saveSettings><iWhereMode> 12abc</iWhereMode><iNameTemplate>abc</iNameTemplate>"
         "<iColorSpace>-3</iColorSpace><iFileType>99999999999</iFileType></saveSettings>",
         [](const SaveSettings& s) {
             // Numbers are read from the front: leading blanks are skipped and reading stops at
             // the first character that does not fit, so " 12abc" gives 12 and "abc" gives 0. A
             // value too large for an int stops at INT_MAX instead of wrapping.
             EXPECT_EQ(s.iWhereMode(), 12);
             EXPECT_EQ(s.iNameTemplate(), 0);
             EXPECT_EQ(s.iColorSpace(), -3);
             EXPECT_EQ(s.iFileType(), INT_MAX);
         }},
        {"<saveSettings><unknown>7</unknown><sLastLocations>/a:/b</sLastLocations></saveSettings>",
         [](const SaveSettings& s) {
             EXPECT_EQ(s.sLastLocations(), "/a:/b");
             EXPECT_EQ(s.iOverwriteMode(), 1) << "any element forces it";
         }},
        {"<saveSettings><iResizeMode>1</iResizeMode><sPrefix>x</sPrefix>",  // cut short
         [](const SaveSettings& s) {
             // Both elements are complete, but the document ends before its root is closed. The
             // values read up to that point are dropped, and even the overwrite mode stays at 0,
             // as if there were no file.
             EXPECT_EQ(s.iResizeMode(), 0);
             EXPECT_TRUE(s.sPrefix().isEmpty());
             EXPECT_EQ(s.iOverwriteMode(), 0);
         }},
        {"not xml at all", [](const SaveSettings& s) { EXPECT_EQ(s.iOverwriteMode(), 0); }},
    };
    for (const auto& c : cases) {
        // Must come before the object is made, because the object takes its values from the file
        // at that moment.
        writeStoredFile(c.xml);
        SCOPED_TRACE(c.xml);
        SaveSettings s;
        c.check(s);
    }
}

TEST_F(SaveSettingsTest, SavedValuesReadBackInTheirOrder)
{
    SaveSettings s;
    s.setIWhereMode(1);
    s.setBSubfolder(true);
    // These characters have a meaning in XML, so the value comes back intact only if it is escaped
    // on writing and unescaped on reading.
    s.setSSubfolder("out <&>");
    s.setINameTemplate(2);
    s.setSPrefix("_web");
    s.setIFileType(1);
    s.setBResize(true);
    s.setIResizeMode(1);
    s.setBShowDialog(false);
    s.setSLastLocations("/x:/y");
    s.setIColorSpace(2);
    s.setICustomW(640);  // not stored
    ASSERT_TRUE(s.save());

    SaveSettings r;
    EXPECT_EQ(r.iWhereMode(), 1);
    EXPECT_TRUE(r.bSubfolder());
    EXPECT_EQ(r.sSubfolder(), "out <&>");
    EXPECT_EQ(r.iNameTemplate(), 2);
    EXPECT_EQ(r.sPrefix(), "_web");
    EXPECT_EQ(r.iFileType(), 1);
    EXPECT_TRUE(r.bResize());
    EXPECT_EQ(r.iResizeMode(), 1);
    // False was set and is written as 0, as the order check below shows, but reading turns it back
    // into true.
    EXPECT_TRUE(r.bShowDialog());
    EXPECT_EQ(r.sLastLocations(), "/x:/y");
    EXPECT_EQ(r.iColorSpace(), 2);
    EXPECT_EQ(r.iCustomW(), 0);

    QFile file(SaveSettings::pathForDataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const char* order[] = {"<saveSettings>", "<iWhereMode>", "<bSubfolder>", "<sSubfolder>", "<iNameTemplate>",
                           "<iOverwriteMode>", "<sPrefix>", "<iFileType>", "<bResize>", "<iResizeMode>",
                           "<bShowDialog>0<", "<sLastLocations>", "<iColorSpace>", "</saveSettings>"};
    // Positions must rise strictly from one name to the next. Starting at -1 lets the first name
    // match at position 0, while a name that is missing gives -1 and fails, since -1 is not
    // greater than any earlier position.
    int at = -1;
    for (const char* name : order) {
        const int next = text.indexOf(name);
        EXPECT_GT(next, at) << name;
        at = next;
    }
}

TEST_F(SaveSettingsTest, FailedSaveIsReportedAndChangesNothing)
{
    // The shared folder's place is taken by a file: nothing can be written there.
    const QString folder = QFileInfo(SaveSettings::pathForDataFile()).path();
    // Asking for the path has just created the folder, so it has to go before a file can take its
    // name.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        // The inner scope closes the file, so its bytes are on disk before the save is tried and
        // before they are read back.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    SaveSettings s;
    EXPECT_FALSE(s.save());
    // The earlier handler is put back before the checks, so messages from here on are not
    // captured.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_messages.contains("Could not write document out...")) << g_messages.join('|').toStdString();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("not a folder"));
    blocker.close();
    // Left in place, this file would keep the following tests from creating the shared folder.
    QFile::remove(folder);
}

// A disk that fills up during the write (a file-size limit in a child process) fails the save and
// keeps the stored file.
TEST_F(SaveSettingsTest, SaveThatRunsOutOfDiskKeepsTheStoredFile)
{
    writeStoredFile("stored");
    // The size limit holds for the process that sets it and cannot be raised again without
    // privilege, so it is set in a child and the test process keeps its own.
    const pid_t child = fork();
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error instead, and save() gets the chance to report
        // it.
        signal(SIGXFSZ, SIG_IGN);
        // 64 bytes are less than the opening tags of the saved document take, so the write cannot
        // complete.
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveSettings s;
        // The result travels as the exit status: 0 for a save that succeeded, 1 for one that
        // failed. _exit leaves without running the exit handlers and static destructors inherited
        // from the parent.
        _exit(s.save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal fails here, so a crash is not mistaken for a reported failure.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the save reported success";
    QFile file(SaveSettings::pathForDataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("stored"));
    // Hidden files are counted too, so a leftover temporary with a leading dot would also show.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";
}

TEST_F(SaveSettingsTest, JpegQuality)
{
    struct Case { bool resize; int mode; float explicitQuality; float expected; };
    // An explicit quality counts from 0.1 to 1.0, whether or not the picture is resized. Outside
    // that range the mode decides: 0.85 for mode 4 and 0.80 for mode 5 when resizing, otherwise
    // 0.93. So 0.05 with mode 5 gives 0.80, while 0.1 is used as it is. NAN is treated as out of
    // range.
    const Case cases[] = {
        {false, 4, 1.5f, 0.93f}, {true, 4, 1.5f, 0.85f}, {true, 5, 0.05f, 0.80f}, {true, 6, 2.0f, 0.93f},
        {true, 0, -1.0f, 0.93f}, {true, 4, 0.5f, 0.5f}, {false, 0, 1.0f, 1.0f}, {true, 5, 0.1f, 0.1f},
        {true, 4, NAN, 0.85f},
    };
    for (const auto& c : cases) {
        SaveSettings s;
        s.setBResize(c.resize);
        s.setIResizeMode(c.mode);
        s.setJPEGQuality(c.explicitQuality);
        EXPECT_FLOAT_EQ(s.getJPEGQuality(), c.expected) << c.mode << " " << c.explicitQuality;
    }
    SaveSettings s;
    s.setJPEGQuality(0.5f);
    s.setJPEGQuality(3.0f);  // switches the explicit quality off again
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.93f);
    SaveSettings copy;
    s.setJPEGQuality(0.6f);
    copy.makeEqualTo(s);
    EXPECT_FLOAT_EQ(copy.getJPEGQuality(), 0.6f);
}

TEST_F(SaveSettingsTest, OutputSize)
{
    struct Case { bool resize; int mode; double w, h; int ew, eh; };
    // Modes 0 to 3 hold the area to 10, 5, 2 and 1 million pixels, modes 4 and 5 hold the long
    // side to 2048 and 1024, and a negative mode acts like 0. Fractions are cut off: for mode 1,
    // 6000 x 4000 is scaled by the root of 5/24, about 0.4564, giving 2738.6 x 1825.7 and so 2738
    // x 1825. Smaller pictures are not enlarged, and an unknown mode or a zero height leaves the
    // size alone.
    const Case cases[] = {
        {true, 1, 6000, 4000, 2738, 1825}, {true, 4, 6000, 4000, 2048, 1365},
        {true, 5, 3000, 4000, 768, 1024}, {true, 3, 1000, 800, 1000, 800},
        {true, 0, 6000, 4000, 3872, 2581}, {true, -4, 5000, 4000, 3535, 2828},
        {true, 2, 2000, 2000, 1414, 1414}, {true, 4, 2048, 2048, 2048, 2048},
        {false, 5, 3000, 4000, 3000, 4000}, {true, 7, 3000, 4000, 3000, 4000},
        {true, 5, 1000, 0, 1000, 0},
        // A square photograph is brought to the longest side too.
        {true, 5, 3000, 3000, 1024, 1024}, {true, 4, 4096, 4096, 2048, 2048},
        // A photograph of exactly the pixel budget keeps its size: fitting it again would lose a
        // row to rounding on a tall panorama.
        {true, 0, 640, 15625, 640, 15625}, {true, 1, 320, 15625, 320, 15625},
        {true, 2, 2000, 1000, 2000, 1000}, {true, 3, 1250, 800, 1250, 800},
    };
    for (const auto& c : cases) {
        SaveSettings s;
        s.setBResize(c.resize);
        s.setIResizeMode(c.mode);
        EXPECT_EQ(s.getScaledSize(c.w, c.h), QSize(c.ew, c.eh)) << c.mode << " " << c.w << "x" << c.h;
    }
    // Mode 6 takes the width and height set by the caller instead of a limit.
    SaveSettings custom;
    custom.setBResize(true);
    custom.setIResizeMode(6);
    custom.setICustomW(640);
    custom.setICustomH(480);
    EXPECT_EQ(custom.getScaledSize(4000, 3000), QSize(640, 480));
}

TEST_F(SaveSettingsTest, OutputColourSpace)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.icm");
    const QString broken = dir.filePath("broken.icm");
    const QString good = dir.filePath("good.icm");
    {
        // Both files close at the end of this block, so their content is complete before a profile
        // is read from them.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("garbage that is not a profile");
        QFile g(good);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // A profile that matches none of the other expected colour spaces, so a row expecting it
        // passes only if the file was really read.
        const QByteArray icc = QColorSpace(QColorSpace::ProPhotoRgb).iccProfile();
        ASSERT_FALSE(icc.isEmpty());
        g.write(icc);
    }
    const QColorSpace source(QColorSpace::DisplayP3);
    struct Case { int value; const QColorSpace* source; QString profile; QColorSpace expected; };
    // Values 3 and 4 give the source's colour space, and 4 falls back to sRGB when there is no
    // source. Value 1 reads the profile file, with sRGB if it does not exist. Values 2 and 5 give
    // Adobe RGB, and the remaining ones tried, -1 included, give sRGB.
    const Case cases[] = {
        {4, &source, missing, source},
        {3, &source, missing, source},
        {2, &source, missing, QColorSpace(QColorSpace::AdobeRgb)},
        {4, nullptr, missing, QColorSpace(QColorSpace::SRgb)},
        {1, nullptr, missing, QColorSpace(QColorSpace::SRgb)},
        {1, nullptr, good, QColorSpace(QColorSpace::ProPhotoRgb)},
        {5, nullptr, good, QColorSpace(QColorSpace::AdobeRgb)},
        {0, nullptr, good, QColorSpace(QColorSpace::SRgb)},
        {7, nullptr, good, QColorSpace(QColorSpace::SRgb)},
        {-1, &source, good, QColorSpace(QColorSpace::SRgb)},
    };
    for (const auto& c : cases) {
        SaveSettings s;
        s.setIColorSpace(c.value);
        EXPECT_EQ(s.createOutputColorSpace(c.source, c.profile), c.expected) << c.value;
    }
    SaveSettings s;
    s.setIColorSpace(1);
    // Unlike a missing profile, which falls back to sRGB, one that exists but cannot be parsed
    // gives an invalid colour space, so a caller has to check isValid().
    EXPECT_FALSE(s.createOutputColorSpace(nullptr, broken).isValid()) << "a broken profile yields none";

    // Values from 3 up drop by 3, so 5 becomes 2 and 7 becomes 4, while 0 and 2 stay as they are.
    for (auto [before, after] : {std::pair<int, int>{3, 0}, {5, 2}, {7, 4}, {2, 2}, {0, 0}}) {
        s.setIColorSpace(before);
        s.disableOriginalColorSpace();
        EXPECT_EQ(s.iColorSpace(), after) << before;
    }
}

TEST_F(SaveSettingsTest, SavedLocations)
{
    struct Case { QString stored; QStringList expected; };
    // One leading colon is dropped before the text is split, so ":/x:/y" gives two folders. A
    // doubled colon inside keeps its place as an entry of its own, so "/x::/y" gives three.
    const Case cases[] = {
        {":/x:/y", {"/x", "/y"}}, {"/x::/y", {"/x", "", "/y"}}, {"", {}}, {"::/z", {"", "/z"}}, {"/only", {"/only"}},
    };
    for (const auto& c : cases) {
        SaveSettings s;
        s.setSLastLocations(c.stored);
        EXPECT_EQ(s.getSavedLocations(), c.expected) << c.stored.toStdString();
    }
    SaveSettings s;
    s.setSavedLocations({"/a", "/b"});
    EXPECT_EQ(s.sLastLocations(), "/a:/b");
    s.setSavedLocations({});
    EXPECT_EQ(s.sLastLocations(), "");

    // Where-mode 0 returns the location set on the object itself; mode 1 ignores that one and
    // returns the first saved location, or a null string when the list is empty.
    EXPECT_TRUE(s.saveLocation().isNull());
    s.setSaveLocation("/self");
    EXPECT_EQ(s.saveLocation(), "/self");
    s.setIWhereMode(1);
    EXPECT_TRUE(s.saveLocation().isNull()) << "no saved location";
    s.setSavedLocations({"/first", "/second"});
    EXPECT_EQ(s.saveLocation(), "/first");
}

TEST_F(SaveSettingsTest, ExampleNames)
{
    struct Case { int nameTemplate; int fileType; QString prefix; QString expected; };
    // The base name runs to the last dot, so "photo.x.tif" gives "photo.x". Template 0 adds the
    // fixed suffix, template 1 joins the prefix to a three-digit number, and template 2 puts the
    // prefix after the base name. File type 1 makes the extension jpg.
    const Case cases[] = {
        {0, 0, "", "photo.x_QARiV.tif"}, {0, 1, "", "photo.x_QARiV.jpg"}, {1, 0, "web", "web_001.tif"},
        {2, 0, "-small", "photo.x-small.tif"}, {3, 0, "", ""},
    };
    for (const auto& c : cases) {
        SaveSettings s;
        s.setINameTemplate(c.nameTemplate);
        s.setIFileType(c.fileType);
        s.setSPrefix(c.prefix);
        EXPECT_EQ(s.getExampleString("/a/b/photo.x.tif"), c.expected) << c.nameTemplate;
    }
}

// Numbered names run from [001] to [9999], each tried in turn (four digits once three do not
// hold the number); with all 9999 taken there is no name left.
TEST_F(SaveSettingsTest, NumberedNamesRunToTheLastNumberAndThenThereIsNone)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("photo.jpg");
    SaveSettings s;
    // Mode 1 is the one that looks for a free number when the plain name is taken.
    s.setIOverwriteMode(1);
    // Occupies the numbers from..to with empty files. %03d sets a minimum width, so 7 becomes 007
    // and 1000 keeps its four digits. Opening a file that already exists does no harm, so ranges
    // may overlap.
    auto take = [&](int from, int to) {
        for (int k = from; k <= to; ++k) {
            QFile f(dir.filePath(QString::asprintf("photo_QARiV [%03d].jpg", k)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << k;
        }
    };
    take(1, 1);
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV.jpg")) << "the plain name while it is free";
    QFile plain(dir.filePath("photo_QARiV.jpg"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV [002].jpg"));
    take(3, 3);
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV [002].jpg")) << "a gap is taken first";
    take(2, 999);
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV [1000].jpg"));
    take(1000, 9998);
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV [9999].jpg"));
    take(9999, 9999);
    EXPECT_TRUE(s.getOutPath(src, 1).isNull());
    // Freeing the first number shows that the search starts from 001 on every call and does not
    // continue from the last number used.
    ASSERT_TRUE(QFile::remove(dir.filePath("photo_QARiV [001].jpg")));
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV [001].jpg"));
}

TEST_F(SaveSettingsTest, OutputPaths)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("photo.tif");
    // An empty file is enough, since it only has to occupy the name.
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };

    SaveSettings s;
    // File type 0 keeps the extension of the source: tif here, jpg in the numbered test above.
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV.tif"));
    s.setIFileType(1);
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV.jpg"));

    touch(dir.filePath("photo_QARiV.jpg"));
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV.jpg")) << "mode 0 overwrites";
    s.setIOverwriteMode(2);
    EXPECT_TRUE(s.getOutPath(src, 1).isNull()) << "mode 2 skips";
    s.setIOverwriteMode(1);
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV [001].jpg"));
    touch(dir.filePath("photo_QARiV [001].jpg"));
    EXPECT_EQ(s.getOutPath(src, 1), dir.filePath("photo_QARiV [002].jpg"));

    SaveSettings numbered;
    numbered.setINameTemplate(1);
    numbered.setSPrefix("trip");
    // Three digits are a minimum: 7 is padded to 007, while 1234 is written in full.
    EXPECT_EQ(numbered.getOutPath(src, 7), dir.filePath("trip_007.tif"));
    EXPECT_EQ(numbered.getOutPath(src, 1234), dir.filePath("trip_1234.tif"));
    numbered.setINameTemplate(5);
    EXPECT_EQ(numbered.getOutPath(src, 7), src) << "other templates keep the name (and overwrite)";

    SaveSettings sub;
    sub.setBSubfolder(true);
    sub.setSSubfolder("made/");
    EXPECT_TRUE(sub.getOutPath(src, 1).isNull()) << "a subfolder is a name, not a path";
    sub.setSSubfolder("..");
    EXPECT_TRUE(sub.getOutPath(src, 1).isNull());
    sub.setSSubfolder("made");
    EXPECT_EQ(sub.getOutPath(src, 1), dir.filePath("made/photo_QARiV.tif"));
    // Asking for the path creates the subfolder, so the call changes the disk even if nothing is
    // saved afterwards.
    EXPECT_TRUE(QDir(dir.filePath("made")).exists());
    touch(dir.filePath("blocked"));
    sub.setSSubfolder("blocked");
    EXPECT_TRUE(sub.getOutPath(src, 1).isNull()) << "the subfolder cannot be made";

    SaveSettings elsewhere;
    elsewhere.setIWhereMode(1);
    // Where-mode 1 needs a saved location; with none there is no path, and the source's folder is
    // not used instead.
    EXPECT_TRUE(elsewhere.getOutPath(src, 1).isNull());
    // The folder is made first, and the second location does not exist, so the result shows that
    // the first entry is the one used.
    QDir(dir.path()).mkdir("first");
    elsewhere.setSavedLocations({dir.filePath("first"), "/unused"});
    EXPECT_EQ(elsewhere.getOutPath(src, 1), dir.filePath("first/photo_QARiV.tif"));

    SaveSettings escaping;
    escaping.setINameTemplate(2);
    // Template 2 puts the prefix straight after the base name, which would make
    // "photo/../../x.tif", a path above the source's folder.
    escaping.setSPrefix("/../../x");
    EXPECT_TRUE(escaping.getOutPath(src, 1).isNull()) << "a prefix cannot lead out of the folder";
}

// A photograph whose long side is exactly the longest side asked keeps its size: fitting it
// again would lose a row to rounding (2048 / (2048 / 99) is a hair under 99).
TEST_F(SaveSettingsTest, ALongSideOfExactlyTheLongestKeepsItsSize)
{
    // The last two rows stand upright, so the limit has to be compared with the height as well as
    // with the width.
    const struct {
        int mode;
        double w, h;
    } cases[] = {{4, 2048, 99}, {4, 2048, 1365}, {5, 1024, 93}, {4, 99, 2048}, {5, 93, 1024}};
    for (const auto& c : cases) {
        SaveSettings s;
        s.setBResize(true);
        s.setIResizeMode(c.mode);
        EXPECT_EQ(s.getScaledSize(c.w, c.h), QSize(int(c.w), int(c.h))) << c.mode << " " << c.w << "x" << c.h;
    }
}
