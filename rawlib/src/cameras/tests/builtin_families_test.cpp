// The built-in reader families: registration order and fields, the full rows of the camera
// tables, and the file rules of the Pentax and Canon CR2 groups on small TIFF files.

#include "CR2CamerasDescriptor.h"
#include "CameraDescriptor.h"
#include "CameraReaderFactory.h"
#include "CameraTableRow.h"
#include "DngReader.h"
#include "PefCameraGroupDescriptor.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <tiffio.h>

namespace {

CameraReaderFactory* entryNamed(const QString& qualName)
{
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == qualName)
            return e;
    return nullptr;
}

TEST(BuiltinFamilies, ListWalkVisitsTheFamiliesInReverseOrder)
{
    CameraReaderFactory::initialize();
    const QStringList expected = {"SamsungReader", "PefReader",   "RW2Reader",  "PanasonicReader", "OrfReader",
                                  "NefReader",     "MinoltaReader", "KodakReader", "FujiReader",    "CanonCRW",
                                  "CanonCR2",      "ARWReader",   "SonyReader", "DngReader",       "GenericTiff",
                                  "GenericJpeg"};
    QStringList seen;
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        seen << e->qualName();
    EXPECT_EQ(seen, expected);

    // A second call registers nothing more.
    const CameraReaderFactory* head = CameraReaderFactory::s_list;
    const int pefCount = entryNamed("PefReader")->descriptors().size();
    CameraReaderFactory::initialize();
    EXPECT_EQ(CameraReaderFactory::s_list, head);
    EXPECT_EQ(entryNamed("PefReader")->descriptors().size(), pefCount);
}

struct FamilyCase
{
    const char* qualName;
    const char* maker;
    const char* extension;
    const char* extension1;
    const char* filter;
    QStringList alternatives;
    bool easyGetModel;
    bool single;
};

TEST(BuiltinFamilies, GroupFieldsAsRegistered)
{
    CameraReaderFactory::initialize();
    const FamilyCase cases[] = {
        {"GenericJpeg", "", ".JPG", ".JPEG", "Generic JPEG Files( *.jpg *.JPG *.jpeg *.JPEG)", {}, true, true},
        {"GenericTiff", "", ".TIF", ".TIFF", "Generic TIFF Files( *.tif *.TIF *.tiff *.TIFF)", {}, true, true},
        {"DngReader", "", ".DNG", "NONE", "DNG RAW files ( *.dng *.DNG )", {}, true, false},
        {"CanonCR2", "Canon", ".TIF", ".CR2", "Canon RAW Files ( *.tif *.TIF *.cr2 *.CR2)", {}, true, false},
        {"CanonCRW", "Canon", ".CRW", "NONE", "Canon RAW Files ( *.crw *.CRW )", {}, false, false},
        {"FujiReader", "FUJIFILM", ".RAF", "NONE", "Fuji RAW files ( *.raf *.RAF )", {}, false, false},
        {"MinoltaReader", "Minolta Co., Ltd.", ".MRW", "NONE", "Minolta RAW files ( *.mrw *.MRW )",
         {"KONICA MINOLTA"}, false, false},
        {"OrfReader", "OLYMPUS OPTICAL CO.,LTD", ".ORF", "NONE", "Olympus RAW files ( *.orf *.ORF )",
         {"OLYMPUS CORPORATION", "OLYMPUS IMAGING CORP."}, true, false},
        {"RW2Reader", "Panasonic", ".RW2", ".RWL", "Panasonic RAW files ( *.rw2 *.RW2 *.rwl *.RWL )", {"LEICA"},
         true, false},
        {"PefReader", "PENTAX Corporation", ".PEF", ".DNG", "Pentax/Samsung RAW files ( *.pef *.PEF )",
         {"SAMSUNG TECHWIN", "SAMSUNG TECHWIN Co.", "SAMSUNG DIGITAL IMA", "PENTAX", "RICOH IMAGING COMPANY, LTD."},
         true, false},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.qualName);
        CameraReaderFactory* e = entryNamed(c.qualName);
        ASSERT_NE(e, nullptr);
        const CameraGroupDescriptor* g = e->group();
        EXPECT_EQ(g->maker(), QString(c.maker));
        EXPECT_EQ(g->extension(), QString(c.extension));
        EXPECT_EQ(g->extension1(), QString(c.extension1));
        EXPECT_EQ(g->fileFilter(), QString(c.filter));
        EXPECT_EQ(g->easyGetModel(), c.easyGetModel);
        EXPECT_EQ(e->singleDescriptor(), c.single);
        for (const QString& m : c.alternatives)
            EXPECT_TRUE(g->acceptedMaker(m)) << m.toStdString();
    }
    EXPECT_NE(dynamic_cast<CR2CamerasDescriptor*>(entryNamed("CanonCR2")->group()), nullptr);
    EXPECT_NE(dynamic_cast<PefCameraGroupDescriptor*>(entryNamed("PefReader")->group()), nullptr);
    for (const char* generic : {"GenericJpeg", "GenericTiff"}) {
        ASSERT_EQ(entryNamed(generic)->descriptors().size(), 1);
        EXPECT_TRUE(entryNamed(generic)->descriptors().first()->modelName().isEmpty());
    }
}

TEST(BuiltinFamilies, FullRowsRegisteredFieldByField)
{
    CameraReaderFactory::initialize();
    const CameraDescriptor* d40 = entryNamed("NefReader")->getDescriptor(QStringLiteral("NIKON D40"));
    ASSERT_NE(d40, nullptr);
    EXPECT_EQ(d40->type(), QString("NIKOND40"));
    EXPECT_EQ(d40->baseISO(), 200);
    EXPECT_EQ(d40->maxSaturation(), 4095);
    EXPECT_EQ(d40->black(), QString("200,0 400,0 800,0 1600,0 3200,0 "));
    EXPECT_EQ(d40->white(), QString("200,4026 400,4026 800,3996 1600,3996 3200,3981 "));
    EXPECT_FLOAT_EQ(d40->whiteR(), 0.557617f);
    EXPECT_FLOAT_EQ(d40->whiteG(), 0.25f);
    EXPECT_FLOAT_EQ(d40->whiteB(), 0.391602f);
    EXPECT_EQ(d40->threshold(), QString("100,150 200,200 400,300 800,300 1600,400 3200,500 6400,600"));
    EXPECT_EQ(d40->grx(), 1);
    EXPECT_EQ(d40->gry(), 0);
    EXPECT_TRUE(d40->hasBinary());

    const CameraDescriptor* m3 = entryNamed("CanonCRW")->getDescriptor(QStringLiteral("CANON EOS M3"));
    ASSERT_NE(m3, nullptr);
    EXPECT_EQ(m3->type(), QString("CANON1DS3"));
    EXPECT_EQ(m3->maxSaturation(), 4096);
    EXPECT_FLOAT_EQ(m3->whiteG(), 0.250061f);

    const CameraDescriptor* z = entryNamed("PefReader")->getDescriptor(QStringLiteral("PENTAX 645Z"));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->type(), QString("PENTAXK14P"));
    EXPECT_EQ(z->maxSaturation(), 16383);

    const CameraDescriptor* xt1 = entryNamed("FujiReader")->getDescriptor(QStringLiteral("X-T1"));
    ASSERT_NE(xt1, nullptr);
    EXPECT_EQ(xt1->threshold(), QString("200,701 400,705 800,692 1600,695 3200,584 6400,412"));

    bool generic = false;
    for (const CameraDescriptor* d : entryNamed("DngReader")->descriptors())
        if (d->type() == QLatin1String("kGenericDng")) {
            generic = true;
            EXPECT_TRUE(d->modelName().isEmpty());
            EXPECT_EQ(d->grx(), 1);
            EXPECT_EQ(d->gry(), 1);
        }
    EXPECT_TRUE(generic);
}

TEST(BuiltinFamilies, DngSubTypeUnknownModel)
{
    DngReader reader(nullptr);
    reader.initDngSubType(QStringLiteral("no such camera"));
    EXPECT_EQ(reader.subType(), QString("kUnknown"));
}

// ---- group file rules ----

QString writeTiffWithMake(const QString& path, const char* make)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    if (make)
        TIFFSetField(tif, TIFFTAG_MAKE, make);
    unsigned char row[2] = {1, 2};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);
    return path;
}

TEST(BuiltinFamilies, PentaxGroupTakesDngOnlyByMake)
{
    QTemporaryDir dir;
    PefCameraGroupDescriptor g("PefReader", "PENTAX Corporation ", ".PEF", ".DNG", "f");
    EXPECT_TRUE(g.handlesFile(dir.filePath("x.PEF")));
    EXPECT_TRUE(g.handlesFile(dir.filePath("missing.tif")));
    const struct
    {
        const char* make;
        bool expected;
    } cases[] = {{"PENTAX", true},
                 {"SAMSUNG TECHWIN", true},
                 {"PENTAX RICOH IMAGING", false},
                 {"Canon", false},
                 {nullptr, false}};
    int n = 0;
    for (const auto& c : cases) {
        const QString path = writeTiffWithMake(dir.filePath(QString("f%1.dng").arg(n++)), c.make);
        EXPECT_EQ(g.handlesFile(path), c.expected) << (c.make ? c.make : "(no make)");
    }
    QFile junk(dir.filePath("junk.DNG"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a tiff");
    junk.close();
    EXPECT_FALSE(g.handlesFile(junk.fileName()));
}

// A little-endian TIFF: IFD0 (make, model, EXIF pointer), EXIF IFD (maker note), the maker
// note's own directory (tag 129 -> offset of two bytes).
QByteArray canonTiff(const QByteArray& jpegStart)
{
    QByteArray b;
    auto u16 = [&](int v) { b.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); };
    const quint32 ifd0 = 8, exif = ifd0 + 2 + 3 * 12 + 4, note = exif + 2 + 12 + 4;
    const quint32 noteLen = 2 + 12 + 4, make = note + noteLen, model = make + 6, jpeg = model + 8;
    b.append("II", 2);
    u16(42);
    u32(ifd0);
    u16(3);
    u16(271), u16(2), u32(6), u32(make);
    u16(272), u16(2), u32(8), u32(model);
    u16(34665), u16(4), u32(1), u32(exif);
    u32(0);
    u16(1);
    u16(37500), u16(7), u32(noteLen), u32(note);
    u32(0);
    u16(1);
    u16(129), u16(4), u32(1), u32(jpeg);
    u32(0);
    b.append("Canon", 6);
    b.append("EOS D30", 8);
    b.append(jpegStart);
    return b;
}

TEST(BuiltinFamilies, CanonGroupRecognisesTiffRawByMakerNote)
{
    QTemporaryDir dir;
    CR2CamerasDescriptor g("CanonCR2", "Canon", ".TIF", ".CR2", "f");
    EXPECT_TRUE(g.handlesExtension(".TIF"));
    EXPECT_TRUE(g.handlesExtension(".CR2"));
    EXPECT_FALSE(g.handlesExtension(".tif"));
    EXPECT_TRUE(g.handlesFile(dir.filePath("missing.cr2")));

    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        return f.fileName();
    };
    const QByteArray good = canonTiff(QByteArray("\xFF\xD8", 2));
    EXPECT_TRUE(g.handlesFile(write("good.TIF", good)));
    EXPECT_FALSE(g.handlesFile(write("notjpeg.TIF", canonTiff(QByteArray("\xFF\xD9", 2)))));
    QByteArray otherMake = good;
    otherMake.replace("Canon", "Nikon");
    EXPECT_FALSE(g.handlesFile(write("nikon.TIF", otherMake)));
    // Every truncation of the file gives false without reading past its end.
    for (int len = 0; len < good.size(); ++len)
        EXPECT_FALSE(g.handlesFile(write("cut.TIF", good.left(len)))) << len;
    // Offsets that point past the end.
    QByteArray far = good;
    far[4] = char(0xF0);
    EXPECT_FALSE(g.handlesFile(write("far.TIF", far)));
}

} // namespace
