// The appended camera types of the camera data export, and its per-ISO override tables. The
// override tables hold the rows whose texts are known; the other listed models keep their own.
#include "CameraDataExporter.h"

using CameraDataExport::Attributes;

namespace {

Attributes row(const char* type, const char* subType, const char* ninja, const char* profiles, float r = -1,
               float g = -1, float b = -1, const char* biases = "")
{
    return Attributes{QString::fromLatin1(type), QString::fromLatin1(subType), QString::fromLatin1(ninja),
                      QString::fromLatin1(profiles), QString::fromLatin1(biases), r, g, b};
}

QList<Attributes> panasonicList()
{
    return {row("", "PANASONICGF3", "PANASONICGF1", "", 0.471698f, 0.25f, 0.330189f),
            row("", "PANASONICG6", "", "100,panasonicg5.icc", 0.550781f, 0.25f, 0.399414f)};
}

QList<Attributes> sonyList()
{
    return {row("", "SONYA77II", "SONYA77", "50,sonya77ii_50.icc 51,sonya77ii.icc", -1, -1, -1, "50,-0.5 51,-0.3"),
            row("", "SONYA5000", "SONYA3000", "100,sonya5000.icc", 0.520508f, 0.25f, 0.378906f),
            row("", "SONYA6000", "SONYA3000", "100,sonya6000.icc", 0.520508f, 0.25f, 0.378906f)};
}

} // namespace

namespace OverridingData {

using Rows = QMap<QString, QString>;

Rows rows(std::initializer_list<std::pair<const char*, const char*>> list)
{
    Rows r;
    for (const auto& p : list)
        r.insert(QString::fromLatin1(p.first), QString::fromLatin1(p.second));
    return r;
}

Rows panasonicCameraProfilesTable()
{
    return rows({{"DMC-GX8", "100,panasonic_gx8_100.icc 151,panasonic_gx8_200.icc 301,panasonic_gx8_400.icc "
                             "601,panasonic_gx8_800.icc 1201,panasonic_gx8_1600.icc 2401,panasonic_gx8_3200.icc "
                             "4801,panasonic_gx8_6400.icc 9601,panasonic_gx8_12800.icc 19201,panasonic_gx8_25600.icc"}});
}

Rows sonyCameraProfilesTable()
{
    const char* a77 = "50,sonya77_50.icc 51,sonya77.icc";
    return rows({{"NEX-6", a77}, {"NEX-7", a77}, {"SLT-A77V", a77}, {"SLT-A77 / SLT-A77V", a77}, {"SLT-A02", a77},
                 {"SLT-A65V", a77}});
}

Rows panasonicExposureBiasValuesTable()
{
    return rows({{"DMC-GH3", "100,-0.3 12800,0.7 12801,-0.3 25600,1.7 25601,-0.3"},
                 {"DMC-GH4", "100,0.3 12800,0.1 12801,0.3 25600,1.0 25601,0.3"}});
}

Rows canonExposureBiasValuesTable()
{
    const char* pair = "50,-0.5 51,0.5";
    const char* xs = "100,-0.5 101,-0.2";
    const char* x3 = "100,-0.4 101,-0.1";
    const char* x4 = "100,-0.35 101,-0.05";
    const char* powerShot = "80,-0.5 6401,0.24";
    return rows({{"Canon EOS-1D X", pair}, {"Canon EOS 70D", pair}, {"Canon EOS 6D", pair},
                 {"Canon EOS DIGITAL REBEL XS", xs}, {"Canon EOS 1000D", xs}, {"Canon EOS Kiss Digital F", xs},
                 {"EOS Kiss Digital F", xs}, {"Canon EOS Kiss F", xs}, {"Canon EOS 60D", x3}, {"Canon EOS 500D", x3},
                 {"Canon EOS Kiss X3", x3}, {"Canon EOS REBEL T1i", x3}, {"Canon EOS 550D", x4},
                 {"Canon EOS REBEL T2i", x4}, {"Canon EOS Kiss X4", x4}, {"Canon PowerShot S100", powerShot},
                 {"Canon PowerShot S110", powerShot}, {"Canon PowerShot G15", powerShot}});
}

Rows sonyExposureBiasValuesTable()
{
    return rows({{"DSC-RX10", "50,-0.54 81,-0.3"}, {"DSC-RX10M2", "50,-0.95 80,-0.3"}, {"DSC-RX1R", "50,-0.5 51,0.5"},
                 {"ILCE-7RM2", "50,-1.3 100,-0.35 200,-0.22"}});
}

CameraDataExport::OverrideTable initCameraProfilesTable()
{
    const char* xt1 = "100,fujixt1.icc 3200,fujixt1_3200.icc 3201,fujixt1.icc 6400,fujixt1_6400.icc";
    CameraDataExport::OverrideTable t;
    t.insert(QStringLiteral("PefReader"),
             rows({{"PENTAX K-r", "100,pentaxkrlow.icc 6400,pentaxkr6400.icc 6401,pentaxkrlow.icc 12800,pentaxkr12800.icc "
                                  "12801,pentaxkrlow.icc 25600,pentaxkr25600.icc 25601,pentaxkrlow.icc"}}));
    t.insert(QStringLiteral("RW2Reader"), panasonicCameraProfilesTable());
    t.insert(QStringLiteral("PanasonicReader"), panasonicCameraProfilesTable());
    t.insert(QStringLiteral("OrfReader"), rows({{"E-P2", "100,olympusep2_100.icc 101,olympusep2.icc"}}));
    t.insert(QStringLiteral("NefReader"),
             rows({{"NIKON D300", "100,nikond300_100.icc 101,nikond300.icc"},
                   {"NIKON D5500", "100,nikond5500_100.icc 151,nikond5500_200.icc 301,nikond5500_400.icc "
                                   "601,nikond5500_800.icc 1201,nikond5500_1600.icc 2401,nikond5500_3200.icc "
                                   "4801,nikond5500_6400.icc 9601,nikond5500_12800.icc 19201,nikond5500_25600.icc"},
                   {"NIKON D750", "50,nikond750_50.icc 51,nikond750_100.icc"},
                   {"NIKON D810", "32,nikond810_32.icc 33,nikond810.icc"}}));
    t.insert(QStringLiteral("FujiReader"),
             rows({{"X-T1", xt1}, {"XQ2", xt1}, {"X100S", xt1}, {"X-Pro1", xt1}, {"X20", xt1}, {"X30", xt1},
                   {"X-M1", xt1}, {"X100T", xt1}, {"X-T10", xt1}, {"X-E1", xt1}, {"X-E2", xt1},
                   {"FinePix X100", "100,fujix100.icc 3200,fujix100_3200.icc"}}));
    t.insert(QStringLiteral("CanonCR2"), rows({{"Canon EOS-1D Mark IV", "50,canon1d4_50.icc 51,canon1d4.icc"}}));
    t.insert(QStringLiteral("ARWReader"), sonyCameraProfilesTable());
    t.insert(QStringLiteral("SonyReader"), sonyCameraProfilesTable());
    t.insert(QStringLiteral("DngReader"), rows({{"M9 Digital Camera", "80,leicam9_80.icc 81,leicam9.icc"}}));
    return t;
}

CameraDataExport::OverrideTable initExposureBiasValuesTable()
{
    const char* olympus = "100,-0.3 101,-0.5";
    CameraDataExport::OverrideTable t;
    t.insert(QStringLiteral("PefReader"),
             rows({{"PENTAX K-30", "100,-0.2 25600,1.4 25601,-0.2"}, {"PENTAX K-01", "100,-0.3 25600,1.7"}}));
    t.insert(QStringLiteral("RW2Reader"), panasonicExposureBiasValuesTable());
    t.insert(QStringLiteral("PanasonicReader"), panasonicExposureBiasValuesTable());
    t.insert(QStringLiteral("OrfReader"),
             rows({{"C7070WZ", "80,-0.5 100,-0.3 101,-0.5"}, {"E-3", olympus}, {"E-410", olympus}, {"E-PL1", olympus},
                   {"E-600", olympus}, {"E-620", olympus}, {"E-PL1s", olympus}, {"E-PL7", olympus},
                   {"E-510", olympus}, {"E-420", olympus}, {"E-450", olympus}, {"E-P2", olympus}}));
    t.insert(QStringLiteral("NefReader"),
             rows({{"NIKON D700", "100,-0.3 101,-0.48"}, {"NIKON D810", "32,-1.0 33,0.5"}, {"NIKON Df", "50,-0.5 51,0.5"}}));
    t.insert(QStringLiteral("FujiReader"), rows({{"FinePix X100", "100,-0.35 6400,0.65"}}));
    t.insert(QStringLiteral("CanonCRW"), canonExposureBiasValuesTable());
    t.insert(QStringLiteral("CanonCR2"), canonExposureBiasValuesTable());
    t.insert(QStringLiteral("ARWReader"), sonyExposureBiasValuesTable());
    t.insert(QStringLiteral("SonyReader"), sonyExposureBiasValuesTable());
    t.insert(QStringLiteral("DngReader"), rows({{"M Monochrom", "100,-0.2 160,-0.5 161,-0.2"}}));
    return t;
}

} // namespace OverridingData

QMap<QString, QList<Attributes>> AppendedData::initRowsByFamily()
{
    QMap<QString, QList<Attributes>> rows;
    rows.insert(QStringLiteral("PefReader"), {row("", "PENTAXQ", "PENTAXQ", "100,pentaxq.icc")});
    rows.insert(QStringLiteral("RW2Reader"), panasonicList());
    rows.insert(QStringLiteral("PanasonicReader"), panasonicList());
    rows.insert(QStringLiteral("OrfReader"), {row("", "OLYMPUSXZ10", "", "", 0.487359f, 0.25f, 0.422018f)});
    rows.insert(QStringLiteral("NefReader"),
                {row("NIKON5700", "NIKON5700", "", ""), row("", "NIKONJ4", "NIKONJ4", "160,nikonj4.icc")});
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
