// The saved watermarks of the tool panel on a version of a catalogue on disk: names of saves and
// the recent list, loads, resets and the save before a preset, unsafe names, and a failed write
// that keeps the old file.
#include "Options/OptionIds.h"
#include "SettingsPanelFixture.h"

#include "Pipe/Watermark.h"
#include "UI/Settings/WatermarkPresets.h"
#include "Settings/XmpOptions.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// How the next write to a regular file answers: a write may legally take fewer bytes than asked,
// or be interrupted before taking any, and a save must go on from where it stopped.
enum class Once { Nothing, TakesHalf, Interrupted };
// A test arms this just before a save, and the first matching write takes the value and sets it
// back to Nothing, so one arming changes one call. It is atomic because a write may come from
// another thread.
std::atomic<Once> g_once{Once::Nothing};
} // namespace

// Takes the place of the C library's function for calls that resolve to this symbol. Whether a
// save really came through here is checked by the test itself, which looks at whether g_once was
// used up.
extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    struct stat st {};
    // Descriptors 0 to 2 are left alone so that test output is not cut short. The size must exceed
    // 1 because half of 1 is 0, while half of 2 still moves the caller on by one byte. The file
    // check comes last, so an unarmed write costs no extra system call.
    if (fd > 2 && size > 1 && g_once != Once::Nothing && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Reading and disarming are one step: if two threads pass the test above together, one
        // gets the special answer and the other reads Nothing and writes in full.
        const Once once = g_once.exchange(Once::Nothing);
        if (once == Once::Interrupted) {
            // With EINTR no byte has been taken, so the caller has to offer the same range again.
            errno = EINTR;
            return -1;
        }
        // Only the count shrinks; the write below still happens and returns the smaller number. Of
        // 101 bytes asked, 50 go out and the caller has to send the other 51.
        if (once == Once::TakesHalf)
            size /= 2;
    }
    // Goes to the kernel directly, since calling write() here would call this function again. On
    // failure syscall() returns -1 and sets errno, so real errors, such as a file size limit,
    // reach the caller unchanged.
    return ssize_t(syscall(SYS_write, fd, data, size));
}

namespace {
QString home()
{
    return Watermark::getSavedWatermarksUserHome();
}

QStringList savedFiles()
{
    // Hidden files are listed too, so a leftover temporary with a leading dot would also break the
    // comparisons. The order is by name, not by time of saving.
    return QDir(home()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList items(QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

// Reads the list from the settings rather than from the combo, so a save that updated only the
// widget would be noticed.
QStringList stored()
{
    return globals->settings.value(QStringLiteral("/LastRun/Tools/Watermark/UserList")).toStringList();
}
} // namespace

class Watermarks : public SettingsPanels
{
protected:
    void SetUp() override
    {
        SettingsPanels::SetUp();
        importBoth();
        // A user folder whose path holds a "%1": the saves are named after the base word all the same.
        globals->userHome = BString(QString(globals->userHome) + QStringLiteral("/a%1b"));
        // Must come after userHome is changed, because home() is derived from it; the other way
        // round the unchanged home would be emptied.
        QDir(home()).removeRecursively();
        // The removal above takes the folder itself as well, so it is made anew.
        QDir().mkpath(home());
        globals->settings.remove(QStringLiteral("/LastRun/Tools/Watermark/UserList"));
        combo = new QComboBox(&window);
        combo->setObjectName(QStringLiteral("watermark_recent_combo"));
        combo->setEditable(true);
        receiver.settingsWindow = &window;
        makeHot(dng);
        // The tests count undo steps from zero, so whatever the set-up pushed is dropped.
        stack()->clear();
    }

    void TearDown() override
    {
        makeHot(AssetPtr<VersionAsset>());
        SettingsPanels::TearDown();
    }

    // Sets watermark options on the current layer as one step and forgets it.
    void setWatermark(const std::function<void(OptionList&)>& fill)
    {
        XmpOptions::Helper(dng.get(), -1).setOptions(QStringLiteral("test"), [&](OptionList& l) {
            fill(l);
            return true;
        });
        // Clearing the stack drops the undo step but leaves the option set, so a later count of 1
        // belongs to the action under test alone.
        stack()->clear();
    }

    QString textOf(OptionList* l)
    {
        bool found = false;
        return l->getString(OptionId::kWatermarkText, 0, found).toQString();
    }

    // The combo is a child of this window and is deleted with it. The receiver is declared after
    // the window and so is destroyed first, which keeps its settingsWindow pointer valid for its
    // whole life.
    QWidget window;
    QComboBox* combo = nullptr;
    SettingsReceiver receiver;
};

TEST_F(Watermarks, SavesNameFilesAfterTheBaseWordAndKeepTheRecentList)
{
    setWatermark([](OptionList& l) { l.setString(OptionId::kWatermarkText, 0, QStringLiteral("First"), false); });
    ASSERT_EQ(Watermark::getSavedWatermarksUserHome(), QString(globals->userHome) + "/Watermarks/Saved/");
    receiver.saveCurrentWatermark();
    EXPECT_EQ(savedFiles(), QStringList{"Watermark.xmp"});
    EXPECT_EQ(items(combo), QStringList{"Watermark"});
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(stored(), QStringList{"Watermark"});
    receiver.resetWatermark();
    EXPECT_EQ(combo->currentIndex(), -1);
    // An editable combo can hold text while its index is -1, and a save takes such text as the
    // name. Emptying it makes the next save pick a name: "Watermark" is taken, so "Watermark1"
    // follows.
    combo->setEditText(QString());
    receiver.saveCurrentWatermark();
    EXPECT_EQ(savedFiles(), (QStringList{"Watermark.xmp", "Watermark1.xmp"}));
    EXPECT_EQ(items(combo), (QStringList{"Watermark1", "Watermark"}));
    // Saving under the selected name overwrites its file and keeps one entry.
    combo->setCurrentIndex(1);
    setWatermark([](OptionList& l) { l.setString(OptionId::kWatermarkText, 0, QStringLiteral("Second"), false); });
    receiver.saveCurrentWatermark();
    EXPECT_EQ(items(combo), (QStringList{"Watermark", "Watermark1"}));
    OptionList loaded(true);
    ASSERT_TRUE(Watermark::loadOptions(QStringLiteral("Watermark"), loaded));
    EXPECT_EQ(textOf(&loaded), QStringLiteral("Second"));
    EXPECT_FALSE(loaded.contains(OptionId::kHasSettings, 0)) << "only the watermark options";
}

// With 6 entries, w0 to w5, the new name would make seven, and w5 goes. With 8, again w5 goes,
// while w6 and w7 stay: the entry at index 5 is dropped, not the last one.
TEST_F(Watermarks, TheListStaysAtItsLengthFromSixOn)
{
    for (int n : {6, 8}) {
        combo->clear();
        for (int i = 0; i < n; ++i)
            combo->addItem(QStringLiteral("w%1").arg(i));
        // Adding to an empty combo selects its first entry, and a change of index rewrites the
        // edit text, so the deselection has to come before the name is typed.
        combo->setCurrentIndex(-1);
        combo->setEditText(QStringLiteral("new%1").arg(n));
        receiver.saveCurrentWatermark();
        EXPECT_EQ(combo->count(), n);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("new%1").arg(n));
        EXPECT_EQ(combo->findText(QStringLiteral("w5")), -1) << "the sixth went";
        EXPECT_EQ(stored().size(), n);
    }
}

// Names that differ in case are two watermarks: saving one keeps the other's entry.
TEST_F(Watermarks, TheRecentListMatchesNamesCaseSensitively)
{
    combo->addItems({QStringLiteral("Sky"), QStringLiteral("w1")});
    combo->setCurrentIndex(-1);
    combo->setEditText(QStringLiteral("sky"));
    receiver.saveCurrentWatermark();
    EXPECT_EQ(items(combo), (QStringList{"sky", "Sky", "w1"}));
    EXPECT_EQ(stored(), (QStringList{"sky", "Sky", "w1"}));
    // The typed text decides, not the position: "w1" is already the last entry, so it moves to the
    // front and the list stays at three.
    combo->setEditText(QStringLiteral("w1"));
    receiver.saveCurrentWatermark();
    EXPECT_EQ(items(combo), (QStringList{"w1", "sky", "Sky"}));
}

TEST_F(Watermarks, LoadingChangesOnlyTheOptionsTheFileHolds)
{
    setWatermark([](OptionList& l) {
        l.setBool(OptionId::kWatermarkEnabled, 0, true, false);
        l.setString(OptionId::kWatermarkText, 0, QStringLiteral("Kept"), false);
    });
    OptionList* onlyText = new OptionList(true);
    onlyText->setString(OptionId::kWatermarkText, 0, QStringLiteral("Loaded"), false);
    ASSERT_TRUE(Watermark::saveOptions(QStringLiteral("Text only"), onlyText));
    combo->addItem(QStringLiteral("other"));
    combo->setCurrentIndex(0);
    receiver.switchWatermarkTo(QStringLiteral("Text only"));
    EXPECT_EQ(items(combo), QStringList{"Text only"}) << "the current entry is replaced by the chosen one";
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->command(0)->text(), QStringLiteral("Load saved watermark"));
    EXPECT_EQ(textOf(mainOf(dng)), QStringLiteral("Loaded"));
    bool found = false;
    // The file holds no value for this option, so the one set at the start must survive the load.
    EXPECT_TRUE(mainOf(dng)->getBool(OptionId::kWatermarkEnabled, 0, found));
    // An entry whose file was deleted moves up and changes nothing.
    combo->insertItem(1, QStringLiteral("gone"));
    // With nothing selected there is no current entry for the switch to replace, unlike in the
    // first load.
    combo->setCurrentIndex(-1);
    receiver.switchWatermarkTo(QStringLiteral("gone"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("gone"));
    EXPECT_EQ(stack()->count(), 1) << "no undo step";
    EXPECT_EQ(textOf(mainOf(dng)), QStringLiteral("Loaded"));
    OptionList none(true);
    EXPECT_FALSE(Watermark::loadOptions(QStringLiteral("gone"), none));
}

TEST_F(Watermarks, ResetPutsEveryWatermarkOptionToItsDefaultInOneStep)
{
    setWatermark([](OptionList& l) {
        l.setBool(OptionId::kWatermarkEnabled, 0, true, false);
        l.setInt(OptionId::kWatermarkOpacity, 0, 80, false);
        l.setString(OptionId::kWatermarkText, 0, QStringLiteral("x"), false);
    });
    combo->addItem(QStringLiteral("a"));
    combo->setCurrentIndex(0);
    receiver.resetWatermark();
    EXPECT_EQ(combo->currentIndex(), -1);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->command(0)->text(), QStringLiteral("Reset Watermark"));
    OptionList* change = changeOf();
    ASSERT_NE(change, nullptr);
    // Relies on the watermark ids being consecutive from the first to the last named here. A
    // watermark option added after kWatermarkVstretch needs this end moved, or the check below
    // will fail on it once reset covers it.
    for (int id = OptionId::kWatermarkEnabled; id <= OptionId::kWatermarkVstretch; ++id)
        EXPECT_TRUE(change->contains(id, 0)) << id;
    EXPECT_FALSE(change->contains(OptionId::kWatermarkVstretch + 1, 0));
    bool found = false;
    EXPECT_FALSE(mainOf(dng)->getBool(OptionId::kWatermarkEnabled, 0, found));
    // The value was 80 before, so reading 50 shows that the default was really put back.
    EXPECT_EQ(mainOf(dng)->getInt(OptionId::kWatermarkOpacity, 0, found), 50);
    // Without a hot version only the selection goes.
    makeHot(AssetPtr<VersionAsset>());
    combo->setCurrentIndex(0);
    receiver.resetWatermark();
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(stack()->count(), 1);
}

TEST_F(Watermarks, APresetSavesFirstOnlyWhatDiffersFromTheSelectedFile)
{
    setWatermark([](OptionList& l) { l.setString(OptionId::kWatermarkText, 0, QStringLiteral("Same"), false); });
    receiver.saveCurrentWatermark();
    ASSERT_EQ(savedFiles(), QStringList{"Watermark.xmp"});
    // A save replaces the file (a new inode); an unchanged one stays.
    auto inode = [](const QString& path) {
        // A failed stat gives 0. The file list checked above shows that the first file exists
        // before its inode is taken.
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t written = inode(home() + "Watermark.xmp");
    receiver.createWatermarkPreset();
    EXPECT_EQ(savedFiles(), QStringList{"Watermark.xmp"});
    EXPECT_EQ(inode(home() + "Watermark.xmp"), written) << "the same watermark is not saved again";
    // Nothing selected: saved first under a new name.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    receiver.createWatermarkPreset();
    EXPECT_EQ(savedFiles(), (QStringList{"Watermark.xmp", "Watermark1.xmp"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Watermark1"));
    // A changed watermark under the selected name is saved again.
    setWatermark([](OptionList& l) { l.setString(OptionId::kWatermarkText, 0, QStringLiteral("Changed"), false); });
    const ino_t first = inode(home() + "Watermark1.xmp");
    receiver.createWatermarkPreset();
    // The numbers are sure to differ only when the new file exists before the old one goes; a save
    // that deleted first could be given the same inode again.
    EXPECT_NE(inode(home() + "Watermark1.xmp"), first);
    OptionList loaded(true);
    ASSERT_TRUE(Watermark::loadOptions(QStringLiteral("Watermark1"), loaded));
    EXPECT_EQ(textOf(&loaded), QStringLiteral("Changed"));
}

TEST_F(Watermarks, UnsafeNamesAreRefusedAndNothingChanges)
{
    setWatermark([](OptionList& l) { l.setString(OptionId::kWatermarkText, 0, QStringLiteral("x"), false); });
    combo->addItem(QStringLiteral("kept"));
    // Covers a path upwards, a subfolder, a leading dot, the parent folder itself and a backslash.
    // Each name is tried through the receiver and then directly on Watermark, so both ways in must
    // refuse it.
    for (const char* name : {"../outside", "sub/inside", ".hidden", "..", "a\\b"}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString::fromLatin1(name));
        receiver.saveCurrentWatermark();
        EXPECT_EQ(items(combo), QStringList{"kept"}) << name;
        receiver.switchWatermarkTo(QString::fromLatin1(name));
        EXPECT_EQ(items(combo), QStringList{"kept"}) << name;
        OptionList l(true);
        EXPECT_FALSE(Watermark::loadOptions(QString::fromLatin1(name), l)) << name;
        EXPECT_FALSE(Watermark::saveOptions(QString::fromLatin1(name), new OptionList(true))) << name;
    }
    EXPECT_TRUE(savedFiles().isEmpty());
    // This file would land one level above home(), where savedFiles() does not look, so it needs
    // its own check.
    EXPECT_FALSE(QFile::exists(home() + "../outside.xmp"));
    EXPECT_EQ(stack()->count(), 0);
    // A space, or a dot that is not at the start, does not make a name unsafe.
    EXPECT_TRUE(Watermark::isSafeName(QStringLiteral("My mark v1.2")));
}

TEST_F(Watermarks, AFailedSaveKeepsTheOldFile)
{
    setWatermark([](OptionList& l) { l.setString(OptionId::kWatermarkText, 0, QStringLiteral("Old"), false); });
    combo->setEditText(QStringLiteral("Mine"));
    receiver.saveCurrentWatermark();
    const QByteArray before = [] {
        QFile f(home() + "Mine.xmp");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // An empty result would mean the file could not be read, and the comparison at the end would
    // then prove nothing.
    ASSERT_FALSE(before.isEmpty());
    setWatermark([](OptionList& l) { l.setString(OptionId::kWatermarkText, 0, QStringLiteral("New"), false); });
    // Writes beyond a few bytes fail while the limit holds.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write fails with an error instead, which is the case wanted here.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only the soft limit is lowered; the hard one stays as it was, so the process may raise the
    // limit again afterwards.
    tight.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    auto* list = new OptionList(true);
    list->setString(OptionId::kWatermarkText, 0, QStringLiteral("New"), false);
    const bool saved = Watermark::saveOptions(QStringLiteral("Mine"), list);
    // Lifted before the first expectation, because the limit holds for the whole process and would
    // also hit test output sent to a regular file.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    QFile f(home() + "Mine.xmp");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(savedFiles(), QStringList{"Mine.xmp"}) << "no temporary left behind";
}

TEST_F(Watermarks, ASaveTakenPieceByPieceHoldsExactlyTheBytesOfAWholeOne)
{
    // 15 characters repeated 40 times make 600, so a file cut at half of a write would clearly
    // differ from the whole one.
    const QString text = QStringLiteral("Piece by piece ").repeated(40);
    const auto save = [&](const QString& name) {
        auto* list = new OptionList(true);
        list->setString(OptionId::kWatermarkText, 0, text, false);
        return Watermark::saveOptions(name, list);
    };
    const auto bytes = [](const QString& name) {
        QFile f(home() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    ASSERT_TRUE(save(QStringLiteral("Whole")));
    ASSERT_FALSE(bytes("Whole.xmp").isEmpty());
    const struct {
        Once once;
        const char* name;
    } cases[] = {{Once::TakesHalf, "Halves"}, {Once::Interrupted, "Interrupted"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_once = c.once;
        const bool saved = save(QString::fromLatin1(c.name));
        // Reads whether the answer was used and disarms it in the same step, so a save that never
        // reached write() cannot leave it for some later write.
        const bool answered = g_once.exchange(Once::Nothing) == Once::Nothing;
        ASSERT_TRUE(answered) << "the save wrote nothing to a file";
        ASSERT_TRUE(saved);
        // The names differ but the options are the same, so the bytes must match; a lost or
        // doubled piece would show here even if the file could still be loaded.
        EXPECT_EQ(bytes(QString::fromLatin1(c.name) + ".xmp"), bytes("Whole.xmp"));
        OptionList loaded(true);
        ASSERT_TRUE(Watermark::loadOptions(QString::fromLatin1(c.name), loaded));
        EXPECT_EQ(textOf(&loaded), text);
    }
    EXPECT_EQ(savedFiles(), (QStringList{"Halves.xmp", "Interrupted.xmp", "Whole.xmp"}))
        << "no temporary left behind";
}

LMV_XDG_SANDBOX_MAIN
