// The named ids against the tables they name: every built-in row has one name with its own id,
// and the processing ids and the metadata tag ids cannot be passed to each other's list.
#include "Metadata/ExifIds.h"
#include "Metadata/ExifList.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QString>

#include <type_traits>
#include <utility>

namespace {

// Whether list.getInt(id, 0, found) and list.setInt(id, 0, 0, false) compile.
template <class List, class Id, class = void>
struct ReadsWith : std::false_type {};
template <class List, class Id>
struct ReadsWith<List, Id,
                 std::void_t<decltype(std::declval<const List&>().getInt(std::declval<Id>(), 0, std::declval<bool&>()))>>
    : std::true_type {};
template <class List, class Id, class = void>
struct WritesWith : std::false_type {};
template <class List, class Id>
struct WritesWith<List, Id, std::void_t<decltype(std::declval<List&>().setString(std::declval<Id>(), 0, QString(), false))>>
    : std::true_type {};

// 48 is highlight recovery in the processing catalogue and ISO in the metadata table.
static_assert(int(OptionId::kHighlightrecval) == 48 && int(ExifId::kIso) == 48, "the numbers the two lists share");
static_assert(ReadsWith<OptionList, OptionId::Id>::value && WritesWith<OptionList, OptionId::Id>::value,
              "the processing list takes its named ids");
static_assert(ReadsWith<ExifList, ExifId>::value && WritesWith<ExifList, ExifId>::value,
              "the metadata list takes its named ids");
static_assert(!ReadsWith<OptionList, ExifId>::value && !WritesWith<OptionList, ExifId>::value,
              "a metadata id does not stand for a processing option");
static_assert(!ReadsWith<ExifList, OptionId::Id>::value && !WritesWith<ExifList, OptionId::Id>::value,
              "a processing id does not stand for a metadata tag");
static_assert(!std::is_convertible<ExifId, int>::value && !std::is_convertible<ExifId, OptionId::Id>::value,
              "a metadata id converts to nothing");
static_assert(!std::is_convertible<OptionId::Id, ExifId>::value, "a processing id is no metadata id");
// Numbers the tables hand out at run time still reach both lists.
static_assert(ReadsWith<OptionList, int>::value && ReadsWith<ExifList, int>::value, "ids held as numbers");

template <class Id>
struct NamedRow {
    Id id;
    const char* name;
};

const NamedRow<OptionId::Id> kOptionRows[] = {
#include "Options/tests/OptionIdRows.inc"
};

const NamedRow<ExifId> kExifRows[] = {
#include "Metadata/tests/ExifIdRows.inc"
};

// Every owner-0 row of the table has exactly one named id, and that id is the row's.
template <class Id, size_t N>
void expectNamesMatchTable(const OptionTable* table, const NamedRow<Id> (&rows)[N])
{
    ASSERT_TRUE(table);
    QHash<int, QString> named;
    for (const NamedRow<Id>& row : rows) {
        const int id = int(row.id);
        EXPECT_FALSE(named.contains(id)) << "id " << id << " named twice";
        named.insert(id, QString::fromLatin1(row.name));
        EXPECT_EQ(table->idFromName(QString::fromLatin1(row.name), 0), id) << row.name;
    }
    int builtIn = 0;
    for (int i = 0; i < table->count(); ++i) {
        const OptionDefinition* d = table->definition(i);
        if (d->owner != 0)
            continue; // plug-in options: registered at run time, named by their plug-ins
        ++builtIn;
        ASSERT_TRUE(named.contains(d->id)) << qPrintable(d->name) << " (" << d->id << ") has no name";
        EXPECT_EQ(named.value(d->id), d->name);
    }
    EXPECT_EQ(builtIn, int(N));
}

TEST(OptionIds, EveryCatalogueRowHasItsNamedId)
{
    OptionList::buildFactoryDefaults();
    expectNamesMatchTable(OptionList::s_table, kOptionRows);
    expectNamesMatchTable(OptionList::s_ZeroTable, kOptionRows);
}

TEST(OptionIds, EveryMetadataRowHasItsNamedId)
{
    ExifList::buildFactoryDefaults();
    expectNamesMatchTable(ExifList::s_table, kExifRows);
}

// The same number reaches a different row in each table, and each list's typed calls reach the
// row their name says.
TEST(OptionIds, TheSharedNumberNamesADifferentRowInEachList)
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    OptionList options(false);
    ExifList exif;
    EXPECT_EQ(options.getName(OptionId::kHighlightrecval, 0), QStringLiteral("highlightrecval"));
    ASSERT_TRUE(exif.setInt(ExifId::kIso, 0, 800, false));
    ASSERT_TRUE(options.setInt(OptionId::kHighlightrecval, 0, 30, false));
    bool found = false;
    EXPECT_EQ(exif.getInt(ExifId::kIso, 0, found), 800);
    EXPECT_TRUE(found);
    EXPECT_EQ(exif.getName(int(ExifId::kIso), 0), QStringLiteral("TIFFTAG_ISO"));
    EXPECT_EQ(options.getInt(OptionId::kHighlightrecval, 0, found), 30);
    EXPECT_EQ(exif.getInt(QStringLiteral("TIFFTAG_ISO"), 0, found), 800);
}

} // namespace
