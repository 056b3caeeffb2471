// Values, presence and merges of option lists; questions about options and access by name.
#include "OptionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Exercises OptionList over the shared option table: reading defaults, marking values present or
// absent, storing texts, merging lists and asking about options. Each test builds its own lists,
// so nothing a list stores carries over to the next test. SetUp calls processingTable() before a
// test body makes its first list. Options are addressed by id and owner or by name, and a getter's
// found result tells a held value from a default.
class OptionListTest : public ::testing::Test {
protected:
    void SetUp() override { processingTable(); }
};

// A list made with true holds nothing, yet its getters still return the table's defaults. Presence
// is reported apart from the value, so callers must look at found and not at what came back.
TEST_F(OptionListTest, NewListReadsDefaultsAsAbsent)
{
    OptionList list(true);
    EXPECT_EQ(list.count(), 0);
    // Starts as true so that the false checked below must have been written by getInt.
    bool found = true;
    EXPECT_EQ(list.getInt(33, 0, found), 1);
    EXPECT_FALSE(found);
    EXPECT_DOUBLE_EQ(list.getDouble("exposureval"), 0.5);
    EXPECT_TRUE(list.getBool("autoexposure"));
    EXPECT_EQ(QString(list.getString(60, 0, found)), "factory");
    EXPECT_FALSE(found);
    EXPECT_EQ(list.getVariant("curvepoints").value<int2Array>().toString(), "2,2,0,0,255,255");
}

// Presence and storage are separate states. Clearing an option hides its value without erasing it,
// which is why a later add brings the old 7 back instead of the default 1.
TEST_F(OptionListTest, PresenceFollowsSetClearAndAdd)
{
    OptionList list(true);
    bool found = false;
    ASSERT_TRUE(list.setInt(33, 0, 7, false));
    EXPECT_EQ(list.getInt(33, 0, found), 7);
    EXPECT_TRUE(found);
    EXPECT_TRUE(list.clear(33, 0));
    // A second clear returns false because the option is no longer present: the result says
    // whether something changed.
    EXPECT_FALSE(list.clear(33, 0));
    EXPECT_EQ(list.getInt(33, 0, found), 1);
    EXPECT_FALSE(found);
    EXPECT_TRUE(list.add(33, 0)); // the stored value shows again
    EXPECT_EQ(list.getInt(33, 0, found), 7);

    // Stored but marked absent: reads keep the default until added.
    ASSERT_TRUE(list.setInt(33, 0, 5, true));
    // Option 33 was present with 7 until the set with true as its last argument. That call both
    // stored 5 and took the presence away, so the read falls back to 1 and neither 7 nor 5 shows.
    EXPECT_EQ(list.getInt(33, 0, found), 1);
    EXPECT_FALSE(list.contains(33, 0));
    list.add(33, 0);
    EXPECT_EQ(list.getInt(33, 0, found), 5);

    // An empty text is a value of its own. It must read back as present and must not be replaced
    // by the default "factory".
    list.setString(60, 0, "", false);
    EXPECT_EQ(QString(list.getString(60, 0, found)), "");
    EXPECT_TRUE(found);
    // The two present options are 33, added again above, and 60, set to the empty text.
    EXPECT_EQ(list.count(), 2);
    list.clearAll();
    EXPECT_EQ(list.count(), 0);
}

// A setter whose type does not match the option, or whose key is unknown, returns false and leaves
// the list empty. A getter of the wrong type returns a zero or invalid value with found false, not
// a converted one.
TEST_F(OptionListTest, WrongTypesAndUnknownKeysChangeNothing)
{
    OptionList list(true);
    bool found = true;
    EXPECT_EQ(list.getInt(40, 0, found), 0); // a double option
    EXPECT_FALSE(found);
    // Set back to true, since the previous call left it false and the next check would otherwise
    // prove nothing.
    found = true;
    EXPECT_FALSE(list.getVariant(33, 0, found).isValid()); // an int option has no variant form, nor has its default
    EXPECT_FALSE(found);
    EXPECT_FALSE(list.setInt(60, 0, 3, false)); // a string option
    EXPECT_FALSE(list.setInt(9999, 0, 3, false));
    EXPECT_FALSE(list.setString(33, 0, "x", false));
    EXPECT_FALSE(list.setVariant(33, 0, QVariant(1), false));
    EXPECT_FALSE(list.add(9999, 0));
    EXPECT_FALSE(list.contains(9999, 0));
    EXPECT_FALSE(list.add(100000));
    // Takes the index that lookUp returns, not an id. An int option has a fixed size, so raw bytes
    // are refused for it.
    EXPECT_FALSE(list.setVariableBytes(list.constTable()->lookUp(33, 0), "ab", 2, false));
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.setInt("nosuchoption", 0, 3));
    EXPECT_FALSE(list.contains("nosuchoption", 0));
}

// Texts and variants lie in one shared area that grows and, with auto compaction on, is packed as
// values are rewritten. After each kind of move every option must still find its own record.
TEST_F(OptionListTest, TextsAndVariantsSurviveGrowthAndCompaction)
{
    OptionList list(true);
    // 2500 characters at two bytes each take 5000 bytes, more than the first 4096, so one write is
    // enough to force the growth.
    QString longText(2500, QChar('x'));
    list.setString("note", 0, "first");
    list.setString("title", 0, longText); // grows the area past its first 4096 bytes
    // Rewriting "note" behind the long title, with compaction still off, must leave the title
    // intact.
    list.setString("note", 0, "second");
    list.setVariant("curvepoints", 0, QVariant::fromValue(intArray("1,3,7,8,9")));
    EXPECT_EQ(QString(list.getString("title")), longText);
    EXPECT_EQ(QString(list.getString("note")), "second");

    // The result tells whether the setting changed: true when it is switched on, false when it was
    // on already. A new list starts with it off.
    EXPECT_TRUE(list.setAutoCompact(true));
    EXPECT_FALSE(list.setAutoCompact(true));
    // In place, longer, shorter, and the records behind a moved one.
    list.setString("note", 0, "SECOND");
    EXPECT_EQ(QString(list.getString("note")), "SECOND") << "rewritten in its own place";
    EXPECT_EQ(QString(list.getString("title")), longText);
    // "SECOND" had the length of "second" and fitted its old place. This text is longer, so its
    // record has to move; the following title then shrinks from 2500 characters to one.
    list.setString("note", 0, "a longer note than before");
    list.setString("title", 0, "t");
    list.setString("rights", 0, "r");
    list.setString("note", 0, "n");
    EXPECT_EQ(QString(list.getString("note")), "n");
    EXPECT_EQ(QString(list.getString("title")), "t");
    EXPECT_EQ(QString(list.getString("rights")), "r");
    EXPECT_EQ(list.getVariant("curvepoints").value<int2Array>().toString(), "1,3,7,8,9");
    EXPECT_TRUE(list.setAutoCompact(false));
    // A write after compaction is switched off again must still work on the packed area.
    list.setString("rights", 0, "r2");
    EXPECT_EQ(QString(list.getString("title")), "t");
    EXPECT_EQ(QString(list.getString("rights")), "r2");
}

// Adding marks an option present without giving it a record of its own. The first compacting write
// to it must therefore make a new record and not resize or overwrite the one its slot happens to
// refer to.
TEST_F(OptionListTest, CompactWriteOfAnAddedTextKeepsTheRecordItSharedByChance)
{
    // An added text that was never written points at whatever record lies at its slot; packing
    // it in must not take that record from the option that owns it.
    for (const char* title : {"xy", "xyz"}) { // a record of another length, and of the same
        SCOPED_TRACE(title);
        OptionList list(true);
        EXPECT_TRUE(list.setAutoCompact(true));
        list.setString("note", 0, "abc");
        list.setString("rights", 0, "r");
        // Makes "title" present before any text was written for it, which sets up the shared slot.
        EXPECT_TRUE(list.add(list.idFromName("title", 0), 0));
        // "xyz" is as long as the "abc" of the note, so a rewrite in place would fit and silently
        // change the note. "xy" is shorter and would shift what lies behind it.
        list.setString("title", 0, title);
        EXPECT_EQ(QString(list.getString("note")), "abc");
        EXPECT_EQ(QString(list.getString("rights")), "r");
        EXPECT_EQ(QString(list.getString("title")), title);
        // Lengthening the note moves records once more, which shows that the title and the rights
        // each have a correct position of their own.
        list.setString("note", 0, "a longer note");
        EXPECT_EQ(QString(list.getString("title")), title);
        EXPECT_EQ(QString(list.getString("rights")), "r");
    }
}

// Assignment copies the values and the presence marks, so neither list sees later changes to the
// other.
TEST_F(OptionListTest, CopiesAreIndependent)
{
    OptionList a(true);
    a.setString("note", 0, "mine");
    a.setInt("colormode", 0, 3);
    OptionList b(true);
    b = a;
    b.setString("note", 0, "theirs");
    b.clear("colormode", 0);
    EXPECT_EQ(QString(a.getString("note")), "mine");
    EXPECT_TRUE(a.contains("colormode", 0));
    EXPECT_EQ(QString(b.getString("note")), "theirs");
    // Self-assignment must not release the text area before copying from it.
    b = b;
    EXPECT_EQ(QString(b.getString("note")), "theirs");

    // A list made with false starts with every option of the table present, so its count equals
    // the table's.
    OptionList full(false);
    EXPECT_EQ(full.count(), processingTable()->count());
    EXPECT_TRUE(full.contains("cropon", 0));
}

// With true, update treats the incoming text as edits to a comma-separated list: a plain item is
// added, "-x" removes x and "--" drops everything gathered so far. With false the incoming text
// simply replaces the old one.
TEST_F(OptionListTest, ListMergeOfItemTexts)
{
    struct Case {
        const char* current;
        const char* delta;
        const char* result;
    };
    // The result is sorted and has no duplicates. In the first row "-b" takes b out of a,b,c and d
    // is added, giving a,c,d. In the last row "--" discards what is left of b,,a,b and c alone
    // remains. An empty delta still sorts, so c,a becomes a,c.
    const Case cases[] = {
        {"a,b,c", "-b,d", "a,c,d"}, {"a,b,c", "--,x", "x"}, {"a,b,c", "b,a", "a,b,c"},
        {"a,b,c", "-z", "a,b,c"},   {"c,a", "", "a,c"},     {"b,,a,b", "-a,--,c", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.delta);
        OptionList mine(true), theirs(true);
        mine.setString("keywordlist", 0, c.current);
        theirs.setString("keywordlist", 0, c.delta);
        mine.update(&theirs, true);
        EXPECT_EQ(QString(mine.getString("keywordlist")), c.result);
    }
    OptionList mine(true), theirs(true);
    mine.setString("keywordlist", 0, "a,b");
    theirs.setString("keywordlist", 0, "-a,c");
    mine.update(&theirs, false);
    // Without merging, "-a" is stored as plain text and removes nothing.
    EXPECT_EQ(QString(mine.getString("keywordlist")), "-a,c");
}

// update copies the options the other list holds, and removeUpdate takes those same options out
// again whatever their values are.
TEST_F(OptionListTest, UpdateRemoveUpdateAndCopyOption)
{
    OptionList base(true), delta(true);
    base.setInt("colormode", 0, 2);
    delta.setDouble("exposureval", 0, -1.25);
    delta.setBool("autoexposure", 0, false);
    delta.setVariant("gpsfloat", 0, QVariant::fromValue(floatArray("1,2,0.5,2.5")));
    base.update(&delta, false);
    // One option from the base and three from the delta.
    EXPECT_EQ(base.count(), 4);
    EXPECT_DOUBLE_EQ(base.getDouble("exposureval"), -1.25);
    EXPECT_FALSE(base.getBool("autoexposure"));
    EXPECT_EQ(base.getVariant("gpsfloat").value<float2Array>().toString(), "1,2,0.5,2.5");

    OptionList empty(true);
    // An empty list names no options, so nothing is removed.
    base.removeUpdate(&empty);
    EXPECT_EQ(base.count(), 4);
    base.removeUpdate(&delta);
    EXPECT_EQ(base.count(), 1);
    EXPECT_TRUE(base.contains("colormode", 0));

    // Copying an option the source does not hold copies the source's default.
    OptionList target(true);
    target.copyOption(&empty, 60, 0);
    EXPECT_TRUE(target.contains(60, 0));
    EXPECT_EQ(QString(target.getString("note")), "factory");
}

// Questions about an unknown option get fixed answers, not errors: it has no type, counts as
// layered and is not global.
TEST_F(OptionListTest, QuestionsAboutOptions)
{
    OptionList list(true);
    bool found = true;
    EXPECT_EQ(list.getType(9999, 0, found), OptionTable::NoType);
    EXPECT_FALSE(found);
    EXPECT_EQ(list.getType(60, 0, found), OptionTable::StringType);
    EXPECT_TRUE(found);
    EXPECT_FALSE(list.layered(33, 0)); // NotLayered
    EXPECT_TRUE(list.layered(9999, 0));
    EXPECT_FALSE(list.global(9999, 0));
    EXPECT_TRUE(list.isVariableSize(50, 0));
    EXPECT_FALSE(list.isVariableSize(33, 0));
    EXPECT_EQ(list.getDescription("title"), "dc:title");
    EXPECT_EQ(list.groupName("cropon", 0), "Crop");
    {
        // The catcher lives in its own block so that it sees just these two calls. An id of -1
        // gives empty texts and must report no message, although lookUp on a table does report a
        // negative id.
        MessageCatcher catcher;
        EXPECT_EQ(list.getGroup(-1, 0), "");
        EXPECT_EQ(list.getDescription(-1, 0, found), "");
        EXPECT_TRUE(catcher.messages().isEmpty());
    }

    // Both start with the opposite of what an empty list must give, so an output left unwritten is
    // noticed.
    unsigned any = 1, none = 0;
    list.flagsPresent(any, none);
    EXPECT_EQ(any, 0u);
    EXPECT_EQ(none, 0x7FFFFFFu);
    EXPECT_TRUE(list.filtersPresent().isEmpty());
    EXPECT_FALSE(list.groupPresent("Exposure", 0));

    list.setInt("colormode", 0, 2);
    list.setDouble("exposureval", 0, 1.0);
    list.flagsPresent(any, none);
    // The first result joins the flags of the present options, here bits 11, 12 and 19. The second
    // holds the flags that none of them has, within the 27 bits of 0x7FFFFFF, which leaves
    // 0x7F7E7FF.
    EXPECT_EQ(any, 0x81800u);
    EXPECT_EQ(none, 0x7FFFFFFu & ~0x81800u);
    EXPECT_EQ(list.filtersPresent(), QStringList({"CameraRgbToWorkingspace_Rendered", "Exposure"}));
    EXPECT_TRUE(list.groupPresent("Exposure", 5)); // the owner is not consulted
}

} // namespace
