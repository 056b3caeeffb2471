// Object properties stored in and restored from XML documents and XMP packets.
#include "Keywords/CKeyword.h"
#include "OptionTestSupport.h"
#include "Options/XMLPropertyScribe.h"
#include "Options/XMPPropertyScribe.h"
#include "../../../testsupport/FileSizeLimit.h"
#include <QDir>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Writes the properties of QObjects as XML documents or XMP properties and reads them back into
// fresh objects. The XML tests go from exportXML through bytes or a file to importXML, and the XMP
// tests go through a TXMPMeta. Besides the round trips they check refused documents, bad or
// missing values, size bounds and failed saves. This printer makes failed comparisons show the
// text itself; gtest finds it by argument-dependent lookup, so it has to stay in the global
// namespace, where QString lives.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Has one stored property for each kind of value the scribes handle, plus one marked STORED false
// that must not be written. Q_OBJECT in a .cpp file needs the .moc include at the end. The members
// are public so that tests can set and compare them without the setters.
class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(bool shown READ shown WRITE setShown)
    Q_PROPERTY(double scale READ scale WRITE setScale)
    Q_PROPERTY(QStringList names READ names WRITE setNames)
    Q_PROPERTY(Corner corner READ corner WRITE setCorner)
    Q_PROPERTY(QString derived READ derived STORED false)
public:
    enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
    // Registers the keys with the meta-object, so that a corner can be stored as "kBottomRight"
    // and not as a number.
    Q_ENUM(Corner)

    int count() const { return m_count; }
    void setCount(int v) { m_count = v; }
    QString title() const { return m_title; }
    void setTitle(const QString& v) { m_title = v; }
    bool shown() const { return m_shown; }
    void setShown(bool v) { m_shown = v; }
    double scale() const { return m_scale; }
    void setScale(double v) { m_scale = v; }
    QStringList names() const { return m_names; }
    void setNames(const QStringList& v) { m_names = v; }
    Corner corner() const { return m_corner; }
    void setCorner(Corner v) { m_corner = v; }
    QString derived() const { return QStringLiteral("never stored"); }

    // These defaults differ from the values in filledSample, so a property that an import skips
    // shows up in the comparison.
    int m_count = 0;
    QString m_title;
    bool m_shown = false;
    double m_scale = 1.0;
    QStringList m_names;
    Corner m_corner = kTopLeft;
};

// A stored property that cannot be written back.
class ReadOnly : public QObject {
    Q_OBJECT
    Q_PROPERTY(int fixed READ fixed)
    Q_PROPERTY(int other READ other WRITE setOther)
public:
    // Has no setter, so it can be exported but an import cannot put the value back.
    int fixed() const { return 7; }
    int other() const { return m_other; }
    void setOther(int v) { m_other = v; }
    int m_other = 0;
};

namespace {

// Returns a new object that the caller must delete. The title has characters that XML must escape,
// and the list has an empty item in the middle that must not get lost.
Sample* filledSample()
{
    Sample* s = new Sample;
    s->setObjectName("slides");
    s->m_count = 12;
    s->m_title = "Tom & \"Jerry\" <3>";
    s->m_shown = true;
    // A quarter is exact in binary, so the copies can be compared with plain equality after the
    // trip through text.
    s->m_scale = 0.25;
    s->m_names = QStringList{"one", "", "three"};
    s->m_corner = Sample::kBottomRight;
    return s;
}

// Leaves out objectName, because the XML form does not store it; the XMP round trip checks it
// separately.
void expectSameSample(const Sample& a, const Sample& b)
{
    EXPECT_EQ(a.m_count, b.m_count);
    EXPECT_EQ(a.m_title, b.m_title);
    EXPECT_EQ(a.m_shown, b.m_shown);
    EXPECT_EQ(a.m_scale, b.m_scale);
    EXPECT_EQ(a.m_names, b.m_names);
    EXPECT_EQ(a.m_corner, b.m_corner);
}

// Factory handed to importXML, which calls it for the objects it puts into the list. They have no
// parent, so the test deletes them.
QObject* newSample()
{
    return new Sample;
}

// The writing scribe is gone before the file is read, so the copy can come from nothing but the
// saved document.
TEST(XmlPropertyScribe, ObjectRoundTripThroughFile)
{
    std::unique_ptr<Sample> source(filledSample());
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.xml");
    {
        CXMLPropertyScribe scribe;
        ASSERT_TRUE(scribe.exportXML(source.get()));
        ASSERT_TRUE(scribe.saveDocument(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("<!DOCTYPE PropertyScribe>")) << text.toStdString();
    // The enumeration is stored by key, so a document does not depend on the numeric order of the
    // values.
    EXPECT_TRUE(text.contains("corner=\"kBottomRight\""));
    EXPECT_TRUE(text.contains(QString("xmlns=\"%1/PropertyScribe/\"").arg(kXmpNamespaceBase)));
    // Neither the object's name nor the property marked STORED false may appear in the document.
    EXPECT_FALSE(text.contains("objectName"));
    EXPECT_FALSE(text.contains("derived"));

    CXMLPropertyScribe reader;
    ASSERT_TRUE(reader.loadDocument(path));
    Sample copy;
    EXPECT_TRUE(reader.importXML(&copy));
    expectSameSample(*source, copy);
}

// Objects come back in the order they were exported. Since an empty list leaves no element behind,
// reading has to take a missing one as an empty list.
TEST(XmlPropertyScribe, ListsOfObjectsAndEmptyStringLists)
{
    Sample a, b;
    a.m_count = 1;
    b.m_count = 2;
    b.m_names = QStringList{"x"};
    CXMLPropertyScribe scribe;
    ASSERT_TRUE(scribe.exportXML(QList<QObject*>{&a, &b}));
    const QByteArray bytes = scribe.toByteArray(1);
    EXPECT_EQ(bytes.count("<StringList"), 1); // an empty list writes nothing

    CXMLPropertyScribe reader;
    ASSERT_TRUE(reader.fromByteArray(bytes));
    QList<QObject*> objects;
    ASSERT_TRUE(reader.importXML(objects, &newSample));
    ASSERT_EQ(objects.size(), 2);
    auto* first = qobject_cast<Sample*>(objects[0]);
    auto* second = qobject_cast<Sample*>(objects[1]);
    EXPECT_EQ(first->m_count, 1);
    EXPECT_TRUE(first->m_names.isEmpty());
    EXPECT_EQ(second->m_names, QStringList{"x"});
    // The imported objects belong to the caller.
    qDeleteAll(objects);
}

// These documents are well-formed, so fromByteArray accepts them and importXML is what refuses.
// They lack the document type, have version 2, write the version as "1.0" or hold another class.
// The version is compared as text, since "1.0" does not pass for "1".
TEST(XmlPropertyScribe, RefusedDocumentsChangeNothing)
{
    const char* documents[] = {
        "<PropertyScribe version=\"1\"><Sample count=\"5\"/></PropertyScribe>",
        "<!DOCTYPE PropertyScribe><PropertyScribe version=\"2\"><Sample count=\"5\"/></PropertyScribe>",
        "<!DOCTYPE PropertyScribe><PropertyScribe version=\"1.0\"><Sample count=\"5\"/></PropertyScribe>",
        "<!DOCTYPE PropertyScribe><PropertyScribe version=\"1\"><Other count=\"5\"/></PropertyScribe>",
    };
    for (const char* document : documents) {
        CXMLPropertyScribe reader;
        ASSERT_TRUE(reader.fromByteArray(document));
        Sample s;
        EXPECT_FALSE(reader.importXML(&s)) << document;
        // Nothing may be applied before the checks are done, so count is still 0 and not 5.
        EXPECT_EQ(s.m_count, 0);
    }
    // Another root name or namespace is fine.
    CXMLPropertyScribe reader;
    ASSERT_TRUE(reader.fromByteArray("<!DOCTYPE PropertyScribe><Root xmlns=\"urn:x\" version=\"1\">"
                                     "<Sample count=\"5\" title=\"t\" shown=\"true\" scale=\"2\" corner=\"nothing\"/></Root>"));
    Sample s;
    s.m_names = QStringList{"old"};
    // Neither the default nor what an unknown key might turn into as 0, so a reset to the first
    // value would be seen.
    s.m_corner = Sample::kBottomLeft;
    EXPECT_TRUE(reader.importXML(&s));
    EXPECT_EQ(s.m_count, 5);
    EXPECT_EQ(s.m_corner, Sample::kBottomLeft); // a key the enumeration does not have changes nothing
    // The document has no string list, which clears the old one.
    EXPECT_TRUE(s.m_names.isEmpty());

    MessageCatcher messages;
    CXMLPropertyScribe broken;
    // Text that is not well-formed already fails here, with a message, unlike the refused
    // documents above.
    EXPECT_FALSE(broken.fromByteArray("<!DOCTYPE PropertyScribe><PropertyScribe"));
    EXPECT_TRUE(messages.saw("CXMLPropertyScribe::fromByteArray - Error reading byte array:"));
    EXPECT_FALSE(broken.loadDocument(QString("/nonexistent/folder/file.xml")));
}

// One bad value does not stop the import. The title after it is still applied, the old count of 3
// is kept, and the final result is false.
TEST(XmlPropertyScribe, BadValuesAndMissingProperties)
{
    CXMLPropertyScribe reader;
    ASSERT_TRUE(reader.fromByteArray(
        "<!DOCTYPE PropertyScribe><PropertyScribe version=\"1\"><Sample count=\"abc\" title=\"kept going\"/></PropertyScribe>"));
    // A property named here may be missing without a message. The missing "shown" is not listed
    // and is reported.
    reader.optionalProperties << "scale";
    Sample s;
    s.m_count = 3;
    MessageCatcher messages;
    EXPECT_FALSE(reader.importXML(&s));
    EXPECT_EQ(s.m_count, 3);
    EXPECT_EQ(s.m_title, "kept going");
    EXPECT_TRUE(messages.saw("Could not set property"));
    EXPECT_TRUE(messages.saw("Missing property ' shown"));
    EXPECT_FALSE(messages.saw("Missing property ' scale"));
}

// Builds Animals with Dogs, Cats and Birds, Siamese under Cats, and Places beside Animals. The
// copy must have the same order at each level and parents that point into the copy.
TEST(XmlPropertyScribe, KeywordTreeKeepsNestingAndOrder)
{
    CKeyword root("", nullptr, true);
    auto* animals = new CKeyword("Animals", &root, false);
    root.addChild(animals, -1);
    for (const char* name : {"Dogs", "Cats", "Birds"})
        animals->addChild(new CKeyword(name, animals, false), -1);
    // Index 1 is Cats. Siamese is created without a parent, so its place in the tree comes from
    // addChild alone.
    static_cast<CKeyword*>(animals->child(1))->addChild(new CKeyword("Siamese", nullptr, true), -1);
    root.addChild(new CKeyword("Places", &root, false), -1);

    CXMLPropertyScribe scribe;
    ASSERT_TRUE(scribe.exportXML(&root));
    CXMLPropertyScribe reader;
    ASSERT_TRUE(reader.fromByteArray(scribe.toByteArray(4)));
    // Starts as not private while the exported root is private, so the last check shows that the
    // root's own properties were read too.
    CKeyword copy("", nullptr, false);
    ASSERT_TRUE(reader.importXML(&copy));
    ASSERT_EQ(copy.childCount(), 2);
    auto* copiedAnimals = static_cast<CKeyword*>(copy.child(0));
    EXPECT_EQ(copiedAnimals->name(), "Animals");
    ASSERT_EQ(copiedAnimals->childCount(), 3);
    EXPECT_EQ(static_cast<CKeyword*>(copiedAnimals->child(2))->name(), "Birds");
    auto* cats = static_cast<CKeyword*>(copiedAnimals->child(1));
    ASSERT_EQ(cats->childCount(), 1);
    EXPECT_TRUE(static_cast<CKeyword*>(cats->child(0))->isPrivate());
    EXPECT_EQ(cats->child(0)->parent(), cats);
    EXPECT_TRUE(copy.isPrivate());
}

namespace {

// A keyword document of `depth` keywords, each inside the one before, and `siblings` more keywords
// beside the outermost one.
QByteArray keywordDocument(int depth, int siblings = 0)
{
    // Makes the opening tag with all properties of a keyword; the callers add the end tag, so that
    // other keywords can be put inside.
    const auto keyword = [](int i) {
        return "<CKeyword name=\"k" + QByteArray::number(i) +
               "\" isPrivate=\"false\" path=\"\" isExpanded=\"false\" hotkey=\"\">";
    };
    QByteArray body;
    for (int i = 0; i < depth; ++i)
        body += keyword(i);
    // All the end tags follow all the start tags, which is what nests them. With depth 2 and one
    // sibling the body is k0 holding k1, then k2 beside k0.
    for (int i = 0; i < depth; ++i)
        body += "</CKeyword>";
    for (int i = 0; i < siblings; ++i)
        body += keyword(depth + i) + "</CKeyword>";
    return "<!DOCTYPE PropertyScribe><PropertyScribe version=\"1\">" + body + "</PropertyScribe>";
}

} // namespace

// Documents deeper or larger than the bounds are refused before anything is built of them, with
// the reason; those at the bounds are read whole.
TEST(XmlPropertyScribe, DocumentsPastTheBoundsAreRefused)
{
    // The limits come from the class, while the expected messages have their numbers written out,
    // so changing a limit means changing those texts too.
    const int depth = CXMLPropertyScribe::kMaxDepth;
    const int elements = CXMLPropertyScribe::kMaxElements;
    // Padded with an XML comment to exactly kMaxBytes: the 7 that is subtracted stands for the
    // four characters that open the comment and the three that close it.
    QByteArray padded = keywordDocument(1);
    padded.insert(padded.indexOf("<PropertyScribe"),
                  "<!--" + QByteArray(int(CXMLPropertyScribe::kMaxBytes) - padded.size() - 7, 'x') + "-->");
    // Each bound is tried at its limit and one step past it. The enclosing PropertyScribe element
    // is not counted: 64 nested keywords are read, and so are 100000 keywords, one plus elements -
    // 1 siblings.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* refusal; // null: read
    } cases[] = {
        {"at the depth", keywordDocument(depth), nullptr},
        {"one level deeper", keywordDocument(depth + 1), "it nests more than 64 levels deep"},
        {"30,000 levels", keywordDocument(30000), "it nests more than 64 levels deep"},
        {"at the element count", keywordDocument(1, elements - 1), nullptr},
        {"one element more", keywordDocument(1, elements), "it holds more than 100000 elements"},
        {"at the size", padded, nullptr},
        {"one byte more", padded + " ", "it is larger than 32 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageCatcher messages;
        CXMLPropertyScribe reader;
        const bool read = reader.fromByteArray(c.bytes);
        if (!c.refusal) {
            EXPECT_TRUE(read);
            // An empty refusal text goes with a document that was read.
            EXPECT_TRUE(reader.refusal().isEmpty());
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(reader.refusal(), QString::fromLatin1(c.refusal));
        EXPECT_TRUE(messages.saw(QStringLiteral("The document was not read: ") + c.refusal));
        // A refused document leaves the reader with nothing to import, so the keyword gets no
        // children.
        CKeyword root("", nullptr, false);
        EXPECT_FALSE(reader.importXML(&root));
        EXPECT_EQ(root.childCount(), 0);
    }

    // The deepest document read: every keyword at its place, with its path.
    CXMLPropertyScribe reader;
    ASSERT_TRUE(reader.fromByteArray(keywordDocument(depth)));
    CKeyword root("", nullptr, false);
    ASSERT_TRUE(reader.importXML(&root));
    QString expected;
    const CKeyword* k = &root;
    // Starts at 1 because the outermost keyword, k0, is read into root itself. A depth of 64
    // therefore leaves 63 steps down, from k1 to k63.
    for (int i = 1; i < depth; ++i) {
        ASSERT_EQ(k->childCount(), 1);
        k = static_cast<CKeyword*>(k->child(0));
        // Each level adds a semicolon and its name, so the path starts as ";k1;k2". The root adds
        // nothing to it.
        expected += ";k" + QString::number(i);
    }
    EXPECT_EQ(k->childCount(), 0);
    EXPECT_EQ(k->path(), expected);
    EXPECT_EQ(root.path(), QString(""));
    // The root's path must be an empty string and not a null one; comparing with "" alone would
    // not tell them apart.
    EXPECT_FALSE(root.path().isNull());

    // From a file: the message names it.
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(keywordDocument(depth + 1));
    // Closed so that the whole text is on disk before loadDocument opens the same path.
    file.close();
    MessageCatcher messages;
    CXMLPropertyScribe fromFile;
    EXPECT_FALSE(fromFile.loadDocument(path));
    EXPECT_TRUE(messages.saw(path + " was not read: it nests more than 64 levels deep"));
}

// A save into a folder that does not exist fails, and the folder is not created. A save over an
// existing file replaces the old contents completely.
TEST(XmlPropertyScribe, SaveReplacesWholeFileOrFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    CXMLPropertyScribe scribe;
    Sample s;
    scribe.exportXML(&s);
    EXPECT_FALSE(scribe.saveDocument(dir.filePath("missing/folder/x.xml")));
    ASSERT_TRUE(scribe.saveDocument(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<!DOCTYPE PropertyScribe>"));
}

// A disk that fills up during the write fails the save and keeps the old document.
TEST(XmlPropertyScribe, SaveThatRunsOutOfDiskKeepsTheOldDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    CXMLPropertyScribe scribe;
    Sample s;
    scribe.exportXML(&s);
    // The document type line alone has 25 characters, so no document fits within 16 bytes and the
    // write is bound to fail partway.
    EXPECT_EQ(testsupport::saveUnderFileSizeLimit(16, [&] { return scribe.saveDocument(path); }),
              testsupport::LimitedSave::Failed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old text survives because a failed write must not have touched the target file.
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    // Hidden files are counted as well, so a leftover temporary with a dotted name would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";
}

// Gives each test a fresh meta and runs registerXMP on it before the test uses a scribe or helper.
class XmpPropertyScribeTest : public ::testing::Test {
protected:
    void SetUp() override { registerXMP(meta); }
    TXMPMeta<XQString> meta;
};

// Goes through serialized text and a second meta, so the copy depends on what was really written
// and not on the state of the first meta.
TEST_F(XmpPropertyScribeTest, ObjectRoundTrip)
{
    CXMPPropertyScribe scribe("SlideshowSettings", "Slideshow");
    // The first constructor argument becomes part of the namespace URI, while the second is the
    // prefix seen in the text.
    EXPECT_EQ(scribe.namespaceURI(), QString(kXmpNamespaceBase) + "SlideshowSettings/1.0/");
    std::unique_ptr<Sample> source(filledSample());
    ASSERT_TRUE(scribe.exportXMP(source.get(), meta));
    XQString text;
    meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper, 0);
    EXPECT_TRUE(text.value().contains("Slideshow:corner")) << text.value().toStdString();
    EXPECT_TRUE(text.value().contains("kBottomRight"));

    // Kept in a variable because the parser is handed a pointer into these bytes.
    const QByteArray bytes = text.value().toUtf8();
    TXMPMeta<XQString> parsed(bytes.constData(), XMP_StringLen(bytes.size()));
    Sample copy;
    EXPECT_TRUE(scribe.importXMP(&copy, parsed));
    expectSameSample(*source, copy);
    // The XMP form includes the object's name, unlike the XML form.
    EXPECT_EQ(copy.objectName(), "slides");
}

// With an empty prefix the settings name serves as the prefix. Missing or unsuitable values are
// reported and keep what the object had, while those that can be read are still applied.
TEST_F(XmpPropertyScribeTest, EmptyPrefixAndMissingValues)
{
    CXMPPropertyScribe scribe("ScribeTestSettings", "");
    EXPECT_EQ(scribe.prefix(), "ScribeTestSettings");
    const QByteArray uri = scribe.namespaceURI().toUtf8();
    meta.SetProperty(uri.constData(), "count", "4");
    // A plain text where an array is expected, which is a different case from a list that is
    // absent.
    meta.SetProperty(uri.constData(), "names", "not an array");
    Sample s;
    s.m_title = "kept";
    s.m_names = QStringList{"old"};
    MessageCatcher messages;
    // False because of the missing title and the unusable list, although count was read.
    EXPECT_FALSE(scribe.importXMP(&s, meta));
    EXPECT_EQ(s.m_count, 4);
    EXPECT_EQ(s.m_title, "kept");
    EXPECT_TRUE(messages.saw("Error getting property ' title"));
    EXPECT_TRUE(messages.saw("XMPPropertyScribe importStringList Error:  XMP Error: "));
    EXPECT_EQ(s.m_names, QStringList{"old"}); // a simple value is no list: kept

    TXMPMeta<XQString> empty;
    Sample withList;
    withList.m_names = QStringList{"old"};
    withList.m_count = 9;
    // Exports an empty list, for which the object pointer may be null. The import that follows
    // must clear the old names.
    scribe.exportStringList(nullptr, empty, withList.metaObject()->property(withList.metaObject()->indexOfProperty("names")),
                            QStringList());
    // The result is not checked, because the other properties are absent from this meta; the count
    // keeps its 9.
    scribe.importXMP(&withList, empty);
    EXPECT_TRUE(withList.m_names.isEmpty()); // an absent list reads as empty
    EXPECT_EQ(withList.m_count, 9);
}

// The read-only property makes the import return false, but the writable one beside it is still
// restored to 5.
TEST_F(XmpPropertyScribeTest, ReadOnlyPropertyFailsImport)
{
    CXMPPropertyScribe scribe("ReadOnlySettings", "ros");
    ReadOnly object;
    object.m_other = 5;
    ASSERT_TRUE(scribe.exportXMP(&object, meta));
    ReadOnly copy;
    MessageCatcher messages;
    EXPECT_FALSE(scribe.importXMP(&copy, meta));
    EXPECT_EQ(copy.m_other, 5);
    EXPECT_TRUE(messages.saw("Could not set property ' fixed"));
}

// read returns whether the property exists, not whether its text made sense: "12abc" is reported
// as read and gives 0.
TEST_F(XmpPropertyScribeTest, HelperReadsTypedValues)
{
    XMPHelper helper;
    // The helper takes its namespace from this field, so it has to be set before the first read or
    // write.
    helper.schemaNS = kXmpNsDorrinPrivate;
    helper.write("flag1", "True");
    helper.write("flag2", "1");
    helper.write("number", "12abc");
    helper.write("big", QVariant(qulonglong(1) << 40));
    helper.write("ratio", 0.5);
    bool flag = false;
    EXPECT_TRUE(helper.read("flag1", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(helper.read("flag2", flag));
    // The text "1" does not count as true, while "True" does. The flag was true from the read
    // before, so false shows that it was written.
    EXPECT_FALSE(flag);
    int number = 7;
    EXPECT_TRUE(helper.read("number", number));
    // Neither the 7 it started with nor the leading 12: a text that is not wholly a number gives
    // 0.
    EXPECT_EQ(number, 0);
    unsigned long long big = 0;
    EXPECT_TRUE(helper.read("big", big));
    // Two to the power of 40 does not fit into 32 bits, so a narrower conversion on the way would
    // show.
    EXPECT_EQ(big, 1ull << 40);
    float ratio = 0;
    EXPECT_TRUE(helper.read("ratio", ratio));
    EXPECT_EQ(ratio, 0.5f);
    int untouched = 3;
    // An absent property gives false and leaves the caller's variable alone, so a default can be
    // set beforehand.
    EXPECT_FALSE(helper.read("absent", untouched));
    EXPECT_EQ(untouched, 3);
}

} // namespace

#include "property_scribes_test.moc"
