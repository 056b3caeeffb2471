// Copy sets on disk and their hotkeys: which files of the copy-set folder become sets and how,
// what a store writes and what a failed store keeps, and which set holds a key.
#include "Commands/CopySetData.h"
#include "Commands/CopySetDataController.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "../../../testsupport/Unprivileged.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QShortcut>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// A message handler is a plain function that cannot carry a test object, so the messages land in
// this global. SetUp empties it, and a test clears it again where only the messages of its next
// step should count.
QStringList g_log;
void collect(QtMsgType, const QMessageLogContext&, const QString& m)
{
    g_log << m;
}
// Looks for a part of a message, so a check does not depend on its order or on what else was
// logged.
bool logged(const QString& part)
{
    for (const QString& m : g_log)
        if (m.contains(part))
            return true;
    return false;
}

// QApplication keeps referring to argc and argv, hence the static variables. The platform is read
// in its constructor, so the offscreen default has to be set before that; a value already in the
// environment wins. The one instance serves every test of the process and is not deleted.
QApplication* app()
{
    static int argc = 1;
    static char name[] = "copy_sets_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

// The caller owns the result. The exposure value is the mark by which the tests tell one set's
// settings from another's.
Settings* exposureSettings(double value)
{
    auto* s = new Settings(true);
    s->layers.value(0)->options->setDouble(QStringLiteral("exposureval"), 0, value);
    return s;
}

double exposureOf(const CopySetData* set)
{
    bool found = false;
    return set->settings->layers.value(0)->options->getDouble(QStringLiteral("exposureval"), 0, found);
}

// A test writes files with put, calls withWindow if keys are to be registered, and then make,
// which builds a controller that reads the folder. It checks the controller, the log and the files
// on disk afterwards. Each test has its own temporary home, but the global pointer, the
// environment and the message handler belong to the whole process.
class CopySets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(home.isValid());
        // Both variables point into the temporary home before the Globals exist, so that nothing
        // that looks them up from there on lands in the real user's folders.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        // The table is static and outlives a test, so only the first test that finds it missing
        // builds it.
        if (!OptionList::s_table)
            OptionList::buildFactoryDefaults();
        m_globals.reset(new Globals);
        m_globals->userHome = home.path() + "/user";
        globals = m_globals.get();
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        ASSERT_TRUE(QDir().mkpath(folder()));
        // Clearing the log and installing the handler come last, so messages from the set-up are
        // not taken for those of a test. AMissingFolderGivesNoSetsAndNoMessage relies on a log
        // that starts empty.
        g_log.clear();
        m_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previous);
        // The globals delete their controller.
        globals->mainWindow = nullptr;
        globals = nullptr;
        m_globals.reset();
        // The registered shortcuts are children of the window, and the controller holds pointers
        // to them. The window therefore goes after the globals and their controller, not before.
        window.reset();
    }

    QString folder() const { return home.path() + "/user/CopySets"; }
    QString file(const QString& name) const { return folder() + "/" + name; }

    // A packet as a store writes it, with the copy-set properties given (null: left out).
    QByteArray packet(double exposure, const char* hotkey, const char* layers)
    {
        // The settings are written to text and parsed again, because the copy-set properties sit
        // beside them in the same packet and can only be added to a parsed one.
        std::unique_ptr<Settings> s(exposureSettings(exposure));
        XQString text;
        EXPECT_TRUE(s->writeToString(text));
        const QByteArray bytes = text.value().toUtf8();
        TXMPMeta<XQString> meta;
        meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        // The XMP toolkit refuses a property whose namespace it does not know, so the registration
        // must come before SetProperty.
        TXMPMeta<XQString>::RegisterNamespace("dorrincopyset", "copyset");
        if (hotkey)
            meta.SetProperty("dorrincopyset", "Hotkey", hotkey, 0);
        if (layers)
            meta.SetProperty("dorrincopyset", "CopyLayers", layers, 0);
        XQString out;
        meta.SerializeToBuffer(&out, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        return out.value().toUtf8();
    }

    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed. The file is flushed and closed when f goes out of scope, so it can be read
    // as soon as put returns.
    void put(const QString& name, const QByteArray& bytes)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The marker keeps a missing file apart from an empty one, which would give an empty array.
    QByteArray contents(const QString& name)
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // What the folder holds that is not a leftover temporary file of a store.
    QStringList entries()
    {
        // The parent folder is listed as well, so a store under a name like "../evil" that left
        // the copy-set folder would show up as a difference between two calls.
        return QDir(home.path() + "/user").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               + QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // Has to run before make if the keys of the loaded sets are to become shortcuts: without a
    // main window the controller registers none. The globals only borrow the pointer; the fixture
    // owns the window.
    void withWindow()
    {
        window.reset(new DorrinMainWindow);
        globals->mainWindow = window.get();
    }

    // Replaces the controller by one that reads the folder anew, which is how a test proves that
    // something reached the disk and not just memory. Pointers taken from the earlier controller
    // must not be used after this call.
    CopySetDataController* make()
    {
        delete globals->copySetDataController;
        globals->copySetDataController = nullptr;
        globals->initCopySetDataController();
        controller = globals->copySetDataController;
        EXPECT_NE(controller, nullptr);
        return controller;
    }

    // The caller gets ownership. The name serves as the displayed name too, as for a loaded set
    // without a locale entry.
    static CopySetData* newSet(const QString& name, double exposure, const QKeySequence& key = QKeySequence())
    {
        auto* set = new CopySetData;
        set->name = name;
        set->displayName = name;
        set->settings = exposureSettings(exposure);
        set->hotkey = key;
        set->modified = true;
        return set;
    }

    // Fresh copies of the controller's sets, as the preferences page hands them back.
    QList<CopySetData*> copies()
    {
        // copy leaves the shortcut id out, so each copy starts with the id of a set that was never
        // registered. A list given to addList is not freed by the test afterwards, while one that
        // is only shown through editList is.
        QList<CopySetData*> out;
        for (CopySetData* set : controller->copySets) {
            auto* c = new CopySetData;
            set->copy(c);
            out << c;
        }
        return out;
    }

    // Members are destroyed in reverse order, so being first keeps the folder on disk until the
    // others are gone.
    QTemporaryDir home;
    std::unique_ptr<Globals> m_globals;
    std::unique_ptr<DorrinMainWindow> window;
    // Borrowed from the globals, which own it. Null until make has run.
    CopySetDataController* controller = nullptr;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(CopySets, LoadTakesValidPacketsInNameOrderWithTheirModesAndKeys)
{
    // Twelve files are written and seven become sets. The empty, the broken and the settings-less
    // packet, the hidden file and the one with another extension drop out. The files are written
    // out of order, so the expected order can only come from sorting.
    put("b.xmp", packet(0.2, "Ctrl+B", "2"));
    put("A.xmp", packet(0.1, nullptr, "1"));
    // The extension counts in any letter case, and an empty key is the same as none.
    put("c.XMP", packet(0.3, "", "3"));
    // Only the last extension is cut off, which leaves the name "x.y". The modes "7", "-1" and
    // "word" name none of the modes 0 to 3, and all three sets load with mode 0.
    put("x.y.xmp", packet(0.4, "Ctrl+Shift+Y", "7"));
    put("d.xmp", packet(0.5, nullptr, "-1"));
    put("e.xmp", packet(0.6, nullptr, "word"));
    put("empty.xmp", QByteArray());
    put("bad.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
    put("nosettings.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                          "xmlns:copyset=\"dorrincopyset\" copyset:Hotkey=\"Ctrl+N\"/></rdf:RDF></x:xmpmeta>");
    put(".hidden.xmp", packet(0.7, nullptr, "1"));
    put("notes.txt", packet(0.8, nullptr, "1"));
    put("Zeta.xmp", packet(0.9, nullptr, "0")); // sorts last only when letter case is ignored

    make();
    struct Want {
        const char* name;
        double exposure;
        const char* key;
        int mode;
    };
    const QList<Want> want = {{"A", 0.1, "", 1},           {"b", 0.2, "Ctrl+B", 2}, {"c", 0.3, "", 3},
                              {"d", 0.5, "", 0},           {"e", 0.6, "", 0},       {"x.y", 0.4, "Ctrl+Shift+Y", 0},
                              {"Zeta", 0.9, "", 0}};
    // An ASSERT, because getData returns null past the end and the loop would use that pointer.
    ASSERT_EQ(controller->count(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        CopySetData* set = controller->getData(i);
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(set->name, QString(want[i].name));
        EXPECT_EQ(set->displayName, QString(want[i].name));
        EXPECT_DOUBLE_EQ(exposureOf(set), want[i].exposure);
        // The portable form does not change with the platform or the language of the key names.
        EXPECT_EQ(set->hotkey.toString(QKeySequence::PortableText), QString(want[i].key));
        EXPECT_EQ(int(set->copyLayersMode), want[i].mode);
        EXPECT_FALSE(set->modified);
        // No main window: nothing registered.
        EXPECT_EQ(set->shortcutId, want[i].key[0] ? CopySetData::kNewShortcutId : CopySetData::kRefusedShortcutId);
    }
    // Keys were read for "b" and "x.y", but without a window they stay attributes of the sets and
    // no shortcut object is made.
    EXPECT_TRUE(controller->shortcuts.isEmpty());
    // The two blanks are right: the logged literal ends in one and the debug stream adds another.
    // The stream also puts the quotes around the file name.
    EXPECT_TRUE(logged("Error reading CopySet:  \"empty.xmp\""));
    EXPECT_TRUE(logged("XMP Error: "));
    // A well-formed packet without settings is passed over silently, unlike an empty or a broken
    // one.
    EXPECT_FALSE(logged("nosettings"));
    EXPECT_EQ(controller->getData(-1), nullptr);
    EXPECT_EQ(controller->getData(controller->count()), nullptr);
}

TEST_F(CopySets, AMissingFolderGivesNoSetsAndNoMessage)
{
    QDir(folder()).removeRecursively();
    make();
    EXPECT_EQ(controller->count(), 0);
    // A missing folder is an ordinary state and no error, so even a harmless message would fail
    // here.
    EXPECT_TRUE(g_log.isEmpty()) << g_log.join('\n').toStdString();
}

TEST_F(CopySets, TheLocaleTableNamesTheSets)
{
    put("Portrait.xmp", packet(0.1, "Ctrl+P", "0"));
    // The section is the file's base name, and its entry replaces only the displayed name. The
    // name itself stays "Portrait", since it is what the file is called.
    put("locale.txt", QByteArray("[Portrait]\nen=Portr\xc3\xa4t\n"));
    withWindow();
    make();
    ASSERT_EQ(controller->count(), 1);
    EXPECT_EQ(controller->getData(0)->name, QStringLiteral("Portrait"));
    EXPECT_EQ(controller->getData(0)->displayName, QString::fromUtf8("Portr\xc3\xa4t"));
    QKeySequence key(QStringLiteral("Ctrl+P"));
    QString owner;
    EXPECT_TRUE(controller->hotkeyInUse(key, owner));
    // The owner is reported with the prefix and the displayed name, not the file's name.
    EXPECT_EQ(owner, QString::fromUtf8("CopySet|Portr\xc3\xa4t"));
}

TEST_F(CopySets, TheEarlierOfTwoSetsWithOneKeyKeepsIt)
{
    // Written before "j" on purpose: the key must go to the first set in name order, not to the
    // first file written.
    put("k.xmp", packet(0.2, "Ctrl+K", "0"));
    put("j.xmp", packet(0.1, "Ctrl+K", "0"));
    put("none.xmp", packet(0.3, "", "0"));
    const QByteArray kFile = contents("k.xmp");
    withWindow();
    make();
    ASSERT_EQ(controller->count(), 3);
    CopySetData* j = controller->getData(0);
    CopySetData* k = controller->getData(1);
    CopySetData* none = controller->getData(2);
    EXPECT_EQ(j->hotkey, QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(controller->shortcuts.value(j->shortcutId)->id(), j->shortcutId);
    // The map is keyed by the shortcut's own id. A single entry shows that neither the refused "k"
    // nor the keyless "none" left one behind.
    ASSERT_EQ(controller->shortcuts.keys(), QList<int>{j->shortcutId});
    QShortcut* shortcut = controller->shortcuts.value(j->shortcutId);
    EXPECT_EQ(shortcut->parent(), window.get());
    EXPECT_EQ(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_TRUE(k->hotkey.isEmpty());
    EXPECT_EQ(k->shortcutId, CopySetData::kRefusedShortcutId);
    EXPECT_TRUE(logged("The shortcut  \"Ctrl+K\" is in use by  \"CopySet|j\""));
    EXPECT_EQ(contents("k.xmp"), kFile) << "the file keeps its key until the next store";
    EXPECT_EQ(none->shortcutId, CopySetData::kRefusedShortcutId);

    QKeySequence key(QStringLiteral("Ctrl+K"));
    EXPECT_EQ(controller->copySetNameForHotkey(key), QStringLiteral("CopySet|j"));
    // The window's own search reaches the copy sets as well and gives the same owner text.
    EXPECT_EQ(window->queueNameForHotkey(key), QStringLiteral("CopySet|j"));

    // The main window takes the key away (empty key for the copy set of that name).
    window->setHotkeyForQueue(QStringLiteral("copyset"), QStringLiteral("j"), QKeySequence());
    EXPECT_TRUE(j->hotkey.isEmpty());
    // Taking the key away returns the id to that of a new set, while a clash at load leaves the
    // refused id, as for "k" above.
    EXPECT_EQ(j->shortcutId, CopySetData::kNewShortcutId);
    EXPECT_TRUE(controller->shortcuts.isEmpty());
    // Filled beforehand to show that a search without a hit empties the owner instead of leaving
    // the old text.
    QString owner = QStringLiteral("stale");
    EXPECT_FALSE(controller->hotkeyInUse(key, owner));
    EXPECT_TRUE(owner.isEmpty());
    // Now free, so the other set can take it; a second key replaces its shortcut.
    EXPECT_TRUE(controller->setCopySetHotkey(key, k, false));
    EXPECT_TRUE(controller->shortcuts.contains(k->shortcutId));
    // A new key means a new shortcut object and thus a new id. The old one must leave both the map
    // and the window, otherwise Ctrl+K would still fire; the count of the window's children checks
    // the latter.
    const int first = k->shortcutId;
    QKeySequence other(QStringLiteral("Alt+K"));
    EXPECT_TRUE(controller->setCopySetHotkey(other, k, false));
    EXPECT_NE(k->shortcutId, first);
    EXPECT_EQ(controller->shortcuts.keys(), QList<int>{k->shortcutId});
    EXPECT_EQ(window->findChildren<QShortcut*>().size(), 1);
}

TEST_F(CopySets, AStoredSetReadsBackWholeWithNonAsciiText)
{
    // The text mixes characters of two, three and four UTF-8 bytes, the last of which takes two
    // QChars. The literal is split before "e" because that letter would otherwise be read as one
    // more hex digit of the escape.
    const QString title = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f""e aus \xe6\x9d\xb1\xe4\xba\xac \xe2\x80\x94 \xf0\x9f\x93\xb7");
    const QString name = QString::fromUtf8("Portr\xc3\xa4t \xe6\x9d\xb1");
    std::unique_ptr<CopySetData> set(newSet(name, 0.25, QKeySequence(QStringLiteral("Ctrl+Alt+7"))));
    set->settings->layers.value(0)->options->setString(QStringLiteral("City"), 0, title);
    set->copyLayers(CopySetData::HealCloneLayer);
    make();
    // save only borrows the set; the unique_ptr still owns it.
    ASSERT_TRUE(controller->save(set.get()));
    const QByteArray bytes = contents(name + ".xmp");
    EXPECT_FALSE(bytes.contains("<?xpacket")) << "no packet wrapper";
    EXPECT_TRUE(bytes.contains("Ctrl+Alt+7"));

    // Reads the folder again, so the checks below see only what the file holds.
    make();
    ASSERT_EQ(controller->count(), 1);
    CopySetData* back = controller->getData(0);
    EXPECT_EQ(back->name, name);
    bool found = false;
    EXPECT_EQ(back->settings->layers.value(0)->options->getString(QStringLiteral("City"), 0, found).toQString(), title);
    EXPECT_DOUBLE_EQ(exposureOf(back), 0.25);
    EXPECT_EQ(back->hotkey, QKeySequence(QStringLiteral("Ctrl+Alt+7")));
    EXPECT_EQ(back->copyLayersMode, CopySetData::HealCloneLayer);
}

TEST_F(CopySets, AddListStoresTheNewSetsAndRemovesOnlyFilesOfSetsThatAreGone)
{
    put("A.xmp", packet(0.1, "Ctrl+1", "0"));
    put("B.xmp", packet(0.2, "", "0"));
    put("junk.xmp", "not a packet");
    withWindow();
    make();
    ASSERT_EQ(controller->count(), 2);
    const int oldShortcut = controller->getData(0)->shortcutId;
    ASSERT_TRUE(controller->shortcuts.contains(oldShortcut));

    // Of the old sets A and B, A is renamed to Z with a new key and B stays as it is; C is new.
    // Afterwards Z.xmp and C.xmp must exist, and A.xmp must go because no set has that name any
    // more.
    QList<CopySetData*> list = copies();
    list[0]->name = list[0]->displayName = QStringLiteral("Z");
    list[0]->hotkey = QKeySequence(QStringLiteral("Ctrl+2"));
    list[0]->modified = true;
    list << newSet(QStringLiteral("C"), 0.3);
    EXPECT_TRUE(controller->addList(&list));

    EXPECT_FALSE(QFile::exists(file("A.xmp")));
    EXPECT_TRUE(QFile::exists(file("Z.xmp")));
    EXPECT_TRUE(QFile::exists(file("C.xmp")));
    EXPECT_EQ(contents("junk.xmp"), QByteArray("not a packet")) << "no set of the old list";
    // Without a sort argument QDir orders by name and ignores letter case, so "junk" stands
    // between "C" and "Z".
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"B.xmp", "C.xmp", "junk.xmp", "Z.xmp"}))
        << "no temporary file left";
    ASSERT_EQ(controller->count(), 3);
    for (CopySetData* set : controller->copySets)
        EXPECT_FALSE(set->modified) << set->name.toStdString();
    // The controller keeps the order of the list it was given, Z, B, C. Name order returns only
    // with the next load, as the last check shows.
    CopySetData* z = controller->getData(0);
    EXPECT_EQ(z->name, QStringLiteral("Z"));
    EXPECT_FALSE(controller->shortcuts.contains(oldShortcut));
    EXPECT_EQ(controller->shortcuts.keys(), QList<int>{z->shortcutId});
    EXPECT_EQ(window->findChildren<QShortcut*>().size(), 1);

    make();
    QStringList names;
    for (CopySetData* set : controller->copySets)
        names << set->name + "=" + set->hotkey.toString(QKeySequence::PortableText);
    EXPECT_EQ(names, (QStringList{"B=", "C=", "Z=Ctrl+2"}));
}

TEST_F(CopySets, AFailedStoreKeepsTheOldFiles)
{
    put("A.xmp", packet(0.1, "", "0"));
    put("B.xmp", packet(0.2, "", "0"));
    const QByteArray a = contents("A.xmp");
    const QByteArray b = contents("B.xmp");
    make();
    ASSERT_EQ(controller->count(), 2);

    // A renamed to a name that cannot be stored, B with settings that cannot be written.
    QList<CopySetData*> list = copies();
    list[0]->name = list[0]->displayName = QStringLiteral("../evil");
    delete list[1]->settings;
    list[1]->settings = new Settings(false);
    // Taken after the list was changed but before the store, so the comparison also catches a
    // stray temporary file.
    const QStringList before = entries();
    // No set in the list is called "A" any more, the very case in which the previous test sees
    // A.xmp removed. Here the file under the new name was never written, so removing the old one
    // would lose the set.
    EXPECT_FALSE(controller->addList(&list));
    EXPECT_EQ(contents("A.xmp"), a) << "the renamed set's old file stays while its new one is missing";
    EXPECT_EQ(contents("B.xmp"), b);
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(QFile::exists(home.path() + "/user/evil.xmp"));
    EXPECT_TRUE(logged("CopySetDataController::save - Error saving"));
    EXPECT_EQ(controller->count(), 2) << "kept in memory all the same";
}

TEST_F(CopySets, ANameMustBeOneFileNameOfTheFolder)
{
    make();
    // These are steps out of the folder, a subfolder, an absolute path, names that mean a folder,
    // the empty name and a hidden file. A hidden file could be written, but the loader skips such
    // files and the set would be gone at the next start.
    for (const char* name : {"../evil", "a/b", "", ".", "..", ".hidden", "/tmp/abs"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so the message found below belongs to this one.
        g_log.clear();
        std::unique_ptr<CopySetData> set(newSet(QString::fromUtf8(name), 0.5));
        const QStringList before = entries();
        EXPECT_FALSE(controller->save(set.get()));
        EXPECT_EQ(entries(), before);
        EXPECT_TRUE(logged("CopySetDataController::save - Error saving"));
    }
    EXPECT_FALSE(QFile::exists(home.path() + "/user/evil.xmp"));
    EXPECT_FALSE(QFile::exists("/tmp/abs.xmp"));
    EXPECT_FALSE(controller->save(nullptr));
}

TEST_F(CopySets, AStoreIntoAMissingOrReadOnlyFolderFailsAndKeepsTheOldFile)
{
    make();
    // The exposure differs from the 0.1 put on disk further down, so an overwritten file would
    // differ in its bytes.
    std::unique_ptr<CopySetData> set(newSet(QStringLiteral("A"), 0.9));
    // Removed only after make, since the store is meant to meet a folder that vanished while the
    // controller was alive.
    QDir(folder()).removeRecursively();
    EXPECT_FALSE(controller->save(set.get()));
    EXPECT_TRUE(logged("Could not open file: "));
    EXPECT_TRUE(logged("CopySetDataController::save - Error saving"));
    EXPECT_FALSE(QDir(folder()).exists()) << "the folder is not created";

    ASSERT_TRUE(QDir().mkpath(folder()));
    put("A.xmp", packet(0.1, "", "0"));
    const QByteArray old = contents("A.xmp");
    // The owner may still enter and list the folder but cannot create a file in it.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    g_log.clear();
    // As a user whom the folder's mode binds, also when the test runs as root.
    const int seen = testsupport::runUnprivileged(
        [&] { return (controller->save(set.get()) ? 1 : 0) | (logged("Could not open file: ") ? 2 : 0); },
        {home.path()});
    // Restored before any check can leave the test, because the temporary home cannot delete files
    // from a folder without write permission.
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (seen == testsupport::kNoUnprivilegedUser)
        GTEST_SKIP() << "no unprivileged user to save as";
    EXPECT_EQ(seen, 2) << "1: saved into a read-only folder, 2: the failure logged";
    EXPECT_EQ(contents("A.xmp"), old);
}

TEST_F(CopySets, WhileEditingTheKeyQueriesAnswerForTheCopies)
{
    put("A.xmp", packet(0.1, "Ctrl+1", "0"));
    withWindow();
    make();
    CopySetData* a = controller->getData(0);
    const int registered = a->shortcutId;
    QList<CopySetData*> page = copies();
    // The queries go to the copies only with both the list and the flag set. The list is a local
    // of this test, so the pointer has to be taken back before the copies are freed.
    controller->editList = &page;
    controller->editing = true;

    QKeySequence empty;
    QString owner;
    // An empty key is never in use, although sets without a key hold just that.
    EXPECT_FALSE(controller->hotkeyInUse(empty, owner));
    QKeySequence one(QStringLiteral("Ctrl+1"));
    EXPECT_TRUE(controller->hotkeyInUse(one, owner));
    EXPECT_EQ(owner, QStringLiteral("CopySet|A"));

    controller->setHotkeyForCopySet(QStringLiteral("A"), QKeySequence(QStringLiteral("Ctrl+9")));
    EXPECT_EQ(page[0]->hotkey, QKeySequence(QStringLiteral("Ctrl+9")));
    // A key changed this way does not mark the copy as modified.
    EXPECT_FALSE(page[0]->modified);
    EXPECT_EQ(a->hotkey, one) << "the set itself is not touched";
    EXPECT_EQ(a->shortcutId, registered);
    EXPECT_EQ(controller->shortcuts.keys(), QList<int>{registered});
    EXPECT_FALSE(controller->hotkeyInUse(one, owner)) << "the copies no longer hold it";
    QKeySequence nine(QStringLiteral("Ctrl+9"));
    EXPECT_EQ(controller->copySetNameForHotkey(nine), QStringLiteral("CopySet|A"));

    // The flag is still on while the list is gone, so the queries must cope with a null list. Only
    // a copy held Ctrl+9, so no owner is found.
    controller->editList = nullptr;
    EXPECT_FALSE(controller->hotkeyInUse(nine, owner));
    EXPECT_TRUE(controller->copySetNameForHotkey(nine).isEmpty());
    controller->editing = false;
    qDeleteAll(page);
}

TEST_F(CopySets, RecordOperations)
{
    CopySetData set;
    EXPECT_EQ(set.shortcutId, CopySetData::kNewShortcutId);
    // A mode outside 0 to 3 is ignored, not clamped: 4 does not become 3. The mode is reset before
    // each try so that every value starts from the same state.
    for (int mode : {4, -1, 100}) {
        set.copyLayers(CopySetData::CurrentLayer);
        set.copyLayers(mode);
        EXPECT_EQ(set.copyLayersMode, CopySetData::CurrentLayer) << mode;
    }
    set.copyLayers(3);
    EXPECT_EQ(set.copyLayersMode, CopySetData::HealCloneLayer);

    set.name = "n";
    set.displayName = "shown";
    set.hotkey = QKeySequence(QStringLiteral("Ctrl+Q"));
    set.modified = true;
    // The two ids differ so that it shows which one survives. An id belongs to the shortcut
    // registered for one record, and a copy that took it over would claim a shortcut that is not
    // its own.
    set.shortcutId = 17;
    set.settings = exposureSettings(0.7);
    CopySetData target;
    target.shortcutId = 5;
    // The target already has settings, so the copy has to replace them and not merely fill a null
    // pointer.
    target.settings = exposureSettings(0.1);
    set.copy(&target);
    EXPECT_EQ(target.shortcutId, 5);
    EXPECT_EQ(target.name, QStringLiteral("n"));
    EXPECT_EQ(target.displayName, QStringLiteral("shown"));
    EXPECT_EQ(target.hotkey, set.hotkey);
    EXPECT_TRUE(target.modified);
    EXPECT_EQ(target.copyLayersMode, CopySetData::HealCloneLayer);
    ASSERT_NE(target.settings, set.settings);
    EXPECT_DOUBLE_EQ(exposureOf(&target), 0.7);
    // Changing the source after the copy would show through if both records shared the options.
    set.settings->layers.value(0)->options->setDouble(QStringLiteral("exposureval"), 0, 0.2);
    EXPECT_DOUBLE_EQ(exposureOf(&target), 0.7) << "a deep copy";
}

} // namespace
