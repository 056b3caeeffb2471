// The values the camera data export shows: a model row completed from a scripted plug-in's
// answers, the maker cell of the Pentax family, and the built-in appended rows compared whole
// with the list they are written from.
#include "cameras/CameraDataExporter.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader/CameraReaderPlugin.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CameraDataExport;

// The model test scripts a plug-in's answers and passes them to fixAttributeValues through a
// descriptor whose createPlugin builds that plug-in, then compares the completed row as one joined
// text. The maker test exports with empty tables and reads one cell of the Pentax page. The last
// test compares the built-in appended rows with a written list. Exit does nothing here, as none of
// these tests runs the command that asks for it.
void GlobalsServices::triggerMainWindowExit() {}

namespace {

// What the scripted plug-in answers; -1 is "not handled".
struct Script {
    // An answer of 1 has the name taken; with 0 or -1 the noise cell stays empty, even if a name
    // was written.
    int ninjaAnswer = -1;
    QString ninjaName;
    // The name counts here, not the answer: 0 together with "p.icc" still gives "100,p.icc", and
    // an empty name gives "100,".
    int profileAnswer = -1;
    QString profileName;
    int biasAnswer = -1;
    // When false, the plug-in leaves the caller's variable alone, which brings to light the value
    // it held before the call.
    bool biasWritten = true;
    double bias = 0;
    // 1 has the three multipliers taken and 0 gives 1,1,1. With -1 the descriptor's own white
    // stays, or 1,1,1 if it has none.
    int owbAnswer = -1;
    float owb[3] = {0, 0, 0};
    // A pointer, because the script is copied into the descriptor and again into the plug-in; the
    // copies then count into the test's one variable.
    int* owbAsked = nullptr;
};

class ScriptedPlugin : public CameraReaderPlugin
{
public:
    explicit ScriptedPlugin(const Script& s) : m_s(s) {}
    const CameraTableRow* cameras() const override { return nullptr; }
    // Writes the name before a refusal too, so a caller that ignored the answer would show "kept"
    // in the row.
    int getNinjaName(QString& name) override
    {
        name = m_s.ninjaName;
        return m_s.ninjaAnswer;
    }
    int getCameraProfileNew(int, QString& name) override
    {
        name = m_s.profileName;
        return m_s.profileAnswer;
    }
    int getExposureBias(double& bias) override
    {
        if (m_s.biasWritten)
            bias = m_s.bias;
        return m_s.biasAnswer;
    }
    // Counts the call before answering, so refused and unhandled requests are counted as well. The
    // multipliers are written whatever the answer, which lets the failure case show that its 9s
    // are dropped.
    int getOWB(float& r, float& g, float& b) override
    {
        if (m_s.owbAsked)
            ++*m_s.owbAsked;
        r = m_s.owb[0], g = m_s.owb[1], b = m_s.owb[2];
        return m_s.owbAnswer;
    }

private:
    Script m_s;
};

class ScriptedDescriptor : public CameraDescriptor
{
public:
    explicit ScriptedDescriptor(const Script& s) : m_s(s) {}
    // Ignores the engine and both strings and returns a new plug-in with a copy of the script, so
    // nothing has to be read from a file.
    CameraReaderPlugin* createPlugin(ICameraReaderEngine*, QString const&, QString const&) override
    {
        return new ScriptedPlugin(m_s);
    }
    // The copy keeps the script and with it the counter pointer, so calls made through a clone are
    // counted too.
    CameraDescriptor* clone() const override { return new ScriptedDescriptor(*this); }

private:
    Script m_s;
};

CameraReaderFactory* family(const char* qualName)
{
    for (CameraReaderFactory* f = CameraReaderFactory::s_list; f; f = f->next())
        if (f->qualName() == QLatin1String(qualName))
            return f;
    return nullptr;
}

// Six significant digits without trailing zeros: 0.6f, slightly more than 0.6 as a double, reads
// "0.6", and 1 reads "1".
QString text(float v) { return QString::number(double(v), 'g', 6); }

// Empty fields stay visible as neighbouring bars: "T|S||100,|100,-0.3|1|1|1" has no noise name and
// a profile text without a profile.
QString line(const Attributes& a)
{
    return QStringList{a.type, a.subType, a.noiseNinjaName, a.cameraProfiles, a.exposureBiasValues,
                       text(a.whiteR), text(a.whiteG), text(a.whiteB)}
        .join(QLatin1Char('|'));
}

class CameraDataValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        CameraReaderFactory::initialize();
    }
};

} // namespace

TEST_F(CameraDataValues, AModelRowIsCompletedFromThePluginsAnswers)
{
    struct Case {
        const char* what;
        const char* family;
        Script script;
        bool hasBinary;
        float white[3];
        const char* expected;  // type|subType|noise|profiles|biases|R|G|B
        int owbAsked;
    };
    Script none;
    Script named = none;
    named.ninjaAnswer = 1, named.ninjaName = "nikonD3x";
    Script refused = none;
    refused.ninjaAnswer = 0, refused.ninjaName = "kept";
    refused.profileAnswer = 0, refused.profileName = "p.icc";
    refused.biasAnswer = 0, refused.bias = 2.5;
    Script answered = none;
    answered.biasAnswer = 1, answered.bias = 0.7;
    answered.owbAnswer = 1, answered.owb[0] = 0.5f, answered.owb[1] = 0.25f, answered.owb[2] = 0.4f;
    Script presetBias = none;  // answers yes, leaves the value as it was handed over
    presetBias.biasAnswer = 1, presetBias.biasWritten = false;
    Script failed = none;
    failed.owbAnswer = 0, failed.owb[0] = 9, failed.owb[1] = 9, failed.owb[2] = 9;
    // In the expected texts "100," is the base ISO in front of the profile or bias, and -0.3 is
    // the bias left when the plug-in supplies none. Noise names are put in upper case except for
    // DngReader. The plug-in is asked for its white if the model has a binary or its table white
    // is zero; the last case has neither, so its count is 0 and the table's white stays.
    const Case cases[] = {
        {"nothing answered, no white", "NefReader", none, false, {0, 0, 0}, "T|S||100,|100,-0.3|1|1|1", 1},
        {"a name in upper case", "NefReader", named, false, {0, 0, 0}, "T|S|NIKOND3X|100,|100,-0.3|1|1|1", 1},
        {"the DNG name as given", "DngReader", named, false, {0, 0, 0}, "T|S|nikonD3x|100,|100,-0.3|1|1|1", 1},
        {"refusals", "NefReader", refused, false, {0, 0, 0}, "T|S||100,p.icc|100,-0.3|1|1|1", 1},
        {"answers", "NefReader", answered, false, {0, 0, 0}, "T|S||100,|100,0.7|0.5|0.25|0.4", 1},
        {"the preset bias", "NefReader", presetBias, false, {0, 0, 0}, "T|S||100,|100,-0.3|1|1|1", 1},
        {"not handled keeps the table's white", "NefReader", none, true, {0.6f, 0.3f, 0.45f},
         "T|S||100,|100,-0.3|0.6|0.3|0.45", 1},
        {"a failure gives 1,1,1", "NefReader", failed, true, {0.6f, 0.3f, 0.45f}, "T|S||100,|100,-0.3|1|1|1", 1},
        {"no binary and a white: not asked", "NefReader", answered, false, {0.6f, 0.3f, 0.45f},
         "T|S||100,|100,0.7|0.6|0.3|0.45", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraReaderFactory* f = family(c.family);
        ASSERT_NE(f, nullptr);
        int asked = 0;
        // The table of cases is const, so the counter is attached to a copy. This has to happen
        // before the descriptor is built, as that takes its own copy of the script.
        Script s = c.script;
        s.owbAsked = &asked;
        ScriptedDescriptor d(s);
        d.setModelName(QStringLiteral("Scripted Camera"));
        d.setType(QStringLiteral("T"));
        d.setSubType(QStringLiteral("S"));
        d.setBaseISO(100);
        d.setHasBinary(c.hasBinary);
        d.setWhiteR(c.white[0]);
        d.setWhiteG(c.white[1]);
        d.setWhiteB(c.white[2]);
        EXPECT_EQ(line(CameraDataExporter::fixAttributeValues(f, d)).toStdString(), c.expected);
        // Tells a white that was asked for and not handled from one that was never asked for; the
        // row can look the same in both cases.
        EXPECT_EQ(asked, c.owbAsked);
    }
}

// The Pentax family's makers, quoted, with the note on the Ricoh name alone.
TEST_F(CameraDataValues, ThePentaxMakerCell)
{
    QTemporaryDir dir;
    Overrider overrider({}, {});
    // The empty map is passed explicitly because a default-built Appender would bring in the
    // built-in rows.
    Appender appender(QMap<QString, QList<Attributes>>{});
    CameraDataExporter::exportToHtml(dir.path(), overrider, appender);
    QFile f(dir.filePath("PefReader.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // White space may separate the two cells, but the dot does not match a line break, so the
    // maker cell itself has to stand on one line.
    const QRegularExpression row(QStringLiteral("<tr>\\s*<td>PefReader</td>\\s*<td>(.*?)</td>"));
    const QRegularExpressionMatch m = row.match(html);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).toStdString(),
              "\"PENTAX Corporation\" | \"SAMSUNG TECHWIN\" | \"SAMSUNG TECHWIN Co.\" | \"SAMSUNG DIGITAL IMA\" | "
              "\"PENTAX\" | \"RICOH IMAGING COMPANY, LTD.\" (since Kestravon 3.1)");
}

// Every appended row, every field, in order.
TEST_F(CameraDataValues, TheAppendedRowsAreTheListWrittenDown)
{
    // Written once and used for both family names that share these rows. A leading bar means an
    // empty type.
    const QStringList panasonic{"|PANASONICGF3|PANASONICGF1|||0.471698|0.25|0.330189",
                                "|PANASONICG6||100,panasonicg5.icc||0.550781|0.25|0.399414"};
    // Multipliers of -1 stand for no value; the exported page leaves those cells empty.
    const QStringList sony{"|SONYA77II|SONYA77|50,sonya77ii_50.icc 51,sonya77ii.icc|50,-0.5 51,-0.3|-1|-1|-1",
                           "|SONYA5000|SONYA3000|100,sonya5000.icc||0.520508|0.25|0.378906",
                           "|SONYA6000|SONYA3000|100,sonya6000.icc||0.520508|0.25|0.378906"};
    const QMap<QString, QStringList> expected{
        {"PefReader", {"|PENTAXQ|PENTAXQ|100,pentaxq.icc||-1|-1|-1"}},
        {"RW2Reader", panasonic},
        {"PanasonicReader", panasonic},
        {"OrfReader", {"|OLYMPUSXZ10||||0.487359|0.25|0.422018"}},
        {"NefReader", {"NIKON5700|NIKON5700||||-1|-1|-1", "|NIKONJ4|NIKONJ4|160,nikonj4.icc||-1|-1|-1"}},
        {"CanonCRW",
         {"CANONG1|CANONG1||50,canong2.icc||0.375448|0.25|0.41129", "CANONS30|CANONS30||||-1|-1|-1",
          "-- CANONA5|-- CANONA5||||-1|-1|-1", "-- CANONA5ZOOM|-- CANONA5ZOOM||||-1|-1|-1",
          "-- CANONPRO90|-- CANONPRO90||||-1|-1|-1"}},
        {"CanonCR2",
         {"-- CANONG1|-- CANONG1||||-1|-1|-1", "-- CANONS30|-- CANONS30||||-1|-1|-1",
          "-- CANONA5|-- CANONA5||||-1|-1|-1", "-- CANONA5ZOOM|-- CANONA5ZOOM||||-1|-1|-1",
          "-- CANON600|-- CANON600||||-1|-1|-1", "-- CANONPRO70|-- CANONPRO70||||-1|-1|-1",
          "-- CANONPRO90|-- CANONPRO90||||-1|-1|-1", "|CANONSX50HS|CANONSX50HS|canonsx50hs.icc||-1|-1|-1"}},
        {"ARWReader", sony},
        {"SonyReader", sony},
    };
    const QMap<QString, QList<Attributes>> built = AppendedData::initRowsByFamily();
    // QMap gives its keys sorted, so the lists compare directly. The loop below runs over the
    // built families alone, and without this check a family lacking there would go unnoticed.
    EXPECT_EQ(built.keys(), expected.keys());
    for (auto it = built.cbegin(); it != built.cend(); ++it) {
        QStringList got;
        for (const Attributes& a : it.value())
            got << line(a);
        // Lists of whole lines are compared, so a missing, additional or reordered row fails as
        // well as a changed field.
        EXPECT_EQ(got, expected.value(it.key())) << it.key().toStdString();
    }
    // The six-digit decimals stand for the floats nearest them.
    const Attributes& olympus = built.value("OrfReader").first();
    // Compared as floats, because line() rounds to six digits and would not notice a neighbouring
    // value.
    EXPECT_EQ(olympus.whiteR, 0.487359f);
    EXPECT_EQ(olympus.whiteB, 0.422018f);
}
