// The rules of batch execution that need no rendering: name templates, tile-stack levels, output
// scales, thumbnail sizes, safe generated names, version names in a copied sidecar, the
// controller's summary, and the web gallery's files across runs with hostile file names.
#include "Batch/BatchAsset.h"
#include "Batch/BatchControllerAsset.h"
#include "BatchFixture.h"
#include "Asset/OutputFormat.h"
#include "Settings/Settings.h"
#include "Batch/WebGallery.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "XmpToolkit.h"

#include "Options/OptionList.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The caller owns the returned object. A type other than copy, gallery or file falls through to
// ExifOutputFormat, so an unknown number gives an EXIF record instead of a null pointer. The
// template goes into rename, and fileformat is set whatever the kind, though the table below gives
// it a value other than 0 just for file records.
OutputFormat* record(int type, const QString& tmpl, int fileformat = 0)
{
    OutputFormat* f = nullptr;
    if (type == OutputFormat::copy)
        f = new CopyOutputFormat;
    else if (type == OutputFormat::gallery)
        f = new GalleryOutputFormat;
    else if (type == OutputFormat::file)
        f = new FileOutputFormat;
    else
        f = new ExifOutputFormat;
    f->rename = BString(tmpl);
    f->fileformat = fileformat;
    return f;
}

// The debug lines written while it lives.
class Heard
{
public:
    // Qt takes a plain function as its message handler, which cannot carry an object, so the lines
    // sit in a static list shared by all instances. Clearing it here keeps the lines of an earlier
    // Heard out of this one; two alive at once would share and clear the same list.
    Heard() : m_previous(qInstallMessageHandler(&Heard::handle)) { lines().clear(); }
    // Putting the old handler back in the destructor covers a failed ASSERT too, since that
    // returns from the test and unwinds the scope.
    ~Heard() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList s;
        return s;
    }

private:
    // Lines are collected and not passed on to the previous handler, so they do not show in the
    // test's output while a Heard lives.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
    QtMessageHandler m_previous;
};

} // namespace

TEST(BatchRules, NameTemplatesTakeTheExtensionOfTheirKind)
{
    // File templates end up with [ext] and copies with [oext]: "[oname]" becomes "[oname][ext]"
    // for a file and "[oname][oext]" for a copy. The tag of the other kind is exchanged in either
    // case of letters and keeps its < or > prefix. A copy whose template holds [ofullname] gets
    // nothing added, and an empty one becomes [ofullname]. With fileformat 5 a file template gets
    // no extension.
    struct Case {
        int type;
        int fileformat;
        const char* in;
        const char* out;
    } cases[] = {
        {OutputFormat::file, 0, "[oname]", "[oname][ext]"},
        {OutputFormat::file, 0, "[oname][OEXT]", "[oname][ext]"},
        {OutputFormat::file, 0, "[oname][>oext]", "[oname][>ext]"},
        {OutputFormat::file, 0, "[oname][<oext]", "[oname][<ext]"},
        {OutputFormat::gallery, 0, "[oname][EXT]", "[oname][EXT]"},
        {OutputFormat::file, 1, "", "[vname][ext]"},
        {OutputFormat::file, 5, "[oname]", "[oname]"},
        {OutputFormat::copy, 0, "[oname][ext]", "[oname][oext]"},
        {OutputFormat::copy, 0, "[oname][>ext]", "[oname][>oext]"},
        {OutputFormat::copy, 0, "[oname]", "[oname][oext]"},
        {OutputFormat::copy, 0, "[ofullname]", "[ofullname]"},
        {OutputFormat::copy, 0, "x[<OFULLNAME]", "x[<OFULLNAME]"},
        {OutputFormat::copy, 0, "", "[ofullname]"},
        {OutputFormat::exif, 0, "[oname]", "[oname]"},
    };
    for (const Case& c : cases) {
        // The unique_ptr takes over what record allocates, so each pass frees its own format
        // before the next case starts.
        std::unique_ptr<OutputFormat> f(record(c.type, QString::fromLatin1(c.in), c.fileformat));
        EXPECT_EQ(BatchAsset::normalizedTemplate(f.get()), QString::fromLatin1(c.out)) << c.in << " type " << c.type;
    }
}

TEST(BatchRules, TheLevelIsTheSmallestThatHoldsTheNeededSize)
{
    // Each level halves the one before. A need of 376 x 10 misses level 4 by one pixel of width
    // (375) and so takes level 3; 10 x 251 misses it by one pixel of height (250) with the same
    // result.
    const QSize sizes[5] = {{6000, 4000}, {3000, 2000}, {1500, 1000}, {750, 500}, {375, 250}};
    EXPECT_EQ(BatchAsset::chooseLevel(sizes, QSize(6000, 4000)), 0);
    EXPECT_EQ(BatchAsset::chooseLevel(sizes, QSize(3000, 2000)), 1);
    EXPECT_EQ(BatchAsset::chooseLevel(sizes, QSize(0, 0)), 4) << "copies and EXIF records need nothing";
    EXPECT_EQ(BatchAsset::chooseLevel(sizes, QSize(376, 10)), 3);
    EXPECT_EQ(BatchAsset::chooseLevel(sizes, QSize(10, 251)), 3) << "width and height are compared each";
    EXPECT_EQ(BatchAsset::chooseLevel(sizes, QSize(3001, 1)), 0) << "below level 1 there is only level 0";
}

TEST(BatchRules, OutputScales)
{
    // The scale is output size over stack size, and in mode 1 the tighter side decides. For a 1000
    // x 500 box and a 6000 x 4000 stack, 1000/6000 is about 0.167 and 500/4000 is 0.125, so 0.125
    // wins, written here as 1000/8000. Rotated, the stack counts as 4000 x 6000 and 500/6000 wins
    // over 1000/4000. A 600 x 400 stack in a 1200 box gives 2.0, or 1.0 when enlarging is
    // forbidden. Modes 0 and 7 leave the size alone.
    struct Case {
        int mode;
        int w, h;
        bool dontEnlarge;
        QSize stack;
        bool rotated;
        double scale;
    } cases[] = {
        {2, 1000, 1000, false, {6000, 4000}, false, 1000.0 / 6000},
        {1, 1000, 1000, false, {6000, 4000}, true, 1000.0 / 6000},
        {1, 1000, 500, false, {6000, 4000}, true, 500.0 / 6000},
        {1, 1000, 500, false, {6000, 4000}, false, 1000.0 / 8000},
        {1, 1200, 1200, true, {600, 400}, false, 1.0},
        {1, 1200, 1200, false, {600, 400}, false, 2.0},
        {0, 100, 100, false, {600, 400}, false, 1.0},
        {7, 100, 100, false, {600, 400}, false, 1.0},
    };
    for (const Case& c : cases) {
        FileOutputFormat f;
        f.newscalemode = c.mode;
        f.width1 = c.w;
        f.height1 = c.h;
        f.dontenlarge = c.dontEnlarge;
        // The comparison allows a few units in the last place, so the scale may be computed by
        // another order of operations than the quotient in the table.
        EXPECT_DOUBLE_EQ(BatchAsset::outputScale(&f, c.stack, c.rotated), c.scale) << "mode " << c.mode;
    }
}

TEST(BatchRules, ThumbnailSizesKeepTheAspect)
{
    // The smaller of the two ratios scales both sides: 150/3000 is 0.05 and 150/2000 is 0.075, so
    // 0.05 gives 150 x 100.
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(3000, 2000), QSize(150, 150)), QSize(150, 100));
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(2000, 3000), QSize(150, 150)), QSize(100, 150));
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(1000, 1000), QSize(640, 480)), QSize(480, 480));
    // The factor is 100/1000, and 99.9 becomes 99: a fraction is dropped, not rounded up to 100.
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(999, 1000), QSize(200, 100)), QSize(99, 100)) << "truncated";
    // An image of the box's own shape fills the box, though its aspect is no exact binary fraction.
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(640, 427), QSize(640, 427)), QSize(640, 427));
    // The factor here is 0.2. Since fractions are dropped, a product that lands a hair below 140
    // or 60 would lose a whole pixel, which is what these cases watch for.
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(700, 300), QSize(140, 60)), QSize(140, 60));
    // A box larger than the image enlarges it, here by exactly 3.
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(427, 640), QSize(1281, 1920)), QSize(1281, 1920));
    // QSize() is the invalid size of -1 x -1, which differs from 0 x 0, so a caller can tell it by
    // isValid().
    EXPECT_EQ(BatchAsset::thumbnailSize(QSize(0, 100), QSize(150, 150)), QSize()) << "no image, no thumbnail";
}

TEST(BatchRules, GeneratedNamesStayInTheirFolder)
{
    // Both kinds of slash turn into an underscore, and dots inside a longer name stay, because
    // without a separator they name no parent folder. A name that is nothing but ".." is replaced
    // as a whole.
    EXPECT_EQ(BatchAsset::safeFileName(QStringLiteral("a/../b.jpg")), QStringLiteral("a_.._b.jpg"));
    EXPECT_EQ(BatchAsset::safeFileName(QStringLiteral("..")), QStringLiteral("_"));
    EXPECT_EQ(BatchAsset::safeFileName(QStringLiteral("x\\y.jpg")), QStringLiteral("x_y.jpg"));
    // A subfolder may keep its inner slashes, so it is cleaned part by part: "..", "." and the
    // leading slash go, while a trailing slash stays. "/abs/./x/" thus becomes the relative
    // "abs/x/", and a path made of ".." alone ends up empty.
    EXPECT_EQ(BatchAsset::safeSubFolder(QStringLiteral("../../etc")), QStringLiteral("etc"));
    EXPECT_EQ(BatchAsset::safeSubFolder(QStringLiteral("/abs/./x/")), QStringLiteral("abs/x/"));
    EXPECT_EQ(BatchAsset::safeSubFolder(QStringLiteral("2010/jpg")), QStringLiteral("2010/jpg"));
    EXPECT_EQ(BatchAsset::safeSubFolder(QStringLiteral("..")), QString());
}

TEST(BatchRules, SummaryTimesAndErrors)
{
    // The argument is in milliseconds. Minutes and hours show up once they are reached, and from
    // then on the lower fields are padded to two digits: 59999 gives "59.999", one more gives
    // "1:00.000".
    EXPECT_EQ(BatchControllerAsset::timeText(59999), QStringLiteral("59.999"));
    EXPECT_EQ(BatchControllerAsset::timeText(60000), QStringLiteral("1:00.000"));
    EXPECT_EQ(BatchControllerAsset::timeText(3600000), QStringLiteral("1:00:00.000"));
    EXPECT_EQ(BatchControllerAsset::timeText(75500), QStringLiteral("1:15.500"));
    // The time per image divides by all items, failed ones included, and shows three significant
    // digits: 75.5 s over 12 items is 6.29, while over the 9 good ones it would be 8.39. The error
    // part takes its plural from the count and is left out at zero, as the next two cases show.
    EXPECT_EQ(BatchControllerAsset::reportText(QStringLiteral("Web"), 12, 3, 75500),
              QStringLiteral("Batch Web complete: 12 items in 1:15.500 seconds.  6.29 seconds per image. (3 Errors)"));
    EXPECT_EQ(BatchControllerAsset::reportText(QStringLiteral("Q"), 2, 1, 2000),
              QStringLiteral("Batch Q complete: 2 items in 2.000 seconds.  1 seconds per image. (1 Error)"));
    // 1234.567 seconds in three significant digits switch to exponent form, 1.23e+03. The word
    // "items" does not change for a single item.
    EXPECT_EQ(BatchControllerAsset::reportText(QStringLiteral("Q"), 1, 0, 1234567),
              QStringLiteral("Batch Q complete: 1 items in 20:34.567 seconds.  1.23e+03 seconds per image."));
}

// ---- version names in a copied sidecar ----

namespace {

// One entry of the "versions" array to be written. The pointers are borrowed and must outlive the
// call to sidecar; the tests pass string literals.
struct SidecarVersion {
    const char* software;
    const char* softwareVersion;
    const char* name;
};

// Builds the sidecar with the XMP toolkit, so that the code under test gets a packet of real
// structure. With withCount false the versions are there but versionCount is missing, which is the
// case in which no rename may happen.
QByteArray sidecar(const QList<SidecarVersion>& versions, bool withCount = true)
{
    TXMPMeta<XQString> packet;
    registerXMP(packet);
    const char* dmf = kXmpNsDigitalMasterFile;
    const char* dmfv = kXmpNsDigitalMasterFileVersion;
    if (withCount)
        packet.SetProperty(dmf, "versionCount", QByteArray::number(versions.size()).constData(), 0);
    // XMP arrays count from 1, hence versions[i - 1] for the C++ list.
    for (int i = 1; i <= versions.size(); ++i) {
        // The null value appends an item without content; the SetStructField calls below fill it
        // through its path, so the append has to come first.
        packet.AppendArrayItem(dmf, "versions", 0x600, nullptr, 0x100);
        XQString item;
        TXMPUtils<XQString>::ComposeArrayItemPath(dmf, "versions", i, &item);
        // The bytes need a variable of their own: constData() of a temporary would dangle after
        // its statement, and the path is used by several calls below.
        const QByteArray path = item.value().toUtf8();
        packet.SetStructField(dmf, path.constData(), dmfv, "software", versions[i - 1].software, 0);
        packet.SetStructField(dmf, path.constData(), dmfv, "softwareVersion", versions[i - 1].softwareVersion, 0);
        packet.SetStructField(dmf, path.constData(), dmfv, "versionName", versions[i - 1].name, 0);
        XQString settingsPath;
        TXMPUtils<XQString>::ComposeStructFieldPath(dmf, path.constData(), dmfv, "settings", &settingsPath);
        Settings settings(true);
        // Each version also carries a set of settings beneath its own item, so the rename is tried
        // on items that hold more than the three strings checked here.
        settings.exportXMP(packet, settingsPath.value() + QLatin1Char('/'), QString::fromLatin1(dmf), true);
    }
    XQString text;
    packet.SerializeToBuffer(&text, 0, 0);
    return text.value().toUtf8();
}

// Reads the names back through the toolkit and not by searching the text, so the tests do not
// depend on how the packet is laid out. A file that cannot be opened gives an empty list. The
// "versions" property must be an array or be missing, as counting the items of a plain value
// throws.
QStringList versionNames(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    TXMPMeta<XQString> packet;
    registerXMP(packet);
    packet.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
    QStringList names;
    const char* dmf = kXmpNsDigitalMasterFile;
    const int n = packet.CountArrayItems(dmf, "versions");
    for (int i = 1; i <= n; ++i) {
        XQString item, name;
        TXMPUtils<XQString>::ComposeArrayItemPath(dmf, "versions", i, &item);
        packet.GetStructField(dmf, item.value().toUtf8().constData(), kXmpNsDigitalMasterFileVersion, "versionName",
                              &name, nullptr);
        // One name is added per item whether or not the field was found, so positions in the list
        // match positions in the array.
        names << name.value();
    }
    return names;
}

class SidecarRenames : public BatchTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the paths the tests build all start from its home
        // folder.
        BatchTest::SetUp();
        // The option table is static and outlives a single test, so it is built by whichever
        // fixture first finds it missing; the Gallery fixture below has the same guard.
        if (!OptionList::s_table)
            OptionList::buildFactoryDefaults();
    }
    QString path(const QString& name) const { return home.path() + QLatin1Char('/') + name; }
};

} // namespace

TEST_F(SidecarRenames, LibraryVersionsTakeTheCopysNameOthersKeepTheirs)
{
    ASSERT_TRUE(write(path("Trip_001.CR2"), "raw"));
    // The first version takes the file's full name, extension included, and later ones take the
    // base name with their position in the array: the second becomes "Trip_001_v2". Both software
    // and softwareVersion have to match, so "theirs" fails on the first and "later" on the second.
    ASSERT_TRUE(write(path("Trip_001.CR2.xmp"), sidecar({{"dorrin", "2008.1", "IMG_1.CR2"},
                                                          {"dorrin", "2008.1", "IMG_1_v2"},
                                                          {"dorrin", "2008.1", "IMG_1_v3"},
                                                          {"other", "2008.1", "theirs"},
                                                          {"dorrin", "2008.2", "later"}})));
    // Two sidecars that differ just in the case of their extension need a case-sensitive file
    // system; elsewhere this write would replace the sidecar above.
    ASSERT_TRUE(write(path("Trip_001.CR2.XMP"), "untouched"));
    EXPECT_TRUE(BatchAsset::CopyBatchRenameVersionsInXMP(path("Trip_001.CR2")));
    EXPECT_EQ(versionNames(path("Trip_001.CR2.xmp")),
              QStringList({"Trip_001.CR2", "Trip_001_v2", "Trip_001_v3", "theirs", "later"}));
    EXPECT_EQ(bytes(path("Trip_001.CR2.XMP")), QByteArray("untouched")) << "only the lower-case sidecar";
    const QByteArray text = bytes(path("Trip_001.CR2.xmp"));
    EXPECT_FALSE(text.contains("<?xpacket")) << "written without the packet wrapper";
    // Temporary files start with a dot, so the listing must ask for hidden files or it would come
    // back empty regardless.
    EXPECT_TRUE(QDir(home.path()).entryList(QStringList{".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(SidecarRenames, WithoutCountOrSidecarNothingIsRenamed)
{
    // A missing count is no failure: the call reports success and leaves "old" in place. A
    // missing, an empty and a truncated sidecar each report false, so the caller can tell "nothing
    // to rename" from "could not be read".
    ASSERT_TRUE(write(path("a.jpg.XMP"), sidecar({{"dorrin", "2008.1", "old"}}, false)));
    EXPECT_TRUE(BatchAsset::CopyBatchRenameVersionsInXMP(path("a.jpg"))) << "the upper-case sidecar when alone";
    EXPECT_EQ(versionNames(path("a.jpg.XMP")), QStringList({"old"}));
    EXPECT_FALSE(BatchAsset::CopyBatchRenameVersionsInXMP(path("none.jpg")));
    ASSERT_TRUE(write(path("empty.jpg.xmp"), ""));
    EXPECT_FALSE(BatchAsset::CopyBatchRenameVersionsInXMP(path("empty.jpg")));
    ASSERT_TRUE(write(path("bad.jpg.xmp"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF"));
    EXPECT_FALSE(BatchAsset::CopyBatchRenameVersionsInXMP(path("bad.jpg")));
    EXPECT_EQ(bytes(path("bad.jpg.xmp")), QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF"))
        << "a sidecar that cannot be read stays as it was";
}

// The count a sidecar states bounds the renames, the versions it holds bound the work: a count of
// 2147483647 renames the two there are and ends (it ran a loop of that length on every copy).
TEST_F(SidecarRenames, TheVersionsPresentBoundTheRenamesNotTheStatedCount)
{
    // A count of 1 renames the first version and leaves "v2" alone although two are present. A
    // negative count and one that is no number rename nothing, yet the call still succeeds.
    struct Case {
        const char* count;
        QStringList names;
    } cases[] = {
        {"2147483647", {"c.jpg", "c_v2"}},
        {"1", {"c.jpg", "v2"}},
        {"-5", {"v1", "v2"}},
        {"many", {"v1", "v2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray text = sidecar({{"dorrin", "2008.1", "v1"}, {"dorrin", "2008.1", "v2"}});
        // The count is exchanged in the finished text, since the builder states the true number.
        // The assertion guards the replace: were the property written in another form, nothing
        // would be replaced and the cases would run with the count of 2.
        const QByteArray stated = QByteArray("versionCount>") + QByteArray::number(2) + "<";
        ASSERT_TRUE(text.contains(stated)) << text.constData();
        text.replace(stated, QByteArray("versionCount>") + c.count + "<");
        // Both files are written anew on each pass, so names given in one case do not carry over
        // into the next.
        ASSERT_TRUE(write(path("c.jpg"), "jpeg"));
        ASSERT_TRUE(write(path("c.jpg.xmp"), text));
        EXPECT_TRUE(BatchAsset::CopyBatchRenameVersionsInXMP(path("c.jpg")));
        EXPECT_EQ(versionNames(path("c.jpg.xmp")), c.names);
    }
}

// A sidecar whose versions are a plain value holds no version: nothing is renamed and the copy
// goes on (counting the items of what is no list throws, and the copy would fail).
TEST_F(SidecarRenames, VersionsThatAreNoListHoldNone)
{
    TXMPMeta<XQString> packet;
    registerXMP(packet);
    // The count claims one version, so the code cannot stop at the count and has to notice that
    // "versions" is no array.
    packet.SetProperty(kXmpNsDigitalMasterFile, "versionCount", "1", 0);
    packet.SetProperty(kXmpNsDigitalMasterFile, "versions", "v1", 0);
    XQString text;
    packet.SerializeToBuffer(&text, 0, 0);
    ASSERT_TRUE(write(path("d.jpg"), "jpeg"));
    ASSERT_TRUE(write(path("d.jpg.xmp"), text.value().toUtf8()));
    // The return value alone is checked; versionNames would throw on this packet, as it counts
    // array items as well.
    EXPECT_TRUE(BatchAsset::CopyBatchRenameVersionsInXMP(path("d.jpg")));
}

// ---- the web gallery ----

namespace {

class Gallery : public BatchTest
{
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        if (!OptionList::s_table)
            OptionList::buildFactoryDefaults();
        // The path ends in a slash, so the tests can append a file name directly.
        out = home.path() + QStringLiteral("/web/");
        QDir().mkpath(out + "htmls");
        // Each support file holds its own name, so a copy in the output folder shows which source
        // it came from.
        for (const char* name : {"style.css", "kestravon-gallery.js", "kestravon-image.js"})
            ASSERT_TRUE(write(home.path() + "/Gallery/" + name, QByteArray("support ") + name));
        format.subdir = BString(out);
        format.thumbWidth = 150;
        format.thumbHeight = 120;
        format.previewWidth = 640;
        format.previewHeight = 480;
        format.galleryOutputMetaData = false;
        // Title and heading hold characters that HTML must escape, so the plain page tests check
        // the escaping on the way.
        format.galleryTitle = BString("Trip <1>");
        format.galleryHeading = BString("Heading & more");
    }

    // Adds one image as one run of the gallery code would. What carries over between calls is in
    // the files below out, plus the fields of format, which keep their values until the test
    // changes them.
    bool add(const QString& file)
    {
        format.galleryImageName = BString(file);
        return createGallery(&format, AssetPtr<VersionAsset>());
    }
    // Decoding as UTF-8 replaces invalid bytes, so a test that cares about exact bytes must use
    // bytes() and not this.
    QString text(const QString& name) const { return QString::fromUtf8(bytes(out + name)); }
    // Cuts at the last dot, so "a.b.jpg" gives "a.b.html". Without a dot lastIndexOf returns -1,
    // for which left() gives the whole string: "noext" becomes "noext.html".
    QString pageOf(const QString& file) const { return file.left(file.lastIndexOf('.')) + ".html"; }

    GalleryOutputFormat format;
    QString out;
};

// What python's HTML parser makes of a page: its text pieces (one a line), its attributes and the
// script bodies; empty when python3 is not at hand.
QString parsed(const QString& path)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QString();
    // With convert_charrefs the parser hands over decoded text, and it decodes attribute values
    // too, so the output can be compared with the raw file name and not with its escaped form.
    const char* script = R"(
import sys, html.parser
class P(html.parser.HTMLParser):
    def handle_starttag(self, tag, attrs):
        for k, v in attrs: print("ATTR", tag, k, v)
    def handle_data(self, data):
        if data.strip(): print("TEXT", data.strip())
p = P(convert_charrefs=True)
p.feed(open(sys.argv[1], encoding="utf-8").read())
p.close()
)";
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // Waits without a time limit, so the output is complete when it is read.
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST_F(Gallery, ImagesAreNumberedAcrossRunsAndLinkedBothWays)
{
    ASSERT_TRUE(add("IMG_1.jpg"));
    const QString first = text("index.html");
    EXPECT_TRUE(first.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""));
    EXPECT_TRUE(first.contains("  <title>Trip &lt;1&gt;</title>\n"));
    // The whole script block is compared, as order matters in it: the array is filled and the
    // variables are set before initiate() runs. An entry holds thumbnail, two names, preview and
    // page, and the marker after it shows where the next entry goes.
    EXPECT_TRUE(first.contains("<h1>Heading &amp; more</h1>\n<script type=\"text/javascript\">\nvar galleryarray=new "
                               "Array()\n\ngalleryarray.push([\"thumbs/thumb_IMG_1.jpg\",\"IMG_1.jpg\",\"IMG_1.jpg\","
                               "\"previews/preview_IMG_1.jpg\",\"htmls/IMG_1.html\"]);//endofgalleryarray\nvar style = "
                               "1;\nvar cur = 1;\nvar th = 120;\nvar tw = 150;\nvar ph = 480;\nvar pw = 640\nvar "
                               "showThumbName = 0;\ninitiate();\n</script>\n"));
    EXPECT_TRUE(first.endsWith("</p>\n</body></html>\n"));
    EXPECT_EQ(bytes(out + "style.css"), QByteArray("support style.css"));
    const QString page1 = text("htmls/IMG_1.html");
    EXPECT_TRUE(page1.contains("<div id=\"prev\">&nbsp;</div>\n<div id=\"home\"><a href=\"../index.html?image=1\">"));
    EXPECT_TRUE(page1.contains("<div id=\"next\"><!--no next--></div>"));
    EXPECT_TRUE(page1.endsWith("<script language=\"JavaScript\">listenKey();\nvar image = 1;</script>\n</body></html>"));

    ASSERT_TRUE(add("IMG_2.jpg"));
    ASSERT_TRUE(add("IMG_3.jpg"));
    // The page of the first image was written with a "no next" placeholder; adding the second
    // image went back and put the link in its place.
    EXPECT_TRUE(text("htmls/IMG_1.html").contains("<div id=\"next\"><a href=\"IMG_2.html\">IMG_2.html</a></div>"));
    EXPECT_TRUE(text("htmls/IMG_3.html").contains("<div id=\"prev\"><a href=\"IMG_2.html\">IMG_2.html</a></div>"));
    EXPECT_TRUE(text("htmls/IMG_3.html").contains("index.html?image=3\""));

    // A later run into the same folder: the head stays, numbering goes on.
    format.galleryTitle = BString("Another title");
    // The setting counts from 0 while the page and the log count from 1, so 2 comes out as style
    // 3.
    format.gallerystyle = 2;
    format.showThumbnailName = true;
    {
        Heard heard;
        ASSERT_TRUE(add("DSC_9.jpg"));
        EXPECT_TRUE(Heard::lines().contains(QStringLiteral("Gallery: Style = 3"))) << "the log names the third style";
    }
    const QString index = text("index.html");
    EXPECT_TRUE(index.contains("<title>Trip &lt;1&gt;</title>"));
    EXPECT_TRUE(text("htmls/DSC_9.html").contains("index.html?image=4\""));
    EXPECT_TRUE(text("htmls/DSC_9.html").contains("<div id=\"prev\"><a href=\"IMG_3.html\">IMG_3.html</a></div>"));
    EXPECT_TRUE(text("htmls/IMG_3.html").contains("<div id=\"next\"><a href=\"DSC_9.html\">DSC_9.html</a></div>"));
    // The four entries prove that the later run extended the index and did not start it afresh,
    // while the head kept its first title.
    EXPECT_EQ(index.count("galleryarray.push"), 4);
    EXPECT_TRUE(index.contains("var style = 3;") && index.contains("var showThumbName = 1;"))
        << "the closing part follows the latest image";
    EXPECT_TRUE(QDir(out).entryList(QStringList{".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(Gallery, AnExistingEntryIsNotAddedAgainWhenOverwriting)
{
    // With overwriting on, an image already in the index keeps its one entry. With it off, the
    // same name is a new image and gets a second entry.
    format.allowoverwrite = true;
    ASSERT_TRUE(add("a.b.jpg"));
    ASSERT_TRUE(add("a.b.jpg"));
    EXPECT_EQ(text("index.html").count("galleryarray.push"), 1);
    EXPECT_TRUE(QFileInfo::exists(out + "htmls/a.b.html"));
    format.allowoverwrite = false;
    ASSERT_TRUE(add("a.b.jpg"));
    EXPECT_EQ(text("index.html").count("galleryarray.push"), 2);
    // A style out of range falls back to the first one, written as "var style = 1;", and is not
    // logged.
    format.gallerystyle = 9;
    {
        Heard heard;
        ASSERT_TRUE(add("noext"));
        EXPECT_TRUE(Heard::lines().filter(QStringLiteral("Gallery: Style")).isEmpty()) << "no style of that number";
    }
    EXPECT_TRUE(QFileInfo::exists(out + "htmls/noext.html"));
    EXPECT_TRUE(text("index.html").contains("var style = 1;"));
}

TEST_F(Gallery, MarkersAreFoundInAnyCaseAndAMissingMarkerAppends)
{
    ASSERT_TRUE(add("one.jpg"));
    QString index = text("index.html");
    // An upper-case marker is still found, and it is replaced instead of being joined by a second
    // one, which the case-insensitive count below shows.
    index.replace("//endofgalleryarray", "//ENDOFGALLERYARRAY");
    ASSERT_TRUE(write(out + "index.html", index.toUtf8()));
    ASSERT_TRUE(add("two.jpg"));
    index = text("index.html");
    EXPECT_EQ(index.count("galleryarray.push"), 2);
    EXPECT_EQ(index.count("endofgalleryarray", Qt::CaseInsensitive), 1);
    EXPECT_TRUE(text("htmls/two.html").contains("image=2\""));

    ASSERT_TRUE(write(out + "index.html", "<html>no array here\n"));
    ASSERT_TRUE(add("three.jpg"));
    index = text("index.html");
    EXPECT_TRUE(index.startsWith("<html>no array here\n\ngalleryarray.push([\"thumbs/thumb_three.jpg\""));
    // Pages of earlier images still lie in the folder, but the previous page is taken from the
    // index. This index holds no entry before the new one, so there is no link.
    EXPECT_TRUE(text("htmls/three.html").contains("<div id=\"prev\"><!--no previous--></div>"));
}

// The write position counts the index's own bytes and starts where the old marker starts: CRLF
// line breaks, bytes that are not UTF-8 or a hand-edited marker line neither cut into the last
// entry nor leave part of the old marker behind.
TEST_F(Gallery, AnIndexWithOtherLineBreaksOrBytesKeepsEveryEntry)
{
    struct Case {
        const char* name;
        // Lambdas without captures convert to this function pointer. The bytes come in by value,
        // so an edit changes its own copy.
        QByteArray (*edit)(QByteArray);
    };
    const Case cases[] = {
        {"CRLF breaks", [](QByteArray b) { return b.replace("\n", "\r\n"); }},
        {"Latin-1 bytes in the head", [](QByteArray b) { return b.replace("<h1>Heading", "<h1>Caf\xe9 \xff Heading"); }},
        {"both", [](QByteArray b) { return b.replace("\n", "\r\n").replace("<h1>Heading", "<h1>\xe9\xe9\xe9 Heading"); }},
        {"a blank after the marker", [](QByteArray b) { return b.replace("//endofgalleryarray\n", "//endofgalleryarray \n"); }},
        {"a marker without its slashes", [](QByteArray b) { return b.replace("//endofgalleryarray", "endofgalleryarray"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without an index the next add starts a new one, so each case begins with the same two
        // entries although the pages of the last case remain.
        QFile::remove(out + "index.html");
        ASSERT_TRUE(add("one.jpg"));
        ASSERT_TRUE(add("two.jpg"));
        const QByteArray edited = c.edit(bytes(out + "index.html"));
        ASSERT_TRUE(write(out + "index.html", edited));
        ASSERT_TRUE(add("three.jpg"));
        const QByteArray index = bytes(out + "index.html");
        // Finds where the old marker starts, with its slashes if it has them. The assertion above
        // zero keeps marker - 2 within the array and also fails the case if the edit lost the
        // marker.
        int marker = edited.indexOf("endofgalleryarray");
        ASSERT_GT(marker, 2);
        if (edited.mid(marker - 2, 2) == "//")
            marker -= 2;
        EXPECT_EQ(index.left(marker), edited.left(marker)) << "the bytes before the old marker are kept as they were";
        // From the old marker on, everything is written new: the entry, a plain marker and the
        // closing part. The blank after the marker and the CRLF breaks behind it are therefore
        // gone, while those before it stay.
        EXPECT_TRUE(index.mid(marker).startsWith(
            "\ngalleryarray.push([\"thumbs/thumb_three.jpg\",\"three.jpg\",\"three.jpg\",\"previews/preview_three.jpg\","
            "\"htmls/three.html\"]);//endofgalleryarray\nvar style = "))
            << index.mid(marker - 40, 120).constData();
        EXPECT_EQ(index.count("galleryarray.push"), 3);
        EXPECT_EQ(index.count("endofgalleryarray"), 1);
        EXPECT_TRUE(text("htmls/three.html").contains("index.html?image=3\""));
        EXPECT_TRUE(text("htmls/three.html").contains("<div id=\"prev\"><a href=\"two.html\">two.html</a></div>"));
    }
}

// The previous page named by the index is a page of the gallery's own "htmls" folder: a name
// that leads out of it is not followed, and the file it names keeps its text.
TEST_F(Gallery, APreviousPageOutsideTheGalleryIsNotRewritten)
{
    // The victim contains the very placeholder that linking a next page replaces, so following the
    // name would visibly change the file.
    const QByteArray victim("<html><!--no next--></html>");
    ASSERT_TRUE(write(home.path() + "/victim.html", victim));
    ASSERT_TRUE(write(out + "victim.html", victim));
    // Seen from "htmls", "../victim.html" and "sub/../../victim.html" lead to the copy in the
    // gallery folder, and "../../victim.html" to the one above it. The %2F form is the same way
    // out once the link is percent-decoded.
    for (const char* page : {"../../victim.html", "../victim.html", "..%2F..%2Fvictim.html", "sub/../../victim.html"}) {
        SCOPED_TRACE(page);
        QFile::remove(out + "index.html");
        ASSERT_TRUE(add("one.jpg"));
        QByteArray index = bytes(out + "index.html");
        // Without this check a changed entry format would make the replace do nothing, and the
        // test would pass without trying the path.
        ASSERT_TRUE(index.contains("\"htmls/one.html\"]);//endofgalleryarray"));
        index.replace("\"htmls/one.html\"]);", QByteArray("\"htmls/") + page + "\"]);");
        ASSERT_TRUE(write(out + "index.html", index));
        ASSERT_TRUE(add("two.jpg"));
        EXPECT_EQ(bytes(home.path() + "/victim.html"), victim);
        EXPECT_EQ(bytes(out + "victim.html"), victim);
        // The image itself is still added; it merely gets no link back.
        EXPECT_TRUE(text("htmls/two.html").contains("<div id=\"prev\"><!--no previous--></div>"));
        EXPECT_EQ(text("index.html").count("galleryarray.push"), 2);
    }
}

TEST_F(Gallery, HostileNamesAndTextsStayText)
{
    // The name mixes tag brackets, an ampersand, both quotes, a comment opening and closing, and a
    // backslash, which between them touch HTML text, attributes, script strings and links. It has
    // no slash, as it must also serve as a file name.
    const QString hostile = QStringLiteral("a<b>&\"c'<!--x\\ -->.jpg");
    const QString second = QStringLiteral("z \"q\" & <i>.jpg");
    ASSERT_TRUE(add(hostile));
    ASSERT_TRUE(add(second));
    const QString page = out + "htmls/" + pageOf(hostile);
    ASSERT_TRUE(QFileInfo::exists(page));
    const QString index = text("index.html");
    // The script block holds the names only as escaped strings: nothing ends it early.
    const int open = index.indexOf("<script type=\"text/javascript\">");
    // The first closing tag after the opening one ends the script element for a browser, whatever
    // string it stands in, so initiate() must come before it.
    const int close = index.indexOf("</script>", open);
    EXPECT_GT(index.indexOf("initiate();"), open);
    EXPECT_LT(index.indexOf("initiate();"), close) << "a name closed the script element";
    // Takes the first entry's line and undoes its escapes with entryElements; getting the original
    // name back shows that escaping lost nothing.
    const QString line = index.mid(index.indexOf("galleryarray.push"));
    const QStringList elements = GalleryText::entryElements(line.left(line.indexOf('\n')));
    ASSERT_EQ(elements.size(), 5);
    EXPECT_EQ(elements.at(1), hostile);
    EXPECT_EQ(elements.at(2), hostile);
    // The link element is percent-encoded besides being escaped for the script, so it needs one
    // more decoding. The file on disk carries the plain name.
    EXPECT_EQ(QUrl::fromPercentEncoding(elements.at(4).toUtf8()), "htmls/" + pageOf(hostile));

    const QString result = parsed(page);
    // The checks above have already run by now; skipping drops just those that need the parser.
    if (result.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_TRUE(result.contains("TEXT " + hostile + "\n")) << qPrintable(result);
    EXPECT_TRUE(result.contains("ATTR img alt " + hostile + "\n")) << qPrintable(result);
    EXPECT_TRUE(result.contains("ATTR img src ../" + QString::fromLatin1(QUrl::toPercentEncoding(hostile, "/"))))
        << qPrintable(result);
    EXPECT_TRUE(result.contains("ATTR a href " + QString::fromLatin1(QUrl::toPercentEncoding(pageOf(second), "/"))))
        << "the next-link of the first page";
    EXPECT_TRUE(result.contains("TEXT " + pageOf(second) + "\n"));
}

// A support file cut short by the disk is not taken for a copy: the gallery fails and leaves no
// part of it (here the process may write no file beyond 256 KB).
TEST_F(Gallery, ASupportFileCutShortFailsTheGalleryAndLeavesNoCopy)
{
    // At 1 MiB the file is four times the limit set below, so its copy must break off midway.
    ASSERT_TRUE(write(home.path() + "/Gallery/style.css", QByteArray(1 << 20, 'x')));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error instead, which the gallery code can then report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = saved;
    // The soft limit alone is lowered: raising it again up to the hard limit needs no privilege,
    // while a lowered hard limit could not be undone by an ordinary user.
    low.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    // The result is kept and checked after limit and signal are back, so that no assertion runs,
    // or leaves the test, under the lowered limit.
    const bool added = add("IMG_1.jpg");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(added);
    EXPECT_FALSE(QFileInfo::exists(out + "style.css"));
    // No index either: a failed support file stops the gallery before an index could refer to it.
    EXPECT_FALSE(QFileInfo::exists(out + "index.html"));
    EXPECT_TRUE(QDir(out).entryList(QStringList{".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
    // With room again the same run copies it whole.
    ASSERT_TRUE(add("IMG_1.jpg"));
    EXPECT_EQ(bytes(out + "style.css").size(), 1 << 20);
}

// The image's page is the last file written: when it cannot be put in place (a folder holds its
// name) the image fails, and no next-link leads to it.
TEST_F(Gallery, APageThatCannotBeWrittenFailsTheImage)
{
    ASSERT_TRUE(add("IMG_1.jpg"));
    // The folder has a child, so it is not empty, and a file cannot be renamed over it.
    ASSERT_TRUE(QDir().mkpath(out + "htmls/IMG_2.html/in"));
    EXPECT_FALSE(add("IMG_2.jpg"));
    EXPECT_TRUE(QFileInfo(out + "htmls/IMG_2.html").isDir());
    EXPECT_TRUE(text("htmls/IMG_1.html").contains("<div id=\"next\"><!--no next--></div>"));
}

TEST(GalleryText, ScriptStringsCannotEndTheirElement)
{
    // Escaping "<" as \x3C is enough to break up both "</script>" and "<!--", and a script reads
    // it as the same character. The ">" can stay.
    EXPECT_EQ(GalleryText::script(QStringLiteral("a</script>b")), QStringLiteral("a\\x3C/script>b"));
    EXPECT_EQ(GalleryText::script(QStringLiteral("<!--")), QStringLiteral("\\x3C!--"));
    EXPECT_EQ(GalleryText::script(QStringLiteral("q\"'\\\n")), QStringLiteral("q\\\"\\'\\\\\\n"));
    // entryElements is the inverse of script: it splits the array line at its strings and undoes
    // the escapes in each.
    EXPECT_EQ(GalleryText::entryElements(QStringLiteral("galleryarray.push([\"a\\x3C/b\",\"\\\"\\n\"]);")),
              QStringList({"a</b", "\"\n"}));
    EXPECT_EQ(GalleryText::html(QStringLiteral("<a href='x'>&\"")), QStringLiteral("&lt;a href=&#39;x&#39;&gt;&amp;&quot;"));
}

// A line cut anywhere, even just after an escape's backslash, gives its whole elements and is
// read no further than its end: here the line's last character is the last before a page that
// cannot be read.
TEST(GalleryText, ALineCutAnywhereIsReadOnlyToItsEnd)
{
    // Two pages are mapped and the second loses its access rights, so a read one character too far
    // crashes the test at once instead of picking up stray memory unnoticed.
    const long page = sysconf(_SC_PAGESIZE);
    void* map = mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(map) + page, size_t(page), PROT_NONE), 0);
    const QString whole = QStringLiteral("galleryarray.push([\"a\\x3C/b\",\"c\\u0041\",\"d\\\"e\"]);");
    const QStringList all{"a</b", "cA", "d\"e"};
    for (int cut = 1; cut <= whole.size(); ++cut) {
        // Places the text so that it ends exactly at the page border: QChar has two bytes, so a
        // cut of 10 starts 20 bytes before it.
        QChar* at = reinterpret_cast<QChar*>(static_cast<char*>(map) + page) - cut;
        std::memcpy(static_cast<void*>(at), whole.constData(), size_t(cut) * sizeof(QChar));
        // fromRawData wraps the memory without copying it. An ordinary QString would copy the text
        // to the heap and add a terminator, and the guard page would no longer stand right behind
        // it.
        const QStringList got = GalleryText::entryElements(QString::fromRawData(at, cut));
        // The elements closed before the cut, each whole.
        ASSERT_LE(got.size(), all.size()) << cut;
        for (int k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k], all[k]) << cut;
    }
    EXPECT_EQ(GalleryText::entryElements(whole), all);
    munmap(map, size_t(2 * page));
}

TEST(GalleryFiles, TheShippedScriptsProvideWhatThePagesCall)
{
    const QString folder = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/defaults/Gallery/");
    // An unreadable file gives an empty string, which the assertion below turns into one clear
    // failure before the single names are looked for.
    auto read = [&](const char* name) {
        QFile f(folder + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString gallery = read("kestravon-gallery.js");
    const QString image = read("kestravon-image.js");
    const QString style = read("style.css");
    ASSERT_FALSE(gallery.isEmpty() || image.isEmpty() || style.isEmpty()) << "staged gallery files missing";
    EXPECT_TRUE(gallery.contains(QRegularExpression("function\\s+initiate\\s*\\(")));
    EXPECT_TRUE(gallery.contains(QRegularExpression("function\\s+checkSize\\s*\\(")));
    EXPECT_TRUE(image.contains(QRegularExpression("function\\s+listenKey\\s*\\(")));
    // These are names the index page declares or the script looks up. The test searches the text
    // and runs no script, so it notices a renamed variable but not a wrong use of one.
    for (const char* name : {"galleryarray", "style", "cur", "th", "tw", "ph", "pw", "showThumbName", "\"counter\"",
                             "\"cur\"", "\"total\""})
        EXPECT_TRUE(gallery.contains(QLatin1String(name))) << name;
    for (const char* name : {"image", "\"prev\"", "\"next\"", "index.html?image="})
        EXPECT_TRUE(image.contains(QLatin1String(name))) << name;
    // The ids have to match those the image pages write, such as the "prev", "home" and "next"
    // blocks checked above.
    for (const char* name : {"#prev", "#home", "#next", "#mainimage", "#comment", ".properties", "td.property",
                             "td.property_value", "#counter"})
        EXPECT_TRUE(style.contains(QLatin1String(name))) << name;
}

LMV_XDG_SANDBOX_MAIN
