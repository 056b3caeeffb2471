// Real batches: JPEG and 16-bit TIFF photographs (turned by their orientation, with hostile titles
// and captions in their sidecars) imported into a catalogue on disk, then run through a queue with
// a JPEG, a half-size 16-bit TIFF, a web gallery and a copy with import, at flight 1 and 3, with a
// file in the way. Every output is read back by libjpeg and libtiff; copies, sidecars, imports,
// gallery pages, the round trip to the outside editor, cancelling and a killed run are checked.
// First: its lossless JPEG writer has a member named as a Qt macro.
#include "../../../testsupport/DngFixture.h"
#include "../../../testsupport/CameraRawFixture.h"
#include "../../../testsupport/FujiRafFixture.h"

#include "Asset/AssetHub.h"
#include "Batch/BatchAsset.h"
#include "Batch/BatchControllerAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/OutputFormat.h"
#include "Batch/RoundtripQueue.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "XmpToolkit.h"
#include "Asset/VersionAsset.h"
#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Keywords/CIptcDataManager.h"

#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Utilities/Image/BImage.h"
#include "../../Asset/tests/ImportJobFixture.h"
#include "../../Globals/tests/XdgSandbox.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <jpeglib.h>
#include <setjmp.h>
#include <lcms2.h>
#include <tiffio.h>

using namespace importfixture;

namespace {

// Exif writes the date part with colons as well, so this string goes into the Exif block as it
// stands. Each JPEG photograph gets the same one.
const QString kDate = QStringLiteral("2022:03:04 05:06:07");
// The sides are in the ratio 3:2, and the sizes the tests expect follow from them: fitted into a
// 200 by 200 box the picture is 200 by 133 (160 * 200 / 240 = 133.3), at half size it is 120 by
// 80, and after a quarter turn both pairs are swapped.
const int kWidth = 240;
const int kHeight = 160;

// One photograph in the source folder. The file is a bare name, the orientation is the Exif value
// (1 for a TIFF, which is written without the tag), and title and caption hold the plain text
// before xmlText escapes it, so they compare directly with what a parser reads back.
struct Photo {
    QString file;
    int orientation;
    bool tiff;
    QString title;
    QString caption;
};

// The ampersand has to be replaced first: done later it would hit the entities just made and turn
// "&lt;" into "&amp;lt;". With this order "<b>&" becomes "&lt;b&gt;&amp;". An apostrophe stays as
// it is, which is legal in element text.
QString xmlText(QString t)
{
    return t.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

// Red rises with x, green with y, and blue is constant and set by the seed: seed 1 gives 37, seed
// 7 gives 259 % 256 = 3. As 37 is odd, seeds below 256 all give different blues, so no two
// photographs of one test hold the same picture.
QImage pattern(int seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgb((x * 255) / kWidth, (y * 255) / kHeight, (seed * 37) % 256));
    return image;
}

// Encodes the image in memory and then splices an Exif segment with the orientation into the
// finished stream. The pixels are stored unturned; only the tag says how the picture is to be
// shown. Returns false when encoding, opening or writing fails.
bool writeJpegPhoto(const QString& path, int orientation, const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 92))
        return false;
    const QByteArray tiff = exifBlock(QStringLiteral("Acme"), QStringLiteral("Batcher 1"), orientation, kDate);
    QByteArray app1("\xFF\xE1", 2);
    // A JPEG segment's length counts its own two bytes and the six of the Exif identifier, but not
    // the marker. It is stored high byte first: a block of 300 bytes gives 308 = 0x0134, written
    // as 01 34. Two bytes hold at most 65535, so the block may have up to 65527 bytes.
    const int length = 2 + 6 + tiff.size();
    app1.append(char((length >> 8) & 0xff));
    app1.append(char(length & 0xff));
    // The length is given because the identifier ends in two zero bytes; appended as a plain C
    // string it would stop after "Exif" and the length written above would no longer match.
    app1.append("Exif\0\0", 6);
    app1.append(tiff);
    // Offset 2 is just behind the start-of-image marker, which must remain the first two bytes of
    // the file. Everything the encoder wrote after it moves back behind the new segment.
    jpeg.insert(2, app1);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size();
}

bool writeJpegPhoto(const QString& path, int orientation, int seed)
{
    return writeJpegPhoto(path, orientation, pattern(seed));
}

// Writes the same pattern as the JPEGs, widened to 16 bits, in ten strips of 16 rows. No
// orientation tag is set, which a reader takes as upright. A row that fails ends the loop, but the
// file is still closed before false is returned.
bool writeTiff16Photo(const QString& path, int seed)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    // TIFFSetField takes its values as variadic arguments, so the compiler converts nothing to the
    // type the tag expects. The 32-bit tags are therefore cast here, while the 16-bit ones can be
    // passed as plain int.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    TIFFSetField(t, TIFFTAG_MAKE, "Acme");
    TIFFSetField(t, TIFFTAG_MODEL, "Batcher 1");
    const QImage image = pattern(seed);
    std::vector<uint16_t> row(size_t(kWidth) * 3);
    bool ok = true;
    for (int y = 0; y < kHeight && ok; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = image.pixel(x, y);
            // 257 spreads 8 bits over the whole 16-bit range without a remainder: 0 stays 0, 1
            // becomes 257 and 255 becomes 65535. Dividing by 257 gives the 8-bit value back
            // exactly.
            row[size_t(x) * 3] = uint16_t(qRed(p) * 257);
            row[size_t(x) * 3 + 1] = uint16_t(qGreen(p) * 257);
            row[size_t(x) * 3 + 2] = uint16_t(qBlue(p) * 257);
        }
        ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

// Writes a small XMP packet with title and caption as the default-language entries of dc:title and
// dc:description. Both go through xmlText, so hostile markup arrives as text and the packet stays
// well formed.
bool writeMetadataSidecar(const QString& path, const QString& title, const QString& caption)
{
    // Both values are passed to one arg() call, which fills %1 and %2 in a single pass. With two
    // chained calls a title that itself contained "%2" would be filled with the caption.
    const QString packet = QStringLiteral(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></dc:description>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>")
                               .arg(xmlText(title), xmlText(caption));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(packet.toUtf8()) > 0;
}

// ---- independent readers ----

struct JpegError {
    // This must stay the first member: libjpeg only keeps a pointer to mgr, and jpegFail casts
    // that pointer back to the whole JpegError to reach the jump buffer.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process.
// Jumping back into decodeJpeg turns a fatal error into an ordinary failed result, so one bad file
// does not take the test program down.
void jpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// What a decoder found in a file. The default value, with ok false, also stands for a file that
// could not be opened or decoded. The three flags tell only that such metadata is present; they
// say nothing about its content.
struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bits = 0;
    bool exif = false;
    bool xmp = false;
    bool icc = false;
};

// Decodes the whole picture, not just the header, and notes on the way which metadata segments the
// file carries. Pixel values are thrown away: each row overwrites the one before in the same
// buffer.
Decoded decodeJpeg(const QString& path)
{
    Decoded d;
    FILE* f = fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return d;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    // Every fatal libjpeg error in the calls below comes back to this point through jpegFail. A
    // fresh Decoded is returned instead of d, because a local changed after setjmp has no reliable
    // value after the jump.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        fclose(f);
        return Decoded();
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    // libjpeg skips application segments unless it is told to save them, and it meets them while
    // reading the header, so both requests have to come before jpeg_read_header. APP1 carries Exif
    // and XMP, APP2 the colour profile; 0xFFFF keeps a segment at its full length.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        // Forty bytes are enough to tell the segments apart, the longest identifier compared here
        // being 28 characters. qMin keeps the copy inside segments shorter than that.
        const QByteArray head(reinterpret_cast<const char*>(m->data), int(qMin<unsigned>(m->data_length, 40)));
        if (m->marker == JPEG_APP0 + 1 && head.startsWith(QByteArray("Exif\0\0", 6)))
            d.exif = true;
        if (m->marker == JPEG_APP0 + 1 && head.startsWith("http://ns.adobe.com/xap/1.0/"))
            d.xmp = true;
        if (m->marker == JPEG_APP0 + 2 && head.startsWith("ICC_PROFILE"))
            d.icc = true;
    }
    // The output size and component count are settled by this call, so the row buffer can be sized
    // only after it.
    jpeg_start_decompress(&info);
    std::vector<unsigned char> line(size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    d.ok = true;
    d.width = int(info.output_width);
    d.height = int(info.output_height);
    d.bits = 8;
    jpeg_destroy_decompress(&info);
    fclose(f);
    return d;
}

// Reads size, depth, metadata flags and then every scanline, so ok means that the whole pixel data
// could be read. The rows themselves are not kept.
Decoded decodeTiff(const QString& path)
{
    Decoded d;
    // Null handlers silence libtiff's messages. They are set for the process and not put back, so
    // later libtiff calls are quiet too and only return values tell of a failure.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return d;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    uint32_t count = 0;
    void* data = nullptr;
    // These tags deliver a byte count and a pointer into memory that belongs to the open TIFF.
    // Only the count is used. The call's result is tested first, so when the XMP tag is missing
    // the count left from the profile is not looked at.
    d.icc = TIFFGetField(t, TIFFTAG_ICCPROFILE, &count, &data) == 1 && count > 0;
    d.xmp = TIFFGetField(t, TIFFTAG_XMLPACKET, &count, &data) == 1 && count > 0;
    char* make = nullptr;
    uint64_t exifOffset = 0;
    // The camera make is an ordinary tag of the main directory, so either the make or a separate
    // Exif directory counts as camera metadata being present.
    d.exif = TIFFGetField(t, TIFFTAG_MAKE, &make) == 1 || TIFFGetField(t, TIFFTAG_EXIFIFD, &exifOffset) == 1;
    std::vector<unsigned char> line(size_t(TIFFScanlineSize(t)));
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y)
        ok = TIFFReadScanline(t, line.data(), y, 0) == 1;
    TIFFClose(t);
    // With no rows the loop above does not run and leaves ok true; the size check keeps an empty
    // image from passing as decoded.
    d.ok = ok && w > 0 && h > 0;
    d.width = int(w);
    d.height = int(h);
    d.bits = bits;
    return d;
}

// The extension alone picks the reader, and anything but tif or tiff goes to libjpeg. Callers
// therefore check for jpg and tif first and do not pass pages, scripts or sidecars.
Decoded decode(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") ? decodeTiff(path) : decodeJpeg(path);
}

// Hidden files are listed because the batch's temporary names start with a dot and the tests have
// to see them. Sorting makes the order independent of the file system. A folder that does not
// exist gives an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// What python's HTML parser reads as text and attributes; empty without python3.
QString parsedPage(const QString& path)
{
    // Callers test for the empty result and skip their page checks then, so the tests still run on
    // a machine without python3.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QString();
    // The parser decodes character references, so an escaped "<b>" comes back as part of a TEXT
    // line, while an unescaped one would be taken as a tag and break the text up. A title that
    // returns as one line equal to the original was therefore escaped correctly. Attributes print
    // as tag, name and value.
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
    // With "-c" python puts that option into argv[0], so the page's path arrives as argv[1], where
    // the script reads it.
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives each test a catalogue on disk, its own user home and an empty list of queues. A test
// usually calls makePhotos to fill and import the source folder, registers a queue, sets the
// limits with setFlight, queues items and waits in runToEnd. Only then does it read the output
// folder and the controller's snapshot.
class BatchRun : public ImportJob
{
protected:
    void SetUp() override
    {
        // The base class comes first: the test folder, the library and its database used below
        // belong to it.
        ImportJob::SetUp();
        // Completion notices are delivered on this thread; the hub must live here.
        AssetHub::instance();
        ensureResources(4);
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        // The user home is global state. The old value is kept so that TearDown can put it back,
        // since the folder set here is gone after the test.
        savedHome = globals->userHome;
        userHome = dir.path() + QStringLiteral("/user");
        globals->userHome = BString(userHome);
        QDir().mkpath(userHome + "/Gallery");
        // The gallery output needs these default files in the user home. QFile::copy fails when
        // the source is missing or the target exists, and the message then names the file
        // concerned.
        for (const char* name : {"style.css", "kestravon-gallery.js", "kestravon-image.js"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/defaults/Gallery/") + name,
                                    userHome + "/Gallery/" + name))
                << "the staged default files (target dorrin_default_files): " << name;
        writePreset();
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        // Clearing drops pointers and deletes nothing; TearDown frees the queues a test has
        // registered. Starting from an empty list keeps a test from seeing the queues of the one
        // before.
        globals->batchQueues->clear();
        container = containerFor(library, db);
        ASSERT_NE(container, 0u);
    }

    void TearDown() override
    {
        // Items hold a plain pointer to their queue, so no queue may be deleted while the
        // controller still has items staged.
        waitIdle();
        // The round-trip queue is a shared instance that outlives the test and must not be deleted
        // here, and the same goes for queues that isExcluded names. All others were made with new
        // by the tests and registered with addBatchQueue, and end here.
        for (BatchQueue* q : *globals->batchQueues)
            if (!BatchQueue::isExcluded(q) && q != RoundtripQueue::instance())
                delete q;
        globals->batchQueues->clear();
        globals->userHome = savedHome;
        ImportJob::TearDown();
    }

    // A preset file that parses but holds no settings. The JPEG output of makeQueue names it as
    // "Presets/Bright", relative to the user home and without the extension, so a preset is read
    // there without bringing any value of its own.
    void writePreset()
    {
        QDir().mkpath(userHome + "/Presets");
        QFile f(userHome + "/Presets/Bright.xmp");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>");
    }

    // The photographs: 12 JPEG and 12 TIFF, orientations 1, 6 and 8 among the JPEGs, every one
    // with a metadata sidecar whose title and caption hold markup characters.
    void makePhotos(int count = 24)
    {
        // Exif orientations 6 and 8 are quarter turns, so those pictures are upright at 160 by
        // 240, while 1 stays 240 by 160. Both shapes thus go through each output.
        const int orientations[] = {1, 6, 8};
        for (int i = 0; i < count; ++i) {
            Photo p;
            // Even numbers are JPEGs and odd ones TIFFs. i / 2 counts the JPEGs, so photographs 0,
            // 2, 4 and 6 get orientations 1, 6, 8 and 1 again. Photograph 0 is thus an upright
            // JPEG and photograph 2 a turned one, which tests rely on when they pick them by
            // index.
            p.tiff = i % 2 == 1;
            p.orientation = p.tiff ? 1 : orientations[(i / 2) % 3];
            // The number is padded to two digits and differs for each photograph: img00.jpg,
            // img01.tif, img02.jpg. No two share a stem, so each gets a metadata sidecar of its
            // own (img00.xmp), and outputs named after the stem do not collide.
            p.file = QStringLiteral("img%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(p.tiff ? "tif" : "jpg");
            p.title = QStringLiteral("T%1 <b>&\"'</script>").arg(i);
            p.caption = QStringLiteral("C%1 <i>a & b</i> \"q\" 'r'").arg(i);
            const QString path = source + "/" + p.file;
            ASSERT_TRUE(p.tiff ? writeTiff16Photo(path, i) : writeJpegPhoto(path, p.orientation, i));
            // The sidecar has to be on disk before the import job below runs, as title and caption
            // are to enter the catalogue with the photograph.
            ASSERT_TRUE(writeMetadataSidecar(source + "/" + QFileInfo(p.file).completeBaseName() + ".xmp", p.title,
                                             p.caption));
            photos << p;
        }
        ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select v.id, m.filename from Version v join MasterFile m on v.masterID = "
                                          "m.id where coalesce(v.remove, 0) = 0")));
        // Keyed by file name, this is how tests get from a photograph to the version they queue.
        // The size check that follows fails when a photograph was not imported.
        while (q.next())
            versionOf.insert(q.value(1).toString(), DbID{quint64(db), q.value(0).toULongLong()});
        ASSERT_EQ(versionOf.size(), count);
        // The folder import does not record a TIFF master's size (its pixels are read by the
        // pipe, which needs it): give the rows the size, as the TIFF pipe tests do.
        for (const Photo& p : photos) {
            if (!p.tiff)
                continue;
            // Version, master and reader are fetched one from the other, and each is waited for
            // before it is asked for the next. A result other than 0 ends the preparation.
            AssetPtr<VersionAsset> version(assets->getAsset(versionOf.value(p.file), "", false));
            AutoUser user;
            ASSERT_EQ(version->waitBlock(user), 0);
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            ASSERT_EQ(master->waitBlock(user), 0);
            AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
            ASSERT_EQ(reader->waitBlock(user), 0);
            ASSERT_TRUE(reader->cameraReader());
            // The size is set only where the master has none. It goes in through the reader's clip
            // rectangle, and updateProperties makes the master take it over, which the check below
            // confirms.
            if (master->mipSize(0).isEmpty()) {
                reader->cameraReader()->rawClipRect() = QRect(0, 0, kWidth, kHeight);
                master->updateProperties();
            }
            ASSERT_EQ(master->mipSize(0), QSize(kWidth, kHeight));
        }
    }

    // The library's own sidecar beside a master, as the version writer leaves it.
    void writeOwnSidecar(const QString& file)
    {
        // The library's sidecar is named after the full file name (img00.jpg.xmp), the metadata
        // sidecar from makePhotos after the stem (img00.xmp). Both can lie beside one photograph,
        // and the copy tests follow each of them separately.
        AssetPtr<VersionAsset> version(assets->getAsset(versionOf.value(file), "", false));
        ASSERT_FALSE(version.isNull());
        AutoUser user;
        ASSERT_EQ(version->waitBlock(user), 0);
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        ASSERT_EQ(master->waitBlock(user), 0);
        ASSERT_TRUE(master->justWrite());
        ASSERT_TRUE(QFileInfo::exists(source + "/" + file + ".xmp"));
    }

    // Reads the stored value through the version's settings. Callers test bit 0: when it is set
    // the picture is turned by a quarter and width and height change places in each rendered
    // output. A missing row or a failed query gives 0, that is, not turned.
    int autorotate(const QString& file)
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select s.value from Version v join MasterFile m on v.masterID = m.id join "
                                 "settingsDb.NewSettings s on s.settingsID = v.settingID where m.filename = ? and "
                                 "s.name = 'autorotate'"));
        q.addBindValue(file);
        return q.exec() && q.next() ? q.value(0).toInt() : 0;
    }

    // A queue with the four outputs, registered.
    BatchQueue* makeQueue(const QString& name)
    {
        auto* queue = new BatchQueue(BString(name));
        auto* jpeg = new FileOutputFormat;
        jpeg->subdir = BString("jpg");
        jpeg->rename = BString("[oname]");
        jpeg->fileformat = 0;
        // With this mode the two sizes are a box the picture is fitted into with its proportions
        // kept: 240 by 160 becomes 200 by 133, a turned one 133 by 200.
        jpeg->newscalemode = 1;
        jpeg->width1 = 200;
        jpeg->height1 = 200;
        jpeg->quality = 90;
        jpeg->presets = QStringList{QStringLiteral("Presets/Bright")};
        queue->outputs.append(jpeg);
        auto* tiff = new FileOutputFormat;
        tiff->subdir = BString("tif");
        tiff->rename = BString("[oname]");
        tiff->fileformat = 2;
        // Step 1 is half size, so this output is 120 by 80. Step 0, which the raw tests use, is
        // full size.
        tiff->mipQuality = 1;
        queue->outputs.append(tiff);
        auto* copy = new CopyOutputFormat;
        copy->subdir = BString("copies");
        copy->rename = BString("[oname]_copy");
        // Each copy leaves an import job behind when it is made. The job does not run by itself
        // here; a test calls runImports to bring the copies into the catalogue.
        copy->importaftercopy = true;
        copy->importSettings = settings(2, container);
        queue->outputs.append(copy);
        auto* gallery = new GalleryOutputFormat;
        gallery->subdir = BString("web");
        gallery->rename = BString("[oname]");
        gallery->fileformat = 0;
        gallery->newscalemode = 1;
        gallery->width1 = 180;
        gallery->height1 = 180;
        gallery->thumbWidth = 60;
        gallery->thumbHeight = 60;
        gallery->previewWidth = 120;
        gallery->previewHeight = 120;
        // Title and caption of the photographs, and the markup characters in the heading lines
        // below, end up in the generated pages. That is what the parser checks on those pages
        // need.
        gallery->galleryOutputMetaData = true;
        gallery->galleryTitle = BString("Hostile <gallery>");
        gallery->galleryHeading = BString("Run & done");
        queue->outputs.append(gallery);
        globals->addBatchQueue(queue);
        return queue;
    }

    // Queues one item per photograph; all outputs of the queue are made for it, each in its subdir
    // below the given folder. The ASSERT macros return from the current function only, which is
    // why helpers that use them return void, and why a failure here does not by itself stop the
    // calling test.
    void queueAll(BatchQueue* queue, const QString& out, const QList<Photo>& which)
    {
        for (const Photo& p : which) {
            auto* item = new BatchItem;
            item->versionId = versionOf.value(p.file);
            item->destination = BString(out);
            item->queueName = BString(queue->name());
            item->queue = queue;
            ASSERT_TRUE(queue->queueItem(item));
        }
    }

    struct Watch {
        int maxStaged = 0;
        int maxActive = 0;
        bool overlapped = false; // a new item rendered while an earlier one still finished
    };

    // Runs until the queues are empty and the controller is idle; the controller's own record of
    // the run, since sampling from here misses short overlaps on a loaded machine.
    Watch runToEnd(const QList<BatchQueue*>& queues)
    {
        AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
        const bool done = spinUntil(
            [&] {
                // Waiting and active items are both counted: an item that has left the waiting
                // list is not finished yet.
                for (BatchQueue* q : queues)
                    if (q->totalCount() + q->activeCount() > 0)
                        return false;
                // Not running: its summary is made after the last item leaves.
                const BatchControllerAsset::Snapshot s = controller->snapshot();
                return s.staged == 0 && !s.running;
            });
        EXPECT_TRUE(done) << "the batch did not end";
        // Taken again after the end, so the peaks cover the whole run and not the moment of the
        // last poll. A run that does not end is reported with EXPECT, as a function that returns a
        // value cannot use ASSERT.
        const BatchControllerAsset::Snapshot s = controller->snapshot();
        Watch w;
        w.maxStaged = s.peakStaged;
        w.maxActive = s.peakActive;
        w.overlapped = s.overlapped;
        return w;
    }

    // Waits only until no item is staged. Unlike runToEnd it does not wait for the final summary
    // and reports nothing when the time runs out, so TearDown goes on in any case.
    void waitIdle()
    {
        AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
        spinUntil([&] { return controller->snapshot().staged == 0; });
    }

    // Two more items may be staged than rendered at once. Flight 1 gives a staging limit of 3 and
    // flight 3 one of 5, and these are the bounds the tests compare the peaks with. The snapshot
    // confirms that the controller took both values.
    void setFlight(int flight)
    {
        AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
        controller->setActiveCount(flight);
        controller->setInflight(flight + 2);
        const BatchControllerAsset::Snapshot s = controller->snapshot();
        ASSERT_EQ(s.activeLimit, flight);
        ASSERT_EQ(s.stagingLimit, flight + 2);
    }

    // Runs every waiting import job; the number run.
    int runImports()
    {
        // A job that fails is reported and still counted, so the number compared by the caller is
        // that of the jobs found.
        int n = 0;
        for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(0)) {
            EXPECT_EQ(runJob(job.uid), 0);
            ++n;
        }
        return n;
    }

    // Counts live versions over the whole catalogue by bare file name. Copies of one photograph in
    // two output folders have the same name and count as 2. A null in the remove column means
    // live, and a failed query gives 0.
    int versionsNamed(const QString& file)
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select count(*) from Version v join MasterFile m on v.masterID = m.id where "
                                 "m.filename = ? and coalesce(v.remove, 0) = 0"));
        q.addBindValue(file);
        return q.exec() && q.next() ? q.value(0).toInt() : 0;
    }

    // Every file under an output name decodes; partial data only under temporary names.
    void expectWholeFiles(const QString& out)
    {
        // An empty or missing folder passes without a single check, so tests that expect outputs
        // also look for them by name or number.
        for (const QString& path : filesBelow(out)) {
            const QString name = QFileInfo(path).fileName();
            if (name.endsWith(QLatin1String(".part"))) {
                ADD_FAILURE() << "temporary file left: " << qPrintable(path);
                continue;
            }
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (suffix == "jpg" || suffix == "tif") {
                EXPECT_TRUE(decode(path).ok) << qPrintable(path);
            }
        }
    }

    // The live version the import made of one file, or a null id.
    DbID versionOfFile(const QString& name)
    {
        // A null id is the answer when the query cannot be prepared, when it fails and when no
        // live version has that name. Callers check isValid before they queue the id.
        BSqlQuery q(db, false);
        if (!q.prepare(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id where "
                                      "m.filename = ? and coalesce(v.remove, 0) = 0")))
            return DbID();
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return DbID();
        return DbID{quint64(db), q.value(0).toULongLong()};
    }

    // A stand-in viewer program: a shell script of the given body, kept in the test's folder.
    QString writeViewer(const QByteArray& body)
    {
        // There is one viewer per test folder, and a second call replaces the first. The scripts
        // append to "$0.log", so their log is found under the returned path with ".log" added. An
        // empty string means that the script could not be written.
        const QString viewer = dir.path() + "/viewer";
        QFile f(viewer);
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
            return QString();
        // Closed before it is used: Linux refuses to execute a file that is still open for
        // writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return viewer;
    }

    QString userHome;
    BString savedHome;
    unsigned long long container = 0;
    // In the order of their numbers, so photos.at(0) is img00.jpg. Filled by makePhotos only; a
    // test that writes its own file has to queue its own Photo.
    QList<Photo> photos;
    // From file name to catalogue id. A name that is not in the map yields a default id, not an
    // error.
    QMap<QString, DbID> versionOf;
};

// Cuts at the last dot only: "img00.jpg" gives "img00" and "a.b.jpg" would give "a.b". Sidecars
// and most output templates build on this stem.
QString base(const QString& file) { return QFileInfo(file).completeBaseName(); }

// A missing or unreadable file gives the same empty array as an empty one, so comparing two
// results means something only when one of the files is known to exist with content.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

namespace {

// The warnings of the batch's worker threads while it lives.
class WarningCapture
{
public:
    // Qt has one message handler for the process and the lines are kept in static members, so only
    // one capture may live at a time. The list is emptied before the handler goes in, so only
    // messages from its own lifetime are seen.
    WarningCapture()
    {
        QMutexLocker lock(&s_lock);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    // Puts back the handler found at construction. Until then messages are collected and not
    // passed on to it.
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    // Returns a copy made under the lock, so a worker that still logs cannot change the list while
    // the caller reads it.
    QStringList lines() const
    {
        QMutexLocker lock(&s_lock);
        return s_lines;
    }

private:
    // Static because Qt takes a plain function pointer. It runs on whichever thread logs, which is
    // why the list is guarded by a mutex.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type < QtWarningMsg)
            return;
        QMutexLocker lock(&s_lock);
        s_lines << message;
    }
    static QMutex s_lock;
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QMutex WarningCapture::s_lock;
QStringList WarningCapture::s_lines;

// Copy queues run on the first photograph, into the folder `out`, or without it into "Source
// folder" with no relative path.
class BatchCopy : public BatchRun
{
protected:
    // Makes a fresh queue with a single copy output, runs the first photograph through it and
    // returns when the batch has ended, so callers can look at the files at once. The counter
    // gives each queue a name of its own when a test calls this several times.
    void runCopy(const QString& rename, bool overwrite = true, bool remove = true, const QString& out = QString())
    {
        auto* queue = new BatchQueue(BString(QStringLiteral("Copy %1").arg(++runs)));
        auto* copy = new CopyOutputFormat;
        copy->rename = BString(rename);
        copy->allowoverwrite = overwrite;
        copy->removeoriginal = remove;
        queue->outputs.append(copy);
        globals->addBatchQueue(queue);
        auto* item = new BatchItem;
        item->versionId = versionOf.value(photos.at(0).file);
        // An empty out makes the destination relative with no path after it, which is the
        // photograph's own folder. Any other value is used as an absolute folder.
        item->relativeDestination = out.isEmpty();
        item->destination = BString(out);
        item->queueName = BString(queue->name());
        item->queue = queue;
        ASSERT_TRUE(queue->queueItem(item));
        setFlight(1);
        runToEnd({queue});
    }
    // Every file of the source folder with its bytes.
    QMap<QString, QByteArray> sourceFiles()
    {
        // Only the folder's own files are listed, hidden ones included, subfolders not. Comparing
        // two of these maps finds added, removed and changed files in one step.
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(source).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, fileBytes(source + "/" + name));
        return files;
    }
    // Creates the parent folders when they are missing and replaces what the file held before. A
    // short write counts as failure.
    static bool write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    }
    int runs = 0;
};

} // namespace

// A copy whose destination resolves to the photograph itself ("Source folder", no relative path,
// the name template empty, which becomes "[ofullname]", or "[oname]") with overwriting and the
// removal of the original copies nothing and removes nothing, and says why; another name moves the
// photograph with its side files.
TEST_F(BatchCopy, ACopyOntoItselfCopiesAndRemovesNothing)
{
    // Photograph 0 then has three side files: img00.jpg.xmp from the library, img00.xmp with the
    // metadata and img00.wav. All four files must come through the copy onto itself unchanged.
    makePhotos(2);
    writeOwnSidecar(photos.at(0).file);
    const QString name = photos.at(0).file;
    ASSERT_TRUE(write(source + "/" + base(name) + ".wav", "a voice note"));
    const QMap<QString, QByteArray> before = sourceFiles();
    ASSERT_TRUE(before.contains(name + ".xmp") && before.contains(base(name) + ".xmp"));
    // The null template is replaced by the full original name, and "[oname]" gets its extension
    // added, so both passes end at img00.jpg in the source folder, the file being copied.
    for (const QString& rename : {QString(), QStringLiteral("[oname]")}) {
        SCOPED_TRACE(qPrintable("template \"" + rename + "\""));
        // One capture per pass, started before the batch, so the single warning expected below
        // belongs to this template alone.
        WarningCapture warnings;
        runCopy(rename);
        EXPECT_EQ(sourceFiles(), before) << "the photograph and its side files are all there, unchanged";
        // The slash before the name ties the match to a whole file name at the end of a path.
        // Exactly one line is expected: the reason is given, and given once.
        EXPECT_EQ(warnings.lines().filter("/" + name + " is its own destination").size(), 1)
            << qPrintable(warnings.lines().join("\n"));
        const BatchControllerAsset::Snapshot s = BatchControllerAsset::instance()->snapshot();
        // The count starts over with each batch: the second pass again expects 1 and not 2, and
        // the move further down expects 0.
        EXPECT_EQ(s.failed, 1) << "no copy was made: the item is not done";
        EXPECT_TRUE(s.lastReportFailed);
        EXPECT_TRUE(s.lastReport.endsWith(" (1 Error)")) << qPrintable(s.lastReport);
    }

    // The control: another name in the same folder is a move, side files included.
    runCopy(QStringLiteral("[oname]_moved"));
    EXPECT_EQ(BatchControllerAsset::instance()->snapshot().failed, 0);
    EXPECT_FALSE(BatchControllerAsset::instance()->snapshot().lastReportFailed);
    const QMap<QString, QByteArray> after = sourceFiles();
    for (const QString& gone : {name, name + ".xmp", base(name) + ".xmp", base(name) + ".wav"})
        EXPECT_FALSE(after.contains(gone)) << qPrintable(gone);
    const QString moved = base(name) + "_moved." + QFileInfo(name).suffix();
    // The photograph and the side files named after its stem must arrive byte for byte. For the
    // library's sidecar only the presence is checked, as its content changes: the version in it is
    // renamed after the copy.
    EXPECT_EQ(after.value(moved), before.value(name));
    EXPECT_TRUE(after.contains(moved + ".xmp"));
    EXPECT_EQ(after.value(base(name) + "_moved.xmp"), before.value(base(name) + ".xmp"));
    EXPECT_EQ(after.value(base(name) + "_moved.wav"), before.value(base(name) + ".wav"));
}

// A side file whose copy fails stops the side files after it; what was copied stays, and only
// files whose own copy succeeded are removed.
TEST_F(BatchCopy, AFailedSideFileCopyStopsTheRest)
{
    makePhotos(1);
    writeOwnSidecar(photos.at(0).file);
    const QString name = photos.at(0).file;
    ASSERT_TRUE(write(source + "/" + base(name) + ".wav", "a voice note"));
    const QMap<QString, QByteArray> before = sourceFiles();
    // A folder where the stem's sidecar would go: the second side file cannot take that name.
    ASSERT_TRUE(QDir().mkpath(source + "/" + base(name) + "_c.xmp/inside"));
    // The checks below rest on the order of the side files: img00.jpg.xmp, then img00.xmp, then
    // img00.wav. The first is copied and its original removed, the second meets the folder, and
    // the third is not tried. The folder holds another one, so it cannot be replaced as an empty
    // folder could.
    runCopy(QStringLiteral("[oname]_c"));
    const QMap<QString, QByteArray> after = sourceFiles();
    const QString copy = base(name) + "_c." + QFileInfo(name).suffix();
    EXPECT_EQ(after.value(copy), before.value(name));
    EXPECT_FALSE(after.contains(name));
    EXPECT_TRUE(after.contains(copy + ".xmp")) << "the first side file was copied";
    EXPECT_FALSE(after.contains(name + ".xmp")) << "and its original removed";
    EXPECT_EQ(after.value(base(name) + ".xmp"), before.value(base(name) + ".xmp")) << "the failed one stays";
    EXPECT_FALSE(after.contains(base(name) + "_c.wav")) << "nothing after the failure is copied";
    EXPECT_EQ(after.value(base(name) + ".wav"), before.value(base(name) + ".wav"));
}

// A destination that is taken: with overwriting the copy replaces it, side files too; without, the
// copy and its side files take the next free name and the files in the way stay.
TEST_F(BatchCopy, ATakenDestinationIsReplacedOnlyWithOverwrite)
{
    makePhotos(1);
    const QString name = photos.at(0).file;
    const QString suffix = "." + QFileInfo(name).suffix();
    // The same obstacles are laid out twice in separate folders, one for each setting, so the
    // second pass does not see files of the first.
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite);
        const QString out = dir.path() + (overwrite ? "/over" : "/kept");
        ASSERT_TRUE(write(out + "/" + base(name) + "_c" + suffix, "in the way"));
        ASSERT_TRUE(write(out + "/" + base(name) + "_c.xmp", "in the way too"));
        runCopy(QStringLiteral("[oname]_c"), overwrite, false, out);
        const QString taken = out + "/" + base(name) + "_c";
        // The next free name is formed by adding "_1" to the stem, here img00_c_1. The side file
        // has to take the same number, or it would no longer belong to its copy.
        const QString next = out + "/" + base(name) + "_c_1";
        EXPECT_EQ(fileBytes(overwrite ? taken + suffix : next + suffix), fileBytes(source + "/" + name));
        EXPECT_EQ(fileBytes(overwrite ? taken + ".xmp" : next + ".xmp"), fileBytes(source + "/" + base(name) + ".xmp"));
        if (overwrite) {
            EXPECT_FALSE(QFileInfo::exists(next + suffix));
        } else {
            // Without overwriting both files in the way must keep their content, the side file's
            // as well as the picture's.
            EXPECT_EQ(fileBytes(taken + suffix), QByteArray("in the way"));
            EXPECT_EQ(fileBytes(taken + ".xmp"), QByteArray("in the way too"));
        }
        EXPECT_TRUE(QFileInfo::exists(source + "/" + name)) << "without removal the original stays";
    }
}

// The side files named after the photograph's base take the copy's name up to its last dot: a dot
// in the folder is no extension, and neither is the dot that starts a hidden name.
TEST_F(BatchCopy, SideFilesTakeTheCopysNameUpToItsExtension)
{
    makePhotos(1);
    const QString name = photos.at(0).file;
    ASSERT_TRUE(write(source + "/" + base(name) + ".wav", "a voice note"));
    const QMap<QString, QByteArray> before = sourceFiles();
    ASSERT_TRUE(before.contains(base(name) + ".xmp"));
    // Each row gives a folder, a template and the two names expected. The first has a dot in the
    // folder only, the second a dot inside the name (the stem is "img00.v2", not "img00"), and in
    // the third the name is just ".jpg", whose leading dot starts a hidden name, so its side files
    // are .jpg.wav and .jpg.xmp.
    const struct {
        const char* folder;
        const char* rename;
        QString copy; // the copy's name, and the stem of its side files
        QString stem;
    } cases[] = {
        {"/out.d", "[oname]_c", base(name) + "_c.jpg", base(name) + "_c"},
        {"/two", "[oname].v2", base(name) + ".v2.jpg", base(name) + ".v2"},
        {"/hidden", "[oext]", ".jpg", ".jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rename);
        const QString out = dir.path() + c.folder;
        runCopy(QString::fromLatin1(c.rename), true, false, out);
        EXPECT_EQ(BatchControllerAsset::instance()->snapshot().failed, 0);
        EXPECT_EQ(fileBytes(out + "/" + c.copy), before.value(name));
        EXPECT_EQ(fileBytes(out + "/" + c.stem + ".wav"), before.value(base(name) + ".wav"));
        // In the hidden case copy and stem are the same string, so the sidecar named after the
        // stem and the one named after the full copy fall on one path. Its content then differs
        // from the source's, and only its presence can be checked.
        if (c.stem != c.copy)
            EXPECT_EQ(fileBytes(out + "/" + c.stem + ".xmp"), before.value(base(name) + ".xmp"));
        else // also the copy's own sidecar, whose version names the copy then takes
            EXPECT_FALSE(fileBytes(out + "/" + c.stem + ".xmp").isEmpty());
        // Exactly three files may be in the folder. An unwanted extra one, such as a side file
        // named after the wrong part of the path, shows up in this comparison.
        QStringList expected{c.copy, c.stem + ".wav", c.stem + ".xmp"};
        expected.sort();
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected) << "nothing else is written";
    }
    EXPECT_EQ(sourceFiles(), before) << "without removal the source folder is as it was";
}

// A copy-only item of a queue with a JPEG output before and after its copy output: only the copy is
// made; the same item not copy-only renders both JPEGs too.
TEST_F(BatchCopy, ACopyOnlyItemRendersNothing)
{
    makePhotos(1);
    const QString name = photos.at(0).file;
    for (const bool copyOnly : {true, false}) {
        SCOPED_TRACE(copyOnly);
        const QString out = dir.path() + (copyOnly ? "/only" : "/all");
        auto* queue = new BatchQueue(BString(QStringLiteral("Copy only %1").arg(++runs)));
        // The copy output sits between two JPEG outputs, so the test notices both a rendering made
        // before the copy and one made after it.
        for (const char* sub : {"first", "copies", "last"}) {
            // Wrapped in a QByteArray to compare the characters; == on two plain C strings would
            // compare their addresses.
            if (QByteArray(sub) == "copies") {
                auto* copy = new CopyOutputFormat;
                copy->subdir = BString(sub);
                copy->rename = BString("[oname]");
                copy->allowoverwrite = false;
                copy->removeoriginal = false;
                queue->outputs.append(copy);
                continue;
            }
            auto* jpeg = new FileOutputFormat;
            jpeg->subdir = BString(sub);
            jpeg->rename = BString("[oname]");
            jpeg->fileformat = 0;
            jpeg->newscalemode = 1;
            jpeg->width1 = 120;
            jpeg->height1 = 120;
            jpeg->quality = 80;
            queue->outputs.append(jpeg);
        }
        globals->addBatchQueue(queue);
        auto* item = new BatchItem;
        item->versionId = versionOf.value(name);
        item->destination = BString(out);
        item->queueName = BString(queue->name());
        item->queue = queue;
        item->copyOnly = copyOnly;
        ASSERT_TRUE(queue->queueItem(item));
        setFlight(1);
        runToEnd({queue});
        EXPECT_EQ(fileBytes(out + "/copies/" + name), fileBytes(source + "/" + name)) << "the copy is made";
        for (const char* sub : {"first", "last"}) {
            // A folder that was not created lists as empty, so 0 holds for the copy-only item
            // whether or not the batch made the folder.
            const QStringList written = QDir(out + "/" + sub).entryList(QDir::Files);
            EXPECT_EQ(written.size(), copyOnly ? 0 : 1) << sub << ": " << written.join(", ").toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(source + "/" + name));
    }
}

TEST_F(BatchRun, FourOutputsAtFlightOneAndThree)
{
    // With 24 photographs at flight 1 and again at flight 3, each output is compared against the
    // same originals. The second run reuses the queue, which is empty again after the first.
    makePhotos();
    writeOwnSidecar(photos.at(0).file);
    for (const Photo& p : photos)
        if (!p.tiff && p.orientation != 1) {
            EXPECT_EQ(autorotate(p.file) & 1, 1) << "a turned photograph: " << qPrintable(p.file);
        }

    const QString out1 = dir.path() + "/out1";
    const QString out3 = dir.path() + "/out3";
    // A file where the first JPEG output would go: it stays, the output takes "_1".
    const QByteArray present = fileBytes(source + "/" + photos.at(0).file);
    // The obstacle is put at the name that photograph 2, img02.jpg, would take. Its bytes are
    // those of photograph 0, a real JPEG, because expectWholeFiles decodes each jpg in the folder,
    // this one included.
    QDir().mkpath(out1 + "/jpg");
    {
        QFile f(out1 + "/jpg/" + base(photos.at(2).file) + ".jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(present);
    }

    BatchQueue* queue = makeQueue("Run");
    setFlight(1);
    queueAll(queue, out1, photos);
    const Watch one = runToEnd({queue});
    // The bounds come from setFlight: flight 1 allows 3 staged items. More than one staged while
    // only one renders is what lets the next item start while the last one is finishing, the
    // overlap checked below.
    EXPECT_LE(one.maxStaged, 3);
    EXPECT_EQ(one.maxActive, 1);
    EXPECT_TRUE(one.overlapped) << "the next item starts when the rendering one has written its output";
    const BatchControllerAsset::Snapshot after = BatchControllerAsset::instance()->snapshot();
    EXPECT_TRUE(after.lastReport.startsWith(QStringLiteral("Batch Run complete: %1 items in ").arg(photos.size()))) << qPrintable(after.lastReport);
    EXPECT_FALSE(after.lastReportFailed) << qPrintable(after.lastReport);

    setFlight(3);
    queueAll(queue, out3, photos);
    const Watch three = runToEnd({queue});
    EXPECT_LE(three.maxStaged, 5);
    EXPECT_LE(three.maxActive, 3);
    // At least two have to render at the same time for the flight to have an effect. Three are
    // allowed but not demanded, since that depends on how the threads are scheduled.
    EXPECT_GE(three.maxActive, 2);

    for (const QString& out : {out1, out3}) {
        SCOPED_TRACE(qPrintable(out));
        expectWholeFiles(out);
        for (const Photo& p : photos) {
            SCOPED_TRACE(qPrintable(p.file));
            const bool turned = autorotate(p.file) & 1;
            QString jpegName = out + "/jpg/" + base(p.file) + ".jpg";
            // Only the first folder has the file in the way. It must be untouched, and the output
            // that wanted its name is looked for as img02_1.jpg from here on.
            if (out == out1 && p.file == photos.at(2).file) {
                EXPECT_EQ(fileBytes(jpegName), present);
                jpegName = out + "/jpg/" + base(p.file) + "_1.jpg";
            }
            const Decoded jpeg = decodeJpeg(jpegName);
            ASSERT_TRUE(jpeg.ok);
            // The size shows that the turn was applied to the pixels before scaling: 160 by 240
            // fitted into 200 by 200 is 133 by 200.
            EXPECT_EQ(QSize(jpeg.width, jpeg.height), turned ? QSize(133, 200) : QSize(200, 133));
            EXPECT_TRUE(jpeg.exif && jpeg.xmp && jpeg.icc) << jpeg.exif << jpeg.xmp << jpeg.icc;
            const Decoded tiff = decodeTiff(out + "/tif/" + base(p.file) + ".tif");
            ASSERT_TRUE(tiff.ok);
            EXPECT_EQ(tiff.bits, 16);
            EXPECT_EQ(QSize(tiff.width, tiff.height), turned ? QSize(kHeight / 2, kWidth / 2) : QSize(kWidth / 2, kHeight / 2));
            EXPECT_TRUE(tiff.exif && tiff.icc);
            const QString copy = out + "/copies/" + base(p.file) + "_copy." + QFileInfo(p.file).suffix();
            // The original is copied and not encoded again, so both digests must agree.
            EXPECT_EQ(digest(copy), digest(source + "/" + p.file));
            EXPECT_EQ(fileBytes(out + "/copies/" + base(p.file) + "_copy.xmp"),
                      fileBytes(source + "/" + base(p.file) + ".xmp"))
                << "the metadata sidecar goes with the copy, lower case kept";
            const Decoded web = decodeJpeg(out + "/web/" + base(p.file) + ".jpg");
            EXPECT_TRUE(web.ok);
            const Decoded thumb = decodeJpeg(out + "/web/thumbs/thumb_" + base(p.file) + ".jpg");
            EXPECT_TRUE(thumb.ok);
            // The larger side is compared because turned photographs fill the 60 by 60 box with
            // their height.
            EXPECT_EQ(qMax(thumb.width, thumb.height), 60);
            const QString page = out + "/web/htmls/" + base(p.file) + ".html";
            ASSERT_TRUE(QFileInfo::exists(page));
            const QString parsed = parsedPage(page);
            if (!parsed.isEmpty()) {
                // The newline in the expected text ties the match to the end of the line, so a
                // title cut off or split at its markup is not accepted. The title also holds a
                // double quote, which unescaped would end the alt attribute early.
                EXPECT_TRUE(parsed.contains("TEXT " + p.title + "\n")) << qPrintable(parsed);
                EXPECT_TRUE(parsed.contains("TEXT " + p.caption + "\n")) << qPrintable(parsed);
                EXPECT_TRUE(parsed.contains("ATTR img alt " + p.title + "\n"));
            }
        }
        // One output per record and image: no two share a name.
        const int n = photos.size();
        // The count is what shows two outputs falling on one name, as one would then be missing.
        // The first folder has one file more, the one that was in the way: 25 instead of 24.
        EXPECT_EQ(QDir(out + "/jpg").entryList(QDir::Files).size(), out == out1 ? n + 1 : n);
        EXPECT_EQ(QDir(out + "/tif").entryList(QDir::Files).size(), n);
        const QString index = QString::fromUtf8(fileBytes(out + "/web/index.html"));
        EXPECT_EQ(index.count("galleryarray.push"), n);
        const QString parsedIndex = parsedPage(out + "/web/index.html");
        if (!parsedIndex.isEmpty()) {
            EXPECT_TRUE(parsedIndex.contains("TEXT Hostile <gallery>\n")) << qPrintable(parsedIndex);
        }
    }

    // The copy of the master with the library's sidecar carries it, its version named after the copy.
    const QString copied = out1 + "/copies/" + base(photos.at(0).file) + "_copy.jpg";
    // Photograph 0 is the only one given a library sidecar beforehand. The sidecar written next to
    // its copy must hold the name img00_copy.jpg.
    const QByteArray own = fileBytes(copied + ".xmp");
    EXPECT_TRUE(own.contains(QFileInfo(copied).fileName().toUtf8())) << own.left(2000).constData();

    // The copies enter the catalogue when their import jobs run.
    EXPECT_EQ(runImports(), 2 * photos.size());
    // Two runs of 24 copies left 48 import jobs, one for each copy. Both folders hold a file of
    // the same name, so each name is found twice in the catalogue.
    for (const Photo& p : photos)
        EXPECT_EQ(versionsNamed(base(p.file) + "_copy." + QFileInfo(p.file).suffix()), 2) << qPrintable(p.file);
}

TEST_F(BatchRun, RoundTripComesBackAsImportedSixteenBitTiffs)
{
    makePhotos(3);
    const QString editor = dir.path() + "/editor";
    {
        QFile f(editor);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nline=$(printf '%s|' \"$@\")\nprintf '%s\\n' \"$line\" >> \"$0.log\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // These settings are shared by the whole process. The list of editors is replaced by the
    // script alone, with index 0 choosing it, and the image options are passed back as they were.
    ExternalEditor::Settings& s = ExternalEditor::Settings::instance();
    s.set({ExternalEditor::App(editor)}, 0, s.imageOptions());
    RoundtripQueue* roundtrip = RoundtripQueue::instance();
    globals->addBatchQueue(roundtrip);
    setFlight(2);
    for (const Photo& p : photos) {
        auto* item = new BatchItem;
        item->versionId = versionOf.value(p.file);
        // No destination is set besides this flag, so the TIFF for the editor is written beside
        // the original: img00.jpg gives img00_edit.tif in the source folder.
        item->relativeDestination = true;
        item->queueName = BString(roundtrip->name());
        item->queue = roundtrip;
        ASSERT_TRUE(roundtrip->queueItem(item));
    }
    runToEnd({roundtrip});
    EXPECT_EQ(runImports(), 3);
    for (const Photo& p : photos) {
        const QString edited = source + "/" + base(p.file) + "_edit.tif";
        const Decoded tiff = decodeTiff(edited);
        EXPECT_TRUE(tiff.ok) << qPrintable(edited);
        EXPECT_EQ(tiff.bits, 16);
        EXPECT_EQ(versionsNamed(base(p.file) + "_edit.tif"), 1);
    }
    // The editor is a process of its own and may write its log after the batch has ended, so the
    // file is waited for. The names are then searched in the whole log, which works for one start
    // with all files and for one start per file.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(editor + ".log"); }));
    const QString runs = QString::fromUtf8(fileBytes(editor + ".log"));
    for (const Photo& p : photos)
        EXPECT_TRUE(runs.contains(base(p.file) + "_edit.tif")) << qPrintable(runs);
}

TEST_F(BatchRun, CancellingDropsWaitingItemsAndLetsActiveOnesFinishWhole)
{
    makePhotos(12);
    BatchQueue* queue = makeQueue("Cancel");
    setFlight(1);
    const QString out = dir.path() + "/out";
    queueAll(queue, out, photos);
    // Cancelling has to fall into a running batch: one item must be active and the JPEG folder
    // made. Any earlier and no item might be under way, which the count of at least one TIFF
    // needs.
    ASSERT_TRUE(spinUntil([&] { return queue->activeCount() > 0 && QFileInfo::exists(out + "/jpg"); }));
    queue->cancel();
    EXPECT_EQ(queue->totalCount(), 0) << "waiting items are gone at once";
    runToEnd({queue});
    // Each finished item leaves one TIFF, so their number is the number of items that ran to the
    // end.
    const int made = QDir(out + "/tif").entryList(QDir::Files).size();
    EXPECT_GE(made, 1) << "active items finish";
    EXPECT_LT(made, 12) << "waiting items never ran";
    expectWholeFiles(out);
}

TEST_F(BatchRun, TheViewerOpensTheFileWrittenAsOneArgument)
{
    makePhotos(2);
    const QString viewer = writeViewer("#!/bin/sh\nline=$(printf '%s|' \"$@\")\nprintf '%s\\n' \"$line\" >> \"$0.log\"\n");
    ASSERT_FALSE(viewer.isEmpty());
    auto* queue = new BatchQueue(BString("View"));
    auto* jpeg = new FileOutputFormat;
    jpeg->subdir = BString("v");
    // The space in the name is the point of the test. If the command line were put together first
    // and split afterwards, "img00 x_1.jpg" would reach the viewer as two arguments.
    jpeg->rename = BString("[oname] x");
    jpeg->openexternal = true;
    jpeg->externalviewer = BString(viewer);
    jpeg->externalviewerArgs = BString("--view %1 --flag");
    queue->outputs.append(jpeg);
    globals->addBatchQueue(queue);
    const QString out = dir.path() + "/viewed";
    QDir().mkpath(out + "/v");
    const QByteArray present = fileBytes(source + "/" + photos.at(0).file);
    {
        // Overwriting is not enabled for this output, so the file found here makes it take "img00
        // x_1.jpg". The viewer must be given that name and not the one from the template.
        QFile f(out + "/v/img00 x.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(present);
    }
    setFlight(1);
    queueAll(queue, out, photos);
    runToEnd({queue});
    EXPECT_EQ(fileBytes(out + "/v/img00 x.jpg"), present);
    // The viewers run on their own and may finish after the batch. Two newlines mean that both
    // have written their whole line.
    ASSERT_TRUE(spinUntil(
        [&] { return QString::fromUtf8(fileBytes(viewer + ".log")).count('\n') == 2; }));
    const QStringList runs = QString::fromUtf8(fileBytes(viewer + ".log")).split('\n', Qt::SkipEmptyParts);
    // The script puts "|" after every argument, so the bars show where one ends: three arguments,
    // with the path and its space as the second.
    EXPECT_TRUE(runs.contains("--view|" + out + "/v/img00 x_1.jpg|--flag|")) << qPrintable(runs.join('\n'));
    EXPECT_TRUE(runs.contains("--view|" + out + "/v/img01 x.jpg|--flag|")) << qPrintable(runs.join('\n'));
}

// An output that could not be put in place (a folder holds its name, and overwriting is allowed)
// is nothing to show: the viewer is not started for it, and the folder stays.
TEST_F(BatchRun, NoViewerIsStartedForAnOutputThatFailed)
{
    makePhotos(1);
    const QString viewer = writeViewer("#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
    ASSERT_FALSE(viewer.isEmpty());
    auto* queue = new BatchQueue(BString("Taken"));
    auto* jpeg = new FileOutputFormat;
    jpeg->subdir = BString("v");
    jpeg->rename = BString("[oname]");
    // Overwriting may replace a file, but the name is held by a folder with another folder inside.
    // The finished output therefore cannot take its place and the item has to count as failed.
    jpeg->allowoverwrite = true;
    jpeg->openexternal = true;
    jpeg->externalviewer = BString(viewer);
    jpeg->externalviewerArgs = BString("%1");
    queue->outputs.append(jpeg);
    globals->addBatchQueue(queue);
    const QString out = dir.path() + "/taken";
    const QString taken = out + "/v/" + base(photos.at(0).file) + ".jpg";
    ASSERT_TRUE(QDir().mkpath(taken + "/inside"));
    setFlight(1);
    queueAll(queue, out, photos);
    runToEnd({queue});
    EXPECT_TRUE(QFileInfo(taken + "/inside").isDir());
    EXPECT_EQ(BatchControllerAsset::instance()->snapshot().failed, 1);
    spinFor(1500);  // the viewer would start after the batch
    EXPECT_FALSE(QFileInfo::exists(viewer + ".log"))
        << qPrintable(QString::fromUtf8(fileBytes(viewer + ".log")));
}

// An output removed after it was written and before its item has finished with it (another
// program took it) is not handed to the viewer: there is no file to show under that name. The
// item is held there by the batch controller's lock, which a TIFF output takes right after it
// put its file in place.
TEST_F(BatchRun, AnOutputGoneBeforeItsItemFinishesIsNotShown)
{
    // Large enough that its rendering outlasts the moment the item is seen active.
    QImage big(2400, 1600, QImage::Format_RGB888);
    big.fill(qRgb(90, 140, 200));
    ASSERT_TRUE(writeJpegPhoto(source + "/big.jpg", 1, big));
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    Photo photo;
    photo.file = QStringLiteral("big.jpg");
    // This photograph is made without makePhotos, so its id is entered by hand for queueAll, which
    // looks ids up by file name.
    versionOf.insert(photo.file, versionOfFile(photo.file));
    ASSERT_TRUE(versionOf.value(photo.file).isValid());
    const QString viewer = writeViewer("#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
    ASSERT_FALSE(viewer.isEmpty());
    auto* queue = new BatchQueue(BString("Gone"));
    auto* tiff = new FileOutputFormat;
    tiff->subdir = BString("t");
    tiff->rename = BString("[oname]");
    tiff->fileformat = 1;
    tiff->openexternal = true;
    tiff->externalviewer = BString(viewer);
    tiff->externalviewerArgs = BString("%1");
    queue->outputs.append(tiff);
    globals->addBatchQueue(queue);
    setFlight(1);
    const QString out = dir.path() + "/gone";
    const QString written = out + "/t/big.tif";
    AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    queueAll(queue, out, {photo});
    // Waits until the item renders but has not yet written its output, which is the moment to take
    // the lock. The large picture keeps that moment long enough.
    ASSERT_TRUE(spinUntil([&] { return controller->snapshot().active == 1; }));
    QMutex* gate = controller->waitList()->lock();
    gate->lock();
    // Looked up with the lock held. If the file is already there, the item may have passed the
    // lock before it was taken, and removing the file now would prove nothing.
    const bool early = QFileInfo::exists(written);
    // The item can put its file in place without the lock and then stops at it. The file therefore
    // appears during this loop while the item cannot go on to the viewer.
    while (!QFileInfo::exists(written))
        QThread::msleep(1);
    const bool placed = QFileInfo::exists(written) && QFile::remove(written);
    gate->unlock();
    // The checks come after the unlock on purpose. A failed ASSERT leaves the test at once, and
    // with the lock still held the item would stay staged while TearDown waits for the controller
    // to become idle.
    ASSERT_FALSE(early) << "the output was written before the item could be held";
    ASSERT_TRUE(placed);
    runToEnd({queue});
    spinFor(1500);  // the viewer would start after the batch
    EXPECT_FALSE(QFileInfo::exists(viewer + ".log"))
        << qPrintable(QString::fromUtf8(fileBytes(viewer + ".log")));
    EXPECT_FALSE(QFileInfo::exists(written));
}

// A gallery whose metadata set is gone shows the fields of the first set under each image.
TEST_F(BatchRun, AGalleryWithoutItsMetadataSetShowsTheFirstSet)
{
    makePhotos(1);
    auto* manager = new CIptcDataManager;
    globals->iptcDataManager = manager;
    ASSERT_TRUE(manager->dataController()->loadIptcData());
    CIptcDataSetController* sets = manager->setController();
    // Makes one metadata field from its internal path. The path's leading character is cut off for
    // the name, so ";title" is stored under the name "title".
    auto field = [](const char* path) {
        auto* m = new CIptcData(QString(path).mid(1), nullptr);
        m->setInternalPath(path);
        return static_cast<QObject*>(m);
    };
    auto* first = new CIptcDataSet("First");
    auto* second = new CIptcDataSet("Second");
    // Both sets are inserted at position 0, so the one added last ends up in front. The check
    // below makes sure that "First" really is the first set before the page is judged by it.
    sets->doAddSet(second, 0);
    sets->doAddSet(first, 0);
    ASSERT_EQ(sets->getSet(0), first);
    // Each set holds one field the other lacks, so the rows of the page tell which set was used: a
    // Title row stands for the first, a Caption row for the second.
    sets->doAddIptcData({field(";title")}, first, -1);
    sets->doAddIptcData({field(";description")}, second, -1);
    ASSERT_EQ(first->iptcDataList(), QStringList{";title"});

    auto* queue = new BatchQueue(BString("Shown"));
    auto* gallery = new GalleryOutputFormat;
    gallery->subdir = BString("web");
    gallery->rename = BString("[oname]");
    gallery->width1 = gallery->height1 = 120;
    gallery->galleryOutputMetaData = true;
    // No set has this name, which is how a queue looks after its metadata set was deleted or
    // renamed.
    gallery->galleryMetaDataSet = BString("Missing");
    queue->outputs.append(gallery);
    globals->addBatchQueue(queue);
    const QString out = dir.path() + "/shown";
    setFlight(1);
    queueAll(queue, out, photos);
    runToEnd({queue});
    const QString page = QString::fromUtf8(fileBytes(out + "/web/htmls/" + base(photos.at(0).file) + ".html"));
    // The global pointer is cleared before the manager is deleted, and both happen before the
    // first check that could leave the test. TearDown thus does not run with a pointer to a
    // deleted manager.
    globals->iptcDataManager = nullptr;
    delete manager;
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.contains("<td class=\"property\">Title</td>")) << qPrintable(page);
    EXPECT_FALSE(page.contains("<td class=\"property\">Caption</td>")) << "the second set's field";
}

// A preset file whose settings hold only a title.
bool writeTitlePreset(const QString& path, const QString& title)
{
    // Builds settings of one main layer with a single option and exports them as XMP, so that
    // merging the preset can change the title and nothing else.
    Settings settings(false);
    auto* options = new OptionList(true);
    if (!options->setString(QStringLiteral("title"), 0, title))
        return false;
    auto* layer = new SettingsLayer(options, QMap<int, SettingsRegion*>());
    layer->layerId = Settings::kMainLayerId;
    layer->layerPos = 0;
    settings.addLayer(layer);
    TXMPMeta<XQString> packet;
    // The namespaces have to be registered first, as the toolkit can look up a prefix only for a
    // namespace it knows. The prefix it returns already ends with a colon, so "settings/" can be
    // added directly.
    registerXMP(packet);
    XQString prefix;
    if (!TXMPMeta<XQString>::GetNamespacePrefix(kXmpNsDorrinToplevel, &prefix))
        return false;
    settings.exportXMP(packet, prefix.value() + QStringLiteral("settings/"), QString::fromLatin1(kXmpNsDorrinToplevel),
                       false);
    XQString text;
    packet.SerializeToBuffer(&text, 0, 0);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.value().toUtf8()) > 0;
}

// Returns the raw XMP packet, or an empty array when the file cannot be opened or has none. The
// bytes are copied before TIFFClose, because the pointer leads into memory of the open TIFF.
QByteArray tiffXmp(const QString& path)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return QByteArray();
    uint32_t count = 0;
    void* data = nullptr;
    QByteArray xmp;
    if (TIFFGetField(t, TIFFTAG_XMLPACKET, &count, &data) == 1 && data)
        xmp = QByteArray(static_cast<const char*>(data), int(count));
    TIFFClose(t);
    return xmp;
}

TEST_F(BatchRun, TheFirstReadablePresetHoldsForItsOutputOnly)
{
    makePhotos(2);
    ASSERT_TRUE(writeTitlePreset(userHome + "/Presets/Good.xmp", QStringLiteral("From the preset")));
    ASSERT_TRUE(writeTitlePreset(userHome + "/Presets/Later.xmp", QStringLiteral("Second preset")));
    {
        QFile f(userHome + "/Presets/Broken.xmp");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The packet breaks off inside a tag, so the file exists and can be opened but is not
        // valid XML. It covers a preset that fails to parse, next to "Missing", which has no file
        // at all.
        f.write("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
    }
    auto* queue = new BatchQueue(BString("Presets"));
    auto* jpeg = new FileOutputFormat;
    jpeg->subdir = BString("p");
    jpeg->rename = BString("[oname]");
    // The order matters: the first two cannot be read and must be passed over, "Good" is then
    // merged, and "Later", readable as well, must be left alone because one has been found.
    jpeg->presets = QStringList{"Presets/Missing", "Presets/Broken", "Presets/Good", "Presets/Later"};
    queue->outputs.append(jpeg);
    // Has no presets and comes second, so a title left over from the first output would appear in
    // its metadata.
    auto* tiff = new FileOutputFormat;
    tiff->subdir = BString("t");
    tiff->rename = BString("[oname]");
    tiff->fileformat = 1;
    queue->outputs.append(tiff);
    globals->addBatchQueue(queue);
    const QString out = dir.path() + "/presets";
    setFlight(1);
    queueAll(queue, out, photos);
    runToEnd({queue});
    for (int i = 0; i < photos.size(); ++i) {
        const Photo& p = photos.at(i);
        SCOPED_TRACE(qPrintable(p.file));
        QFile f(out + "/p/" + base(p.file) + ".jpg");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // XMP is stored in a JPEG as plain text, so the titles can be searched in the raw bytes
        // without decoding the file.
        const QByteArray jpegBytes = f.readAll();
        EXPECT_TRUE(jpegBytes.contains("From the preset")) << "the first preset that reads is merged";
        EXPECT_FALSE(jpegBytes.contains("Second preset")) << "and no other";
        const QByteArray xmp = tiffXmp(out + "/t/" + base(p.file) + ".tif");
        ASSERT_FALSE(xmp.isEmpty());
        EXPECT_FALSE(xmp.contains("From the preset")) << "the next output has the version's own settings again";
        // Only the start of the title is compared, as the rest holds characters that are escaped
        // in the packet.
        EXPECT_TRUE(xmp.contains(QStringLiteral("T%1").arg(i).toUtf8()));
    }
}

// The child of the kill test: runs a long batch into the folder it is given until it is killed.
TEST_F(BatchRun, ItemsWhoseOutputFailedLeaveTheActiveStateAndCountAsFailed)
{
    makePhotos(3);
    auto* queue = new BatchQueue(BString("Blocked"));
    auto* jpeg = new FileOutputFormat;
    jpeg->subdir = BString("jpg");
    jpeg->rename = BString("[oname]");
    jpeg->fileformat = 0;
    jpeg->quality = 90;
    // A viewer is set, but there is nothing to show it.
    const QString viewer = writeViewer("#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
    ASSERT_FALSE(viewer.isEmpty());
    jpeg->openexternal = true;
    jpeg->externalviewer = BString(viewer);
    jpeg->externalviewerArgs = BString("%1");
    queue->outputs.append(jpeg);
    globals->addBatchQueue(queue);
    setFlight(1);
    // The destination's folder is a file: no output can be written under it.
    const QString blocked = dir.path() + "/blocked";
    // An empty file takes the place of the folder. Creating "out" below it fails for every item,
    // whichever user runs the test, which a folder without write permission would not ensure for
    // root.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    queueAll(queue, blocked + "/out", photos);
    runToEnd({queue});
    // Failed items have to leave the counters just as finished ones do; an item left in the active
    // state would keep runToEnd waiting until its time ran out.
    EXPECT_EQ(queue->activeCount(), 0) << "no item stays active";
    EXPECT_EQ(queue->totalCount(), 0);
    const BatchControllerAsset::Snapshot s = BatchControllerAsset::instance()->snapshot();
    EXPECT_EQ(s.failed, 3) << "each failure is shown";
    EXPECT_TRUE(s.lastReportFailed);
    spinFor(1500);  // the viewer would start after the batch
    EXPECT_FALSE(QFileInfo::exists(viewer + ".log")) << "the viewer ran for no file";
}

TEST_F(BatchRun, KilledRunLeavesOnlyWholeFilesUnderOutputNames)
{
    // The test plays two parts. Started normally it is the parent, which starts this same program
    // with the variable set; with the variable set it is the child and only runs batches into the
    // folder given.
    const QByteArray childOut = qgetenv("LMV_BATCH_KILL_OUT");
    if (!childOut.isEmpty()) {
        makePhotos(24);
        BatchQueue* queue = makeQueue("Killed");
        setFlight(3);
        // The rounds keep the child writing long enough for the parent to kill it at work. All go
        // into the same folder, and as overwriting is not enabled, later rounds add numbered names
        // to the files already there.
        for (int round = 0; round < 50; ++round) {
            queueAll(queue, QString::fromUtf8(childOut), photos);
            runToEnd({queue});
        }
        return;
    }
    const QString out = dir.path() + "/killed";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LMV_BATCH_KILL_OUT", out);
    // The killed child cannot clean up: its temporary folders go below this test's own.
    const QString childTemp = dir.path() + "/childtmp";
    QDir().mkpath(childTemp);
    env.insert("TMPDIR", childTemp);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    // The filter limits the child to this one test, which finds the variable and takes the child's
    // branch. Its standard output is dropped so the two test reports do not mix, while its errors
    // remain visible.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BatchRun.KilledRunLeavesOnlyWholeFilesUnderOutputNames")});
    ASSERT_TRUE(child.waitForStarted());
    // Killed while it writes: once some outputs of every kind exist.
    const bool writing = spinUntil(
        [&] {
            return QDir(out + "/tif").entryList(QDir::Files).size() >= 6
                   && QDir(out + "/jpg").entryList(QDir::Files).size() >= 6;
        });
    ::kill(pid_t(child.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the child stops in the middle of its writes without any
    // cleanup. After this wait it is gone and the files below no longer change.
    child.waitForFinished(-1);
    // Checked only now, so the child has been killed and waited for even when it did not write
    // enough files in time.
    ASSERT_TRUE(writing);
    // Unlike in expectWholeFiles, temporary files are allowed here, since nobody was left to
    // remove them. They must be hidden, though, and any jpg or tif under its output name must
    // decode.
    int temporary = 0;
    for (const QString& path : filesBelow(out)) {
        const QString name = QFileInfo(path).fileName();
        if (name.endsWith(QLatin1String(".part"))) {
            ++temporary;
            EXPECT_TRUE(name.startsWith('.')) << "a temporary name is hidden: " << qPrintable(path);
            continue;
        }
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == "jpg" || suffix == "tif") {
            EXPECT_TRUE(decode(path).ok) << "cut off under its output name: " << qPrintable(path);
        }
    }
    // The number depends on the moment of the kill, so it is recorded with the result and not
    // judged.
    RecordProperty("temporary_files_left", temporary);
}

LMV_XDG_SANDBOX_MAIN

namespace {

// A 16-bit RGB TIFF's samples, row by row, and its ICC profile.
struct Pixels16 {
    int width = 0, height = 0;
    // Three samples per pixel, interleaved, rows from the top without padding: sample c of pixel
    // (x, y) is at (y * width + x) * 3 + c. In a picture 320 wide, green of pixel (2, 1) is at 322
    // * 3 + 1 = 967.
    std::vector<uint16_t> rgb;
    QByteArray icc;
    double at(int x, int y, int c) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)]; }
};

// Accepts only 16-bit interleaved files with three or more samples per pixel and returns false for
// all others. The output may be partly filled by then, so it is to be used only after true.
bool readTiff16(const QString& path, Pixels16& out)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return false;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // The defaulted form gives libtiff's default when the tag is absent, so a file that does not
    // state its layout is not turned away.
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &count, &data) == 1)
        out.icc = QByteArray(static_cast<const char*>(data), int(count));
    bool ok = bits == 16 && samples >= 3 && planar == PLANARCONFIG_CONTIG;
    out.width = int(w);
    out.height = int(h);
    out.rgb.assign(size_t(w) * h * 3, 0);
    // The scanline size is in bytes and the buffer in 16-bit words, hence the division; the extra
    // word covers an odd size.
    std::vector<uint16_t> line(size_t(TIFFScanlineSize(t)) / 2 + 1);
    for (uint32_t y = 0; y < h && ok; ++y) {
        ok = TIFFReadScanline(t, line.data(), y, 0) == 1;
        // Pixels are stepped over by the file's own sample count but only the first three samples
        // are taken. With four samples, pixel 10 is read from words 40 to 42 and word 43 is left
        // out.
        for (uint32_t x = 0; x < w && ok; ++x)
            for (int c = 0; c < 3; ++c)
                out.rgb[(size_t(y) * w + x) * 3 + size_t(c)] = line[size_t(x) * samples + size_t(c)];
    }
    TIFFClose(t);
    return ok;
}

// Mean and largest difference of two renderings on the 8-bit scale.
struct Difference {
    double mean = 0, largest = 0;
};

// Both pictures must have the same size and at least one pixel; callers compare the sizes first.
// Dividing by 257 brings 16-bit values to the 8-bit scale, as 65535 / 257 = 255: samples of 1000
// and 486 differ by 514, which is 2 levels. Each channel counts as a value of its own.
Difference differenceOf(const Pixels16& a, const Pixels16& b)
{
    Difference d;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double e = std::abs(double(a.rgb[i]) - double(b.rgb[i])) / 257.0;
        d.mean += e;
        d.largest = std::max(d.largest, e);
    }
    d.mean /= double(a.rgb.size());
    return d;
}

} // namespace

// A DNG of a daylight photograph, imported by the folder import and exported by a batch as
// full-size 16-bit TIFFs. Without an output profile the file is tagged with the space its pixels
// are in and holds the picture the library's viewer renders for that version and the picture
// lmv-develop writes for the same DNG; converted to sRGB by the export it holds the viewer's
// picture as lcms2 converts it; each within 2 levels. (The export once took the render for
// linear data and encoded it a second time: about 50 levels brighter than the viewer.)
TEST_F(BatchRun, ARawPhotographExportsThePictureTheViewerAndLmvDevelopRender)
{
    DngFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png"));
    o.width = 320;
    o.height = 200;
    // The crop covers the full 320 by 200, so the exports can be compared with the viewer's
    // picture pixel by pixel without an offset.
    o.cropX = o.cropY = 0;
    o.cropWidth = 320;
    o.cropHeight = 200;
    o.model = QStringLiteral("Outside Model 11");
    o.preview = false;
    o.reference = false;
    DngFixture::Result r;
    const QString dng = source + QStringLiteral("/sky.dng");
    ASSERT_TRUE(DngFixture::write(dng, o, r));
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    const DbID versionId = versionOfFile(QStringLiteral("sky.dng"));
    ASSERT_TRUE(versionId.isValid());

    auto* queue = new BatchQueue(BString("Raw"));
    auto* tiff = new FileOutputFormat;
    tiff->subdir = BString("tif");
    tiff->rename = BString("[oname]");
    tiff->fileformat = 2;
    // Step 0 is the full size. No output profile is set for this one, so its pixels are expected
    // to stay in the space they were rendered in.
    tiff->mipQuality = 0;
    queue->outputs.append(tiff);
    // And converted to another space by the export's own colour step.
    auto* converted = new FileOutputFormat;
    converted->subdir = BString("pro");
    converted->rename = BString("[oname]");
    converted->fileformat = 2;
    converted->mipQuality = 0;
    converted->outputProfilePath = ICCManager::workingSpace(1);
    queue->outputs.append(converted);
    globals->addBatchQueue(queue);
    setFlight(1);
    const QString out = dir.path() + QStringLiteral("/out");
    auto* item = new BatchItem;
    item->versionId = versionId;
    item->destination = BString(out);
    item->queueName = BString(queue->name());
    item->queue = queue;
    ASSERT_TRUE(queue->queueItem(item));
    runToEnd({queue});
    Pixels16 exported;
    ASSERT_TRUE(readTiff16(out + QStringLiteral("/tif/sky.tif"), exported));
    ASSERT_EQ(QSize(exported.width, exported.height), QSize(320, 200));
    ASSERT_FALSE(exported.icc.isEmpty()) << "tagged with its colour space";

    // The viewer's rendering: the version's full-size stack at its last step, in the working space.
    Pixels16 viewed;
    {
        AssetPtr<VersionAsset> version(assets->getAsset(versionId, "", false));
        ASSERT_FALSE(version.isNull());
        AutoUser user;
        ASSERT_EQ(version->waitBlock(user), 0);
        AssetPtr<TileStack> stack = version->tileStack(0);
        ASSERT_FALSE(stack.isNull());
        const QSize size = stack->size();
        viewed.width = size.width();
        viewed.height = size.height();
        viewed.rgb.assign(size_t(viewed.width) * size_t(viewed.height) * 3, 0);
        // The stack delivers the picture in tiles, which are gathered into one interleaved buffer
        // of the same layout readTiff16 fills. Each tile is waited for before its image is read,
        // as it may still be rendering.
        for (const AssetPtr<StackTile>& tile : stack->tilesIn(QRect(QPoint(0, 0), size), stack->lastStep())) {
            AutoUser tileUser;
            tile->waitBlock(tileUser);
            const BImage* image = tile->image();
            ASSERT_TRUE(image && image->bytesPerChannel == 2 && image->planar && image->numChannels >= 3);
            // Only the active part of a tile belongs to the picture. Its position plus the offset
            // inside it gives the place in the whole picture.
            const QSize active = tile->activeSize();
            for (int y = 0; y < active.height(); ++y) {
                const uint16_t* row = image->row16(y);
                // The tile is planar and the target interleaved: channel c of a pixel lies c *
                // planeWords() words behind its first channel in the same row pointer, while in
                // the target the three stand side by side.
                for (int x = 0; x < active.width(); ++x)
                    for (int c = 0; c < 3; ++c)
                        viewed.rgb[(size_t(tile->y() + y) * size_t(viewed.width) + size_t(tile->x() + x)) * 3 +
                                   size_t(c)] = row[x + size_t(c) * image->planeWords()];
            }
        }
    }
    ASSERT_EQ(QSize(viewed.width, viewed.height), QSize(320, 200));
    const Difference fromViewer = differenceOf(exported, viewed);
    std::printf("batch export against the viewer: mean %.2f, largest %.2f levels\n", fromViewer.mean,
                fromViewer.largest);
    // The mean catches a slight shift of the whole picture, the largest value a single wrong pixel
    // or tile edge; either alone could let the other kind through.
    EXPECT_LE(fromViewer.mean, 0.5);
    EXPECT_LE(fromViewer.largest, 2.0);

    // lmv-develop on the same DNG: the same picture in the same space.
    const QString developed = dir.path() + QStringLiteral("/developed.tif");
    QProcess develop;
    // Under ThreadSanitizer the program's reports do not decide its status here: its locks are
    // Qt's, whose contended paths the sanitizer cannot see, and the pixels are what is compared.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("TSAN_OPTIONS")))
        env.insert(QStringLiteral("TSAN_OPTIONS"), env.value(QStringLiteral("TSAN_OPTIONS")) +
                                                       QStringLiteral(" exitcode=0"));
    develop.setProcessEnvironment(env);
    develop.start(QStringLiteral(LMV_STAGE_DIR "/bin/lmv-develop"), {dng, developed});
    ASSERT_TRUE(develop.waitForFinished(-1));
    ASSERT_EQ(develop.exitCode(), 0) << develop.readAllStandardError().toStdString();
    Pixels16 reference;
    ASSERT_TRUE(readTiff16(developed, reference));
    ASSERT_EQ(QSize(reference.width, reference.height), QSize(320, 200));
    EXPECT_EQ(exported.icc, reference.icc) << "both in the working space";
    const Difference fromDevelop = differenceOf(exported, reference);
    std::printf("batch export against lmv-develop: mean %.2f, largest %.2f levels\n", fromDevelop.mean,
                fromDevelop.largest);
    EXPECT_LE(fromDevelop.mean, 0.5);
    EXPECT_LE(fromDevelop.largest, 2.0);

    // Converted by the export: the viewer's picture taken from its space to the export's by lcms2.
    Pixels16 wide;
    ASSERT_TRUE(readTiff16(out + QStringLiteral("/pro/sky.tif"), wide));
    ASSERT_EQ(QSize(wide.width, wide.height), QSize(320, 200));
    ASSERT_FALSE(wide.icc.isEmpty());
    ASSERT_FALSE(wide.icc == exported.icc) << "another space than the working space";
    // Both profiles are taken from the exported files themselves, so the comparison uses exactly
    // the spaces the files claim for their pixels.
    cmsHPROFILE from = cmsOpenProfileFromMem(exported.icc.constData(), cmsUInt32Number(exported.icc.size()));
    cmsHPROFILE to = cmsOpenProfileFromMem(wide.icc.constData(), cmsUInt32Number(wide.icc.size()));
    ASSERT_TRUE(from && to);
    // In floating point: the optimised 16-bit transform is itself off by levels near black.
    cmsHTRANSFORM transform =
        cmsCreateTransform(from, TYPE_RGB_DBL, to, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_TRUE(transform);
    Pixels16 expected = viewed;
    // Samples are scaled to 0..1 for lcms2 and back to 16 bits afterwards. Colours outside the
    // target space come out below 0 or above 1 in floating point, so they are clamped before
    // rounding; unclamped, 1.01 would not fit into 16 bits and would wrap to a dark value.
    for (size_t i = 0; i < viewed.rgb.size(); i += 3) {
        double in[3], result[3];
        for (int c = 0; c < 3; ++c)
            in[c] = viewed.rgb[i + size_t(c)] / 65535.0;
        cmsDoTransform(transform, in, result, 1);
        for (int c = 0; c < 3; ++c)
            expected.rgb[i + size_t(c)] = uint16_t(std::lround(std::clamp(result[c], 0.0, 1.0) * 65535.0));
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    const Difference converting = differenceOf(wide, expected);
    std::printf("batch export converted against the viewer converted by lcms2: mean %.2f, largest %.2f levels\n",
                converting.mean, converting.largest);
    EXPECT_LE(converting.mean, 0.5);
    EXPECT_LE(converting.largest, 2.0);
}

// The makers' raw files go the DNG's way: each family's file, imported and exported by a batch
// queue, is the picture lmv-develop writes of it (one rendering for the raw program and the tool).
TEST_F(BatchRun, CameraRawsOfEveryFamilyExportAsLmvDevelopsThem)
{
    const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket_sky.png"));
    QStringList files;
    for (const CameraRawFixture::Camera& cam : CameraRawFixture::cameras()) {
        CameraRawFixture::Options o;
        o.photo = photo;
        o.width = 240;
        o.height = 160;
        o.preview = false;
        CameraRawFixture::Result r;
        // The extension goes into the stem as well, because the exports all end in ".tif" and are
        // named after the stem: shot_x.x would give shot_x.tif.
        const QString name = QStringLiteral("shot_%1.%2").arg(QLatin1String(cam.extension)).arg(QLatin1String(cam.extension));
        ASSERT_TRUE(CameraRawFixture::write(source + QLatin1Char('/') + name, cam, o, r)) << cam.make;
        files << name;
    }
    {
        FujiRafFixture::Options o;
        // The X-Trans file is written by a fixture of its own. Its colour pattern repeats every
        // six pixels in both directions, and 240 and 156 are both multiples of six.
        o.sensor = FujiRafFixture::Sensor::Xtrans;
        o.photo = photo;
        o.width = 240;
        o.height = 156;
        FujiRafFixture::Result r;
        QString error;
        ASSERT_TRUE(FujiRafFixture::write(source + QStringLiteral("/shot_xtrans.raf"), o, r, &error)) << error.toStdString();
        files << QStringLiteral("shot_xtrans.raf");
    }
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);

    auto* queue = new BatchQueue(BString("Makers"));
    auto* tiff = new FileOutputFormat;
    tiff->subdir = BString("tif");
    tiff->rename = BString("[oname]");
    tiff->fileformat = 2;
    tiff->mipQuality = 0;
    queue->outputs.append(tiff);
    globals->addBatchQueue(queue);
    setFlight(2);
    const QString out = dir.path() + QStringLiteral("/out");
    // Every file must have a live version before it is queued; the message names the one the
    // import left out. qAsConst keeps the loop from detaching the list.
    for (const QString& name : qAsConst(files)) {
        const DbID versionId = versionOfFile(name);
        ASSERT_TRUE(versionId.isValid()) << name.toStdString() << " was not imported";
        auto* item = new BatchItem;
        item->versionId = versionId;
        item->destination = BString(out);
        item->queueName = BString(queue->name());
        item->queue = queue;
        ASSERT_TRUE(queue->queueItem(item));
    }
    runToEnd({queue});
    for (const QString& name : qAsConst(files)) {
        SCOPED_TRACE(name.toStdString());
        const QString base = QFileInfo(name).completeBaseName();
        Pixels16 exported;
        ASSERT_TRUE(readTiff16(out + QStringLiteral("/tif/") + base + QStringLiteral(".tif"), exported));
        const QString developed = dir.path() + QLatin1Char('/') + base + QStringLiteral("-developed.tif");
        QProcess develop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // As in the test before, the sanitizer's exit code is set to 0 for the child, so that the
        // exit code checked below is the program's own.
        if (env.contains(QStringLiteral("TSAN_OPTIONS")))
            env.insert(QStringLiteral("TSAN_OPTIONS"), env.value(QStringLiteral("TSAN_OPTIONS")) +
                                                           QStringLiteral(" exitcode=0"));
        develop.setProcessEnvironment(env);
        develop.start(QStringLiteral(LMV_STAGE_DIR "/bin/lmv-develop"), {source + QLatin1Char('/') + name, developed});
        ASSERT_TRUE(develop.waitForFinished(-1));
        ASSERT_EQ(develop.exitCode(), 0) << develop.readAllStandardError().toStdString();
        Pixels16 reference;
        ASSERT_TRUE(readTiff16(developed, reference));
        // The sizes are compared with each other and not with fixed numbers. They must agree
        // before differenceOf walks both buffers with one index.
        ASSERT_EQ(QSize(exported.width, exported.height), QSize(reference.width, reference.height));
        EXPECT_EQ(exported.icc, reference.icc);
        // The same limits as for the DNG, applied to each file on its own; SCOPED_TRACE names the
        // file when one is exceeded.
        const Difference d = differenceOf(exported, reference);
        std::printf("%s: batch export against lmv-develop: mean %.2f, largest %.2f levels\n", qPrintable(name), d.mean,
                    d.largest);
        EXPECT_LE(d.mean, 0.5);
        EXPECT_LE(d.largest, 2.0);
    }
}

// A queue file as a hand or a damaged disk may leave it: a sharpening radius of 1e30 (which ended
// the run in the sharpening step), an amount and threshold beyond the dialog's, a quality, a
// resolution and output sides of 2147483647, -1 and NaN. The file is read by the program's own
// reader and the queue run: every output is written whole, with the values held to the dialog's
// ranges, and nothing else.
TEST_F(BatchRun, AQueueFileWithNumbersOutOfRangeRunsWithTheValuesHeld)
{
    makePhotos(1);
    const QString file = dir.path() + "/Damaged.batch";
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Three outputs with different kinds of damage: numbers far above the range, numbers below it,
    // and values that are no number at all ("nan", "text"). The subdirs keep their results apart.
    text.write("[batch]\nname-en=Damaged\n"
                                       "[output1]\ntype=file\nenabled=true\nsubdir=sharp\nrename=[oname]\n"
                                       "fileformat=jpeg\nm_outputSharpOn=true\noutputSharpRad=1e30\n"
                                       "outputSharpenAmt=2147483647\noutputSharpThresh=-1\nquality=1e30\ndpi=nan\n"
                                       "[output2]\ntype=file\nenabled=true\nsubdir=small\nrename=[oname]\n"
                                       "fileformat=tif8\nnewscalemode=1\nwidth1=-1\nheight1=-2147483648\n"
                                       "dpi=2147483647\nm_outputSharpOn=true\noutputSharpRad=nan\n"
                                       "[output3]\ntype=file\nenabled=true\nsubdir=nan\nrename=[oname]\n"
                                       "fileformat=jpeg\nm_outputSharpOn=true\noutputSharpRad=-1\n"
                                       "outputSharpenAmt=text\nquality=-5\n");
    text.close();
    BatchQueue* queue = BatchQueue::loadQueue(file);
    queue->setName(BString("Damaged"));
    ASSERT_EQ(queue->outputs.size(), 3);
    // The cast holds because each of the three sections in the file says type=file.
    auto* sharp = static_cast<FileOutputFormat*>(queue->outputs.at(0));
    // Two rules show in the values below. A number outside the range is moved to the nearer end:
    // 1e30 becomes 99.99, -1 becomes 0. What is no number falls back to a preset value: "nan"
    // gives a resolution of 150 and a radius of 0.8, "text" an amount of 100.
    EXPECT_FLOAT_EQ(sharp->outputSharpRad, 99.99f);
    EXPECT_EQ(sharp->outputSharpenAmt, 500);
    EXPECT_EQ(sharp->outputSharpThresh, 0);
    EXPECT_EQ(sharp->quality, 100);
    EXPECT_EQ(sharp->dpi, 150);
    auto* small = static_cast<FileOutputFormat*>(queue->outputs.at(1));
    // Both sides were negative and are raised to 16, the least allowed, so the output becomes very
    // small but still has pixels.
    EXPECT_EQ(QSize(small->width1, small->height1), QSize(16, 16));
    EXPECT_EQ(small->dpi, 3000);
    EXPECT_FLOAT_EQ(small->outputSharpRad, 0.8f);
    auto* third = static_cast<FileOutputFormat*>(queue->outputs.at(2));
    EXPECT_FLOAT_EQ(third->outputSharpRad, 0.0f);
    EXPECT_EQ(third->outputSharpenAmt, 100);
    EXPECT_EQ(third->quality, 0);
    globals->addBatchQueue(queue);

    const QString out = dir.path() + "/out";
    setFlight(1);
    queueAll(queue, out, photos);
    runToEnd({queue});
    const BatchControllerAsset::Snapshot after = BatchControllerAsset::instance()->snapshot();
    EXPECT_FALSE(after.lastReportFailed) << qPrintable(after.lastReport);
    expectWholeFiles(out);
    const QString name = base(photos.at(0).file);
    const bool turned = autorotate(photos.at(0).file) & 1;
    // These two outputs set no scaling, so they keep the photograph's full size, swapped when it
    // is turned. The damaged sharpening values must not change that.
    for (const char* folder : {"sharp", "nan"}) {
        const Decoded jpeg = decodeJpeg(out + "/" + folder + "/" + name + ".jpg");
        ASSERT_TRUE(jpeg.ok) << folder;
        EXPECT_EQ(QSize(jpeg.width, jpeg.height), turned ? QSize(kHeight, kWidth) : QSize(kWidth, kHeight)) << folder;
    }
    const Decoded tiff = decodeTiff(out + "/small/" + name + ".tif");
    ASSERT_TRUE(tiff.ok);
    // Fitted into the 16 by 16 box, the longer side is exactly 16 whichever way the photograph is
    // turned.
    EXPECT_EQ(qMax(tiff.width, tiff.height), 16);
}
