// The sort keys of the organise window, by index.
#include "Browser/SortFields.h"

#include "../../Asset/tests/QtApp.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {
// Marks every sort key name it is asked for.
class Marking : public QTranslator
{
public:
    // No catalogue is loaded here, so the inherited answer would be true, and installTranslator()
    // returns false for an empty translator.
    bool isEmpty() const override { return false; }
    // "Name" in the SortFields context becomes "<Name>". For other contexts the null string lets
    // Qt go on to the next translator or the source text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QByteArray(context) == "SortFields" ? QStringLiteral("<%1>").arg(QLatin1String(source)) : QString();
    }
};
} // namespace

TEST(SortKeys, ThirteenEntriesInIndexOrder)
{
    testApp();
    struct Row {
        const char* name;
        int type;
        const char* data;
    };
    // The row number is the index under test, so the order matters as much as the content. In the
    // last row the shown name and the data string are spelled differently.
    const Row expected[] = {
        {"Name", 1, "V.name"},
        {"Date", 1, "V.sortdate"},
        {"Rating", 1, "V.rating"},
        {"Label", 1, "V.label"},
        {"Flag", 1, "V.tag"},
        {"Custom", 0, "C.userOrder"},
        {"Focal Length", 2, "Focal Length"},
        {"Shutter Speed", 2, "Shutter Speed"},
        {"F-Number", 2, "F-Number"},
        {"ISO", 2, "ISO"},
        {"Flash", 2, "Flash"},
        {"Metering Mode", 2, "Metering Mode"},
        {"White Balance Mode", 2, "Whitebalance Mode"},
    };
    SortFields* fields = SortFields::instance();
    ASSERT_EQ(fields, SortFields::instance());
    const QList<SortField> list = fields->list();
    ASSERT_EQ(list.size(), 13);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(list[i].type, expected[i].type);
        EXPECT_EQ(list[i].data.toString(), QString::fromLatin1(expected[i].data));
    }
}

TEST(SortKeys, MetadataUpdatedRebuildsTheSameListAndSaysSoOnce)
{
    testApp();
    SortFields* fields = SortFields::instance();
    int changes = 0;
    // The lambda refers to a local counter while the SortFields instance outlives this test, so
    // the connection is cut before the counter goes away.
    const QMetaObject::Connection c = QObject::connect(fields, &SortFields::listChanged, [&] { ++changes; });
    const QList<SortField> before = fields->list();
    fields->metadataUpdated();
    QObject::disconnect(c);
    EXPECT_EQ(changes, 1);
    const QList<SortField> after = fields->list();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].name, before[i].name);
}

// The names are looked up again on each update, in the language installed then.
TEST(SortKeys, MetadataUpdatedNamesTheKeysInTheLanguageInstalledNow)
{
    testApp();
    SortFields* fields = SortFields::instance();
    const QList<SortField> before = fields->list();
    ASSERT_FALSE(before.isEmpty());
    Marking marking;
    ASSERT_TRUE(QCoreApplication::installTranslator(&marking));
    fields->metadataUpdated();
    const QList<SortField> marked = fields->list();
    // The translator is taken out and the list rebuilt before any comparison, so a failing check
    // can't leave marked names in the shared instance for later tests.
    QCoreApplication::removeTranslator(&marking);
    fields->metadataUpdated();
    ASSERT_EQ(marked.size(), before.size());
    for (int i = 0; i < marked.size(); ++i) {
        EXPECT_EQ(marked[i].name, QStringLiteral("<%1>").arg(before[i].name)) << i;
        // The data must stay as it was: translation touches the shown name and not the key behind
        // it.
        EXPECT_EQ(marked[i].data, before[i].data) << i;
    }
    EXPECT_EQ(fields->list().first().name, before.first().name) << "and back without the translator";
}
