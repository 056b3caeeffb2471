// The appended camera types of the camera data export, and its per-ISO override tables (their rows
// are generated, see CameraOverrideRows.inc).
#include "cameras/CameraDataExporter.h"

using CameraDataExport::Attributes;

namespace {

// Builds one appended row from Latin-1 literals. A row given no white carries -1 in all three
// channels, not the 0 that a default-constructed Attributes holds; row("", "PENTAXQ", "PENTAXQ",
// "100,pentaxq.icc") thus ends with white -1, -1, -1 and an empty bias text.
Attributes row(const char* type, const char* subType, const char* ninja, const char* profiles, float r = -1,
               float g = -1, float b = -1, const char* biases = "")
{
    // The initialisation goes by position, so it must follow the member order of Attributes: the
    // bias text comes before the three white figures here, although it is the last parameter.
    return Attributes{QString::fromLatin1(type), QString::fromLatin1(subType), QString::fromLatin1(ninja),
                      QString::fromLatin1(profiles), QString::fromLatin1(biases), r, g, b};
}

// Filed under both RW2Reader and PanasonicReader, so a change here shows in the two families.
QList<Attributes> panasonicList()
{
    // The whites keep green at 0.25, so the red of the first row stands for 0.471698 / 0.25, about
    // 1.89 times green.
    return {row("", "PANASONICGF3", "PANASONICGF1", "", 0.471698f, 0.25f, 0.330189f),
            row("", "PANASONICG6", "", "100,panasonicg5.icc", 0.550781f, 0.25f, 0.399414f)};
}

QList<Attributes> sonyList()
{
    // A per-ISO text is a list separated by spaces, each entry an ISO, a comma and its value: here
    // one profile for 50 and another from the entry for 51. The three -1 are written out because
    // the bias text after them can be reached by position only.
    return {row("", "SONYA77II", "SONYA77", "50,sonya77ii_50.icc 51,sonya77ii.icc", -1, -1, -1, "50,-0.5 51,-0.3"),
            row("", "SONYA5000", "SONYA3000", "100,sonya5000.icc", 0.520508f, 0.25f, 0.378906f),
            row("", "SONYA6000", "SONYA3000", "100,sonya6000.icc", 0.520508f, 0.25f, 0.378906f)};
}

} // namespace

namespace OverridingData {

using Rows = QMap<QString, QString>;

// Must stay above the include below, whose tables are arrays of this type.
struct OverrideRow
{
    // Either a family's qualName or a maker's name, the latter for rows that two families share.
    const char* group;
    const char* model;
    const char* text;
};

#include "cameras/CameraOverrideRows.inc"

// Collects the rows of one group as model name to text. The table is taken by reference to keep
// its length N, so a plain pointer does not compile. The group is compared exactly, case included,
// and a name without rows gives an empty map rather than an error.
template <size_t N>
Rows rowsOf(const OverrideRow (&table)[N], const char* group)
{
    Rows r;
    // When a model occurs twice in a group, the later row replaces the earlier one.
    for (const OverrideRow& row : table)
        if (qstrcmp(row.group, group) == 0)
            r.insert(QString::fromLatin1(row.model), QString::fromLatin1(row.text));
    return r;
}

Rows panasonicCameraProfilesTable() { return rowsOf(kCameraProfileRows, "Panasonic"); }
Rows sonyCameraProfilesTable() { return rowsOf(kCameraProfileRows, "Sony"); }
Rows panasonicExposureBiasValuesTable() { return rowsOf(kExposureBiasRows, "Panasonic"); }
// Serves both CanonCRW and CanonCR2, while the profile table below takes its CanonCR2 rows from a
// group of that very name.
Rows canonExposureBiasValuesTable() { return rowsOf(kExposureBiasRows, "Canon"); }
Rows sonyExposureBiasValuesTable() { return rowsOf(kExposureBiasRows, "Sony"); }

CameraDataExport::OverrideTable initCameraProfilesTable()
{
    CameraDataExport::OverrideTable t;
    // The keys are family qualNames, the first level of OverrideTable; the model names inside each
    // map are the second.
    t.insert(QStringLiteral("PefReader"), rowsOf(kCameraProfileRows, "PefReader"));
    t.insert(QStringLiteral("RW2Reader"), panasonicCameraProfilesTable());
    t.insert(QStringLiteral("PanasonicReader"), panasonicCameraProfilesTable());
    t.insert(QStringLiteral("OrfReader"), rowsOf(kCameraProfileRows, "OrfReader"));
    t.insert(QStringLiteral("NefReader"), rowsOf(kCameraProfileRows, "NefReader"));
    t.insert(QStringLiteral("FujiReader"), rowsOf(kCameraProfileRows, "FujiReader"));
    t.insert(QStringLiteral("CanonCR2"), rowsOf(kCameraProfileRows, "CanonCR2"));
    t.insert(QStringLiteral("ARWReader"), sonyCameraProfilesTable());
    t.insert(QStringLiteral("SonyReader"), sonyCameraProfilesTable());
    t.insert(QStringLiteral("DngReader"), rowsOf(kCameraProfileRows, "DngReader"));
    return t;
}

CameraDataExport::OverrideTable initExposureBiasValuesTable()
{
    CameraDataExport::OverrideTable t;
    t.insert(QStringLiteral("PefReader"), rowsOf(kExposureBiasRows, "PefReader"));
    t.insert(QStringLiteral("RW2Reader"), panasonicExposureBiasValuesTable());
    t.insert(QStringLiteral("PanasonicReader"), panasonicExposureBiasValuesTable());
    t.insert(QStringLiteral("OrfReader"), rowsOf(kExposureBiasRows, "OrfReader"));
    t.insert(QStringLiteral("NefReader"), rowsOf(kExposureBiasRows, "NefReader"));
    t.insert(QStringLiteral("FujiReader"), rowsOf(kExposureBiasRows, "FujiReader"));
    t.insert(QStringLiteral("CanonCRW"), canonExposureBiasValuesTable());
    t.insert(QStringLiteral("CanonCR2"), canonExposureBiasValuesTable());
    t.insert(QStringLiteral("ARWReader"), sonyExposureBiasValuesTable());
    t.insert(QStringLiteral("SonyReader"), sonyExposureBiasValuesTable());
    t.insert(QStringLiteral("DngReader"), rowsOf(kExposureBiasRows, "DngReader"));
    return t;
}

} // namespace OverridingData

// Families without an entry here, such as FujiReader and DngReader, get no appended rows, although
// both override tables have a key for them.
QMap<QString, QList<Attributes>> AppendedData::initRowsByFamily()
{
    QMap<QString, QList<Attributes>> rows;
    rows.insert(QStringLiteral("PefReader"), {row("", "PENTAXQ", "PENTAXQ", "100,pentaxq.icc")});
    rows.insert(QStringLiteral("RW2Reader"), panasonicList());
    rows.insert(QStringLiteral("PanasonicReader"), panasonicList());
    rows.insert(QStringLiteral("OrfReader"), {row("", "OLYMPUSXZ10", "", "", 0.487359f, 0.25f, 0.422018f)});
    rows.insert(QStringLiteral("NefReader"),
                {row("NIKON5700", "NIKON5700", "", ""), row("", "NIKONJ4", "NIKONJ4", "160,nikonj4.icc")});
    // CANONG1 and CANONS30 stand plain in this list and with the "-- " prefix in the CanonCR2
    // list, so the two lists have to be edited together.
    rows.insert(QStringLiteral("CanonCRW"),
                {row("CANONG1", "CANONG1", "", "50,canong2.icc", 0.375448f, 0.25f, 0.41129f),
                 row("CANONS30", "CANONS30", "", ""), row("-- CANONA5", "-- CANONA5", "", ""),
                 row("-- CANONA5ZOOM", "-- CANONA5ZOOM", "", ""), row("-- CANONPRO90", "-- CANONPRO90", "", "")});
    rows.insert(QStringLiteral("CanonCR2"),
                {row("-- CANONG1", "-- CANONG1", "", ""), row("-- CANONS30", "-- CANONS30", "", ""),
                 row("-- CANONA5", "-- CANONA5", "", ""), row("-- CANONA5ZOOM", "-- CANONA5ZOOM", "", ""),
                 row("-- CANON600", "-- CANON600", "", ""), row("-- CANONPRO70", "-- CANONPRO70", "", ""),
                 row("-- CANONPRO90", "-- CANONPRO90", "", ""),
                 row("", "CANONSX50HS", "CANONSX50HS", "canonsx50hs.icc")});
    rows.insert(QStringLiteral("ARWReader"), sonyList());
    rows.insert(QStringLiteral("SonyReader"), sonyList());
    return rows;
}
