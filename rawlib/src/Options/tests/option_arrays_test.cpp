// Array option values (element access, text and stream forms) and the option list dumps.
#include "OptionTestSupport.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

namespace {

// The text form gives rows, columns and then the elements row by row, while get() takes the column
// first. The index is row * columns + column, and only that index is checked: get(2, 0) is element
// 2, the value 3. Outside the block an integer array answers 65535, which a stored element may
// equal, and a real one -1.
TEST(OptionArrays, ElementAccessWalksRowMajor)
{
    int2Array a = intArray("2,2,1,2,3,4");
    EXPECT_EQ(a.get(1, 0), 2);
    EXPECT_EQ(a.get(0, 1), 3);
    EXPECT_EQ(a.get(2, 0), 3); // a column past the end reaches into the next row
    EXPECT_EQ(a.get(0, 2), 65535);
    EXPECT_EQ(a.get(-1, 0), 65535);
    a.set(5, 5, 9); // out of range: ignored
    EXPECT_EQ(a.toString(), "2,2,1,2,3,4");

    float2Array empty;
    EXPECT_DOUBLE_EQ(empty.get(0, 0), -1.0);
    EXPECT_EQ(empty.toString(), "0,0");
}

// Elements and dimensions are cut to 16 bits: 70000 becomes 70000 - 65536 = 4464, -1 becomes
// 65535, and 65537 rows become 1. Text that is no number counts as 0, and surplus elements are
// dropped. A row count of 0 is refused, but a lone "3" passes as three rows without columns.
TEST(OptionArrays, IntegerTextForms)
{
    struct Case {
        const char* text;
        bool ok;
        const char* back;
    };
    const Case cases[] = {
        {"1,3,7,8,9,10", true, "1,3,7,8,9"},
        {"2,2,70000,-1,0,1", true, "2,2,4464,65535,0,1"},
        {"x,3,1,2,3", false, "0,3"},
        {" 1 , 2 ,5, 6", true, "1,2,5,6"},
        {"65537,1,4", true, "1,1,4"},
        {"1,1,abc", true, "1,1,0"},
        {"3", true, "3,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int2Array a;
        // The flag starts as the opposite of what is expected, so a call that does not set it
        // fails the check.
        bool ok = !c.ok;
        a.setString(c.text, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(a.toString(), c.back);
    }
    // Empty text is refused before anything is changed, so the old contents stay.
    int2Array kept = intArray("1,1,5");
    bool ok = true;
    kept.setString("", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(kept.toString(), "1,1,5");
}

// The text form loses precision: 1234567 comes back as 1.23457e+06. Where the stored single
// precision has to survive, the stream form is the one to use.
TEST(OptionArrays, RealTextFormUsesSixSignificantDigits)
{
    EXPECT_EQ(floatArray("1,2,0.1,2.5").toString(), "1,2,0.1,2.5");
    float2Array a = floatArray("1,4,1234567,1.0,0.00001,x");
    EXPECT_EQ(a.toString(), "1,4,1.23457e+06,1,1e-05,0");
    bool ok = true;
    float2Array b;
    b.setString("x,y", ok); // the real form leaves ok to its caller
    EXPECT_TRUE(ok);
}

TEST(OptionArrays, TextAskingForMoreElementsThanItHoldsIsRefused)
{
    // Dimensions come from outside text (sidecars, settings rows); the block they ask for must
    // be held by the text, or a short text could demand gigabytes.
    for (const char* text : {"2,2,1,2,3", "300,300,1", "1,2", "-1,-1,4"}) {
        SCOPED_TRACE(text);
        // The array starts with contents so that a refusal can be seen to leave them in place.
        // "2,2,1,2,3", for instance, asks for four elements and brings three.
        int2Array i = intArray("1,1,9");
        bool ok = true;
        i.setString(text, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(i.toString(), "1,1,9");

        float2Array f = floatArray("1,1,0.5");
        ok = true;
        f.setString(text, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(f.toString(), "1,1,0.5");
    }
    // Just enough fields, and an empty trailing field, are still elements.
    bool ok = false;
    // The trailing comma makes a second, empty field, which fills the second of the two rows with
    // 0.
    int2Array exact;
    exact.setString("2,1,4,", ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(exact.toString(), "2,1,4,0");
}

// A copy has its own block, so writing to b must not show in a. Self-assignment must not release
// the block it is about to copy from.
TEST(OptionArrays, CopiesAndSelfAssignment)
{
    int2Array a = intArray("2,3,1,2,3,4,5,6");
    int2Array b(a);
    b.set(0, 0, 99);
    EXPECT_EQ(a.toString(), "2,3,1,2,3,4,5,6");
    EXPECT_EQ(b.get(0, 0), 99);
    a = a;
    EXPECT_EQ(a.toString(), "2,3,1,2,3,4,5,6");
    // Dimensions without elements are valid: three rows of no columns are copied as such, with a
    // null data pointer.
    int2Array rowsOnly = intArray("3,0");
    int2Array copy(rowsOnly);
    EXPECT_EQ(copy.rows(), 3);
    EXPECT_EQ(copy.columns(), 0);
    EXPECT_EQ(copy.data(), nullptr);
}

TEST(OptionArrays, StreamFormKeepsSinglePrecision)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << floatArray("1,1,0.1") << intArray("1,2,65535,7");
    }
    // Each array starts with two 16-bit counts, 4 bytes. The one real takes 8 and the two integers
    // 2 each, which makes 20 in all.
    EXPECT_EQ(bytes.size(), 4 + 8 + 4 + 4); // default streams write singles in 8 bytes
    QDataStream in(bytes);
    float2Array f;
    int2Array i;
    in >> f >> i;
    // The value passed through single precision, so it is the float nearest to 0.1 and not the
    // double.
    EXPECT_EQ(f.get(0, 0), 0.10000000149011612);
    EXPECT_EQ(i.toString(), "1,2,65535,7");
}

// A zero row count ends the read even though the header names 5 columns. The number after the
// header must remain for the next reader, or everything behind it in the stream would shift.
TEST(OptionArrays, ZeroHeaderLeavesTheTargetAndReadsOnlyTheHeader)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(0) << qint16(5) << qint16(42);
    }
    QDataStream in(bytes);
    int2Array target = intArray("1,1,9");
    in >> target;
    EXPECT_EQ(target.toString(), "1,1,9");
    qint16 next = 0;
    in >> next;
    EXPECT_EQ(next, 42);
}

// Read as unsigned 16-bit counts, -1 is 65535, so the header asks for over four billion elements
// while one follows. The stream must report the failure and the target keep what it had.
TEST(OptionArrays, TruncatedStreamDoesNotAllocateWhatItCannotHold)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(-1) << qint16(-1) << qint16(1);
    }
    QDataStream in(bytes);
    int2Array target = intArray("1,1,9");
    in >> target;
    EXPECT_NE(in.status(), QDataStream::Ok);
    EXPECT_EQ(target.toString(), "1,1,9");
}

TEST(OptionDumps, ListsExactlyThePresentOptions)
{
    processingTable();
    OptionList list(true);
    {
        MessageCatcher catcher;
        list.printOptions();
        // An empty list still prints an opening and a closing line; each option held adds one
        // between them, so three options make five messages below.
        ASSERT_EQ(catcher.messages().size(), 2);
        EXPECT_EQ(catcher.messages().at(0), "------- Option List -------------------------------------");
    }
    list.setInt("colormode", 0, 2);
    list.setInt("rating", 0, 0); // equal to its default, still listed
    list.setVariant("curvepoints", 0, QVariant::fromValue(intArray("1,2,3,4")));
    list.setString("title", 0, "t");
    // Once cleared, the title is no longer held and must appear in neither dump.
    list.clear("title", 0);
    MessageCatcher catcher;
    list.printOptions();
    ASSERT_EQ(catcher.messages().size(), 5);
    EXPECT_EQ(catcher.messages().at(1),
              "ID:  33 \tName:  \"colormode\" \tGroup:  \"Color Management\" \tValue:  \"2\"");
    EXPECT_TRUE(catcher.messages().at(3).endsWith("\tValue:  \"1,2,3,4\""));

    QString text;
    QDebug(&text) << list;
    EXPECT_TRUE(text.contains("\"colormode\""));
    EXPECT_FALSE(text.contains("\"title\""));
}

// Only the two array types are converted. Another variant, here a plain int, gives a null string
// and a logged message, which the test matches by its text.
TEST(OptionDumps, ArrayTextConversion)
{
    registerArrayTypes();
    EXPECT_EQ(BaseOptionList::myVarToString(QVariant::fromValue(intArray("1,2,3,4"))), "1,2,3,4");
    EXPECT_EQ(BaseOptionList::myVarToString(QVariant::fromValue(floatArray("1,1,0.5"))), "1,1,0.5");
    MessageCatcher catcher;
    EXPECT_TRUE(BaseOptionList::myVarToString(QVariant(3)).isNull());
    EXPECT_TRUE(catcher.saw("Unknown variant in strieng func"));
}

} // namespace
