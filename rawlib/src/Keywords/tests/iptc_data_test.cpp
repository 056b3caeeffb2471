// The metadata field table and the field tree built from it, and metadata sets with their file:
// keys in order, names, groups and control types, values written back, the tree's labels and
// lookups, a second fill, synchronisation, direct set operations and the sets file.
// The field node is compiled in here with Qt's precondition checks on, as a debug build has them:
// a read past the end of its children aborts instead of answering what lies there.
#define QT_FORCE_ASSERTS
#include "../CIptcData.cpp"

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "Keywords/IptcDataDisplay.h"
#include "KeywordTestSupport.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "UI/Keywords/CIptcDataSetModel.h"
#include "ReadOnlyFolder.h"

#include "../../../testsupport/Unprivileged.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

using namespace kwtest;

namespace {

// Adds nothing to the base, which supplies the English language setting and the factory tables
// that the expected names come from.
class IptcData : public UserFolder
{
};

// Pins the table by index: the 52 option keys take 0 to 51, the other 35 take 52 to 86. The field
// tree is expected to begin and end with the same keys.
TEST_F(IptcData, FieldKeysInOrder)
{
    IptcDataDisplay display;
    const QStringList keys = display.properties();
    ASSERT_EQ(keys.size(), 87);
    EXPECT_EQ(keys.mid(0, 3), (QStringList{"Date", "DigitizedDateTime", "title"}));
    EXPECT_EQ(keys.at(51), "GPSProcessingMethod") << "the 52 option keys come first";
    EXPECT_EQ(keys.at(52), "TIFFTAG_MAKE");
    EXPECT_EQ(keys.mid(84), (QStringList{"TIFFTAG_SOFTWARE", "filename", "fullfilename"}));
    // A set drops duplicates, so 87 here means that no key occurs twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 87);
}

TEST_F(IptcData, NamesGroupsAndControlTypes)
{
    IptcDataDisplay display;
    using T = IptcDataDisplay::ControlType;
    // Some keys look alike but differ: GPSTimeStamp can be edited as a date and time, while
    // GPSDateStamp is a read-only label. In these rows the Label type and read-only go together.
    const struct {
        const char* key;
        const char* name;
        const char* group;
        T type;
        bool readOnly;
        bool known;
    } cases[] = {
        {"Date", "Date", "IPTC", T::DateTime, false, true},
        {"SupplementalCategory", "Supp. Category", "IPTC", T::Keyword, false, true},
        {"Category", "Category", "IPTC", T::Keyword, false, true},
        {"keywordlist", "Keyword List", "Metadata", T::Keyword, false, true},
        {"description", "Caption", "IPTC", T::MultiLine, false, true},
        {"DigitizedDateTime", "Digitized Date", "IPTC", T::DateTime, false, true},
        {"GPSTimeStamp", "GPS Timestamp", "GPS", T::DateTime, false, true},
        {"GPSDateStamp", "GPS Date Stamp", "GPS", T::Label, true, true},
        {"GPSLatitude", "GPS Latitude", "GPS", T::Label, true, true},
        {"lens", "Lens", "Metadata", T::Combo, false, true},
        {"rating", "Rating", "Metadata", T::Rating, false, true},
        {"label", "Label", "Metadata", T::LabelControl, false, true},
        {"tag", "Pick", "Metadata", T::TagControl, false, true},
        {"Headline", "Headline", "IPTC", T::SingleLine, false, true},
        {"CiAdrCity", "Creator's City", "IPTC", T::SingleLine, false, true},
        {"TIFFTAG_ISO", "ISO Rating", "EXIF", T::Label, true, true},
        {"TIFFTAG_EXPOSEURETIME", "Shutter Speed", "EXIF", T::Label, true, true},
        {"filename", "Filename", "Misc", T::Label, true, true},
        {"fullfilename", "Full Filename", "Misc", T::Label, true, true},
        {"NoSuchField", "", "", T::Label, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(display.getDisplayName(c.key), c.name);
        EXPECT_EQ(display.getGroupName(c.key), c.group);
        // Both start from values that an unknown key must change: NoSuchField returns false but
        // still has to set Label and read-only. For the rating row the start equals the expected
        // type, so only name, group and return value are really tested there.
        T type = T::Rating;
        bool readOnly = false;
        EXPECT_EQ(display.getControlType(c.key, type, readOnly), c.known);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(readOnly, c.readOnly);
    }
}

// Writes with setOptionListValue() and reads back with variantValue(), because the stored form can
// differ from what was entered: title, rights, description and UsageTerms gain the prefix
// "x-default|", and a rating given as the text "4" is expected as the number 4.
TEST_F(IptcData, ValuesGoBackIntoAnOptionList)
{
    const struct {
        const char* key;
        QVariant value;
        QVariant stored;
    } cases[] = {
        {"title", QString("Sunset"), QString("x-default|Sunset")},
        {"rights", QString("Me"), QString("x-default|Me")},
        {"description", QString("Sea"), QString("x-default|Sea")},
        {"UsageTerms", QString("Free"), QString("x-default|Free")},
        {"Headline", QString("Sunset"), QString("Sunset")},
        {"rating", QString("4"), 4},
    };
    for (const auto& c : cases) {
        OptionList list(true);
        QString key = c.key;
        QVariant value = c.value;
        IptcDataDisplay::setOptionListValue(&list, key, value);
        EXPECT_EQ(IptcDataDisplay::variantValue(&list, key), c.stored) << c.key;
    }
    OptionList empty(true);
    QString headline = "Headline";
    EXPECT_FALSE(IptcDataDisplay::variantValue(&empty, headline).isValid()) << "a table default counts as empty";
    EXPECT_FALSE(IptcDataDisplay::variantValue(nullptr, headline).isValid());
    QVariant ignored("x");
    // No expectation follows: the call passes by returning at all with a null list.
    IptcDataDisplay::setOptionListValue(nullptr, headline, ignored);
}

TEST_F(IptcData, TreeOfFieldsWithLabels)
{
    CIptcDataController controller;
    EXPECT_EQ(controller.getRoot()->childCount(), 0) << "filled only when asked";
    ASSERT_TRUE(controller.loadIptcData());
    CIptcData* root = controller.getRoot();
    ASSERT_EQ(root->childCount(), 87);
    // Paths work with and without the leading ";", as CiAdrCity shows. A label is "group:name",
    // but Date needs care: the tree puts it under Misc, while getGroupName() answers IPTC for the
    // same key.
    const struct {
        const char* path;
        const char* label;
    } cases[] = {
        {";Date", "Misc:Date"},
        {";title", "IPTC:Title"},
        {"CiAdrCity", "IPTC:Creator's City"},
        {";keywordlist", "Metadata:Keyword List"},
        {";tag", "Metadata:Pick"},
        {";GPSLatitude", "GPS:GPS Latitude"},
        {";TIFFTAG_MAKE", "EXIF:Make"},
        {";TIFFTAG_SHUTTERRAT", "EXIF:Shutter Speed Value"},
        {";filename", "Misc:Filename"},
        {";fullfilename", "Misc:Full Filename"},
    };
    for (const auto& c : cases) {
        CIptcData* node = controller.findIptcData(c.path);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->displayLabel(), c.label);
        // The tree is flat: these fields hang directly under the root, whatever their group.
        EXPECT_EQ(node->parent(), root);
    }
    EXPECT_EQ(root->childData(0)->name(), "Date");
    EXPECT_EQ(root->childData(86)->path(), ";fullfilename");
    // The empty path means the root itself, whereas a lone ";" finds nothing.
    EXPECT_EQ(controller.findIptcData(""), root);
    EXPECT_EQ(controller.findIptcData(";"), nullptr);
    EXPECT_EQ(controller.findIptcData(";Nothing"), nullptr);
    EXPECT_EQ(controller.findIptcData(";headline"), nullptr) << "case-sensitive";

    // Filled again: the same 87 fields, not twice as many.
    ASSERT_TRUE(controller.loadIptcData());
    // `root` was fetched before the second fill, so this also requires that the root node survives
    // a refill.
    EXPECT_EQ(root->childCount(), 87);
    EXPECT_EQ(controller.findIptcData(";Headline"), root->childData(16));
    EXPECT_TRUE(controller.saveIptcData());
}

TEST_F(IptcData, NodesCopyAndInsert)
{
    CIptcData root(QString(), nullptr);
    root.addChild(new CIptcData("X", nullptr), -1);
    root.addChild(new CIptcData("Y", nullptr), -1);
    // The null entry is skipped and takes no row: X,Y becomes X,A,B,Y. Z then goes in at row 4,
    // the child count, which is the end.
    root.addChildren({new CIptcData("A", nullptr), nullptr, new CIptcData("B", nullptr)}, 1);
    root.addChildren({new CIptcData("Z", nullptr)}, root.childCount());
    QStringList names;
    for (int i = 0; i < root.childCount(); ++i)
        names << root.childData(i)->name();
    EXPECT_EQ(names, (QStringList{"X", "A", "B", "Y", "Z"}));

    CIptcData* a = root.childData(1);
    a->setDisplayLabel("IPTC:A");
    a->setInternalPath(";A");
    a->addChild(new CIptcData("Sub", nullptr), -1);
    // The copy is deep: its child names the copy as parent, so it is a node of its own. The copy
    // itself belongs to no tree.
    CIptcData copy(a);
    EXPECT_EQ(copy.name(), "A");
    EXPECT_EQ(copy.internalPath(), ";A");
    EXPECT_TRUE(copy.displayLabel().isEmpty()) << "the label is not copied";
    EXPECT_EQ(copy.childData(0)->parent(), &copy);
    EXPECT_EQ(copy.parent(), nullptr);

    // find() uses up the list it is given: after A is matched only Sub is left. A caller that
    // still needs the whole path has to pass a copy, which is why each search below builds its own
    // list.
    QStringList segments{"A", "Sub"};
    EXPECT_EQ(root.find(segments), a->childData(0));
    EXPECT_EQ(segments, QStringList{"Sub"});

    // Two children of one name: the one added last answers, unless only the other holds the rest.
    auto* older = new CIptcData("Dup", nullptr);
    auto* newer = new CIptcData("Dup", nullptr);
    root.addChild(older, -1);
    // The newer node goes to row 0, the older one stays at the end. A search for Dup alone takes
    // newer; with Deep behind it, newer has no such child, and the search has to try older before
    // giving up.
    root.addChild(newer, 0);
    older->addChild(new CIptcData("Deep", nullptr), -1);
    QStringList one{"Dup"};
    EXPECT_EQ(root.find(one), newer);
    QStringList two{"Dup", "Deep"};
    EXPECT_EQ(root.find(two), older->childData(0));
    QStringList none{"Dup", "Other"};
    EXPECT_EQ(root.find(none), nullptr);
}

// A list of nodes goes in at a row in its own order, the first row too; a row past the last, or
// none, appends it.
TEST_F(IptcData, AListOfNodesGoesInAtItsRowInOrder)
{
    // For three nodes, rows 3, 4 and -1 all append: 3 is the child count, 4 lies past it, -1 means
    // no row. At row 1, P takes 1, Q takes 2 and B moves to 3.
    const struct {
        int row;
        QStringList names;
    } cases[] = {{0, {"P", "Q", "A", "B", "C"}}, {1, {"A", "P", "Q", "B", "C"}}, {2, {"A", "B", "P", "Q", "C"}},
                 {3, {"A", "B", "C", "P", "Q"}}, {4, {"A", "B", "C", "P", "Q"}}, {-1, {"A", "B", "C", "P", "Q"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        CIptcData root(QString(), nullptr);
        for (const char* name : {"A", "B", "C"})
            root.addChild(new CIptcData(name, nullptr), -1);
        root.addChildren({new CIptcData("P", nullptr), new CIptcData("Q", nullptr)}, c.row);
        QStringList names;
        for (int i = 0; i < root.childCount(); ++i) {
            names << root.childData(i)->name();
            // The nodes are made without a parent, so the insertion has to set it.
            EXPECT_EQ(root.childData(i)->parent(), &root);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(root.childData(root.childCount()), nullptr) << "no node past the last";
        EXPECT_EQ(root.childData(-1), nullptr);
    }
}

// A set removes only its own members: a field of another set with the same path, or none at all,
// is refused with false, and both sets keep every field.
TEST_F(IptcData, ASetRemovesOnlyItsOwnMembers)
{
    CIptcDataSet set("S");
    set.setIptcDataList({";Headline", ";Credit"});
    CIptcDataSet other("T");
    other.setIptcDataList({";Headline"});
    // This field has the same path as the first member of S, so a removal that compared paths
    // would take the wrong one; the identity of the object has to decide.
    CIptcData* foreign = other.members().first();

    EXPECT_FALSE(set.removeIptcData(foreign));
    EXPECT_FALSE(set.removeIptcData(nullptr));
    EXPECT_EQ(set.iptcDataList(), (QStringList{";Headline", ";Credit"}));
    EXPECT_EQ(other.iptcDataList(), QStringList{";Headline"});
    EXPECT_EQ(foreign->owningSet(), &other);

    EXPECT_TRUE(set.removeIptcData(set.members().first()));
    EXPECT_EQ(set.iptcDataList(), QStringList{";Credit"});
    EXPECT_FALSE(set.removeIptcData(foreign)) << "nor after a removal";
}

// The field tree is filled before a set controller is built on it, because adding fields to a set
// drops those the tree does not know. As a fixture member, `data` outlives the controllers that
// the tests create on their stack with its address.
class IptcDataSets : public UserFolder
{
protected:
    void SetUp() override
    {
        UserFolder::SetUp();
        data.loadIptcData();
    }
    QString file() const { return localeFile("en", "metaDataSets.xml"); }
    // A file that cannot be opened also gives empty bytes, so comparing them means something only
    // after a save known to have worked.
    QByteArray bytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    CIptcDataController data;
};

TEST_F(IptcDataSets, FileReadsBackAndForeignElementsAreSkipped)
{
    {
        // The capture has to start before the controller exists, because the constructor itself
        // loads the file. Without a file it logs the error and begins with no sets.
        LogCapture log;
        CIptcDataSetController sets(&data);
        EXPECT_EQ(sets.setCount(), 0);
        EXPECT_TRUE(log.lines().contains("CIptcDataSetController::loadSets - Error loading sets"));
        // The name mixes a non-ASCII letter with characters that XML must escape, to show that it
        // comes through the file unchanged.
        auto* first = new CIptcDataSet(QString::fromUtf8("K\xc3\xbcrze & <more>"));
        first->setExpanded(true);
        sets.doAddSet(first, -1);
        auto* credits = new CIptcDataSet("Credits");
        credits->setIptcDataList({";Credit", ";Source"});
        // Each member knows its set: the set model finds a member's parent row through it.
        ASSERT_EQ(credits->members().size(), 2);
        for (CIptcData* member : credits->members())
            EXPECT_EQ(member->owningSet(), credits) << member->internalPath().toStdString();
        sets.doAddSet(credits, -1);
        ASSERT_TRUE(sets.saveSets());
    }
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(bytes(), true));
    // Sets are written in their order, so the second element is Credits. Its fields are "li"
    // elements inside a StringList, again in order.
    const QDomElement second = doc.documentElement().firstChildElement().nextSiblingElement();
    EXPECT_EQ(second.tagName(), "CIptcDataSet");
    EXPECT_EQ(second.attribute("name"), "Credits");
    const QDomElement list = second.firstChildElement("StringList");
    EXPECT_EQ(list.attribute("name"), "iptcDataList");
    EXPECT_EQ(list.firstChildElement("li").text(), ";Credit");
    EXPECT_EQ(list.lastChildElement("li").text(), ";Source");
    // A set without fields gets no list element at all, rather than an empty one.
    EXPECT_TRUE(doc.documentElement().firstChildElement().firstChildElement("StringList").isNull());

    // A foreign element among the sets is skipped.
    QByteArray edited = bytes();
    edited.replace("<CIptcDataSet name=\"Credits\"", "<Stranger/><CIptcDataSet name=\"Credits\"");
    writeFile(file(), edited);
    CIptcDataSetController sets(&data);
    ASSERT_EQ(sets.setCount(), 2);
    EXPECT_EQ(sets.getSet(0)->name(), QString::fromUtf8("K\xc3\xbcrze & <more>"));
    EXPECT_TRUE(sets.getSet(0)->isExpanded());
    EXPECT_EQ(sets.getSet(0)->memberCount(), 0);
    EXPECT_EQ(sets.getSet(1)->iptcDataList(), (QStringList{";Credit", ";Source"}));
    // The file holds only the paths of fields, so labels stay empty until synchronizeIptcData()
    // takes them from the tree in `data`.
    EXPECT_TRUE(sets.getSet(1)->members().at(0)->displayLabel().isEmpty()) << "loading does not synchronise";
    sets.synchronizeIptcData();
    EXPECT_EQ(sets.getSet(1)->members().at(0)->displayLabel(), "IPTC:Credit");
    EXPECT_EQ(sets.getSet(1)->members().at(0)->path(), ";Credit");
}

TEST_F(IptcDataSets, RefusedFilesAndFailedSaves)
{
    // A higher number and a text that is no number are both refused at load: the controller starts
    // empty instead of taking set A.
    for (const char* version : {"2", "x"}) {
        writeFile(file(), QByteArray("<!DOCTYPE PropertyScribe><PropertyScribe version=\"") + version +
                              "\"><CIptcDataSet name=\"A\" isExpanded=\"false\"/></PropertyScribe>");
        CIptcDataSetController sets(&data);
        EXPECT_EQ(sets.setCount(), 0) << version;
    }
    // The version is 1 this time, so it is the document type that is refused.
    writeFile(file(), "<!DOCTYPE Other><PropertyScribe version=\"1\"><CIptcDataSet name=\"A\"/></PropertyScribe>");
    EXPECT_EQ(CIptcDataSetController(&data).setCount(), 0);

    CIptcDataSetController sets(&data);
    sets.doAddSet(new CIptcDataSet("Kept"), -1);
    // The file on disk is still the refused one, and a save over it has to work. It also provides
    // the known content that the failed save is compared with.
    ASSERT_TRUE(sets.saveSets());
    const QByteArray before = bytes();
    sets.doAddSet(new CIptcDataSet("Lost"), -1);
    {
        // The destructor puts the mode back at the end of this block, even when the test is
        // skipped inside it; otherwise the temporary folder could not be cleared.
        ReadOnlyFolder readOnly(QFileInfo(file()).absolutePath());
        // The answer travels as a number: 1 for saved, 0 for refused, and a value of its own when
        // there is no user to run as.
        const int saved = testsupport::runUnprivileged([&] { return sets.saveSets() ? 1 : 0; }, {home.path()});
        if (saved == testsupport::kNoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user to save as";
        EXPECT_EQ(saved, 0) << "saved into a read-only folder";
    }
    EXPECT_EQ(bytes(), before);
}

TEST_F(IptcDataSets, SynchronisingDropsUnknownFieldsSilently)
{
    CIptcDataSetController sets(&data);
    auto* set = new CIptcDataSet("S");
    sets.doAddSet(set, -1);
    int dataSignals = 0;
    QObject::connect(&sets, &CIptcDataSetController::setDataChanged, [&] { ++dataSignals; });
    // Builds a loose field from its path: mid(1) leaves out the separator, so ";Headline" gives
    // the name "Headline". The cast is there because doAddIptcData() takes a list of QObject
    // pointers.
    auto member = [](const char* path) {
        auto* m = new CIptcData(QString(path).mid(1), nullptr);
        m->setInternalPath(path);
        return static_cast<QObject*>(m);
    };
    // No separate synchronise call is made: the addition itself drops ";Unicorn", which the tree
    // lacks, and still returns true.
    ASSERT_TRUE(sets.doAddIptcData({member(";Headline"), member(";Unicorn"), member(";TIFFTAG_ISO")}, set, -1));
    EXPECT_EQ(set->iptcDataList(), (QStringList{";Headline", ";TIFFTAG_ISO"}));
    EXPECT_EQ(dataSignals, 1) << "one for the addition, none for the silent drop";
    ASSERT_TRUE(sets.doAddIptcData({member(";Credit")}, set, 0));
    EXPECT_EQ(set->iptcDataList(), (QStringList{";Credit", ";Headline", ";TIFFTAG_ISO"}));
    EXPECT_TRUE(sets.doRemoveIptcData("S", ";Headline"));
    // Three refusals with different causes: the field is already gone, no set has that name, and
    // there is nothing to add.
    EXPECT_FALSE(sets.doRemoveIptcData("S", ";Headline"));
    EXPECT_FALSE(sets.doRemoveIptcData("T", ";Credit"));
    EXPECT_FALSE(sets.doAddIptcData({}, set, -1));
    EXPECT_EQ(sets.findIptcData(";Credit"), QList<CIptcData*>{set->members().at(0)});
}

// A field renamed in the tree is renamed in every set that lists it, and found there under its
// new path; a path change is followed the same way.
TEST_F(IptcDataSets, RenamedAndMovedFieldsAreFollowedByTheSets)
{
    CIptcDataSetController sets(&data);
    auto* first = new CIptcDataSet("S");
    auto* second = new CIptcDataSet("T");
    sets.doAddSet(first, -1);
    sets.doAddSet(second, -1);
    auto member = [](const char* path) {
        auto* m = new CIptcData(QString(path).mid(1), nullptr);
        m->setInternalPath(path);
        return static_cast<QObject*>(m);
    };
    ASSERT_TRUE(sets.doAddIptcData({member(";Headline"), member(";Credit")}, first, -1));
    ASSERT_TRUE(sets.doAddIptcData({member(";Credit")}, second, -1));

    // The changed nodes live in a small tree of their own, not in `data`, so the new name and path
    // have to come from the node handed over.
    CIptcData root(QString(), nullptr);
    auto* renamed = new CIptcData(QStringLiteral("Credits"), nullptr);
    root.addChild(renamed, -1);
    // The node already bears the new name; the old one is passed along so that the sets' entries
    // under ";Credit" can be found.
    sets.updateIptcDataName(renamed, QStringLiteral("Credit"));
    EXPECT_EQ(first->iptcDataList(), (QStringList{";Headline", ";Credits"}));
    EXPECT_EQ(second->iptcDataList(), QStringList{";Credits"});
    EXPECT_EQ(first->members().at(1)->name(), QStringLiteral("Credits"));
    EXPECT_EQ(sets.findIptcData(";Credits").size(), 2);
    EXPECT_TRUE(sets.findIptcData(";Credit").isEmpty());

    auto* group = new CIptcData(QStringLiteral("Group"), nullptr);
    root.addChild(group, -1);
    auto* moved = new CIptcData(QStringLiteral("Headline"), nullptr);
    group->addChild(moved, -1);
    // For a move the whole old path is passed, not just a name. The field keeps its row in S.
    sets.updateIptcDataPath(moved, QStringLiteral(";Headline"));
    EXPECT_EQ(first->iptcDataList(), (QStringList{";Group;Headline", ";Credits"}));
}

// The manager's view hears each change as its rows: fields added at the end of a set arrive as
// the rows after its members, and a renamed field changes its row.
TEST_F(IptcDataSets, TheViewHearsAddedAndRenamedFieldsAsTheirRows)
{
    app();
    CIptcDataManager manager;
    // The manager's own field tree has to be filled first, or the fields added below would be
    // dropped as unknown.
    ASSERT_TRUE(manager.dataController()->loadIptcData());
    CIptcDataSetController* sets = manager.setController();
    QAbstractItemModel* model = manager.view()->iptcDataSetModel();
    auto* set = new CIptcDataSet("S");
    sets->doAddSet(set, -1);
    auto member = [](const char* path) {
        auto* m = new CIptcData(QString(path).mid(1), nullptr);
        m->setInternalPath(path);
        return static_cast<QObject*>(m);
    };
    // Added before the signal is connected, so only the second addition is recorded.
    ASSERT_TRUE(sets->doAddIptcData({member(";Headline")}, set, -1));
    QList<QPair<int, int>> inserted;
    QModelIndex insertedUnder;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
        inserted.append({first, last});
        insertedUnder = parent;
    });
    ASSERT_TRUE(sets->doAddIptcData({member(";Credit"), member(";Source")}, set, -1));
    // Two fields added together arrive as one signal for rows 1 to 2, behind the member in row 0,
    // not as one signal each.
    ASSERT_EQ(inserted, (QList<QPair<int, int>>{{1, 2}}));
    EXPECT_EQ(model->rowCount(insertedUnder), 3);

    QList<int> changed;
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft, const QModelIndex&) { changed.append(topLeft.row()); });
    CIptcData root(QString(), nullptr);
    auto* renamed = new CIptcData(QStringLiteral("Credits"), nullptr);
    root.addChild(renamed, -1);
    sets->updateIptcDataName(renamed, QStringLiteral("Credit"));
    EXPECT_EQ(changed, QList<int>{1});
}

TEST_F(IptcDataSets, DirectSetOperations)
{
    CIptcDataSetController sets(&data);
    for (const char* n : {"A", "B", "C", "D"})
        sets.doAddSet(new CIptcDataSet(n), -1);
    // Row 0 inserts in front, while 9 lies past the end and appends.
    sets.doAddSet(new CIptcDataSet("F"), 0);
    sets.doAddSet(new CIptcDataSet("G"), 9);
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < sets.setCount(); ++i)
            names << sets.getSet(i)->name();
        return names.join(',');
    };
    EXPECT_EQ(order(), "F,A,B,C,D,G");
    // The row counts in the list without the moved set: A to 3 gives F,B,C,A,D,G, then B to 4
    // gives F,C,A,D,B,G.
    ASSERT_TRUE(sets.doMoveSets({sets.findSet("A"), sets.findSet("B")}, 3));
    EXPECT_EQ(order(), "F,C,A,D,B,G") << "doMoveSet(A, 3), then doMoveSet(B, 4)";
    ASSERT_TRUE(sets.doMoveSets({sets.findSet("A"), sets.findSet("B")}, 0));
    EXPECT_EQ(order(), "B,A,F,C,D,G");
    QStringList renamed;
    QObject::connect(&sets, &CIptcDataSetController::setNameChanged,
                     [&](CIptcDataSet* s, QString old) { renamed << old + ">" + s->name(); });
    // When the signal arrives the set already has its new name, so the old one is passed beside
    // it.
    sets.setItemName(sets.findSet("G"), "Credits");
    EXPECT_EQ(renamed, QStringList{"G>Credits"});
    int prefs = 0;
    QObject::connect(&sets, &CIptcDataSetController::preferenceChanged, [&] { ++prefs; });
    sets.preferencesChanged();
    EXPECT_EQ(prefs, 1);
    // Giving a set the name it already has must add no step. The zero also covers the calls above:
    // doAddSet(), doMoveSets() and setItemName() change the sets directly and leave the undo
    // stack, emptied in SetUp(), alone.
    sets.setName(sets.findSet("Credits"), "Credits");
    EXPECT_EQ(Commander::instance()->count(), 0);
}

} // namespace
