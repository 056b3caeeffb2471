// The processing option catalogue against the rows it must declare, and the processing option
// list over it: presence of new lists, group lists, comparisons and the row declaration rule.
#include "Options/OptionIds.h"
#include "Options/OptionList.h"

#include <gtest/gtest.h>

namespace {

// One catalogue row as text. The default value is checked against s_table and the neutral value
// against s_ZeroTable; all the other fields must be the same in both tables.
struct ExpectedRow {
    int id;
    const char* name;
    const char* type;
    const char* defaultValue;
    const char* neutralValue;
    const char* displayName;
    const char* description;
    unsigned flags;
    const char* filter;
    const char* group;
};

// The order matters: row i is compared with the i-th declared definition, so a new option needs
// its row at the same position here.
const ExpectedRow kExpected[] = {
#include "CatalogueExpected.inc"
    // Declared after the extracted rows, for the settings panels' look combo.
    {234, "newTone", "int", "4", "4", "Look", "The look profile of the raw color conversion", 0x1800,
     "CameraRgbToWorkingspace_Rendered", "Look"},
};

// Maps the type word of an expected row to the table's code. A word that is none of the four
// simple types counts as a variant.
int typeCode(const QString& type)
{
    if (type == "int")
        return OptionTable::IntType;
    if (type == "double")
        return OptionTable::DoubleType;
    if (type == "bool")
        return OptionTable::BoolType;
    if (type == "string")
        return OptionTable::StringType;
    return OptionTable::VariantType;
}

// Checks the value a default list gives against its text in the expected table.
void expectValue(const BaseOptionList& list, const ExpectedRow& row, const QString& text)
{
    // Adds the option's name to each failure reported below, since one helper checks every row.
    SCOPED_TRACE(row.name);
    bool found = false;
    switch (typeCode(row.type)) {
    case OptionTable::IntType:
        EXPECT_EQ(list.getInt(row.id, 0, found), text.toInt());
        break;
    case OptionTable::DoubleType:
        EXPECT_EQ(list.getDouble(row.id, 0, found), text.toDouble());
        break;
    case OptionTable::BoolType:
        EXPECT_EQ(list.getBool(row.id, 0, found), text == "true");
        break;
    case OptionTable::StringType:
        EXPECT_EQ(QString(list.getString(row.id, 0, found)), text);
        break;
    // Array text is the type name, a colon and the array's own text: "int2Array:2,1,0,9" splits
    // into "int2Array" and "2,1,0,9".
    default: {
        const QString kind = text.section(':', 0, 0);
        const QString elements = text.section(':', 1);
        QVariant value = list.getVariant(row.id, 0, found);
        if (kind == "int2Array") {
            // The type is checked before the conversion, because value() on another type could
            // yield an empty array and a misleading message. A failed ASSERT leaves only this
            // helper, and the caller goes on with the next row.
            ASSERT_EQ(value.userType(), int2Array::s_vtype);
            EXPECT_EQ(value.value<int2Array>().toString(), elements);
        } else {
            ASSERT_EQ(value.userType(), float2Array::s_vtype);
            EXPECT_EQ(value.value<float2Array>().toString(), elements);
        }
    }
    }
    // A default list holds a value for each row itself, so found must be true, unlike in a bare
    // list that falls back on the table.
    EXPECT_TRUE(found);
}

class Catalogue : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share the resulting tables, so a
    // test that replaces them must put them back.
    static void SetUpTestSuite() { OptionList::buildFactoryDefaults(); }
};

TEST_F(Catalogue, EveryRowAsDeclared)
{
    const int rows = int(sizeof kExpected / sizeof kExpected[0]);
    for (OptionTable* table : {OptionList::s_table, OptionList::s_ZeroTable}) {
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->isFinal());
        // Must hold before the loop, which uses the same index for the table and for kExpected.
        ASSERT_EQ(table->count(), rows);
        for (int i = 0; i < rows; ++i) {
            const ExpectedRow& row = kExpected[i];
            SCOPED_TRACE(row.name);
            const OptionDefinition* d = table->definition(i); // declaration order
            ASSERT_TRUE(d);
            EXPECT_EQ(d->id, row.id);
            EXPECT_EQ(d->owner, 0);
            EXPECT_EQ(d->name, row.name);
            EXPECT_EQ(d->type, typeCode(row.type));
            EXPECT_EQ(d->displayName, row.displayName);
            EXPECT_EQ(d->description, row.description);
            EXPECT_EQ(d->group, row.group);
            EXPECT_EQ(d->filter, row.filter);
            EXPECT_EQ(d->flags, row.flags);
            // lookUp gives the position of an id and idFromName the id of a name; both must lead
            // back to this row.
            EXPECT_EQ(table->lookUp(row.id, 0), i);
            EXPECT_EQ(table->idFromName(row.name, 0), row.id);
        }
    }
    for (const ExpectedRow& row : kExpected) {
        expectValue(*OptionList::s_table->constDefaultList(), row, row.defaultValue);
        expectValue(*OptionList::s_ZeroTable->constDefaultList(), row, row.neutralValue);
    }
}

TEST_F(Catalogue, DefaultsThatAreEasilyMistyped)
{
    OptionList list(true);
    bool found = true;
    // The settings version is the single-precision 8.2.
    EXPECT_EQ(list.getDouble(OptionId::kVersion, 0, found), double(8.2f));
    // Widened to double, 8.2f is about 8.1999998, so a default written as the double 8.2 would
    // differ.
    EXPECT_NE(list.getDouble(OptionId::kVersion, 0, found), 8.2);
    // found started as true and is now false: the values came from the table's defaults, as the
    // bare list holds none.
    EXPECT_FALSE(found);
    EXPECT_EQ(list.getInt("whitered", 0, found), 65384);
    // The 80 values are four runs of 20, each with 65535 in its second place: elements 1, 21, 41
    // and 61.
    int2Array x = list.getVariant("curves_m_cx").value<int2Array>();
    ASSERT_EQ(x.size(), 80);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(x.data()[i], (i % 20 == 1) ? 65535 : 0) << i;
    EXPECT_EQ(list.getVariant("curves_m_imid").userType(), float2Array::s_vtype);
    EXPECT_EQ(list.getVariant("curves_m_cn").userType(), int2Array::s_vtype);
    EXPECT_EQ(OptionList::s_table->lookUp(1101, 0), -1); // no such row
    EXPECT_EQ(OptionList::s_table->lookUp(1103, 0), -1); // no such row
    EXPECT_EQ(QMetaType::type("double2Array"), float2Array::s_vtype);
    // expectValue tells the two array kinds apart by these ids, so they must differ.
    EXPECT_NE(float2Array::s_vtype, int2Array::s_vtype);
}

TEST_F(Catalogue, NewListsBareAndFull)
{
    OptionList bare(true);
    OptionList full(false);
    // A bare list holds nothing yet still answers with defaults, as the GPSVersionID read below
    // shows; a full list holds its own value for every row.
    EXPECT_EQ(bare.count(), 0);
    EXPECT_EQ(full.count(), OptionList::s_table->count());
    bool found = false;
    EXPECT_EQ(QString(bare.getString("GPSVersionID", 0, found)), "2.0.0.0");
    EXPECT_EQ(QString(full.getString("watermark_fontName", 0, found)), "<default>");
    EXPECT_TRUE(found);
}

TEST_F(Catalogue, GroupListHoldsExactlyItsGroup)
{
    {
        OptionList whiteBalance("White Balance");
        const OptionTable* table = OptionList::s_table;
        // Adds one for each option held. The loop only compares the list with the table's group
        // names, so the fixed total of 18 is what notices an option that moved to another group.
        int held = 0;
        for (int i = 0; i < table->count(); ++i) {
            const OptionDefinition* d = table->definition(i);
            EXPECT_EQ(whiteBalance.contains(d->id, d->owner), d->group == "White Balance") << d->name.toStdString();
            held += whiteBalance.contains(d->id, d->owner);
        }
        EXPECT_EQ(held, 18);
        bool found = false;
        EXPECT_EQ(whiteBalance.getInt("kelvin", 0, found), 5000);
        whiteBalance.setInt("kelvin", 0, 3200);
    }
    // The group list worked on its own copy.
    OptionList fresh(true);
    EXPECT_EQ(fresh.getInt("kelvin"), 5000);
    // An unknown group gives an empty list, not a full one.
    EXPECT_EQ(OptionList(QString("no such group")).count(), 0);
}

TEST_F(Catalogue, SimilarAndIdentical)
{
    OptionList a(true), b(true), c(true);
    for (OptionList* l : {&a, &b, &c}) {
        l->setInt("kelvin", 0, 5000);
        // Reads the array default through a temporary bare list and stores it, so that all three
        // lists hold the option themselves.
        l->setVariant("curves_m_cn", 0, OptionList(true).getVariant("curves_m_cn"));
    }
    EXPECT_TRUE(a.similar(&b));
    EXPECT_TRUE(a.identical(b));

    b.setInt("kelvin", 0, 4000);
    // similar() looks at which options are held and ignores their values; identical() needs equal
    // values too.
    EXPECT_TRUE(a.similar(&b));
    EXPECT_FALSE(a.identical(b));

    // value() returns a copy, so the changed array has to be stored back with setVariant.
    int2Array points = c.getVariant("curves_m_cn").value<int2Array>();
    points.set(0, 3, 5);
    c.setVariant("curves_m_cn", 0, QVariant::fromValue(points));
    EXPECT_FALSE(a.identical(c)); // arrays compare by their elements

    // Stores the default in the list itself, so that the copy made next holds the option as well.
    a.setVariant("curves_m_imid", 0, a.getVariant("curves_m_imid"));
    OptionList d(a);
    EXPECT_TRUE(a.identical(d));
    float2Array gamma = d.getVariant("curves_m_imid").value<float2Array>();
    gamma.set(0, 2, 1.0000001); // below the precision of the array's text form
    d.setVariant("curves_m_imid", 0, QVariant::fromValue(gamma));
    EXPECT_FALSE(a.identical(d));

    // Now a and c hold three options each, but a has curves_m_imid where c has sharpenon. Equal
    // counts therefore do not make two lists similar.
    c.setBool("sharpenon", 0, false); // the default value, but held
    EXPECT_FALSE(a.similar(&c));
    EXPECT_FALSE(a.identical(c));
}

TEST_F(Catalogue, RowsAreRefusedByBothTablesAlike)
{
    // A frozen table takes nothing more: a programming error that ends the process.
    EXPECT_DEATH(OptionList::madd(5000, 0, "late", "Late", "nogroup", "", 1, 0, 0u, QString()), "final table");

    // The shared tables are set aside while empty ones take their place. Until they are restored,
    // use EXPECT and not ASSERT: an early return would leave the static pointers on destroyed
    // local tables.
    OptionTable* table = OptionList::s_table;
    OptionTable* zero = OptionList::s_ZeroTable;
    OptionTable fresh, freshZero;
    OptionList::s_table = &fresh;
    OptionList::s_ZeroTable = &freshZero;
    // madd takes the default value and then the neutral one: 3 goes to the first table and 0 to
    // the zero table, as the reads below confirm.
    EXPECT_TRUE(OptionList::madd(1, 7, "plugin.opt", "Opt", "Plugin", "", 3, 0, 0x1000u, QString("NoiseNinja")));
    // A repeated name under another id is refused by both tables.
    EXPECT_FALSE(OptionList::madd(2, 7, "plugin.opt", "Opt", "Plugin", "", 4, 0, 0x1000u, QString()));
    EXPECT_EQ(fresh.lookUp(2, 7), -1);
    EXPECT_EQ(freshZero.lookUp(2, 7), -1);
    EXPECT_TRUE(OptionList::madd(3, 7, "plugin.text", "Text", "Plugin", "", QString("a"), QString("b"), 0u, QString()));
    // Both tables are frozen before their default lists are read.
    fresh.finalize();
    freshZero.finalize();
    bool found = false;
    EXPECT_EQ(fresh.constDefaultList()->getInt(1, 7, found), 3);
    EXPECT_EQ(freshZero.constDefaultList()->getInt(1, 7, found), 0);
    EXPECT_EQ(QString(freshZero.constDefaultList()->getString(3, 7, found)), "b");
    EXPECT_EQ(fresh.definition(0)->filter, "NoiseNinja");
    // Must come before the end of the scope, where fresh and freshZero are destroyed.
    OptionList::s_table = table;
    OptionList::s_ZeroTable = zero;
}

} // namespace
