// The camera data export into a temporary home: the family pages and "all readers.html", the
// values completed from the plug-ins, the overrides, the appended rows and their note, write
// errors, and the one Exit the command asks for.
#include "../../Globals/tests/XdgSandbox.h"

#include "cameras/CameraDataExporter.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace CameraDataExport;

namespace {
// The tests below watch the export through two process-wide values: g_exits counts the Exit
// requests and g_log keeps the messages written while a test runs. A test exports into a folder,
// reads the pages back as text, picks table rows out with regular expressions and compares their
// cells. SetUp empties g_log but not g_exits, so a test that checks the count sets it to zero
// itself.
int g_exits = 0;
QStringList g_log;
// Stores the type as a prefix, so one string comparison checks both severity and text, as in
// "warning:Generated Camera Data in directory ...". Types other than critical and warning are
// filed as "debug".
void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_log << QStringLiteral("%1:%2").arg(type == QtCriticalMsg ? "critical" : type == QtWarningMsg ? "warning" : "debug", text);
}

// A file that can't be opened gives an empty string, so a caller's check for an empty page covers
// a missing page too.
QString page(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The cells of the table row that holds `first` as its first cell.
QStringList rowStartingWith(const QString& html, const QString& first, int column = 0)
{
    const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    // Header and data cells both count, so the same helper finds the "modelName" heading row.
    const QRegularExpression cell(QStringLiteral("<t[dh]>(.*?)</t[dh]>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QString r = it.next().captured(1);
        QStringList cells;
        for (auto c = cell.globalMatch(r); c.hasNext();)
            cells << c.next().captured(1);
        // The size test comes first because the page holds tables of different widths, and a short
        // row has no cell at `column`.
        if (cells.size() > column && cells[column] == first)
            return cells;
    }
    return {};
}

const char kNoteStart[] = "<b>NOTE:</b> \"-- \" before a camera type";

// Walks the linked list of registered factories and gives null for an unknown name. The list has
// to be filled by CameraReaderFactory::initialize() first.
CameraReaderFactory* family(const char* qualName)
{
    for (CameraReaderFactory* f = CameraReaderFactory::s_list; f; f = f->next())
        if (f->qualName() == QLatin1String(qualName))
            return f;
    return nullptr;
}
} // namespace

// The command's Exit, counted here in place of the main window's.
void GlobalsServices::triggerMainWindowExit() { ++g_exits; }

class CameraDataExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        CameraReaderFactory::initialize();
        // The factories outlive a single test while the fixture is built anew for each one, so the
        // flag keeps "Export Camera" from being added again by the next SetUp.
        static bool added = false;
        if (!added) {
            added = true;
            CameraReaderFactory* dng = family("DngReader");
            ASSERT_NE(dng, nullptr);
            CameraDescriptor* d = dng->getAnyCameraDescriptor();
            ASSERT_NE(d, nullptr);
            d->setModelName(QStringLiteral("Export Camera"));
            d->setBaseISO(100);
            // A negative multiplier on a real model, to set against the -1 of appended rows: this
            // one is printed as "-2", those become empty cells.
            d->setWhiteR(-2);
            d->setWhiteG(0.5f);
            d->setWhiteB(0.471698f);
            // Once add() accepts the descriptor the test must not delete it; after a refusal it is
            // still the test's to free.
            if (!dng->add(d))
                delete d;
        }
        g_log.clear();
        // The former handler is kept so that TearDown can put it back; otherwise later output
        // would go on landing in g_log.
        previous = qInstallMessageHandler(collect);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    QTemporaryDir dir;
    QtMessageHandler previous = nullptr;
};

TEST_F(CameraDataExportTest, PagesOverridesAppendedRowsAndTheNote)
{
    // The same model name stands under two families with different texts. The DNG page must show
    // the DngReader text, which proves that the lookup goes by family as well as by model.
    OverrideTable profiles{{"DngReader", {{"Export Camera", "100,export_100.icc 101,export.icc"}}},
                           {"NefReader", {{"Export Camera", "50,wrong_family.icc"}}}};
    OverrideTable biases{{"DngReader", {{"Export Camera", "100,-0.5 200,0.0"}}}};
    // Three kinds of row for the note rule: dashes at the start of the type, dashes at the start
    // of the sub type, and no dashes. The negative multipliers of the first also test the empty
    // cells.
    Attributes marked{"--UNUSED", "kSub", "ninja", "50,a.icc", "50,0.3", -1, -1, -1};
    Attributes dashOnly{"kType", "--x", "", "", "", 0.25f, 1, 2};
    Attributes plain{"kPlain", "kSub", "", "", "", 1, 1, 1};
    Overrider overrider(profiles, biases);
    // NefReader gets a row without dashes, so its page shows that an appended row alone does not
    // bring the note.
    Appender appender({{"DngReader", {marked, plain}}, {"PefReader", {dashOnly}}, {"NefReader", {plain}}});
    CameraDataExporter::exportToHtml(dir.path(), overrider, appender);

    int families = 0;
    for (CameraReaderFactory* f = CameraReaderFactory::s_list; f; f = f->next(), ++families) {
        const QString html = page(dir.filePath(f->qualName() + ".html"));
        ASSERT_FALSE(html.isEmpty()) << qPrintable(f->qualName());
        EXPECT_TRUE(html.contains("Camera Data generated from " + CameraDataExporter::completeAppName() + " - " +
                                  f->qualName()));
        // DngReader is noted for the type "--UNUSED" and PefReader for the sub type "--x".
        const bool noted = f->qualName() == "DngReader" || f->qualName() == "PefReader";
        EXPECT_EQ(html.contains(kNoteStart), noted) << qPrintable(f->qualName());
        // The heading row of the model table has 16 cells, the width that model rows and appended
        // rows are held to further down.
        EXPECT_EQ(rowStartingWith(html, "modelName").size(), 16);
        // The family's own name opens its row in the maker table, which is five cells wide.
        EXPECT_EQ(rowStartingWith(html, f->qualName()).size(), 5);
    }
    // Guards the loop above: with an empty factory list it would check nothing and still pass.
    EXPECT_GE(families, 10);
    const QString all = page(dir.filePath("all readers.html"));
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.trimmed().contains(kNoteStart));
    // On the joint page the note has to follow the last table, not stand between the families.
    EXPECT_GT(all.lastIndexOf(kNoteStart), all.lastIndexOf("</table>"));

    const QString dng = page(dir.filePath("DngReader.html"));
    const QStringList row = rowStartingWith(dng, "Export Camera");
    ASSERT_EQ(row.size(), 16);
    // Cell 3 is the base ISO, cells 7 to 9 are the red, green and blue multipliers, and cells 14
    // and 15 are the profile and bias texts, here replaced by the overrides.
    EXPECT_EQ(row[3], "100");
    EXPECT_EQ(row[7], "-2") << "a descriptor's negative multiplier is printed";
    EXPECT_EQ(row[8], "0.5");
    // The float 0.471698f has to come out with six significant digits, without the extra digits it
    // gains when widened to double.
    EXPECT_EQ(row[9], "0.471698");
    EXPECT_EQ(row[14], "100,export_100.icc 101,export.icc");
    EXPECT_EQ(row[15], "100,-0.5 200,0.0");
    // Appended rows: no model, empty cells for negative multipliers, in list order.
    const QStringList appended = rowStartingWith(dng, "--UNUSED", 1);
    ASSERT_EQ(appended.size(), 16);
    EXPECT_EQ(appended[0], "");
    EXPECT_EQ(appended[3], "");
    EXPECT_EQ(appended.mid(7, 3), QStringList({"", "", ""}));
    EXPECT_LT(dng.indexOf("--UNUSED"), dng.indexOf("kPlain"));
    // With LMV_SCREENSHOT_DIR set, the family page as written (for a browser) and drawn by the
    // toolkit's rich text.
    const QByteArray shots = qgetenv("LMV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QFile html(QString::fromLocal8Bit(shots) + "/DngReader.html");
        if (html.open(QIODevice::WriteOnly))
            html.write(dng.toUtf8());
        QTextDocument doc;
        doc.setHtml(dng);
        doc.setTextWidth(1600);
        // The document's height depends on the text width, so the image can be sized only after
        // setTextWidth.
        QImage img(doc.size().toSize(), QImage::Format_RGB32);
        // A new QImage has undefined pixels, and the document does not paint its whole background.
        img.fill(Qt::white);
        QPainter p(&img);
        doc.drawContents(&p);
        p.end();
        img.save(QString::fromLocal8Bit(shots) + "/export_dng_page.png");
    }
    // The maker table quotes the makers.
    const QStringList maker = rowStartingWith(dng, "DngReader");
    ASSERT_EQ(maker.size(), 5);
    // The quotes are literal characters in the page, not an HTML entity.
    EXPECT_TRUE(maker[1].startsWith('"'));
}

TEST_F(CameraDataExportTest, TheDescriptorIsCompletedFromThePlugin)
{
    CameraReaderFactory* dng = family("DngReader");
    // Finds the model that SetUp registered; its base ISO of 100 gives the "100," expected below.
    CameraDescriptor* d = dng->getDescriptor(QStringLiteral("Export Camera"));
    ASSERT_NE(d, nullptr);
    const Attributes a = CameraDataExporter::fixAttributeValues(dng, *d);
    // Completed, whatever the plug-in answers: the patterns begin with the base ISO.
    EXPECT_TRUE(a.cameraProfiles.startsWith("100,")) << qPrintable(a.cameraProfiles);
    EXPECT_TRUE(a.exposureBiasValues.startsWith("100,")) << qPrintable(a.exposureBiasValues);
    EXPECT_FALSE(a.subType.isEmpty());
}

TEST_F(CameraDataExportTest, UtilitiesAndTheNoteRule)
{
    // Quoting only wraps the text: the inner quote of a"b stays as it is and is not escaped.
    EXPECT_EQ(Utilities::makeQuoted("a\"b"), "\"a\"b\"");
    // Family A has a sub type that starts with two dashes. The sub type in B is a single dash,
    // which is not enough. C is left out on purpose: an unknown family has to answer false and an
    // empty list.
    Appender appender({{"A", {Attributes{"-x", "--", "", "", "", 0, 0, 0}}}, {"B", {Attributes{"x", "-", "", "", "", 0, 0, 0}}}});
    EXPECT_TRUE(appender.hasUnusedTypesOrSubTypes("A"));
    EXPECT_FALSE(appender.hasUnusedTypesOrSubTypes("B"));
    EXPECT_FALSE(appender.hasUnusedTypesOrSubTypes("C"));
    EXPECT_TRUE(appender.additionalData("C").isEmpty());
    Overrider o({{"F", {{"m", "1,p.icc"}}}}, {});
    Attributes a{"t", "s", "n", "own", "own", 1, 1, 1};
    // process() looks in the family set last, so setQualName has to come before it.
    o.setQualName("F");
    o.process("M", a); // case-sensitive
    EXPECT_EQ(a.cameraProfiles, "own");
    o.process("m", a);
    EXPECT_EQ(a.cameraProfiles, "1,p.icc");
    // The bias table is empty, so the row's own bias text stays while the profile is replaced.
    EXPECT_EQ(a.exposureBiasValues, "own");
}

TEST_F(CameraDataExportTest, AnUncreatableFolderGivesTheCriticalLinesAndExitIsAskedOnce)
{
    // A file where the home folder should be: nothing can be made below it.
    QFile blocker(dir.filePath("home"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // globals is shared by the tests of this program, so the home folder is put back as soon as
    // the export returns.
    const BString saved = globals->userHome;
    globals->userHome = BString(dir.filePath("home"));
    // Other tests may have raised the count already, since the replacement test also runs the
    // command that asks for Exit.
    g_exits = 0;
    CameraDataExporter::exportToHtmlAndExit();
    globals->userHome = saved;
    EXPECT_EQ(g_exits, 1);
    int critical = 0;
    // The message text itself opens with a quote, hence the one right after the "critical:"
    // prefix. The path is matched up to the folder, so the lines for different pages count alike.
    for (const QString& l : g_log)
        if (l.startsWith("critical:\"Error while writing to file " + dir.filePath("home") + "/Generated Camera Data/"))
            ++critical;
    // Starts at 1 for "all readers.html", which fails as well: twelve families would give thirteen
    // critical lines.
    int families = 1;
    for (CameraReaderFactory* f = CameraReaderFactory::s_list; f; f = f->next())
        ++families;
    EXPECT_EQ(critical, families) << qPrintable(g_log.join('\n'));
    // The closing lines are expected even though no page could be written; a failed write does not
    // cut the command short.
    EXPECT_TRUE(g_log.contains("warning:Generated Camera Data in directory \"" + dir.filePath("home") +
                               "/Generated Camera Data/\""));
    EXPECT_TRUE(g_log.contains("warning:The generation process substantially modified the application state. "
                               "Exiting to prevent potential issues..."));
}

TEST_F(CameraDataExportTest, TheBuiltInAppendedRows)
{
    // A default-built Appender carries the built-in rows, unlike the ones above that are given
    // their own map.
    Appender a;
    int total = 0;
    const char* families[] = {"PefReader", "RW2Reader", "PanasonicReader", "OrfReader", "NefReader",
                              "CanonCRW", "CanonCR2", "ARWReader", "SonyReader"};
    for (const char* f : families) {
        total += a.additionalData(f).size();
        const bool canon = QByteArray(f).startsWith("Canon");
        EXPECT_EQ(a.hasUnusedTypesOrSubTypes(f), canon) << f;
    }
    // The sum over the families in the order listed: 1 + 2 + 2 + 1 + 2 + 5 + 8 + 3 + 3 = 27. Rows
    // shared by two families count twice.
    EXPECT_EQ(total, 27);
    EXPECT_TRUE(a.additionalData("GenericJpeg").isEmpty());
    EXPECT_FALSE(a.hasUnusedTypesOrSubTypes("GenericJpeg"));
    // Compares sizes first, so the index is valid in both lists, then three fields of each pair of
    // rows.
    const auto same = [&](const char* x, const char* y) {
        const QList<Attributes>& p = a.additionalData(x);
        const QList<Attributes>& q = a.additionalData(y);
        if (p.size() != q.size())
            return false;
        for (int i = 0; i < p.size(); ++i)
            if (p[i].subType != q[i].subType || p[i].cameraProfiles != q[i].cameraProfiles || p[i].whiteR != q[i].whiteR)
                return false;
        return true;
    };
    EXPECT_TRUE(same("RW2Reader", "PanasonicReader"));
    EXPECT_TRUE(same("ARWReader", "SonyReader"));
    const Attributes& sony = a.additionalData("SonyReader").first();
    EXPECT_EQ(sony.exposureBiasValues, "50,-0.5 51,-0.3");
    EXPECT_EQ(sony.whiteG, -1.0f);
    // The float is widened to double and cut to six digits, because a direct comparison with the
    // decimal text would show the rounding.
    EXPECT_EQ(QString::number(double(a.additionalData("RW2Reader").first().whiteR), 'g', 6), "0.471698");
    EXPECT_EQ(a.additionalData("CanonCR2").last().cameraProfiles, "canonsx50hs.icc");

    // With the built-in rows only the two Canon pages carry the note.
    Overrider o;
    CameraDataExporter::exportToHtml(dir.path(), o, a);
    for (CameraReaderFactory* f = CameraReaderFactory::s_list; f; f = f->next()) {
        const bool canon = f->qualName() == "CanonCRW" || f->qualName() == "CanonCR2";
        EXPECT_EQ(page(dir.filePath(f->qualName() + ".html")).contains(kNoteStart), canon) << qPrintable(f->qualName());
    }
    // Searched by cell 2, the sub type: model and type are both empty in this row.
    const QStringList first = rowStartingWith(page(dir.filePath("SonyReader.html")), "SONYA77II", 2);
    ASSERT_EQ(first.size(), 16);
    EXPECT_EQ(first.mid(7, 3), QStringList({"", "", ""}));
}

// Every text of both override tables in the forms of a per-ISO text: entries "threshold,value"
// separated by single blanks, thresholds rising strictly, profile names or biases as stated.
TEST(CameraDataOverrideTables, EveryTextIsAPerIsoText)
{
    // Profile names are lower case with digits and underscores. Biases have one digit before the
    // point and one or two after it: "-0.5" and "0.24" pass, "10.0" and "0.125" do not.
    const QRegularExpression profile(QStringLiteral("^[a-z0-9_]+\\.icc$"));
    const QRegularExpression bias(QStringLiteral("^-?[0-9]\\.[0-9]{1,2}$"));
    struct Table {
        OverrideTable table;
        const QRegularExpression* value;
        int families;
    } tables[] = {{OverridingData::initCameraProfilesTable(), &profile, 10},
                  {OverridingData::initExposureBiasValuesTable(), &bias, 11}};
    for (const Table& t : tables) {
        EXPECT_EQ(t.table.size(), t.families);
        for (auto f = t.table.constBegin(); f != t.table.constEnd(); ++f)
            for (auto m = f->constBegin(); m != f->constEnd(); ++m) {
                const QString& text = m.value();
                ASSERT_FALSE(text.isEmpty());
                EXPECT_EQ(text, text.trimmed());
                // Reset for each text, so the first threshold has nothing to beat and the rise is
                // checked within one text.
                long previous = -1;
                // The split keeps empty parts, so a double blank yields an empty entry, which then
                // fails the two-part check.
                for (const QString& entry : text.split(QLatin1Char(' '))) {
                    const QStringList parts = entry.split(QLatin1Char(','));
                    ASSERT_EQ(parts.size(), 2) << qPrintable(text);
                    bool ok = false;
                    const long threshold = parts[0].toLong(&ok);
                    EXPECT_TRUE(ok && threshold >= 32 && threshold <= 25601) << qPrintable(text);
                    // Strictly greater: "100,a.icc 100,b.icc" fails at its second entry.
                    EXPECT_GT(threshold, previous) << qPrintable(text);
                    previous = threshold;
                    EXPECT_TRUE(t.value->match(parts[1]).hasMatch()) << qPrintable(f.key() + " " + m.key() + ": " + text);
                }
            }
    }
    // Shared families hold equal rows; CanonCRW has no profile rows; lookups are exact.
    const OverrideTable profiles = OverridingData::initCameraProfilesTable();
    const OverrideTable biases = OverridingData::initExposureBiasValuesTable();
    // Every listed model has its row; a two-entry profile row at T and T+1 names the stem's
    // profile for ISO T ("<stem>_<T>.icc") and the stem's own above it.
    int profileRows = 0, biasRows = 0, profilePairs = 0;
    for (const auto& f : profiles)
        profileRows += f.size();
    for (const auto& f : biases)
        biasRows += f.size();
    EXPECT_EQ(profileRows, 57);
    EXPECT_EQ(biasRows, 129);
    // The back-references tie the two entries together. In "100,export_100.icc 101,export.icc" the
    // first group is 100 and the second is "export", and both have to appear again. That the
    // second threshold is one higher is checked by the loop, not by the pattern.
    const QRegularExpression stemPair(QStringLiteral("^(\\d+),([a-z0-9]+)_\\1\\.icc (\\d+),\\2\\.icc$"));
    // PanasonicReader is left out because its rows equal those of RW2Reader, checked below, and
    // would be counted twice.
    for (const char* family : {"PefReader", "RW2Reader", "OrfReader", "NefReader", "FujiReader", "CanonCR2", "ARWReader",
                               "DngReader"})
        for (auto m = profiles[family].constBegin(); m != profiles[family].constEnd(); ++m) {
            const QStringList entries = m.value().split(QLatin1Char(' '));
            // Picks the rows that switch at T and T+1: thresholds 100 and 101 qualify, while 100
            // and 200 are passed over.
            if (entries.size() != 2 || entries[1].section(',', 0, 0).toInt() != entries[0].section(',', 0, 0).toInt() + 1)
                continue;
            ++profilePairs;
            // This model's pair does not follow the naming pattern, so it is excused from the
            // match but still counted in the 29.
            if (m.key() != "NIKON D750") {
                EXPECT_TRUE(stemPair.match(m.value()).hasMatch()) << qPrintable(m.key() + ": " + m.value());
            }
        }
    EXPECT_EQ(profilePairs, 29);
    EXPECT_EQ(profiles["OrfReader"]["E-600"], profiles["OrfReader"]["E-620"]);
    EXPECT_EQ(profiles["NefReader"]["NIKON D3S"], profiles["NefReader"]["NIKON D3"]);
    EXPECT_EQ(profiles["FujiReader"]["X-A2"], profiles["FujiReader"]["X-A1"]);
    EXPECT_EQ(profiles["FujiReader"]["X-A1"].split(' ').size(), 4);
    EXPECT_EQ(biases["CanonCR2"]["Canon EOS 5DS R"], biases["CanonCR2"]["Canon EOS 5DS"]);
    EXPECT_EQ(biases["ARWReader"]["SLT-A99V"], biases["ARWReader"]["SLT-A99"]);
    EXPECT_TRUE(biases["ARWReader"]["DSLR-A850"].startsWith("100,"));
    // The blank before 200 makes sure that it starts an entry and is not the tail of a larger
    // number.
    EXPECT_TRUE(biases["ARWReader"]["DSLR-A850"].contains(" 200,"));
    EXPECT_EQ(profiles["RW2Reader"], profiles["PanasonicReader"]);
    EXPECT_EQ(biases["CanonCRW"], biases["CanonCR2"]);
    EXPECT_FALSE(profiles.contains("CanonCRW"));
    EXPECT_TRUE(profiles["ARWReader"].contains("SLT-A77 / SLT-A77V"));
    for (const char* none : {"GenericJpeg", "GenericTiff", "KodakReader", "MinoltaReader", "SamsungReader"}) {
        EXPECT_FALSE(profiles.contains(none));
        EXPECT_FALSE(biases.contains(none));
    }
    Overrider o;
    Attributes a{"", "", "", "own", "own", 1, 1, 1};
    // CanonCRW has bias rows but no profile rows, so one call shows both outcomes: the profile
    // stays "own" and the bias is replaced.
    o.setQualName("CanonCRW");
    o.process("Canon PowerShot S100", a);
    EXPECT_EQ(a.cameraProfiles, "own");
    EXPECT_EQ(a.exposureBiasValues, "80,-0.5 6401,0.24");
    o.setQualName("PefReader");
    // Starts again from "own", as the call before has changed the bias text.
    a = Attributes{"", "", "", "own", "own", 1, 1, 1};
    // Lower case on purpose: a model name that differs only in case finds no row.
    o.process("pentax k-r", a);
    EXPECT_EQ(a.cameraProfiles, "own");
}

TEST_F(CameraDataExportTest, AnEarlierExportIsReplacedAndOtherFilesStay)
{
    const QString home = dir.filePath("home2");
    QDir().mkpath(home + "/Generated Camera Data");
    // Stands in for a page left by an earlier run, under a name that the export writes itself.
    QFile old(home + "/Generated Camera Data/all readers.html");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QFile other(home + "/Generated Camera Data/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep");
    other.close();
    const BString saved = globals->userHome;
    globals->userHome = BString(home);
    CameraDataExporter::exportToHtmlAndExit();
    globals->userHome = saved;
    EXPECT_NE(page(home + "/Generated Camera Data/all readers.html"), "old");
    // The export writes its pages into the existing folder without clearing it, so a file it does
    // not write keeps its content.
    EXPECT_EQ(page(home + "/Generated Camera Data/notes.txt"), "keep");
}

LMV_XDG_SANDBOX_MAIN
