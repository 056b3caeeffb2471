// The function-table interface: a plug-in built against the kit's record registers and calls
// one slot of each table; the tables' edge cases; the record's layout.
#include "Utilities/Image/BImage.h"
#include "Utilities/BString.h"
#include "Plugins/FunctionTables.h"
#include "Globals/Globals.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginFileData.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the C-style function tables first by calling them directly and then through a real shared
// library. Objects pass through the tables as integer handles: an object's address for strings,
// images, widgets and option lists, and for a plug-in its record's address until registration
// ends, then its small number. The fixture supplies a fresh Globals in a sandbox, where tests that
// need a PluginManager hang their own. Order matters in the pipe tests: plug-ins are loaded or
// admitted first, then initPipeStages collects their routines, and a Pipe built afterwards
// contains them.
void ensureApplication()
{
    // QApplication keeps references to argc and argv for its whole life, so all three are static
    // rather than locals that would end with this call.
    static int argc = 1;
    static char name[] = "function_tables_test";
    static char* argv[] = {name, nullptr};
    // The static initializer runs once, and creates nothing if an application already exists,
    // because Qt allows a single instance.
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

// Mirror of the struct of the same name in the plug-in, read through a cast pointer: order, types
// and sizes of the fields must match on both sides. The start values of the checked fields differ
// from the expected results, such as -1 for a width that should be 0, so a call that was never
// made fails the test.
struct KitTableState
{
    int strLength = -1;
    int imageWidth = -1;
    int tileX = 0;
    int registered = 0;
    int memoryZero = -1;
    int containsWithoutList = -1;
    int comboCount = -1;
    long long comboOfNothing = -1;
    int buildDefaults = -1;
    int unregistered = 0;
    // Set to 1 if the record's handle equalled its own address during RegisterPlugin, otherwise 0.
    int handleAtRegistration = 0;
    int64_t handleAfter = 0;
    DorrinPluginData* record = nullptr;
};

// Gives each test its own global state, because the table functions reach the plug-in manager
// through globals and not through a parameter.
class FunctionTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globals = new Globals;
        globals->systemHome = sandboxPath("system");
        globals->userHome = sandboxPath("user");
    }
    void TearDown() override
    {
        // The manager is a local of the test body and is already destroyed here, so its pointer is
        // cleared before globals itself goes.
        globals->pluginManager = nullptr;
        delete globals;
        globals = nullptr;
    }
    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

// Separately built plug-ins reach the slots by their offset in the record, so size, version and
// positions are a binary contract.
TEST(FunctionTableRecord, LayoutAndConstruction)
{
    Plugin record(static_cast<PluginLibrary*>(nullptr));
    EXPECT_EQ(sizeof(DorrinPluginData), 3192u);
    // A new record is its own handle; loading replaces this by the plug-in's number.
    EXPECT_EQ(record.data.handle, BHandle(&record.data));
    EXPECT_EQ(record.data.version, 7);
    EXPECT_EQ(record.data.size, 3192);
    // The name is an allocated empty string, not handle 0, so a plug-in can write into it at once.
    ASSERT_NE(record.data.name, 0);
    EXPECT_EQ(BStringLength(record.data.name), 0);
    EXPECT_EQ(record.data.strings.alloc, &BStringAlloc);
    EXPECT_EQ(record.data.settingsWidgets.setLabelText, &BSettingsWidgetSetLabelText);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record.data);
    // Two ranges must stay zero in a fresh record: 256 bytes from offset 80 and the last 512
    // bytes, from 2680 to the end at 3192.
    for (size_t i = 80; i < 336; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    for (size_t i = 2680; i < 3192; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(FunctionTableSlots, StringsImagesTilesMemory)
{
    const BHandle abc = BStringAllocFromAscii("abc");
    EXPECT_EQ(BStringLength(abc), 3);
    EXPECT_STREQ(BStringAscii(abc), "abc");
    // The copy is independent: the appends below change it, while abc still supplies "abc" for the
    // second concatenation.
    const BHandle same = BStringDup(abc);
    EXPECT_EQ(BStringCompare(abc, same), 0);
    // Handle 0 and a null C string compare as different (1), not as an error or as equal.
    EXPECT_EQ(BStringCompare(abc, 0), 1);
    EXPECT_EQ(BStringCompareCString(abc, "abc"), 0);
    EXPECT_EQ(BStringCompareCString(abc, nullptr), 1);
    BStringConcatCString(same, "d");
    EXPECT_EQ(BStringCompareCString(same, "abcd"), 0);
    const unsigned short* u = BStringUCS2(same);
    EXPECT_EQ(u[0], 'a');
    // The four letters fill units 0 to 3, so unit 4 must be the terminator.
    EXPECT_EQ(u[4], 0);
    // The cached unicode form follows a concatenation.
    EXPECT_EQ(QString::fromUtf16(BStringUnicode(same)), QStringLiteral("abcd"));
    BStringConcat(same, abc);
    EXPECT_EQ(QString::fromUtf16(BStringUnicode(same)), QStringLiteral("abcdabc"));
    BStringFree(abc);
    BStringFree(same);

    // The row holds 496 pixels plus a border of 4 on both sides, 504 in all; the word count must
    // be half of the byte count because samples have 2 bytes.
    BImage wide(1, 496, 2, 1, 2, false, 4); // 504 samples of 2 bytes: 1008 bytes a row
    EXPECT_EQ(BImageRowWords(BHandle(&wide)), BImageRowBytes(BHandle(&wide)) / 2);
    BImage planar(1, 10, 4, 3, 2, true, 2);
    EXPECT_EQ(BImagePlaneBytes(BHandle(&planar)), planar.planeBytes);
    EXPECT_EQ(BImagePlaneWords(BHandle(&planar)), planar.planeBytes / 2);
    EXPECT_EQ(BImagePlaner(BHandle(&planar)), 1);
    // Handle 0 is accepted by these slots. Sizes answer 0, but coordinates answer -1, because 0 is
    // a valid column or row.
    EXPECT_EQ(BImageWidth(0), 0);
    EXPECT_EQ(BTileGetX(0), -1);
    EXPECT_EQ(BTileGetY(0), -1);
    EXPECT_EQ(BTileActiveSize(0), 0);
    // A request for zero bytes yields handle 0 and no block, so there is nothing to free.
    EXPECT_EQ(BMemoryAlloc(0), 0);
    const BHandle block = BMemoryAlloc(16);
    EXPECT_EQ(BMemoryPtr(block), reinterpret_cast<void*>(block));
    BMemoryFree(block);
}

TEST(FunctionTableSlots, ComboBoxes)
{
    ensureApplication();
    QComboBox box;
    // Positions outside the box are clamped: -3 goes to the front and 99 to the end, which leaves
    // a, b, c.
    BComboBoxAppend(BHandle(&box), "b", 0);
    BComboBoxAppend(BHandle(&box), "a", -3); // first
    BComboBoxAppend(BHandle(&box), "c", 99); // appended
    ASSERT_EQ(BComboBoxCount(BHandle(&box)), 3);
    EXPECT_EQ(box.itemText(0), QStringLiteral("a"));
    EXPECT_EQ(box.itemText(2), QStringLiteral("c"));
    // A plug-in's own changes of the box are no user's choice: they signal nothing.
    int signalled = 0;
    // Connected after the box is filled, so the count covers only the selections and the insertion
    // up to its check below.
    QObject::connect(&box, QOverload<int>::of(&QComboBox::currentIndexChanged), [&] { ++signalled; });
    const BHandle text = BStringAllocFromAscii("c");
    BComboBoxSetText(BHandle(&box), text);
    EXPECT_EQ(BComboBoxGetPos(BHandle(&box)), 2);
    // The first item is chosen by its text as well; a text the box lacks keeps the choice.
    const BHandle first = BStringAllocFromAscii("a");
    BComboBoxSetText(BHandle(&box), first);
    EXPECT_EQ(BComboBoxGetPos(BHandle(&box)), 0);
    const BHandle missing = BStringAllocFromAscii("zz");
    BComboBoxSetText(BHandle(&box), missing);
    EXPECT_EQ(BComboBoxGetPos(BHandle(&box)), 0);
    // The target string is overwritten, not appended to: it held "zz" and now holds the chosen
    // "a".
    BComboBoxGetText(BHandle(&box), missing);
    EXPECT_EQ(BStringCompareCString(missing, "a"), 0);
    // The box now reads a, x and c around "b" as a, b, x, c, which moves "c" from position 2 to 3.
    BComboBoxAppend(BHandle(&box), "x", 2); // between "b" and "c"
    EXPECT_EQ(box.itemText(2), QStringLiteral("x"));
    EXPECT_EQ(signalled, 0);
    BStringFree(first);
    BStringFree(missing);
    BComboBoxSetText(BHandle(&box), text);
    EXPECT_EQ(BComboBoxGetPos(BHandle(&box)), 3);
    // Reading the UTF-16 form here makes it exist before the next call rewrites the string;
    // otherwise the checks after it could not detect a stale form.
    ASSERT_EQ(QString::fromUtf16(BStringUnicode(text)), QStringLiteral("c"));
    BComboBoxGetTextItem(BHandle(&box), text, 1);
    EXPECT_EQ(BStringCompareCString(text, "b"), 0);
    // The UTF-16 forms follow a string another table wrote.
    EXPECT_EQ(QString::fromUtf16(BStringUnicode(text)), QStringLiteral("b"));
    EXPECT_EQ(QString::fromUtf16(BStringUCS2(text)), QStringLiteral("b"));
    BStringFree(text);
    BComboBoxClear(BHandle(&box));
    EXPECT_EQ(BComboBoxCount(BHandle(&box)), 0);
}

TEST_F(FunctionTables, RegistrationAndButtons)
{
    PluginManager manager;
    globals->pluginManager = &manager;
    Plugin record(static_cast<PluginLibrary*>(nullptr));
    const BHandle address = BHandle(&record.data);
    // Stage 651 lies just past the last accepted one and is ignored without a trace in the record.
    BRegisterPipeRoutines(address, nullptr, 651, 1);
    EXPECT_TRUE(record.pipeRoutines.isEmpty());
    BRegisterPipeRoutines(address, nullptr, 100, 1);
    // A second registration for a stage replaces the first, so priority 5 remains and not 1.
    BRegisterPipeRoutines(address, nullptr, 100, 5);
    EXPECT_EQ(record.stagePriorities.value(100), 5);
    EXPECT_EQ(BRegisterButtonCallBackRoutine(address, nullptr, "go"), 0);
    // A button name can be registered once per plug-in; the repeat fails with -1, as does a call
    // with handle 0.
    EXPECT_EQ(BRegisterButtonCallBackRoutine(address, nullptr, "go"), -1);
    EXPECT_EQ(BRegisterButtonCallBackRoutine(0, nullptr, "go"), -1);
    EXPECT_EQ(BRegisterSettingsButtonCallBackRoutine(address, nullptr, "set", 3), 0);
    // The value is stored under handle and name together, so equal button names of two plug-ins do
    // not collide.
    EXPECT_EQ(manager.settingsButtonValues.value(PluginManager::ButtonKey(qint64(address), BString("set"))), 3);
}

// The pipes in this test are built but not run, so the routine only has to be a non-null address.
int stageRoutine(DorrinPluginData*, BPluginPipeData*) { return 0; }

// Stage routines stand before their step in priority order, the highest furthest from it; among
// equal priorities in load order, so that the plug-in loaded last is nearest the step. At "End"
// they follow one another in the order collected: later loads first.
TEST_F(FunctionTables, StageRoutinesOfOnePriorityStandInTheirLoadOrder)
{
    PluginManager manager;
    globals->pluginManager = &manager;
    // The order here is the load order; D is loaded third, with the highest priority, to tell the
    // two sorting rules apart.
    const struct
    {
        const char* name;
        int priority;
    } loaded[] = {{"A", 0}, {"B", 0}, {"D", 5}, {"C", 0}};
    for (const auto& l : loaded) {
        const QString name = QString::fromLatin1(l.name);
        auto* library = new PluginLibrary(dir.path() + QLatin1Char('/') + name);
        library->pluginData = new Plugin(name);
        library->pluginData->pipeRoutines.insert(150, &stageRoutine);
        library->pluginData->stagePriorities.insert(150, l.priority);
        // No priority is set for the last stage, so D's 5 counts only at stage 150.
        library->pluginData->pipeRoutines.insert(Plugin::kLastStage, &stageRoutine);
        manager.enter(library, name, QStringLiteral("org.") + name, name);
        manager.admit(library);
    }
    // Runs after all four are admitted, and before the pipe below is built from the collected
    // stages.
    manager.initPipeStages();
    Pipe pipe(false);
    QStringList names;
    for (PipeFilter* filter : pipe.filters())
        names << filter->name();
    const int step = names.indexOf(QStringLiteral("WhiteBalance"));
    // indexOf gives -1 for a missing step; requiring 4 keeps the slice below inside the list.
    ASSERT_GE(step, 4) << names.join(QLatin1Char(' ')).toStdString();
    // D comes first with priority 5, then A, B and C with priority 0 in load order, C being
    // nearest the step.
    EXPECT_EQ(names.mid(step - 4, 5), QStringList({QStringLiteral("D:150"), QStringLiteral("A:150"), QStringLiteral("B:150"),
                                                   QStringLiteral("C:150"), QStringLiteral("WhiteBalance")}));
    // Loaded as A, B, D, C, the routines appear here exactly reversed.
    EXPECT_EQ(names.mid(names.size() - 4), QStringList({QStringLiteral("C:650"), QStringLiteral("D:650"),
                                                        QStringLiteral("B:650"), QStringLiteral("A:650")}));
}

// Follows one plug-in through its whole life: bundle on disk, loading, registration, options,
// stage in a pipe and cleanup.
TEST_F(FunctionTables, AFunctionTablePluginRegistersAndCallsEachTable)
{
    const QString bundle = dir.path() + QStringLiteral("/plugins/Table.kvplugin");
    QDir().mkpath(bundle + QStringLiteral("/lib"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KIT_TABLE_PLUGIN), bundle + QStringLiteral("/lib/table.so")));
    PluginFileData manifest;
    manifest.setName(QStringLiteral("KitTable"));
    manifest.setIdentifier(QStringLiteral("org.kit.table"));
    // The library path in the manifest is relative to the bundle folder.
    manifest.setLinuxLibFile(QStringLiteral("lib/table.so"));
    ASSERT_TRUE(manifest.save(bundle));

    PluginManager manager;
    globals->pluginManager = &manager;
    manager.loadPluginsInFolder(dir.path() + QStringLiteral("/plugins"));
    manager.initPipeStages();
    PluginLibrary* library = manager.lib(QStringLiteral("KitTable"));
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library->pluginData, nullptr);
    EXPECT_EQ(library->number, 2);
    EXPECT_EQ(manager.groupId(QStringLiteral("KitTableGroup")), 2);
    EXPECT_EQ(library->pluginData->data.handle, 2); // the number after registration
    // Opening a file that is already loaded gives the same library image, so the state read here
    // is the one the manager's calls wrote to.
    QLibrary code(library->fileName());
    auto* state = reinterpret_cast<KitTableState* (*)()>(code.resolve("kitTableState"))();
    EXPECT_EQ(state->handleAtRegistration, 1);
    // "KitTable" has 8 letters, so the name written through the table was also read back through
    // it.
    EXPECT_EQ(state->strLength, 8);
    EXPECT_EQ(state->imageWidth, 0);
    EXPECT_EQ(state->tileX, -1);
    EXPECT_EQ(state->memoryZero, 0);
    EXPECT_EQ(state->containsWithoutList, 0);
    EXPECT_EQ(state->comboCount, 0);
    EXPECT_EQ(state->comboOfNothing, 0);
    EXPECT_EQ(library->pluginData->pipeRoutines.keys(), QList<int>{150});

    // Its options come through "buildDefaults" and the add-option table, in its group.
    OptionList::buildFactoryDefaults();
    // During buildDefaults the record already carries the number, no longer the address.
    EXPECT_EQ(state->handleAfter, 2);
    EXPECT_EQ(state->buildDefaults, 0);
    EXPECT_TRUE(library->error.isEmpty());
    EXPECT_EQ(PluginHubImpl::instance()->optionIdForName(QStringLiteral("kittablelevel"), 2), 1);
    OptionList list(true);
    int level = 0;
    // False means that the list holds no value of its own; level still receives the registered
    // default, 4.
    EXPECT_FALSE(BGetOptionInt(BHandle(&list), 1, 2, level));
    EXPECT_EQ(level, 4);
    BSetOptionInt(BHandle(&list), 1, 2, 6);
    EXPECT_TRUE(BGetOptionInt(BHandle(&list), 1, 2, level));
    EXPECT_EQ(level, 6);
    BSetOptionInt(BHandle(&list), 1, 0, 9); // group 0 is never changed through a plug-in handle
    EXPECT_FALSE(BGetOptionInt(BHandle(&list), 1, 7, level)); // number 7 is not registered
    // An unregistered number cannot add an option either.
    EXPECT_EQ(BAddIntOption(7, 2, "x", "X", "g", "", 0, 0), -1);
    const BHandle name = BStringAllocFromAscii("kittablelevel");
    EXPECT_EQ(BGetOptionIDByName(name, 2), 1);
    BStringFree(name);

    // The option table on a list that holds a few of the library's options (group 0, handle 0)
    // and the plug-in's level: each handle reads its own group, only a registered plug-in's own
    // options change, and no call needs a list.
    {
        OptionList values(true);
        // Shares id 1 with the plug-in's level, so only the group keeps the two apart.
        values.setBool(OptionId::kHasSettings, 0, true, false); // the same id as the level
        values.setDouble(OptionId::kExposureval, 0, 1.5, false);
        values.setString(OptionId::kProfilemake, 0, QStringLiteral("Maker"), false);
        BSetOptionInt(BHandle(&values), 1, 2, 6);
        const BHandle l = BHandle(&values);
        // Each row varies list, id or plug-in handle; the text names the failing row.
        const struct
        {
            const char* what;
            BHandle list;
            int id;
            BHandle plugin;
            bool contained;
        } cases[] = {
            {"the plug-in's level", l, 1, 2, true},
            {"an id its group lacks", l, 99, 2, false},
            {"the library's option of the same id", l, 1, 0, true},
            {"the library's exposure", l, OptionId::kExposureval, 0, true},
            {"the library's exposure is no option of the plug-in", l, OptionId::kExposureval, 2, false},
            {"a library option the list does not hold", l, OptionId::kAutorotate, 0, false},
            {"an unregistered number", l, 1, 7, false},
            {"no list", 0, 1, 2, false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(BOptionListContains(c.list, c.id, c.plugin), c.contained) << c.what;

        bool flag = false;
        double exposure = 0;
        const BHandle text = BStringAlloc();
        EXPECT_TRUE(BGetOptionBool(l, 1, 0, flag));
        EXPECT_TRUE(flag);
        EXPECT_TRUE(BGetOptionDouble(l, OptionId::kExposureval, 0, exposure));
        EXPECT_DOUBLE_EQ(exposure, 1.5);
        EXPECT_TRUE(BGetOptionString(l, OptionId::kProfilemake, 0, text));
        EXPECT_EQ(reinterpret_cast<BString*>(text)->toQString(), QStringLiteral("Maker"));
        EXPECT_FALSE(BGetOptionBool(l, 1, 7, flag));
        EXPECT_FALSE(BGetOptionDouble(l, OptionId::kExposureval, 7, exposure));
        EXPECT_FALSE(BGetOptionString(l, OptionId::kProfilemake, 7, text));
        // The number 2 is registered, but the exposure exists in group 0 alone, so the lookup
        // fails instead of falling back.
        EXPECT_FALSE(BGetOptionDouble(l, OptionId::kExposureval, 2, exposure)) << "not of the plug-in's group";
        EXPECT_FALSE(BGetOptionBool(0, 1, 0, flag));
        EXPECT_FALSE(BGetOptionDouble(0, OptionId::kExposureval, 0, exposure));
        EXPECT_FALSE(BGetOptionString(0, OptionId::kProfilemake, 0, text));
        // A string result needs a target; handle 0 makes the call fail even though the option is
        // present.
        EXPECT_FALSE(BGetOptionString(l, OptionId::kProfilemake, 0, 0));

        // Neither through handle 0, nor an unregistered number, nor without a list.
        const BHandle other = BStringAllocFromAscii("Other");
        // Every setter is tried with values that differ from the stored ones, so a write that got
        // through would show in the checks below.
        for (BHandle refused : {BHandle(0), BHandle(7)}) {
            BSetOptionBool(l, 1, refused, false);
            BSetOptionDouble(l, OptionId::kExposureval, refused, 3.0);
            BSetOptionString(l, OptionId::kProfilemake, refused, other);
            BSetOptionInt(l, 1, refused, 9);
        }
        BSetOptionBool(0, 1, 2, false);
        BSetOptionDouble(0, 1, 2, 3.0);
        BSetOptionString(0, 1, 2, other);
        BSetOptionInt(0, 1, 2, 9);
        bool found = false;
        // Read directly from the list, not through the table, so the check does not depend on the
        // functions under test. Each call overwrites found; the final check covers only the last
        // one.
        EXPECT_TRUE(values.getBool(OptionId::kHasSettings, 0, found));
        EXPECT_DOUBLE_EQ(values.getDouble(OptionId::kExposureval, 0, found), 1.5);
        EXPECT_EQ(values.getString(OptionId::kProfilemake, 0, found).toQString(), QStringLiteral("Maker"));
        EXPECT_EQ(values.getInt(1, 2, found), 6);
        EXPECT_TRUE(found);
        BStringFree(other);
        BStringFree(text);
    }

    // Its stage routine stands directly before the step of its stage in a pipe built now.
    {
        Pipe pipe(false);
        ASSERT_TRUE(pipe.hasFilter(QStringLiteral("KitTable:150")));
        // Steps are numbered along the pipe, so a difference of 1 leaves no room for another
        // filter in between.
        EXPECT_EQ(pipe.filter(QStringLiteral("KitTable:150"))->step() + 1,
                  pipe.filter(QStringLiteral("WhiteBalance"))->step());
    }

    // The state is still readable afterwards because code holds the library loaded too.
    manager.cleanup();
    EXPECT_EQ(state->unregistered, 1);
    EXPECT_TRUE(manager.pipeStages().isEmpty());
    // Cleanup resets the name handle to 0, while the library object and its record still exist.
    EXPECT_EQ(library->pluginData->data.name, 0);
}

} // namespace

// Settings and installation folders live in a sandbox of the program's own.
LMV_XDG_SANDBOX_MAIN
