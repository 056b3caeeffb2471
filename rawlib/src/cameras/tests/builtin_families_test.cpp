// The built-in reader families: registration order and fields, the full rows of the camera
// tables, and the file rules of the Pentax and Canon CR2 groups on small TIFF files.

#include "Options/OptionIds.h"
#include "cameras/CR2CamerasDescriptor.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "cameras/CameraTableRow.h"
#include "cameras/DngReader.h"
#include "Utilities/Image/BufferedPointer.h"
#include "cameras/CR2Reader.h"
#include "cameras/CRWReader.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Utilities/Image/CancellationSource.h"
#include "Metadata/ExifList.h"
#include "cameras/NefReader.h"
#include "cameras/PefCameraGroupDescriptor.h"
#include "cameras/PefReader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <tiffio.h>

namespace {

// The EXIF option table, as the library's start-up builds it.
class ExifTables : public ::testing::Environment
{
public:
    // The test framework calls this once before the first test runs. Tests that read or write EXIF
    // values through ExifId keys depend on the table already being there.
    void SetUp() override { ExifList::buildFactoryDefaults(); }
};
// Registered while statics are initialised, so it is in place before the test run starts. The
// framework takes ownership of the environment and deletes it, so the pointer kept here must never
// be deleted.
const ::testing::Environment* const kExifTables = ::testing::AddGlobalTestEnvironment(new ExifTables);

// Debug lines written while one is alive.
class LogCapture
{
public:
    // The lines are emptied before the handler goes in, so a capture starts with nothing left from
    // an earlier one. Keep one capture alive at a time: a second one would clear the first one's
    // lines, as they share a single static list.
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::handle); }
    // Puts back the handler found at construction, so captures must end in the reverse of the
    // order they began.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Matches a part of a line, case-sensitively, so a test can name just the stable piece of a
    // message.
    bool has(const QString& text) const
    {
        for (const QString& line : s_lines)
            if (line.contains(text))
                return true;
        return false;
    }

private:
    // Static because Qt takes a plain function pointer with no room for an object, which is also
    // why the lines are static. Messages are not passed on to the previous handler, so they do not
    // reach the console while a capture is alive.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_lines << message; }
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QStringList LogCapture::s_lines;

// Finds a family by exact name with a linear walk of the registry's linked list. It returns null
// when the name is absent, and also when the registry is still empty, so callers run
// CameraReaderFactory::initialize() first.
CameraReaderFactory* entryNamed(const QString& qualName)
{
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == qualName)
            return e;
    return nullptr;
}

// The walk order is behaviour, not a detail: several families claim the same extension, and the
// families listed first are the more specific ones. PefReader stands ahead of DngReader for .DNG,
// and CanonCR2 ahead of GenericTiff for .TIF.
TEST(BuiltinFamilies, ListWalkVisitsTheFamiliesInReverseOrder)
{
    CameraReaderFactory::initialize();
    // New entries go to the head of the list, so the family registered first, GenericJpeg, is the
    // last one met.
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
    // The descriptor count is kept as well as the list head, because a repeated initialize() could
    // leave the list alone and still add the camera rows to existing entries a second time.
    const int pefCount = entryNamed("PefReader")->descriptors().size();
    CameraReaderFactory::initialize();
    EXPECT_EQ(CameraReaderFactory::s_list, head);
    EXPECT_EQ(entryNamed("PefReader")->descriptors().size(), pefCount);
}

// One expected registration. The text fields are compared with the group descriptor exactly,
// including case and the spacing inside the filter.
struct FamilyCase
{
    const char* qualName;
    const char* maker;
    const char* extension;
    // "NONE" stands for no second extension. It is a plain string, and the extension list built
    // from the groups does not contain it.
    const char* extension1;
    const char* filter;
    // Further maker names the group accepts besides its main one, in the order they were
    // registered.
    QStringList alternatives;
    bool easyGetModel;
    // Checked on the factory entry, not on the group. It is true for the two generic families,
    // which hold exactly one descriptor.
    bool single;
};

TEST(BuiltinFamilies, GroupFieldsAsRegistered)
{
    CameraReaderFactory::initialize();
    const FamilyCase cases[] = {
        {"GenericJpeg", "", ".JPG", ".JPEG", "Generic JPEG Files( *.jpg *.JPG *.jpeg *.JPEG)", {}, true, true},
        {"GenericTiff", "", ".TIF", ".TIFF", "Generic TIFF Files( *.tif *.TIF *.tiff *.TIFF)", {}, true, true},
        {"DngReader", "", ".DNG", "NONE", "DNG RAW files ( *.dng *.DNG )", {}, true, false},
        {"SonyReader", "SONY", ".SR2", "NONE", "Sony RAW files ( *.sr2 *.SR2 )", {}, true, false},
        {"ARWReader", "SONY", ".ARW", "NONE", "Sony RAW files ( *.arw *.ARW )", {}, true, false},
        {"CanonCR2", "Canon", ".TIF", ".CR2", "Canon RAW Files ( *.tif *.TIF *.cr2 *.CR2)", {}, true, false},
        {"CanonCRW", "Canon", ".CRW", "NONE", "Canon RAW Files ( *.crw *.CRW )", {}, false, false},
        {"FujiReader", "FUJIFILM", ".RAF", "NONE", "Fuji RAW files ( *.raf *.RAF )", {}, false, false},
        {"KodakReader", "Kodak", ".DCR", "NONE", "Kodak RAW files ( *.dcr *.DCR )", {}, true, false},
        {"MinoltaReader", "Minolta Co., Ltd.", ".MRW", "NONE", "Minolta RAW files ( *.mrw *.MRW )",
         {"KONICA MINOLTA"}, false, false},
        {"NefReader", "NIKON CORPORATION", ".NEF", ".NRW", "Nikon RAW files ( *.nef *.NEF *.nrw *.NRW)", {}, true,
         false},
        {"OrfReader", "OLYMPUS OPTICAL CO.,LTD", ".ORF", "NONE", "Olympus RAW files ( *.orf *.ORF )",
         {"OLYMPUS CORPORATION", "OLYMPUS IMAGING CORP."}, true, false},
        {"PanasonicReader", "Panasonic", ".RAW", "NONE", "Panasonic RAW files ( *.raw *.RAW )", {"LEICA"}, true,
         false},
        {"RW2Reader", "Panasonic", ".RW2", ".RWL", "Panasonic RAW files ( *.rw2 *.RW2 *.rwl *.RWL )", {"LEICA"},
         true, false},
        {"PefReader", "PENTAX Corporation", ".PEF", ".DNG", "Pentax/Samsung RAW files ( *.pef *.PEF )",
         {"SAMSUNG TECHWIN", "SAMSUNG TECHWIN Co.", "SAMSUNG DIGITAL IMA", "PENTAX", "RICOH IMAGING COMPANY, LTD."},
         true, false},
        {"SamsungReader", "SAMSUNG", ".SRW", "NONE", "Samsung RAW files ( *.srw *.SRW )", {}, true, false},
    };
    for (const FamilyCase& c : cases) {
        // Adds the family name to any failure below, since the expectations themselves are the
        // same for all rows.
        SCOPED_TRACE(c.qualName);
        CameraReaderFactory* e = entryNamed(c.qualName);
        // A missing family ends the whole test here, as the lines below go through the pointer.
        ASSERT_NE(e, nullptr);
        const CameraGroupDescriptor* g = e->group();
        EXPECT_EQ(g->maker(), QString(c.maker));
        EXPECT_EQ(g->extension(), QString(c.extension));
        EXPECT_EQ(g->extension1(), QString(c.extension1));
        EXPECT_EQ(g->fileFilter(), QString(c.filter));
        EXPECT_EQ(g->easyGetModel(), c.easyGetModel);
        EXPECT_EQ(e->singleDescriptor(), c.single);
        EXPECT_EQ(g->alternativeMakers(), c.alternatives); // in registration order
        // The list and the lookup are checked separately: a name could be stored in
        // alternativeMakers() and still be turned down by acceptedMaker().
        for (const QString& m : c.alternatives)
            EXPECT_TRUE(g->acceptedMaker(m)) << m.toStdString();
    }
    // These two families need their own group class, because their handlesFile() looks into the
    // file. A plain group descriptor with equal fields would pass the table above and lose those
    // rules.
    EXPECT_NE(dynamic_cast<CR2CamerasDescriptor*>(entryNamed("CanonCR2")->group()), nullptr);
    EXPECT_NE(dynamic_cast<PefCameraGroupDescriptor*>(entryNamed("PefReader")->group()), nullptr);
    // The generic families hold a single row with an empty model name, so they are not tied to a
    // camera model.
    for (const char* generic : {"GenericJpeg", "GenericTiff"}) {
        ASSERT_EQ(entryNamed(generic)->descriptors().size(), 1);
        EXPECT_TRUE(entryNamed(generic)->descriptors().first()->modelName().isEmpty());
    }
}

TEST(BuiltinFamilies, FullRowsRegisteredFieldByField)
{
    CameraReaderFactory::initialize();
    // This row is checked through nearly all of its columns, so a shift or swap of columns in the
    // table or its registration shows up. The later rows are spot checks in other families.
    const CameraDescriptor* d40 = entryNamed("NefReader")->getDescriptor(QStringLiteral("NIKON D40"));
    ASSERT_NE(d40, nullptr);
    EXPECT_EQ(d40->type(), QString("NIKOND40"));
    EXPECT_EQ(d40->baseISO(), 200);
    EXPECT_EQ(d40->maxSaturation(), 4095);
    // The level tables are kept as text, as pairs separated by spaces. The trailing space belongs
    // to the stored value, and the comparison would fail without it.
    EXPECT_EQ(d40->black(), QString("200,0 400,0 800,0 1600,0 3200,0 "));
    EXPECT_EQ(d40->white(), QString("200,4026 400,4026 800,3996 1600,3996 3200,3981 "));
    // The factors are held as floats, so they are compared with a tolerance of a few units in the
    // last place, not bit by bit.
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

    // The generic row has an empty model name and getDescriptor() does not return it, so it has to
    // be found by walking the descriptors. The flag is needed because the checks inside the loop
    // would pass silently if no such row existed.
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
    // The subtype rule works from the model name alone: the reader is built on a null argument and
    // no file is involved.
    DngReader reader(nullptr);
    reader.initDngSubType(QStringLiteral("no such camera"));
    EXPECT_EQ(reader.subType(), QString("kUnknown"));
}

// ---- group file rules ----

QString writeTiffWithMake(const QString& path, const char* make, const char* model = nullptr)
{
    // Writes a grey image of 2x1 pixels with 8 bits each, the least that makes a well-formed TIFF
    // with a make and model. The checks here use EXPECT because the ASSERT macros return without a
    // value and cannot be used in a function that returns one.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // A null make or model leaves the tag out altogether, which is a different case from an empty
    // text.
    if (make)
        TIFFSetField(tif, TIFFTAG_MAKE, make);
    if (model)
        TIFFSetField(tif, TIFFTAG_MODEL, model);
    // One row of two one-byte samples, matching the width, depth and sample count set above.
    unsigned char row[2] = {1, 2};
    TIFFWriteScanline(tif, row, 0, 0);
    // Closing is what writes the directory with the tags, so the path is of use to a reader only
    // after this call.
    TIFFClose(tif);
    return path;
}

TEST(BuiltinFamilies, PentaxGroupTakesDngOnlyByMake)
{
    QTemporaryDir dir;
    // No alternative makers are added to this group, yet two other maker names are accepted below.
    // The make rule for .dng files therefore comes from the group class and not from the
    // registration.
    PefCameraGroupDescriptor g("PefReader", "PENTAX Corporation ", ".PEF", ".DNG", "f");
    // Neither file exists. For extensions other than .dng the answer is given without the file
    // being opened, and a missing .tif is not refused either.
    EXPECT_TRUE(g.handlesFile(dir.filePath("x.PEF")));
    EXPECT_TRUE(g.handlesFile(dir.filePath("missing.tif")));
    const struct
    {
        // The third case shows that the make is not matched by its beginning: a longer name
        // starting with an accepted one is refused. A file with no make tag is refused too.
        const char* make;
        bool expected;
    } cases[] = {{"PENTAX", true},
                 {"SAMSUNG TECHWIN", true},
                 {"PENTAX RICOH IMAGING", false},
                 {"Canon", false},
                 {nullptr, false}};
    int n = 0;
    for (const auto& c : cases) {
        // The files are named f0.dng, f1.dng and so on, in lower case, while the junk file below
        // ends in .DNG. The make rule holds for both spellings.
        const QString path = writeTiffWithMake(dir.filePath(QString("f%1.dng").arg(n++)), c.make);
        EXPECT_EQ(g.handlesFile(path), c.expected) << (c.make ? c.make : "(no make)");
    }
    // Here the extension is right and the file exists, but it has no TIFF header, so no make can
    // be read and the answer is false.
    QFile junk(dir.filePath("junk.DNG"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a tiff");
    junk.close();
    EXPECT_FALSE(g.handlesFile(junk.fileName()));
}

// A little-endian TIFF of one 1x1 strip: IFD0 (image fields, make, model and, with a note, the
// EXIF pointer), the EXIF directory (maker note), the maker note's own directory (`noteTag` ->
// offset of `noteData`), then the texts, the strip and the note's data.
QByteArray canonTiff(const QByteArray& noteData, const char* model = "EOS D30", bool withNote = true,
                     int noteTag = 129, const QByteArray& strip = QByteArray(1, '\0'))
{
    QByteArray b;
    // Low byte first, as the "II" header announces. The shift binds tighter than the mask, so the
    // second byte is (v >> 8) & 0xFF.
    auto u16 = [&](int v) { b.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); };
    // A directory entry takes 12 bytes: tag, type, count and value. Writing a short value as 32
    // bits works because in little-endian order it lands in the first two bytes of the field,
    // where a reader looks for it.
    auto entry = [&](int tag, int type, quint32 count, quint32 value) { u16(tag), u16(type), u32(count), u32(value); };
    // The count of a TIFF text includes its closing zero byte, hence the extra one.
    const quint32 modelLen = quint32(qstrlen(model) + 1);
    // Must equal the number of entry() calls made for IFD0 below. The offsets that follow are
    // computed from it, so a new tag means changing this number too.
    const int n0 = withNote ? 10 : 9;
    // Worked example for the default arguments: IFD0 at 8, EXIF directory at 8 + 2 + 120 + 4 =
    // 134, maker note at 152, make at 170, model at 176, strip at 184 and the note's data at 185.
    // With two bytes of data the file is 187 bytes long.
    const quint32 ifd0 = 8, exif = ifd0 + 2 + quint32(n0) * 12 + 4;
    // A directory with one entry takes 2 + 12 + 4 = 18 bytes. Without a note both directories
    // shrink to nothing and the make text follows IFD0 directly.
    const quint32 note = exif + (withNote ? 18 : 0), make = note + (withNote ? 18 : 0);
    const quint32 modelAt = make + 6, stripAt = modelAt + modelLen, data = stripAt + quint32(strip.size());
    b.append("II", 2);
    u16(42);
    u32(ifd0);
    u16(n0);
    // Entries stand in ascending tag order, as TIFF requires. Tests that patch bytes rely on the
    // positions: the strip offset, tag 273, is entry number 6 counted from zero.
    entry(256, 3, 1, 1);
    entry(257, 3, 1, 1);
    entry(258, 3, 1, 8);
    entry(262, 3, 1, 1);
    entry(271, 2, 6, make);
    entry(272, 2, modelLen, modelAt);
    entry(273, 4, 1, stripAt);
    entry(277, 3, 1, 1);
    entry(279, 4, 1, quint32(strip.size()));
    if (withNote)
        entry(34665, 4, 1, exif);
    // The link to the next directory, where zero ends the chain. A later test points it back at
    // IFD0.
    u32(0);
    if (withNote) {
        u16(1);
        // The maker note as the EXIF directory describes it: type 7 is raw bytes, and 18 is the
        // size of the one-entry directory that follows.
        entry(37500, 7, 18, note);
        u32(0);
        u16(1);
        // The value is an offset from the start of the file, not from the start of the note.
        entry(noteTag, 4, 1, data);
        u32(0);
    }
    // Six bytes, so the closing zero is included. From here the pieces must be appended in the
    // order used to compute their offsets.
    b.append("Canon", 6);
    b.append(model, int(modelLen));
    b.append(strip);
    b.append(noteData);
    return b;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening for writing empties an existing file, so loops may reuse one name for shorter and
    // shorter contents without old bytes staying at the end.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the data, so the path is ready to be opened by the code under test.
    f.close();
    return path;
}

TEST(BuiltinFamilies, CanonGroupRecognisesTiffRawByMakerNote)
{
    QTemporaryDir dir;
    CR2CamerasDescriptor g("CanonCR2", "Canon", ".TIF", ".CR2", "f");
    EXPECT_TRUE(g.handlesExtension(".TIF"));
    EXPECT_TRUE(g.handlesExtension(".CR2"));
    // The extension test is case-sensitive, while handlesFile() on the next line accepts a
    // lower-case .cr2 name.
    EXPECT_FALSE(g.handlesExtension(".tif"));
    // The file does not exist: a .cr2 name is enough, and just the .TIF files have to prove
    // themselves by content.
    EXPECT_TRUE(g.handlesFile(dir.filePath("missing.cr2")));

    auto write = [&](const QString& name, const QByteArray& bytes) { return writeFile(dir.filePath(name), bytes); };
    // The data the note points at begins with FF D8, the JPEG start-of-image marker. The next
    // check swaps it for FF D9, the end marker, and nothing else.
    const QByteArray good = canonTiff(QByteArray("\xFF\xD8", 2));
    EXPECT_TRUE(g.handlesFile(write("good.TIF", good)));
    EXPECT_FALSE(g.handlesFile(write("notjpeg.TIF", canonTiff(QByteArray("\xFF\xD9", 2)))));
    QByteArray otherMake = good;
    // Both names have five letters, so the offsets stay valid and the make is the one thing that
    // differs. The model text does not contain the make, so it is not altered.
    otherMake.replace("Canon", "Nikon");
    EXPECT_FALSE(g.handlesFile(write("nikon.TIF", otherMake)));
    // Every truncation of the file gives false without reading past its end.
    for (int len = 0; len < good.size(); ++len)
        EXPECT_FALSE(g.handlesFile(write("cut.TIF", good.left(len)))) << len;
    // Offsets that point past the end.
    QByteArray far = good;
    // Byte 4 is the low byte of the IFD0 offset. It changes 8 into 240, past the end of the
    // 187-byte file.
    far[4] = char(0xF0);
    EXPECT_FALSE(g.handlesFile(write("far.TIF", far)));
    // A maker note that runs past the file is refused, even though its directory and JPEG lie inside.
    QByteArray longNote = good;
    // Comes to 140: the EXIF directory starts at 134, its entry follows the two count bytes at
    // 136, and the count field sits behind the tag and type.
    const int noteCount = 8 + 2 + 10 * 12 + 4 + 2 + 4; // the EXIF directory's one entry, its count
    // Guards the sum above: if the layout of canonTiff changes, the test stops here and does not
    // patch an unrelated byte.
    ASSERT_EQ(longNote[noteCount], char(18));
    longNote[noteCount + 1] = char(0x10); // 4114 bytes
    EXPECT_FALSE(g.handlesFile(write("longnote.TIF", longNote)));
    // Undoing the one byte makes the file acceptable again, which proves the refusal came from the
    // length of the note.
    longNote[noteCount + 1] = 0;
    EXPECT_TRUE(g.handlesFile(write("longnote.TIF", longNote))) << "the note as written";
}

// ---- registry contents ----

TEST(BuiltinFamilies, DescriptorsRegisteredPerFamily)
{
    CameraReaderFactory::initialize();
    // The counts are the rows registered for each family, so adding or removing a camera in a
    // table means changing its number here. The Sony pair, the two Canon families and the
    // Panasonic pair have equal counts within each pair.
    const struct
    {
        const char* qualName;
        int count;
    } cases[] = {{"GenericJpeg", 1},      {"GenericTiff", 1},   {"DngReader", 25},    {"SonyReader", 59},
                 {"ARWReader", 59},       {"CanonCR2", 107},    {"CanonCRW", 107},    {"FujiReader", 19},
                 {"KodakReader", 6},      {"MinoltaReader", 13}, {"NefReader", 61},    {"OrfReader", 49},
                 {"PanasonicReader", 58}, {"RW2Reader", 58},    {"PefReader", 35},    {"SamsungReader", 7}};
    for (const auto& c : cases) {
        ASSERT_NE(entryNamed(c.qualName), nullptr) << c.qualName;
        EXPECT_EQ(entryNamed(c.qualName)->descriptors().size(), c.count) << c.qualName;
    }
    // The first row of a duplicated model is the one registered.
    for (const char* sony : {"SonyReader", "ARWReader"}) {
        // Which of the duplicates wins matters because the type taken from the row decides how the
        // camera is treated later.
        EXPECT_EQ(entryNamed(sony)->getDescriptor("SLT-A37")->type(), QString("SONYA37"));
        EXPECT_EQ(entryNamed(sony)->getDescriptor("NEX-F3")->type(), QString("SONYNEXF3"));
    }
    EXPECT_EQ(entryNamed("OrfReader")->getDescriptor("SP510UZ")->type(), QString("OLYMPUSSP510UZ"));
    // A model the camera writes with trailing spaces is found with or without them.
    const CameraDescriptor* e1 = entryNamed("OrfReader")->getDescriptor("E-1             ");
    ASSERT_NE(e1, nullptr);
    // Compares pointers: both spellings lead to the same registered descriptor, whose name is
    // stored without the padding.
    EXPECT_EQ(entryNamed("OrfReader")->getDescriptor("E-1"), e1);
    EXPECT_EQ(e1->modelName(), QString("E-1"));
    // The generic DNG row is registered but no model selects it.
    EXPECT_EQ(entryNamed("DngReader")->getDescriptor(QString()), nullptr);
}

TEST(BuiltinFamilies, ExtensionListAndAllSupportedTextInListOrder)
{
    CameraReaderFactory::initialize();
    // Each family adds its extension and then its second one, in list order, and an extension
    // already present is not repeated. So .DNG appears with PefReader and not again for DngReader,
    // and GenericTiff adds only .TIFF because .TIF came with CanonCR2.
    const QStringList order = {".SRW", ".PEF", ".DNG", ".RW2", ".RWL", ".RAW", ".ORF", ".NEF", ".NRW", ".MRW",
                               ".DCR", ".RAF", ".CRW", ".TIF", ".CR2", ".ARW", ".SR2", ".TIFF", ".JPG", ".JPEG"};
    QStringList extensions;
    CameraReaderFactory::buildExtensionList(extensions);
    EXPECT_EQ(extensions, order);
    // Each extension contributes its upper-case and then its lower-case pattern, so the text
    // begins "*.SRW *.srw " and ends with a space.
    QString all;
    for (const QString& ext : order)
        all += QLatin1Char('*') + ext + QLatin1String(" *") + ext.toLower() + QLatin1Char(' ');
    EXPECT_EQ(CameraReaderFactory::buildAllSupportedFilesString(), all);
}

// ---- reader choice on files ----

struct ChoiceCase
{
    // The name counts as much as the tags, since its extension decides which families are
    // considered at all.
    const char* name;
    const char* make;
    const char* model;
    const char* qualName; // null: no reader
};

TEST(BuiltinFamilies, ReaderChoiceOnSmallTiffFiles)
{
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    // The extension and make pick the family and the model must then be in its table. The third
    // file has a make the Pef group refuses, so it moves on to DngReader. The unknown model is in
    // neither table, and these files carry no DNG version tag that would allow the generic row, so
    // no reader results.
    const ChoiceCase cases[] = {
        {"pentax.dng", "PENTAX", "PENTAX K-3", "PefReader"},
        {"samsung.dng", "SAMSUNG TECHWIN", "SAMSUNG GX-20", "PefReader"},
        {"ricoh.dng", "PENTAX RICOH IMAGING", "PENTAX K-3", "DngReader"},
        {"leica.DNG", "Leica Camera AG", "M9 Digital Camera", "DngReader"},
        // A Pentax make whose model is only in the DNG table goes on to the DNG family.
        {"mx1.dng", "PENTAX", "PENTAX MX-1", "DngReader"},
        {"unknown.dng", "PENTAX", "PENTAX K-9000", nullptr},
        {"nikon.NEF", "NIKON CORPORATION", "NIKON D40", "NefReader"},
        {"nikon.nrw", "NIKON CORPORATION", "COOLPIX P7800", "NefReader"},
        {"plain.tif", "Some Maker", "Some Model", "GenericTiff"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeTiffWithMake(dir.filePath(c.name), c.make, c.model);
        // The caller owns the reader that is returned, so it goes straight into a unique_ptr.
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        // An expected null is a complete result, and the checks below would go through the
        // pointer.
        if (!c.qualName) {
            EXPECT_EQ(reader, nullptr);
            continue;
        }
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->qualName(), QString(c.qualName));
    }
    std::unique_ptr<CameraReader> pef(
        CameraReaderFactory::createCameraReaderForFile(BString(dir.filePath("pentax.dng"))));
    // The name shows which entry was chosen, and the plugin's class shows that the entry built the
    // right kind of reader behind it.
    EXPECT_NE(dynamic_cast<PefReader*>(pef->plugin()), nullptr);
    std::unique_ptr<CameraReader> dng(
        CameraReaderFactory::createCameraReaderForFile(BString(dir.filePath("ricoh.dng"))));
    EXPECT_NE(dynamic_cast<DngReader*>(dng->plugin()), nullptr);

    // Truncated containers: the model can no longer be read whole, so no reader; no crash.
    QFile whole(dir.filePath("pentax.dng"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Cuts at 0, 3, 6 bytes and so on, stopping short of the full length, which would give a
    // reader.
    for (int len = 0; len < bytes.size(); len += 3) {
        const QString cut = writeFile(dir.filePath("cut.dng"), bytes.left(len));
        std::unique_ptr<CameraReader> none(CameraReaderFactory::createCameraReaderForFile(BString(cut)));
        EXPECT_EQ(none, nullptr) << len;
    }
}

// A DNG describes itself: a model no table lists goes to the DNG family's generic row; a
// listed model keeps its own row; a .dng without the DNG version tag gets no reader.
TEST(BuiltinFamilies, UnlistedDngModelGetsTheGenericRow)
{
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    // Writes the same small image as writeTiffWithMake, with a make that belongs to no family here
    // and, on request, the DNG version tag. The family's own maker is empty, and this make does
    // not keep the file out.
    auto dng = [&](const char* name, const char* model, bool version) {
        const QString path = dir.filePath(QLatin1String(name));
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
        EXPECT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_MAKE, "Outside Maker");
        TIFFSetField(tif, TIFFTAG_MODEL, model);
        // The tag holds exactly four bytes, here version 1.4.0.0. The library reads four bytes
        // from the pointer, so the zeros inside the text do not cut it short.
        if (version)
            TIFFSetField(tif, TIFFTAG_DNGVERSION, "\001\004\000\000");
        unsigned char row[2] = {1, 2};
        TIFFWriteScanline(tif, row, 0, 0);
        TIFFClose(tif);
        return path;
    };
    std::unique_ptr<CameraReader> unlisted(
        CameraReaderFactory::createCameraReaderForFile(BString(dng("unlisted.dng", "Model 7", true))));
    ASSERT_NE(unlisted, nullptr);
    EXPECT_EQ(unlisted->qualName(), QString("DngReader"));
    EXPECT_NE(dynamic_cast<DngReader*>(unlisted->plugin()), nullptr);
    // The generic row was reached although its empty model name cannot be looked up, so the
    // version tag opens a separate way to it.
    EXPECT_EQ(unlisted->descriptor().type(), QString("kGenericDng"));
    std::unique_ptr<CameraReader> listed(
        CameraReaderFactory::createCameraReaderForFile(BString(dng("listed.dng", "M (Typ 240)", true))));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->descriptor().type(), QString("kProfiledDng"));
    EXPECT_EQ(listed->descriptor().modelName(), QString("M (Typ 240)"));
    // The same model as in the first case, now without the version tag: the tag alone makes the
    // difference between the generic row and no reader.
    EXPECT_EQ(CameraReaderFactory::createCameraReaderForFile(BString(dng("plain.dng", "Model 7", false))), nullptr);
}

TEST(BuiltinFamilies, CanonTiffRawGoesToTheCanonFamilyOnlyWithItsMakerNote)
{
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    // The length is given explicitly in these byte strings, so the contents do not depend on a
    // closing zero.
    const QByteArray soi("\xFF\xD8", 2);
    // All the names end in .TIF, which both the CR2 family and the generic TIFF family claim. Each
    // later case spoils one condition of the first: no note, another tag in the note, data that is
    // not a JPEG, or a model missing from the table. A refusal by the first family leaves the file
    // to the generic one.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* qualName;
    } cases[] = {
        {"raw.TIF", canonTiff(soi, "Canon EOS-1D"), "CanonCR2"},
        {"nonote.TIF", canonTiff(soi, "Canon EOS-1D", false), "GenericTiff"},
        {"othertag.TIF", canonTiff(soi, "Canon EOS-1D", true, 130), "GenericTiff"},
        {"notjpeg.TIF", canonTiff(QByteArray("\xFF\xD9", 2), "Canon EOS-1D"), "GenericTiff"},
        // A Canon raw TIFF whose model is in no table is still a TIFF.
        {"model.TIF", canonTiff(soi, "Canon EOS Nothing"), "GenericTiff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CameraReader> reader(
            CameraReaderFactory::createCameraReaderForFile(BString(writeFile(dir.filePath(c.name), c.bytes))));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->qualName(), QString(c.qualName));
    }
}

TEST(BuiltinFamilies, AFileLibRawCannotReadShowsItsExifAndRefusesToDecodeWithItsLine)
{
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    // A proper TIFF with a listed make and model but no raw data in it, so the reader is chosen
    // and the decoding is what fails.
    const QString path = writeTiffWithMake(dir.filePath("d40.NEF"), "NIKON CORPORATION", "NIKON D40");
    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(dynamic_cast<NefReader*>(reader->plugin()), nullptr);

    // Its EXIF is read (through the directory parser).
    ExifList list;
    // The list is declared first and so outlives the wrapper that points to it.
    CameraImageExifList wrapper(&list, false);
    EXPECT_TRUE(reader->readExif(wrapper));
    bool found = false;
    EXPECT_EQ(wrapper.getString(int(ExifId::kModel), 0, found), QString("NIKON D40"));

    // The library's own functions create the buffers, and the caller owns and releases them.
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    // Zero is the failure answer of the plugin's calls here, and the engine's extractRawData()
    // below reports the same failure as false. Both are checked because callers may use either
    // level.
    EXPECT_EQ(reader->plugin()->extractRawData(*raw), 0);
    int bits = 0;
    EXPECT_EQ(reader->plugin()->decompressRawData(*out, *raw, &bits, CancellationSource()), 0);
    EXPECT_FALSE(reader->extractRawData(*raw));
    // The message names the file without its directory, so it does not depend on the temporary
    // path.
    EXPECT_EQ(dynamic_cast<NefReader*>(reader->plugin())->errorText(),
              QStringLiteral("'d40.NEF' cannot be developed: its format is not one LibRaw can read"));
}

// ---- camera subtype and the profiling answers ----

TEST(BuiltinFamilies, CameraSubTypeFromDescriptorRuleOrType)
{
    CameraReaderFactory::initialize();
    CameraReaderFactory* nef = entryNamed("NefReader");
    CameraDescriptor* d40 = nef->getDescriptor("NIKON D40");
    ASSERT_NE(d40, nullptr);

    // No declared subtype and no rule of the family: the type key, with the debug line.
    {
        // The file name is made up: the subtype is worked out from the descriptor and the model,
        // without a file being opened.
        std::unique_ptr<CameraReader> reader(nef->factoryForDescriptor(*d40, "x.NEF", "NIKON D40"));
        // Created after the reader, so messages written while the reader is built are not counted.
        LogCapture log;
        EXPECT_EQ(reader->plugin()->cameraSubType(), QString("NIKOND40"));
        EXPECT_TRUE(log.has("Camera subtype is not initialized for type"));
        EXPECT_TRUE(log.has("NIKOND40"));
        // The type follows the engine's model, else the EXIF model.
        reader->setModel("NIKON D3");
        // The descriptor is still d40, yet the answer follows the model just set, so the type key
        // is looked up by model each time.
        EXPECT_EQ(reader->plugin()->cameraSubType(), QString("NIKOND3"));
        // With the engine's model empty, the name in the EXIF list passed to the call is used
        // instead.
        reader->setModel(QString());
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        wrapper.setString(int(ExifId::kModel), 0, QStringLiteral("NIKON Df"));
        EXPECT_EQ(reader->plugin()->cameraSubType(&wrapper), QString("NIKONDF"));
    }
    // A declared subtype wins, without the line.
    {
        // A copy is changed, because the registered row is shared by the other tests in this
        // process. It is declared before the reader and therefore destroyed after it.
        std::unique_ptr<CameraDescriptor> declared(d40->clone());
        declared->setSubType("NIKOND40SUB");
        std::unique_ptr<CameraReader> reader(nef->factoryForDescriptor(*declared, "x.NEF", "NIKON D40"));
        LogCapture log;
        EXPECT_EQ(reader->plugin()->cameraSubType(), QString("NIKOND40SUB"));
        // The missing line proves that the subtype came from the descriptor and not from the
        // fallback to the type key, which logs it.
        EXPECT_FALSE(log.has("Camera subtype is not initialized"));
    }
    // The DNG family's rule: its subtype map, else "kUnknown".
    CameraReaderFactory* dngEntry = entryNamed("DngReader");
    CameraDescriptor* m9 = dngEntry->getDescriptor("M9 Digital Camera");
    ASSERT_NE(m9, nullptr);
    std::unique_ptr<CameraReader> dng(dngEntry->factoryForDescriptor(*m9, "x.dng", "M9 Digital Camera"));
    // The rule looks at the engine's model and not at the descriptor: the second reader below uses
    // the same descriptor with another model and gets "kUnknown".
    dng->setModel("M9 Digital Camera");
    EXPECT_EQ(dng->plugin()->cameraSubType(), QString("kLeicaM9"));
    std::unique_ptr<CameraReader> other(dngEntry->factoryForDescriptor(*m9, "y.dng", "M9 Digital Camera"));
    other->setModel("Unlisted Camera");
    EXPECT_EQ(other->plugin()->cameraSubType(), QString("kUnknown"));
}

TEST(BuiltinFamilies, SkeletonFamiliesLeaveProfilingValuesToTheirDescriptors)
{
    CameraReaderFactory::initialize();
    // DngReader, PefReader and the two generic families are left out on purpose of the name: the
    // answers below are expected of these twelve alone.
    for (const char* qualName : {"SonyReader", "ARWReader", "CanonCR2", "CanonCRW", "FujiReader", "KodakReader",
                                 "MinoltaReader", "NefReader", "OrfReader", "PanasonicReader", "RW2Reader",
                                 "SamsungReader"}) {
        SCOPED_TRACE(qualName);
        CameraReaderFactory* entry = entryNamed(qualName);
        CameraDescriptor* first = entry->descriptors().first();
        std::unique_ptr<CameraReader> reader(entry->factoryForDescriptor(*first, "x", first->modelName()));
        CameraReaderPlugin* plugin = reader->plugin();
        QString text;
        float r = 0, g = 0, b = 0;
        double bias = -0.3;
        // -1 means that the plugin has no answer of its own. A family that starts to answer one of
        // these calls has to leave this list.
        EXPECT_EQ(plugin->getCameraProfileNew(0, text), -1);
        EXPECT_EQ(plugin->getNinjaName(text), -1);
        EXPECT_EQ(plugin->getOWB(r, g, b), -1);
        EXPECT_EQ(plugin->getExposureBias(bias), -1);
        // The engine then answers from the descriptor's table row.
        reader->getOWB(r, g, b);
        // The engine's call has the same name as the plugin's, but it falls back to the row. The
        // first row of each family serves as the sample.
        EXPECT_FLOAT_EQ(r, first->whiteR());
        EXPECT_FLOAT_EQ(g, first->whiteG());
        EXPECT_FLOAT_EQ(b, first->whiteB());
    }
}

// ---- Canon reduced-size raw and side-file EXIF ----

// The start of a lossless JPEG stream whose first component has the sampling byte `hv`, with
// `fill` fill bytes (0xFF) before each marker after the start of image.
QByteArray losslessHeader(int hv, int frameMarker = 0xC3, int fill = 0)
{
    // The stream holds headers only: start of image, a table segment, the frame header and the
    // start of scan, with no picture data behind them.
    QByteArray j("\xFF\xD8", 2);
    j.append(QByteArray(fill, '\xFF'));
    // The segment's length, 4, counts its own two bytes, so a reader steps over two more to reach
    // the next marker. The explicit 6 keeps the zero bytes in.
    j.append("\xFF\xC4\x00\x04\x00\x00", 6); // a (short) table segment passed over
    // The frame header has length 17: 14 bits, 2 lines, 4 samples a line and three components of
    // three bytes each. The sampling byte holds the horizontal factor in its high half and the
    // vertical one in its low half, so 0x21 is 2 by 1. The other two components are fixed at 0x11.
    const char sof[] = {char(0xFF), char(frameMarker), 0, 17, 14, 0, 2, 0, 4, 3, 1, char(hv), 0, 2, 0x11, 0, 3, 0x11, 0};
    j.append(QByteArray(fill, '\xFF'));
    j.append(sof, int(sizeof sof));
    j.append(QByteArray(fill, '\xFF'));
    j.append("\xFF\xDA\x00\x02", 4);
    return j;
}

TEST(BuiltinFamilies, Cr2ReducedSizeRawIsDataFormatOne)
{
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    const QByteArray soi("\xFF\xD8", 2);
    // Both conditions are needed: a lossless frame (C3) and a first component sampled more densely
    // than 1 by 1. The baseline case has sampling 0x21 in a C0 frame and is not reduced, and a
    // strip that is no JPEG stream is not either. The files carry no maker note, which a .CR2 name
    // does not need.
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool reduced;
    } cases[] = {
        {"full.CR2", canonTiff(soi, "Canon EOS 5D Mark III", false, 129, losslessHeader(0x11)), false},
        {"sraw.CR2", canonTiff(soi, "Canon EOS 5D Mark III", false, 129, losslessHeader(0x22)), true},
        {"mraw.CR2", canonTiff(soi, "Canon EOS 5D Mark III", false, 129, losslessHeader(0x21)), true},
        {"baseline.CR2", canonTiff(soi, "Canon EOS 5D Mark III", false, 129, losslessHeader(0x21, 0xC0)), false},
        {"nostream.CR2", canonTiff(soi, "Canon EOS 5D Mark III", false, 129, QByteArray("\x00\x00", 2)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir.filePath(c.name), c.bytes);
        EXPECT_EQ(CR2Reader::isReducedSizeRaw(path), c.reduced);
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->qualName(), QString("CanonCR2"));
        ExifList list;
        CameraImageExifList wrapper(&list, false);
        // The model is put in by hand, so parseMaker() is tested without reading the EXIF from the
        // file first.
        wrapper.setString(int(ExifId::kModel), 0, QStringLiteral("Canon EOS 5D Mark III"));
        reader->parseMaker(&wrapper);
        // The data format tells later steps whether the pixels are a colour mosaic or already
        // reduced, so it has to agree with isReducedSizeRaw() on the same file.
        EXPECT_EQ(reader->dataFormat(), c.reduced ? kDataFormatReducedRaw : kDataFormatMosaic);
        tag_dngcamerainfo& info = reader->dngInfo();
        EXPECT_EQ(info.uniqueCameraModel, QString("Canon EOS 5D Mark III"));
        // Asserted and not merely expected, because the loop below reads nine values through the
        // pointer.
        ASSERT_NE(info.colorMatrix1, nullptr);
        ASSERT_NE(info.colorMatrix2, nullptr);
        EXPECT_EQ(info.colorMatrix1Rows, 3);
        EXPECT_EQ(info.colorMatrix2Cols, 3);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(info.colorMatrix1[i], 0.0f);
        // The pattern is set for the reduced files as well, as these checks run for every case.
        ASSERT_NE(info.cfaPattern, nullptr);
        EXPECT_EQ(info.cfaRepeatRows, 2);
        // The bytes read red, green, green, blue in the TIFF/EP colour codes 0, 1 and 2. The
        // length of 4 is given because the first byte is zero.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(info.cfaPattern), 4), QByteArray("\x00\x01\x01\x02", 4));
    }

    // Damaged files: every truncation (the answer needs the frame header up to the first
    // component's sampling byte), and a directory chain that loops on itself.
    const QByteArray sraw = cases[1].bytes;
    // From the start of the stream: 2 bytes of start marker, 6 of table segment, 4 of frame marker
    // and length, then 7 for depth, height, width, component count and the first identifier. With
    // the strip at 150 this gives 169, so a file cut to 169 bytes says no and one of 170 says yes,
    // although its strip is still incomplete.
    const int samplingAt = sraw.indexOf(QByteArray("\xFF\xD8\xFF\xC4", 4)) + 2 + 6 + 4 + 7;
    for (int len = 0; len < sraw.size(); ++len)
        EXPECT_EQ(CR2Reader::isReducedSizeRaw(writeFile(dir.filePath("cut.CR2"), sraw.left(len))), len > samplingAt)
            << len;
    QByteArray loop = sraw;
    const int next = 8 + 2 + 9 * 12; // IFD0's link to the next directory
    // Offset 8 is IFD0 itself, so a walk that only followed the links would never end. The answer
    // must still be true, because the strip of that directory is good.
    loop[next] = 8, loop[next + 1] = 0, loop[next + 2] = 0, loop[next + 3] = 0;
    EXPECT_TRUE(CR2Reader::isReducedSizeRaw(writeFile(dir.filePath("loop.CR2"), loop)));
    QByteArray far = sraw;
    // The strip offset is entry 6 of IFD0, and its value lies 8 bytes into the entry, which makes
    // 90.
    const int stripValue = 8 + 2 + 6 * 12 + 8; // the strip offset of IFD0
    // Sets the highest byte of the offset, moving the strip to about two gigabytes, far behind the
    // end of the file.
    far[stripValue + 3] = char(0x7F);
    EXPECT_FALSE(CR2Reader::isReducedSizeRaw(writeFile(dir.filePath("far.CR2"), far)));
}

// Fill bytes before the stream's markers are stepped over: the frame's sampling is still read, so
// a reduced-size raw is told as such and a full one is not taken for one.
TEST(BuiltinFamilies, Cr2SamplingIsReadPastFillBytes)
{
    QTemporaryDir dir;
    const QByteArray soi("\xFF\xD8", 2);
    // JPEG allows any number of FF bytes before a marker. The last two cases keep the rule from
    // going the other way: full sampling or a baseline frame stays "not reduced" with fill bytes
    // too.
    const struct
    {
        int hv, marker, fill;
        bool reduced;
    } cases[] = {
        {0x22, 0xC3, 1, true}, {0x21, 0xC3, 2, true}, {0x22, 0xC3, 7, true},
        {0x11, 0xC3, 1, false}, {0x21, 0xC0, 1, false},
    };
    for (const auto& c : cases) {
        // Sampling and marker are printed in hexadecimal as they are written in the table, and the
        // fill count in decimal.
        SCOPED_TRACE(testing::Message() << std::hex << c.hv << " in " << c.marker << std::dec << ", " << c.fill << " fill bytes");
        const QString path = writeFile(dir.filePath("fill.CR2"),
                                       canonTiff(soi, "Canon EOS 5D Mark III", false, 129, losslessHeader(c.hv, c.marker, c.fill)));
        EXPECT_EQ(CR2Reader::isReducedSizeRaw(path), c.reduced);
    }
}

// Any single damaged byte of a Canon raw TIFF (offsets, counts, types, the maker note) gives an
// answer from the file tests, never a read outside the file.
TEST(BuiltinFamilies, DamagedCanonFilesGiveAnAnswer)
{
    QTemporaryDir dir;
    CR2CamerasDescriptor group("CanonCR2", "Canon", ".TIF", ".CR2", "f");
    // Has both a maker note and a lossless stream, so the damage can hit the structures that
    // either of the two file tests reads.
    const QByteArray good = canonTiff(QByteArray("\xFF\xD8", 2), "Canon EOS-1D", true, 129, losslessHeader(0x21));
    int accepted = 0;
    // Each byte is replaced in turn by FF, which makes offsets and counts huge, and by 00, which
    // empties them. Just one byte is bad at a time, as every round starts from the good file.
    for (int at = 0; at < good.size(); ++at)
        for (char value : {char(0xFF), char(0x00)}) {
            QByteArray bad = good;
            bad[at] = value;
            const QString path = writeFile(dir.filePath("bad.TIF"), bad);
            accepted += group.handlesFile(path);
            // The answer is not compared, since it depends on which byte was hit. The point is
            // that the call returns.
            CR2Reader::isReducedSizeRaw(path);
        }
    EXPECT_GT(accepted, 0); // bytes the tests do not read leave the file accepted
}

TEST(BuiltinFamilies, CrwTakesItsExifFromTheSideFile)
{
    CameraReaderFactory::initialize();
    QTemporaryDir dir;
    // The start of a CRW file: byte order, a header length of 26 and the signature, with nothing
    // after it that could name a model.
    const QString crw = writeFile(dir.filePath("IMG_0042.CRW"), QByteArray("II\x1a\x00\x00\x00HEAPCCDR", 14));
    // Without a side file the model cannot be read: no reader.
    std::unique_ptr<CameraReader> none(CameraReaderFactory::createCameraReaderForFile(BString(crw)));
    EXPECT_EQ(none, nullptr);

    // The side file has the same base name and the extension .THM. It is written as a small TIFF,
    // which is enough to supply the make and model.
    writeTiffWithMake(dir.filePath("IMG_0042.THM"), "Canon", "Canon EOS D60");
    // The same path as before now gives a reader, so the side file is looked for at each call and
    // the earlier failure is not remembered.
    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(crw)));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->qualName(), QString("CanonCRW"));
    EXPECT_NE(dynamic_cast<CRWReader*>(reader->plugin()), nullptr);
    EXPECT_EQ(reader->descriptor().modelName(), QString("Canon EOS D60"));

    ExifList list;
    CameraImageExifList wrapper(&list, false);
    EXPECT_TRUE(reader->readExif(wrapper));
    bool found = false;
    // Runs of spaces are reduced before comparing, so padding in the stored model text does not
    // matter.
    EXPECT_EQ(wrapper.getString(int(ExifId::kModel), 0, found).simplified(), QString("Canon EOS D60"));
    // This test does not call parseMaker() itself: the camera data is already filled by the time
    // readExif() has returned.
    EXPECT_EQ(reader->dngInfo().uniqueCameraModel, QString("Canon EOS D60"));
    EXPECT_EQ(reader->dngInfo().cfaRepeatCols, 2);

    // A damaged side file: the EXIF step fails, nothing crashes.
    writeFile(dir.filePath("IMG_0042.THM"), QByteArray("II*\x00\xff\xff\xff\x7f", 8));
    // A fresh list, so values from the first reading cannot pass for new ones. The damaged side
    // file is a bare TIFF header whose directory offset, 0x7FFFFFFF, lies far past its eight
    // bytes.
    ExifList again;
    CameraImageExifList wrapper2(&again, false);
    reader->readExif(wrapper2);
}

} // namespace
