// Per-catalogue conditions: how conjunction and disjunction join texts and their bound values.
#include "Asset/RefinementStrings.h"

#include <gtest/gtest.h>

namespace {

// One database's condition: its id, the SQL text, and the values for the question marks in the
// order they stand in the text.
struct Entry
{
    unsigned long long db;
    QString text;
    QVariantList values;
};

// An entry with empty text stays in the set as a database without restriction, which differs from
// having no entry for it.
RefinementStrings make(const QList<Entry>& entries)
{
    RefinementStrings r;
    for (const Entry& e : entries)
        r.insert(e.db, RefinementCondition(e.text, e.values));
    return r;
}

struct Case
{
    const char* name;
    QList<Entry> left;
    // Either '&' or '|'; the loop treats whatever is not '&' as '|'.
    char op;
    QList<Entry> right;
    QList<Entry> expected;
};

TEST(RefinementStrings, OperatorsJoinTextsAndValuesInOrder)
{
    // Each list has as many values as its text has question marks: one, two and one. Joined texts
    // for a and b thus need a + b, three values, left side first.
    const QVariantList a{QStringLiteral("%dog%")}, b{QStringLiteral("%cat%"), 7}, c{3};
    // A database found on one side only keeps its condition under "and", but becomes unrestricted
    // under "or", because the side that does not name it lets everything through.
    const QList<Case> cases = {
        {"and: both sides, one side only", {{1, "A = ?", a}}, '&', {{1, "B = ? or B = ?", b}, {2, "C < ?", c}},
         {{1, "(A = ?) and (B = ? or B = ?)", a + b}, {2, "C < ?", c}}},
        {"or: both sides, other side unrestricted", {{1, "A = ?", a}}, '|', {{1, "B = ? or B = ?", b}, {2, "C < ?", c}},
         {{1, "(A = ?) or (B = ? or B = ?)", a + b}, {2, "", {}}}},
        {"and: nothing on the left", {}, '&', {{3, "X", {}}}, {{3, "X", {}}}},
        {"or: nothing on the left", {}, '|', {{3, "X", {}}}, {{3, "", {}}}},
        // An unrestricted entry is the condition 1, never an empty operand.
        {"and: empty left text", {{1, "", {}}}, '&', {{1, "X = ?", c}}, {{1, "(1) and (X = ?)", c}}},
        {"and: empty right text", {{1, "X = ?", c}}, '&', {{1, "", {}}}, {{1, "(X = ?) and (1)", c}}},
        {"or: both empty", {{1, "", {}}}, '|', {{1, "", {}}}, {{1, "(1) or (1)", {}}}},
        {"percent signs are taken literally", {{1, "%1 %2", {}}}, '&', {{1, "100%", {}}}, {{1, "(%1 %2) and (100%)", {}}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const RefinementStrings left = make(t.left), right = make(t.right);
        const RefinementStrings got = t.op == '&' ? (left & right) : (left | right);
        const RefinementStrings expected = make(t.expected);
        // Stops the test when the databases differ, as the loop below looks up only the expected
        // ones.
        ASSERT_EQ(got.keys(), expected.keys());
        for (auto db : expected.keys()) {
            EXPECT_EQ(got.value(db).text, expected.value(db).text) << db;
            EXPECT_EQ(got.value(db).values, expected.value(db).values) << db;
        }
        // Works on a copy so that left keeps its value, then checks that the assigning form gives
        // the same result as the binary one.
        RefinementStrings inPlace = left;
        if (t.op == '&')
            inPlace &= right;
        else
            inPlace |= right;
        EXPECT_TRUE(inPlace == got);
    }
}

TEST(RefinementStrings, ConjunctionWithOneCondition)
{
    // A single condition is applied to every database present, including the unrestricted 2, whose
    // empty text turns into 1. It adds no database, so an empty set stays empty.
    const RefinementStrings r = make({{1, "A = ?", {1}}, {2, "", {}}});
    const RefinementStrings got = r & RefinementCondition(QStringLiteral("V like ?"), {QStringLiteral("%x%")});
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.value(1).text, QStringLiteral("(A = ?) and (V like ?)"));
    EXPECT_EQ(got.value(1).values, (QVariantList{1, QStringLiteral("%x%")}));
    EXPECT_EQ(got.value(2).text, QStringLiteral("(1) and (V like ?)"));
    EXPECT_TRUE((RefinementStrings() & QStringLiteral("X")).keys().isEmpty());
}

TEST(RefinementStrings, EmptinessAndCopies)
{
    // Emptiness is about restriction, not the number of entries: one text that is not empty is
    // enough to make it false.
    EXPECT_TRUE(RefinementStrings().isEmpty());
    EXPECT_TRUE(make({{1, "", {}}, {2, "", {}}}).isEmpty());
    EXPECT_FALSE(make({{1, "", {}}, {2, "x", {}}}).isEmpty());
    // The union with an unrestricted side has an entry yet restricts nothing.
    const RefinementStrings u = RefinementStrings() | make({{3, "X", {}}});
    EXPECT_TRUE(u.isEmpty());
    EXPECT_TRUE(u.contains(3));

    RefinementStrings original = make({{1, "A", {}}});
    const RefinementStrings copy = original;
    // A plain string serves as a condition without values. The copy taken before must keep its own
    // text.
    original &= QStringLiteral("B");
    EXPECT_EQ(copy.value(1).text, QStringLiteral("A"));
    EXPECT_EQ(original.value(1).text, QStringLiteral("(A) and (B)"));
}

} // namespace
