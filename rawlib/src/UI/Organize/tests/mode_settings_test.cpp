// The eight view-mode records: their defaults, the stored form and a save/load round trip.
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Organize/ModeSettings.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../../Globals/tests/XdgSandbox.h"

namespace {

// Gives each test a fresh table from createModes, while the settings store behind it belongs to
// the one Globals object that the tests share.
class Modes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        // A record left by an earlier test would be picked up by loadAllModes in place of the
        // defaults, so all eight keys go first.
        for (int i = 0; i < 8; ++i)
            globals->settings.remove("/UberWindow/layout" + QString::number(i));
        table = GlobalsServices::createModes();
    }
    void TearDown() override { GlobalsServices::destroyModes(table); }
    ModeSettings* table = nullptr;
};

TEST_F(Modes, NewTableHasInvalidSizesAndEmptyLists)
{
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i].windowSize, QSize(-1, -1));
        EXPECT_TRUE(table[i].outerSizes.isEmpty());
    }
}

TEST_F(Modes, DefaultsOfTheEightModesAndTheFallback)
{
    // Without a main window the screen's available size is the base.
    const QSize base = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Integer arithmetic, multiplied before dividing: a width of 1366 gives 102450 / 100 = 1024.
    const int c = base.width() * 75 / 100;
    struct Row { int mode, layout, spare; QList<int> outer, inner; int p0, p1; bool h0, h1; };
    // Mode 9 is outside the eight and takes the fallback, which is told apart by its five inner
    // sizes; the mode number itself is still kept as 9.
    const Row rows[] = {
        {0, 1, 1, {100, 100}, {100, 100}, 0, 0, true, false},
        {1, 3, 3, {100, c}, {c, 150}, 0, 1, false, false},
        {2, 3, 0, {100, 620}, {380, 100}, 0, 1, false, false},
        {3, 1, 1, {100, 100}, {100, 100}, 1, 0, true, false},
        {4, 2, 1, {100, 100}, {100, 100}, 0, 0, true, false},
        {5, 0, 1, {100, c}, {150, c}, 0, 1, false, false},
        {6, 3, 1, {100, 620}, {380, 100}, 0, 1, false, false},
        {7, 1, 1, {100, 100}, {400, 100}, 1, 0, true, false},
        {9, 2, 1, {100, 100}, {100, 100, 100, 100, 100}, 0, 0, true, false},
    };
    for (const Row& r : rows) {
        // A new record per row, so that no list or flag of the previous mode can satisfy the
        // checks.
        ModeSettings m;
        m.loadDefaultConfig(r.mode);
        EXPECT_EQ(m.mode, r.mode);
        EXPECT_EQ(m.layout, r.layout) << r.mode;
        EXPECT_EQ(m.spare, r.spare) << r.mode;
        EXPECT_EQ(m.outerSizes, r.outer) << r.mode;
        EXPECT_EQ(m.innerSizes, r.inner) << r.mode;
        EXPECT_EQ(m.priority[0], r.p0) << r.mode;
        EXPECT_EQ(m.priority[1], r.p1) << r.mode;
        EXPECT_EQ(m.hidden[0], r.h0) << r.mode;
        EXPECT_EQ(m.hidden[1], r.h1) << r.mode;
        EXPECT_EQ(m.windowSize, QSize(base.width() * 75 / 100, base.height() * 80 / 100));
    }
}

TEST_F(Modes, SavedRecordsComeBackWithTheirInnerSizesInPlace)
{
    ModeSettings::loadAllModes(table);
    table[3].layout = 0;
    table[3].spare = 7;
    table[3].windowSize = QSize(640, 480);
    table[3].outerSizes = {321};            // the outer splitter holds one pane
    table[3].innerSizes = {222, 333};
    table[3].priority[0] = 1;
    table[3].priority[1] = 0;
    table[3].hidden[0] = false;
    // One size more than a stored record has room for: 10 and 20 survive the round trip, 30 is
    // dropped.
    table[5].innerSizes = {10, 20, 30};
    ModeSettings::saveAllModes(table);

    const QStringList stored = globals->settings.value("/UberWindow/layout3").toStringList();
    // Thirteen strings: a leading 1, layout, spare, width, height, two priorities, two hidden
    // flags, two outer and two inner sizes. The missing second outer size is written as 0, which
    // keeps 222 and 333 at their own positions.
    EXPECT_EQ(stored, QStringList({"1", "0", "7", "640", "480", "1", "0", "0", "0", "321", "0", "222", "333"}));

    // A second table proves that the values come from the settings and not from memory. TearDown
    // frees only the first, so this one is destroyed below.
    ModeSettings* again = GlobalsServices::createModes();
    ModeSettings::loadAllModes(again);
    EXPECT_EQ(again[3].layout, 0);
    EXPECT_EQ(again[3].spare, 7);
    EXPECT_EQ(again[3].windowSize, QSize(640, 480));
    EXPECT_EQ(again[3].outerSizes, QList<int>({321, 0}));
    EXPECT_EQ(again[3].innerSizes, QList<int>({222, 333}));
    EXPECT_EQ(again[3].priority[0], 1);
    EXPECT_FALSE(again[3].hidden[0]);
    EXPECT_EQ(again[5].innerSizes, QList<int>({10, 20}));
    GlobalsServices::destroyModes(again);
}

TEST_F(Modes, ShortOrForeignRecordsFallBackToDefaults)
{
    // Three entries are too few for a record, so its layout 0 must not replace the default 3.
    globals->settings.setValue("/UberWindow/layout2", QStringList({"1", "0", "0"}));
    // Full length, but led by 2 where saved records have 1; the layout 0 inside must be ignored as
    // well.
    globals->settings.setValue("/UberWindow/layout6",
                               QStringList({"2", "0", "0", "1", "1", "0", "0", "0", "0", "1", "1", "1", "1"}));
    ModeSettings::loadAllModes(table);
    EXPECT_EQ(table[2].layout, 3);
    EXPECT_EQ(table[2].innerSizes, QList<int>({380, 100}));
    EXPECT_EQ(table[6].layout, 3);
}

TEST_F(Modes, ClearingEmptiesTheSizeLists)
{
    // A new table's lists are already empty, so the defaults are loaded first to give the clearing
    // something to remove.
    ModeSettings::loadAllModes(table);
    GlobalsServices::clearModeLists(table);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(table[i].outerSizes.isEmpty());
        EXPECT_TRUE(table[i].innerSizes.isEmpty());
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
