// The metadata tag table: every row as declared, lookups by internal name, defaults and the two
// static name lists.
#include "Metadata/ExifIds.h"
#include "MetadataTestSupport.h"

#include "Options/OptionArrays.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Compares the metadata tag table with a list of expected rows, and checks name lookup, defaults,
// row flags and the static name lists. Expected rows are plain text and numbers, so typeName and
// defaultText first turn a table row's type and default into the same form. The table hangs on the
// static pointer ExifList::s_table, which the tests of a process share. The first test needs that
// pointer still null, and the last one swaps it for a second table and must put it back.
struct ExpectedRow {
    // Index of the row for definition(). It differs from id, whose numbering has gaps; lookUp
    // turns an id into this index.
    int pos;
    int id;
    const char* name;
    const char* displayName;
    const char* group;
    // Compared with the row's description, which is where the table keeps the XMP property name.
    const char* xmp;
    const char* type;
    // Written in the form defaultText produces, so a change to that format has to be made in the
    // expected rows too.
    const char* defaultValue;
    // Letters naming the texts that go through translation: D for the display name, G for the
    // group, X for the XMP name.
    const char* translated;
};

const ExpectedRow kExpected[] = {
#include "MetadataTableExpected.inc"
};

QString typeName(int type)
{
    switch (type) {
    case OptionTable::IntType:
        return "int";
    case OptionTable::DoubleType:
        return "double";
    case OptionTable::StringType:
        return "string";
    case OptionTable::VariantType:
        return "variant";
    default:
        return "other";
    }
}

// The default in the transcription's form: the text, the number, or an array's text form.
QString defaultText(const OptionDefinition& row)
{
    switch (row.type) {
    case OptionTable::IntType:
        return QString::number(row.defaultInt);
    case OptionTable::DoubleType:
        // One decimal is fixed so that the texts compare exactly: 150 becomes "150.0".
        return QString::number(row.defaultDouble, 'f', 1);
    case OptionTable::StringType:
        return row.defaultString;
    default:
        break;
    }
    const QVariant& v = row.defaultVariant;
    // An invalid variant is a legitimate default; GPSMeasureMode has one.
    if (!v.isValid())
        return "invalid";
    if (v.userType() == int2Array::s_vtype) {
        const int2Array a = v.value<int2Array>();
        // Rows and columns come before the values, so arrays of equal content but different shape
        // do not match. A 1 by 1 array holding 0 gives "int2Array 1,1,0".
        QString text = QString("int2Array %1,%2").arg(a.rows()).arg(a.columns());
        for (int i = 0; i < a.size(); ++i)
            text += QString(",%1").arg(a.data()[i]);
        return text;
    }
    if (v.userType() == float2Array::s_vtype) {
        const float2Array a = v.value<float2Array>();
        QString text = QString("float2Array %1,%2").arg(a.rows()).arg(a.columns());
        for (int i = 0; i < a.size(); ++i)
            text += "," + QString::number(a.data()[i], 'f', 1);
        return text;
    }
    return "unknown variant";
}

} // namespace

TEST(MetadataTableBeforeStartUp, NoNameIsKnown)
{
    // The unbuilt state exists only until the first build in the process, so the test skips itself
    // when another test ran earlier.
    if (ExifList::s_table)
        GTEST_SKIP() << "the table was built by an earlier test of this process";
    EXPECT_EQ(ExifList::exifIdFromName("TIFFTAG_MAKE"), -1);
    EXPECT_EQ(ExifList::exifIdFromName(""), -1);
}

class MetadataTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildMetadataTables(); }
};

TEST_F(MetadataTable, EveryRowAsTranscribed)
{
    OptionTable* table = ExifList::s_table;
    ASSERT_NE(table, nullptr);
    const int rows = int(sizeof(kExpected) / sizeof(kExpected[0]));
    // Equal counts, together with the loop over the expected rows, also catch a table row that
    // nobody listed.
    ASSERT_EQ(table->count(), rows);
    for (const ExpectedRow& expected : kExpected) {
        SCOPED_TRACE(expected.name);
        const OptionDefinition* row = table->definition(expected.pos);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, expected.id);
        EXPECT_EQ(row->owner, 0);
        EXPECT_EQ(row->name, QString(expected.name));
        EXPECT_EQ(row->displayName, QString(expected.displayName));
        EXPECT_EQ(row->group, QString(expected.group));
        EXPECT_EQ(row->description, QString(expected.xmp));
        EXPECT_EQ(row->filter, QString());
        EXPECT_EQ(typeName(row->type), QString(expected.type));
        EXPECT_EQ(defaultText(*row), QString(expected.defaultValue));
        EXPECT_EQ(row->flags, QString(expected.group) == "IPTC" ? 0x2804u : 0u);
        // Checks the way back: the id must lead to the same index the row was fetched from.
        EXPECT_EQ(table->lookUp(expected.id, 0), expected.pos);
    }
}

// The match is exact: case and a leading space count, and the XMP name "tiff:Make" does not find
// the row named TIFFTAG_MAKE.
TEST_F(MetadataTable, LookUpByExactInternalName)
{
    const struct {
        const char* name;
        int id;
    } cases[] = {{"TIFFTAG_MAKE", 0},    {"GPSLatitude", 102}, {"TIFFTAG_AFMODE", 34}, {"TIFFTAG_FLASHMODE", 36},
                 {"CiAdrCity", 76},      {"Make", -1},         {"tiff:Make", -1},      {"tifftag_make", -1},
                 {" TIFFTAG_MAKE", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ExifList::exifIdFromName(c.name), c.id) << c.name;
}

TEST_F(MetadataTable, IdsWithoutRows)
{
    // These ids are gaps in the numbering and must give -1 rather than a neighbouring row.
    for (int id : {42, 44, 74, 92, 111, 117, 119, 126, 130, 151, 153, 158})
        EXPECT_EQ(ExifList::s_table->lookUp(id, 0), -1) << id;
}

TEST_F(MetadataTable, NewListReadsTableDefaults)
{
    ExifList list;
    EXPECT_EQ(list.count(), 0);
    // Set to true beforehand, so the check below proves that the getter itself reports the value
    // as a default and not as a stored entry.
    bool found = true;
    EXPECT_DOUBLE_EQ(list.getDouble("TIFFTAG_XRESOLUTION", 0, found), 150.0);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(QString(list.getString("TIFFTAG_XRESOLUTIONRAT", 0, found)), "150/1");
    EXPECT_FALSE(found);
    EXPECT_EQ(list.getInt("TIFFTAG_RESOLUTIONUNIT"), 2);
    EXPECT_EQ(list.getInt("Priority"), 1);
    EXPECT_EQ(QString(list.getString("GPSStatus")), " ");
    EXPECT_EQ(QString(list.getString("TIFFTAG_SUBSECTIMEDIGITIZED")), "000");
    EXPECT_FALSE(list.getVariant("GPSMeasureMode").isValid());
    const int2Array version = list.getVariant("GPSVersionID").value<int2Array>();
    ASSERT_EQ(version.size(), 1);
    EXPECT_EQ(version.get(0, 0), 0);
    const float2Array latitude = list.getVariant("GPSLatitude").value<float2Array>();
    EXPECT_EQ(latitude.size(), 3);
    EXPECT_EQ(list.table(), ExifList::s_table);
}

TEST_F(MetadataTable, IptcRowsAreGlobalAndNotLayered)
{
    ExifList list;
    EXPECT_TRUE(list.global(int(ExifId::kCiAdrCity), 0));
    EXPECT_FALSE(list.layered(int(ExifId::kCiAdrCity), 0));
    EXPECT_FALSE(list.global(int(ExifId::kMake), 0));
    EXPECT_TRUE(list.layered(int(ExifId::kMake), 0));
}

TEST_F(MetadataTable, StaticNameLists)
{
    int names = 0;
    // The list ends with a null pointer, which is what stops this count.
    while (ExifList::metadataNames[names])
        ++names;
    EXPECT_EQ(names, 33);
    EXPECT_STREQ(ExifList::metadataNames[0], "TIFFTAG_MAKE");
    EXPECT_STREQ(ExifList::metadataNames[32], "TIFFTAG_SOFTWARE");
    // A name without a table row would give -1 here.
    for (int i = 0; i < names; ++i)
        EXPECT_GE(ExifList::exifIdFromName(ExifList::metadataNames[i]), 0) << ExifList::metadataNames[i];

    EXPECT_EQ(s_gpsTags.size(), 13);
    EXPECT_TRUE(s_gpsTags.contains(18));
    EXPECT_TRUE(s_gpsTags.contains(29));
    EXPECT_FALSE(s_gpsTags.contains(27));
    EXPECT_FALSE(s_gpsTags.contains(28));
}

namespace {

// Marks every text it is asked for, so that translated texts show.
class MarkingTranslator : public QTranslator {
public:
    // installTranslator returns false for a translator that says it is empty, and a QTranslator
    // with no file loaded does so by default.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // The context goes into the text, so the test also sees under which context a text was
        // looked up: "Make" under QObject gives "[QObject]Make".
        return QString("[%1]%2").arg(context, QString::fromUtf8(source));
    }
};

} // namespace

TEST_F(MetadataTable, TranslatedTextsFollowTheMarks)
{
    OptionTable* plain = ExifList::s_table;
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these locals
    // are declared before app and outlive it.
    int argc = 1;
    char name[] = "metadata_table_test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // A process may hold one application object, so one that already exists is used.
    if (!QCoreApplication::instance())
        app.reset(new QCoreApplication(argc, argv));
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    ExifList::s_table = nullptr;     // built once per process: let it build again under the translator
    ExifList::buildFactoryDefaults();
    QCoreApplication::removeTranslator(&translator);
    OptionTable* translated = ExifList::s_table;
    // The other tests compare against the plain table, so it goes back before any check that could
    // leave the function early.
    ExifList::s_table = plain;
    // Nothing else refers to the second table after the swap, so it is freed here when the test
    // ends.
    const std::unique_ptr<OptionTable> ownTranslated(translated);
    ASSERT_NE(translated, plain);
    for (const ExpectedRow& expected : kExpected) {
        SCOPED_TRACE(expected.name);
        const OptionDefinition* row = translated->definition(expected.pos);
        const QString marks = expected.translated;
        auto shown = [](const char* text, bool marked) {
            return marked ? QString("[QObject]%1").arg(text) : QString(text);
        };
        // Internal names stay untranslated, because lookups compare against them.
        EXPECT_EQ(row->name, QString(expected.name));
        EXPECT_EQ(row->displayName, shown(expected.displayName, marks.contains('D')));
        EXPECT_EQ(row->group, shown(expected.group, marks.contains('G')));
        EXPECT_EQ(row->description, shown(expected.xmp, marks.contains('X')));
    }
}
