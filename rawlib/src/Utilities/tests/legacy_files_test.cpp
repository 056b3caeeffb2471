// Old settings sidecars, XMP settings files, old work queues and keyword list texts.

#include "Utilities/LegacyFiles.h"
#include "Options/OptionList.h"
#include "Options/XmpNamespaces.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
bool g_imported = false;
QString g_importPath;
}

namespace LegacyFilesServices {
bool importSettingsXMP(Settings*, TXMPMeta<XQString>&, const QString& path, const char*, bool)
{
    g_imported = true;
    g_importPath = path;
    return true;
}
}

namespace {
// The options the sidecar reader sets, with their catalogue ids.
OptionTable* sidecarTable()
{
    static OptionTable* table = nullptr;
    if (table)
        return table;
    table = new OptionTable;
    table->addInt(171, 0, "rating", "Rating", "IPTC", "", "", 0, 0);
    table->addInt(2, 0, "tag", "Tag", "IPTC", "", "", 0, 0);
    const struct {
        int id;
        const char* name;
    } strings[] = {{132, "creator"}, {133, "AuthorsPosition"}, {136, "description"}, {137, "CaptionWriter"},
                   {130, "Category"}, {138, "City"}, {134, "rights"}, {140, "Country"}, {141, "CountryCode"},
                   {135, "Credit"}, {142, "Headline"}, {128, "title"}, {143, "Instructions"}, {170, "keywordlist"},
                   {129, "Priority"}, {144, "TransmissionReference"}, {145, "Source"}, {139, "State"},
                   {131, "SupplementalCategory"}};
    for (const auto& s : strings)
        table->addString(s.id, 0, s.name, s.name, "IPTC", "", "", "", 0);
    table->finalize();
    OptionList::s_table = table;
    return table;
}

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.path() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

struct Sidecar {
    QTemporaryDir dir;
    OptionList list{true};
    Sidecar() { sidecarTable(); list.init(OptionList::s_table); }
    bool load(const QByteArray& text) { return dorrin::loadDorFile(write(dir, "x.dor", text), &list); }
    QString text(int id)
    {
        bool found = false;
        const QString v = list.getString(id, 0, found);
        return list.contains(id, 0) ? v : QString("<unset>");
    }
    QString number(int id)
    {
        bool found = false;
        const int v = list.getInt(id, 0, found);
        return list.contains(id, 0) ? QString::number(v) : QString("<unset>");
    }
};
} // namespace

TEST(DorFiles, SectionsAndEntries)
{
    Sidecar s;
    EXPECT_TRUE(s.load("CITY=Before\r\n[ iptc ] trailing\r\nCITY=Paris=North\nCOUNTRY = France\n[broken\n"
                       "HEADLINE=Still iptc\n[nogroup]\nRating=5\ntag=TRUE\n[iptc]\nCAPTION=Sunset\n"
                       "COPYRIGHT=\\0\nCREDIT=\nKEYWORDS=red; green ;blue\nIMAGENAME=T\nCITY=Lyon\n"));
    EXPECT_EQ(s.text(138), QString("Lyon")); // the later iptc section wins
    EXPECT_EQ(s.text(140), QString("<unset>"));
    EXPECT_EQ(s.text(142), QString("Still iptc"));
    EXPECT_EQ(s.number(171), QString("5"));
    EXPECT_EQ(s.number(2), QString("1"));
    EXPECT_EQ(s.text(136), QString("x-default|Sunset"));
    EXPECT_EQ(s.text(134), QString("<unset>"));
    EXPECT_EQ(s.text(135), QString("<unset>"));
    EXPECT_EQ(s.text(170), QString("red,green,blue"));
    EXPECT_EQ(s.text(128), QString("x-default|T"));
}

// Each IPTC key of the old files lands on its own option; the caption, the copyright and the
// image name are language alternatives, the others plain texts.
TEST(DorFiles, EachIptcKeyLandsOnItsOptionInItsForm)
{
    const struct
    {
        const char* key;
        int id;
        bool alternative;
    } fields[] = {
        {"BYLINE", 132, false},      {"BYLINETITLE", 133, false}, {"CAPTION", 136, true},    {"CAPTIONWRIT", 137, false},
        {"CATAGORY", 130, false},    {"CITY", 138, false},        {"COPYRIGHT", 134, true},  {"COUNTRY", 140, false},
        {"COUNTRYCODE", 141, false}, {"CREDIT", 135, false},      {"HEADLINE", 142, false},  {"IMAGENAME", 128, true},
        {"INSTRUCTIONS", 143, false}, {"PRIORITY", 129, false},   {"REFERENCE", 144, false}, {"SOURCE", 145, false},
        {"STATE", 139, false},       {"SUPCAT", 131, false},
    };
    for (const auto& f : fields) {
        Sidecar s;
        ASSERT_TRUE(s.load(QByteArray("[iptc]\n") + f.key + "=Value\n"));
        EXPECT_EQ(s.text(f.id), f.alternative ? QString("x-default|Value") : QString("Value")) << f.key;
        EXPECT_EQ(s.list.count(), 1) << f.key << " sets its option alone";
    }
}

TEST(DorFiles, ValuesOutOfRangeAreSkipped)
{
    for (const char* text : {"[nogroup]\nRating=6\ntag=yes\n", "[nogroup]\nRating=-1\n", "[nogroup]\nRating=x\n",
                             "Rating=3\n[iptc]\n"}) {
        Sidecar s;
        EXPECT_TRUE(s.load(text));
        EXPECT_EQ(s.number(171), QString("<unset>")) << text;
        EXPECT_EQ(s.number(2), QString("<unset>")) << text;
    }
    Sidecar s;
    EXPECT_TRUE(s.load(""));
    EXPECT_FALSE(dorrin::loadDorFile(s.dir.path() + "/missing.dor", &s.list));
    EXPECT_FALSE(dorrin::loadDorFile(s.dir.path() + "/x.dor", nullptr));
    EXPECT_EQ(s.list.count(), 0);
}

TEST(Keywords, TrimKeywordList)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" red ,  big   dog ; cat ,, blue ", "red,big dog;cat,blue"},
        {"a, ,b", "a,,b"},
        {"red , , blue", "red,,blue"},
        {" , ,  ", ""},
        {",,", ",,"},
        {"a;;b", "a;b"},
        {" a ;  ; b , ;", "a;b,;"},
        {"x\t;\n y", "x;y"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimKeywordList(c.in), QString(c.out)) << c.in;
}

TEST(WorkQueues, Lines)
{
    QTemporaryDir dir;
    QStringList files{"kept"};
    QString name;
    QKeySequence key;
    ASSERT_TRUE(readD4WorkQueue(write(dir, "q.work", "My queue\nCtrl+K\n/a.jpg\n\n/b.jpg\n"), files, name, key));
    EXPECT_EQ(name, QString("My queue"));
    EXPECT_EQ(key, QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(files, QStringList({"kept", "/a.jpg", "", "/b.jpg"}));

    files.clear();
    name.clear();
    ASSERT_TRUE(readD4WorkQueue(write(dir, "one.work", "Only"), files, name, key));
    EXPECT_EQ(name, QString("Only"));
    EXPECT_TRUE(files.isEmpty());
    name = "untouched";
    ASSERT_TRUE(readD4WorkQueue(write(dir, "empty.work", ""), files, name, key));
    EXPECT_EQ(name, QString("untouched"));
    EXPECT_FALSE(readD4WorkQueue(dir.path() + "/missing.work", files, name, key));
}

TEST(SettingsFiles, XmpForm)
{
    TXMPMeta<XQString>::Initialize();
    TXMPMeta<XQString> meta;
    registerXMP(meta);
    QTemporaryDir dir;
    auto* settings = reinterpret_cast<Settings*>(&dir);
    EXPECT_FALSE(dorrin::loadSettings(write(dir, "a.xmp", "x"), nullptr));
    EXPECT_FALSE(dorrin::loadSettings(dir.path() + "/missing.xmp", settings));
    EXPECT_FALSE(dorrin::loadSettings(write(dir, "empty.xmp", ""), settings));
    EXPECT_FALSE(dorrin::loadSettings(write(dir, "bad.xmp", "<not xmp"), settings));
    const QByteArray without =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>";
    EXPECT_FALSE(dorrin::loadSettings(write(dir, "without.xmp", without), settings));
    EXPECT_FALSE(g_imported);
    const QByteArray with = QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                       "<rdf:Description rdf:about=\"\" xmlns:dor=\"")
                            + kXmpNsDorrinToplevel
                            + "\"><dor:settings rdf:parseType=\"Resource\"><dor:a>1</dor:a></dor:settings>"
                              "</rdf:Description></rdf:RDF></x:xmpmeta>";
    EXPECT_TRUE(dorrin::loadSettings(write(dir, "with.xmp", with), settings));
    EXPECT_TRUE(g_imported);
    EXPECT_EQ(g_importPath, QString("dor:settings/"));
}
