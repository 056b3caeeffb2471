// The built-in camera tables as data: row counts, end rows, the given rows field by field, the
// duplicates, type keys, and the form of every per-ISO text.

#include "cameras/CameraTableRow.h"
#include "cameras/CanonReader.h"
#include "cameras/DngReader.h"
#include "cameras/FujiReader.h"
#include "cameras/KodakReader.h"
#include "cameras/MinoltaReader.h"
#include "cameras/NikonReader.h"
#include "cameras/OlympusReader.h"
#include "cameras/PanasonicReader.h"
#include "cameras/PentaxReader.h"
#include "cameras/SamsungReader.h"
#include "cameras/SonyReader.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstring>

namespace {

// One expectation per built-in table, gathered in kTables so the row count, row form and duplicate
// tests can loop over the same list.
struct Table
{
    const char* name;
    const CameraTableRow* rows;
    // Rows with a type; the end row is not counted, so rows[count] is that end row.
    int count;
    QStringList duplicates; // model texts (simplified, upper case) the table names twice
};

// A change to a built-in table has to be matched here: a new row raises the count, and a model
// text repeated on purpose goes into the duplicates in the form key() returns.
const Table kTables[] = {
    {"Dng", DngReader::builtinCameras(), 25, {}},
    {"Sony", SonyReader::builtinCameras(), 61, {"SLT-A37", "NEX-F3"}},
    {"Canon", CanonReader::builtinCameras(), 107, {}},
    {"Fuji", FujiReader::builtinCameras(), 19, {}},
    {"Kodak", KodakReader::builtinCameras(), 6, {}},
    {"Minolta", MinoltaReader::builtinCameras(), 13, {}},
    {"Nikon", NikonReader::builtinCameras(), 61, {}},
    {"Olympus", OlympusReader::builtinCameras(), 50, {"SP510UZ"}},
    {"Panasonic", PanasonicReader::builtinCameras(), 58, {}},
    {"Pentax", PentaxReader::builtinCameras(), 35, {}},
    {"Samsung", SamsungReader::builtinCameras(), 7, {}},
};

// Counts rows up to the first null type. The walk has no other bound, so a table must close with
// such a row; a table holding nothing but its end row gives 0.
int rowCount(const CameraTableRow* rows)
{
    int n = 0;
    while (rows[n].type)
        ++n;
    return n;
}

// Folds a model text for comparison: blanks at the ends go, runs of blanks inside become one, and
// letters turn upper case, so "E-1  " and "e-1" both give "E-1".
QString key(const char* model) { return QString::fromLatin1(model).simplified().toUpper(); }

// "iso,value" pairs separated by blanks, ISOs rising; the ISOs in order, or empty on a bad text.
QList<int> perIsoKeys(const char* text)
{
    // The anchors make the whole part match, so "100,5x" or a lone "100" is rejected. The value
    // may be negative, the ISO may not.
    static const QRegularExpression entry(QStringLiteral("^([0-9]+),(-?[0-9]+)$"));
    QList<int> isos;
    // Skipping empty parts lets a text end in a blank, as "200,0 400,0 " does; it yields 200 and
    // 400. An empty text never enters the loop and so comes back as an empty list, just like a
    // malformed one.
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(part);
        if (!m.hasMatch())
            return {};
        const int iso = m.captured(1).toInt();
        // Equal ISOs fail as well as falling ones, so "100,5 100,7" gives an empty list.
        if (!isos.isEmpty() && iso <= isos.last())
            return {};
        isos << iso;
    }
    return isos;
}

TEST(CameraTables, RowCountsAndEndRows)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        // Stops the test on a mismatch, because the next line indexes with the expected count and
        // could otherwise read past the end of a shorter table.
        ASSERT_EQ(rowCount(t.rows), t.count);
        const CameraTableRow& end = t.rows[t.count];
        EXPECT_EQ(end.type, nullptr);
        EXPECT_EQ(end.model, nullptr);
        EXPECT_EQ(end.black, nullptr);
        EXPECT_EQ(end.baseISO, 0);
    }
    // The CR2 and CRW families share one table, as do SR2 and ARW, and RAW and RW2.
    EXPECT_EQ(CanonReader::builtinCameras(), CanonReader(nullptr).cameras());
}

TEST(CameraTables, EveryRowIsWellFormed)
{
    for (const Table& t : kTables) {
        for (const CameraTableRow* r = t.rows; r->type; ++r) {
            SCOPED_TRACE(std::string(t.name) + " \"" + r->model + "\"");
            ASSERT_NE(r->model, nullptr);
            EXPECT_GT(std::strlen(r->type), 0u);
            EXPECT_TRUE(r->grx == 0 || r->grx == 1);
            EXPECT_TRUE(r->gry == 0 || r->gry == 1);
            EXPECT_GT(r->red, 0.0f);
            EXPECT_GT(r->green, 0.0f);
            EXPECT_GT(r->blue, 0.0f);
            // The keys stand in for the texts from here on: an empty list marks a malformed text,
            // and two lists can be compared without looking at the values.
            const QList<int> black = perIsoKeys(r->black), white = perIsoKeys(r->white);
            EXPECT_FALSE(black.isEmpty()) << r->black;
            EXPECT_FALSE(white.isEmpty()) << r->white;
            // The threshold text is held to the same form but not to the same ISOs. The NIKOND40
            // row, for example, has black levels from 200 and thresholds from 100.
            EXPECT_FALSE(perIsoKeys(r->threshold).isEmpty()) << r->threshold;
            // Black and white levels must be given for the same ISOs in the same order.
            EXPECT_EQ(black, white);
            // The texts start at the base ISO.
            if (!black.isEmpty()) {
                // The emptiness check around this is needed because the expectations above do not
                // stop the test, and first() must not be called on an empty list.
                EXPECT_EQ(black.first(), r->baseISO);
            }
            // The maximum is 2^bits - 1 of the sensor; the Canon family keeps 4096.
            if (std::strcmp(t.name, "Canon") == 0) {
                // This field is separate from the per-ISO white levels: the CANON1DS3 row has 4096
                // here and 16383 in its white text.
                EXPECT_EQ(r->maxValue, 4096);
            } else {
                // These are the maxima for 12, 14 and 16 bits.
                EXPECT_TRUE(r->maxValue == 4095 || r->maxValue == 16383 || r->maxValue == 65535) << r->maxValue;
            }
        }
    }
}

TEST(CameraTables, ModelsUniquePerTableButTheNamedDuplicates)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        QMap<QString, int> seen;
        for (const CameraTableRow* r = t.rows; r->type; ++r)
            ++seen[key(r->model)];
        QStringList twice;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            // A model found three times would not enter the list of pairs below, so it is caught
            // here.
            EXPECT_LE(it.value(), 2) << it.key().toStdString();
            if (it.value() == 2)
                twice << it.key();
        }
        QStringList expected = t.duplicates;
        // QMap iterates in ascending key order, so the found models are already sorted. The
        // expected ones need the same order: Sony's "SLT-A37", "NEX-F3" becomes "NEX-F3",
        // "SLT-A37".
        expected.sort();
        EXPECT_EQ(twice, expected);
    }
}

struct FullRow
{
    const CameraTableRow* table;
    // Filled by position in the test below, so a change in the field order of CameraTableRow has
    // to be carried over to those initialisers.
    CameraTableRow row;
};

TEST(CameraTables, GivenRowsExactly)
{
    const FullRow rows[] = {
        {NikonReader::builtinCameras(),
         {"NIKOND40", 200, 4095, "200,0 400,0 800,0 1600,0 3200,0 ",
          "200,4026 400,4026 800,3996 1600,3996 3200,3981 ", 0.557617f, 0.25f, 0.391602f,
          "100,150 200,200 400,300 800,300 1600,400 3200,500 6400,600", 1, 0, "NIKON D40"}},
        {CanonReader::builtinCameras(),
         {"CANON1DS3", 100, 4096, "100,2048 200,2048 400,2048 800,2048 1600,2048 3200,2048 6400,2048 12800,2048",
          "100,16383 200,16383 400,16383 800,16383 1600,16383 3200,16383 6400,16383 12800,16383", 0.502076f,
          0.250061f, 0.367277f, "100,171 400,100 1600,200 3200,400", 1, 0, "Canon EOS M3"}},
        {DngReader::builtinCameras(),
         {"kGenericDng", 100, 4095, "100,0", "100,4095", 0.25f, 0.25f, 0.25f, "100,172 800,225 1600,272 3200,472", 1,
          1, ""}},
        {PentaxReader::builtinCameras(),
         {"PENTAXK14P", 100, 16383, "100,0 200,0 400,0 800,0 1600,0 3200,0 6400,0 12800,0 25600,0 51200,0",
          "100,16383 200,16383 400,16383 800,16383 1600,16383 3200,16383 6400,16383 12800,16383 25600,16383 "
          "51200,16383",
          0.556641f, 0.25f, 0.370117f, "100,172 800,225 1600,332 3200,472 6400,572 12800,672 25600,872 51200,1272", 1,
          0, "PENTAX 645Z"}},
        {FujiReader::builtinCameras(),
         {"kFujiXT1", 100, 4095, "100,0 200,0 400,0 800,0 1600,0 3200,0 6400,0 12800,0 ",
          "100,4095 200,4095 400,4095 800,4095 1600,4095 3200,4095 6400,4095 12800,4095 ", 0.474338f, 0.25f,
          0.386589f, "200,701 400,705 800,692 1600,695 3200,584 6400,412", 1, 0, "X-T1"}},
    };
    for (const FullRow& f : rows) {
        SCOPED_TRACE(f.row.type);
        const CameraTableRow* found = nullptr;
        // Type and model are compared together because one type key can cover many models; Canon
        // has 107 rows but 33 keys. The loop runs to the end, so the last matching row would win.
        for (const CameraTableRow* r = f.table; r->type; ++r)
            if (std::strcmp(r->type, f.row.type) == 0 && std::strcmp(r->model, f.row.model) == 0)
                found = r;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->baseISO, f.row.baseISO);
        EXPECT_EQ(found->maxValue, f.row.maxValue);
        // Compares the characters exactly, so the trailing blank in a text such as "3200,0 "
        // counts.
        EXPECT_STREQ(found->black, f.row.black);
        EXPECT_STREQ(found->white, f.row.white);
        // Allows the few units of rounding that gtest grants floats, instead of demanding
        // identical bits.
        EXPECT_FLOAT_EQ(found->red, f.row.red);
        EXPECT_FLOAT_EQ(found->green, f.row.green);
        EXPECT_FLOAT_EQ(found->blue, f.row.blue);
        EXPECT_STREQ(found->threshold, f.row.threshold);
        EXPECT_EQ(found->grx, f.row.grx);
        EXPECT_EQ(found->gry, f.row.gry);
    }
}

QSet<QString> typeKeys(const CameraTableRow* rows)
{
    QSet<QString> keys;
    for (const CameraTableRow* r = rows; r->type; ++r)
        keys << QString::fromLatin1(r->type);
    return keys;
}

// Looks a model up through key(), so case and extra blanks do not matter. Row order does: for a
// repeated model the earlier row decides. A model that is not found gives a null string, which
// fails against the non-empty types expected below.
QString typeOf(const CameraTableRow* rows, const char* model)
{
    for (const CameraTableRow* r = rows; r->type; ++r)
        if (key(r->model) == key(model))
            return QString::fromLatin1(r->type); // the first row of a model
    return QString();
}

TEST(CameraTables, NamedTypeKeys)
{
    const QSet<QString> canon = typeKeys(CanonReader::builtinCameras());
    // Distinct keys, not rows, since the set drops repeats.
    EXPECT_EQ(canon.size(), 33);
    for (const char* k : {"CANOND30", "CANON5D", "CANONXSI", "CANON1DS3"})
        EXPECT_TRUE(canon.contains(k)) << k;

    EXPECT_EQ(typeKeys(DngReader::builtinCameras()), (QSet<QString>{"kProfiledDng", "kGenericDng"}));
    int generic = 0;
    // Each comparison adds 0 or 1. With 25 rows, two type keys and one generic row, the other 24
    // rows are all kProfiledDng.
    for (const CameraTableRow* r = DngReader::builtinCameras(); r->type; ++r)
        generic += std::strcmp(r->type, "kGenericDng") == 0;
    EXPECT_EQ(generic, 1);

    const struct
    {
        const CameraTableRow* rows;
        const char* model;
        const char* type;
    } named[] = {
        {SonyReader::builtinCameras(), "DSC-R1", "SONYR1"},
        {SonyReader::builtinCameras(), "DSLR-A100", "SONYA100"},
        {SonyReader::builtinCameras(), "DSLR-A200", "SONYA200"},
        {SonyReader::builtinCameras(), "DSLR-A350", "SONYA350"},
        {SonyReader::builtinCameras(), "DSLR-A500", "SONYA500"},
        {SonyReader::builtinCameras(), "DSLR-A700", "SONYA700"},
        {SonyReader::builtinCameras(), "DSLR-A900", "SONYA900"},
        {FujiReader::builtinCameras(), "FinePix X100", "kFujiX100"},
        {FujiReader::builtinCameras(), "X-A1", "kFujiXA1"},
        {CanonReader::builtinCameras(), "Canon EOS D30", "CANOND30"},
        {CanonReader::builtinCameras(), "Canon EOS 5D", "CANON5D"},
        {CanonReader::builtinCameras(), "Canon EOS DIGITAL REBEL XSi", "CANONXSI"},
        // First row of a duplicated model.
        {SonyReader::builtinCameras(), "SLT-A37", "SONYA37"},
        {SonyReader::builtinCameras(), "NEX-F3", "SONYNEXF3"},
        {OlympusReader::builtinCameras(), "SP510UZ", "OLYMPUSSP510UZ"},
    };
    for (const auto& n : named)
        EXPECT_EQ(typeOf(n.rows, n.model), QString(n.type)) << n.model;
}

TEST(CameraTables, ModelTextsKeepTheSpacesCamerasWrite)
{
    bool paddedE1 = false;
    // Works on the raw text, because key() would remove the very blanks being tested. Trimming
    // must leave exactly "E-1", which rules out a longer model name that merely begins that way.
    for (const CameraTableRow* r = OlympusReader::builtinCameras(); r->type; ++r)
        if (QString::fromLatin1(r->model).startsWith(QLatin1String("E-1 ")))
            paddedE1 = QString::fromLatin1(r->model).trimmed() == QLatin1String("E-1");
    EXPECT_TRUE(paddedE1);
    int padded = 0;
    for (const CameraTableRow* r = PentaxReader::builtinCameras(); r->type; ++r)
        padded += QString::fromLatin1(r->model).endsWith(QLatin1Char(' '));
    // At least two Pentax rows must end in a blank.
    EXPECT_GT(padded, 1);
}

TEST(CameraTables, DngSubTypeForEveryDngModel)
{
    DngReader::initSubTypesMap();
    DngReader::initSubTypesMap(); // the second call changes nothing
    DngReader reader(nullptr);
    QSet<QString> subTypes;
    for (const CameraTableRow* r = DngReader::builtinCameras(); r->type; ++r) {
        // The kGenericDng row has an empty model text, so there is no camera name to look up.
        if (!*r->model)
            continue;
        reader.initDngSubType(QString::fromLatin1(r->model));
        EXPECT_NE(reader.subType(), QString("kUnknown")) << r->model;
        EXPECT_TRUE(reader.subType().startsWith(QLatin1Char('k'))) << r->model;
        subTypes << reader.subType();
    }
    // One sub type for each of the 24 rows with a model, so no two DNG models may share one.
    EXPECT_EQ(subTypes.size(), 24);
    reader.initDngSubType(QStringLiteral("M9 Digital Camera"));
    EXPECT_EQ(reader.subType(), QString("kLeicaM9"));
    // The reader still holds kLeicaM9 from the call before, so this also shows that a null model
    // replaces an earlier result instead of leaving it in place.
    reader.initDngSubType(QString());
    EXPECT_EQ(reader.subType(), QString("kUnknown"));
}

} // namespace
