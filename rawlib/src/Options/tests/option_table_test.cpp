// Declaring options, the value layout of a frozen table, and the variant-to-text registry.
#include "OptionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks how an OptionTable is filled, frozen and then read, and how variants become text. Options
// are declared first; finalize then fixes the place of each value and creates the default list,
// after which declaring more ends the process. This helper gives the byte position of an owner-0
// option in that layout, going from id to index to offset, and the tests call it on finalized
// tables.
int offsetOf(OptionTable& t, int id)
{
    return t.valueOffset(t.lookUp(id, 0));
}

// The default list does not exist until finalize has run. Even a table without options gets a
// block of 8 bytes, so the size is never zero.
TEST(OptionTable, EmptyTableFinalizesToEightBytes)
{
    OptionTable t;
    EXPECT_EQ(t.defaultList(), nullptr);
    ASSERT_TRUE(t.finalize());
    EXPECT_EQ(t.staticBlockSize(), 8);
    ASSERT_NE(t.defaultList(), nullptr);
    EXPECT_EQ(t.defaultList()->count(), 0);
}

// Bools take one byte each from offset 0, in the order they were declared, then come the string,
// the ints and the double. Bytes 0 to 2 are bools, byte 3 is padding, the string slot is at 4, the
// ints at 8 and 12 and the double at 16, which ends the block at 24.
TEST(OptionTable, LayoutPutsBoolsFirstAndAlignsDoubles)
{
    // Declared out of order on purpose: the layout walks the types, not the declarations.
    OptionTable t;
    t.addDouble(1, 0, "d", "", "", "", "", 0.5, 0);
    t.addInt(2, 0, "i1", "", "", "", "", 7, 0);
    t.addBool(3, 0, "b1", "", "", "", "", true, 0);
    t.addString(4, 0, "s", "", "", "", "", "x", 0);
    t.addBool(5, 0, "b2", "", "", "", "", false, 0);
    t.addInt(6, 0, "i2", "", "", "", "", 0, 0);
    t.addBool(7, 0, "b3", "", "", "", "", false, 0);
    ASSERT_TRUE(t.finalize());
    EXPECT_EQ(offsetOf(t, 3), 0);
    EXPECT_EQ(offsetOf(t, 5), 1);
    EXPECT_EQ(offsetOf(t, 7), 2);
    EXPECT_EQ(offsetOf(t, 4), 4);
    EXPECT_EQ(offsetOf(t, 2), 8);
    EXPECT_EQ(offsetOf(t, 6), 12);
    EXPECT_EQ(offsetOf(t, 1), 16);
    EXPECT_EQ(t.staticBlockSize(), 24);

    // The default list answers every default with found true.
    bool found = false;
    EXPECT_EQ(t.defaultList()->getInt(2, 0, found), 7);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(t.defaultList()->getDouble(1, 0, found), 0.5);
    EXPECT_EQ(QString(t.defaultList()->getString(4, 0, found)), "x");
}

// With four bools the next slot is at 8, not at 4, although the bools end exactly on a boundary of
// four. The int then ends at 12 and the block is rounded up to 16.
TEST(OptionTable, FourBoolsMoveTheNextSlotToEight)
{
    OptionTable t;
    for (int i = 0; i < 4; ++i)
        t.addBool(i, 0, QString("b%1").arg(i), "", "", "", "", false, 0);
    t.addInt(10, 0, "i", "", "", "", "", 0, 0);
    t.finalize();
    EXPECT_EQ(offsetOf(t, 10), 8);
    EXPECT_EQ(t.staticBlockSize(), 16);
}

// The capacity is shared by all types: a table full of ints refuses a double too. The refusal is a
// message and a false result, and the count stays as it was.
TEST(OptionTable, FullTableRefusesTheNextOption)
{
    OptionTable t;
    for (int i = 0; i < OptionTable::kCapacity; ++i)
        ASSERT_TRUE(t.addInt(i, 0, QString::number(i), "", "", "", "", 0, 0));
    MessageCatcher catcher;
    EXPECT_FALSE(t.addDouble(5000, 0, "extra", "", "", "", "", 0, 0));
    EXPECT_TRUE(catcher.saw("addDouble() - no room left in the option table"));
    EXPECT_EQ(t.count(), OptionTable::kCapacity);
}

// The name must be unique within one owner, so owner 3 may declare "gain" again while a second one
// for owner 0 is refused. Unlike a repeated id, a repeated name does not end the process.
TEST(OptionTable, NamesAreUniquePerOwner)
{
    OptionTable t;
    ASSERT_TRUE(t.addInt(1, 0, "gain", "", "Group A", "", "", 0, 0));
    {
        MessageCatcher catcher;
        EXPECT_FALSE(t.addInt(2, 0, "gain", "", "Group A", "", "", 0, 0));
        EXPECT_TRUE(catcher.saw("Option group - Group A - already contains an option with name - gain"));
        EXPECT_TRUE(catcher.saw("  Option was not registered."));
    }
    EXPECT_TRUE(t.addInt(2, 3, "gain", "", "Plugin", "", "", 0, 0));
    t.finalize();
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.idFromName("gain", 0), 1);
    EXPECT_EQ(t.idFromName("gain", 3), 2);
    EXPECT_EQ(t.idFromName("gain", 5), -1);
    // Names are matched with their case.
    EXPECT_EQ(t.idFromName("Gain", 0), -1);

    int id = 0, owner = 0;
    // The first argument is a row index in the order of declaration, not an id. Row 1 is the
    // plug-in's option with id 2, and index 2 lies past the end.
    ASSERT_TRUE(t.getIdGroup(1, id, owner));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(owner, 3);
    EXPECT_FALSE(t.getIdGroup(2, id, owner));
    // Despite its name this takes a row index as well: the option with id 1 is in "Group A", while
    // row 1 is in "Plugin".
    EXPECT_EQ(t.groupFromId(1), "Plugin");
    EXPECT_EQ(t.nameFromId(-1), "");
    EXPECT_EQ(t.properties(), QStringList({"gain", "gain"}));
}

// A negative id gives -1 like a key that is not found, but also leaves a message.
TEST(OptionTable, NegativeKeysAreReportedAndNotFound)
{
    OptionTable t;
    t.finalize();
    MessageCatcher catcher;
    EXPECT_EQ(t.lookUp(-1, 0), -1);
    EXPECT_TRUE(catcher.saw("id or owner < in lookup"));
}

// The QString holds five characters, yet the stored default is read as NUL-terminated text, so
// what follows the embedded NUL is lost.
TEST(OptionTable, StringDefaultStopsAtTheFirstNul)
{
    OptionTable t;
    QString withNul = QString("ab") + QChar(0) + QString("cd");
    t.addString(1, 0, "s", "", "", "", "", withNul, 0);
    t.finalize();
    bool found = false;
    EXPECT_EQ(QString(t.defaultList()->getString(1, 0, found)), "ab");
}

// EXPECT_DEATH runs each block in a child process and matches its error output, so each table has
// to be built inside the block. The three cases are a repeated id for one owner, a declaration
// after finalize and a second finalize.
TEST(OptionTableDeathTest, ProgrammingErrorsEndTheProcess)
{
    EXPECT_DEATH(
        {
            OptionTable t;
            t.addInt(1, 0, "a", "", "", "", "", 0, 0);
            t.addInt(1, 0, "b", "", "", "", "", 0, 0);
        },
        "Tried to index the same option twice: b");
    EXPECT_DEATH(
        {
            OptionTable t;
            t.finalize();
            t.addInt(1, 0, "late", "", "", "", "", 0, 0);
        },
        "Tried to add an index to a final table: late");
    EXPECT_DEATH(
        {
            OptionTable t;
            t.finalize();
            t.finalize();
        },
        "Tried to finalize a final table");
}

// Conversion goes through functions registered per type, so the array types have to be registered
// before their variants can become text.
TEST(VariantToString, BuiltInTypesAndRegisteredArrays)
{
    registerArrayTypes();
    EXPECT_EQ(variantToString(QVariant(5)), "5");
    EXPECT_EQ(variantToString(QVariant::fromValue(intArray("1,2,3,4"))), "1,2,3,4");

    struct Unregistered {
        int x = 0;
    };
    int type = qRegisterMetaType<Unregistered>("Unregistered");
    MessageCatcher catcher;
    // A null pointer makes QVariant hold a default-constructed value of the type. The result is a
    // null string, not merely an empty one, so failure can be told from empty text.
    EXPECT_TRUE(variantToString(QVariant(type, nullptr)).isNull());
    EXPECT_TRUE(catcher.saw("No registered function to convert Variant of type \"Unregistered\" to QString"));
}

} // namespace

