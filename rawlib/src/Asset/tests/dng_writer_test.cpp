// DNG writer over masters of generated DNGs: the file holds the master's decoded samples in one
// strip in the source's byte order with white level 16383, the applied gains as AnalogBalance,
// the clip as ActiveArea and the CFA pattern of its corner, Make and Model; the library reads
// it back to the same samples, gains and clip, and LibRaw reads camera, size and pattern. An
// existing file is never replaced, and failures end with a code and leave no file behind.
#include "../../../testsupport/DngFixture.h"

#include "Asset/AssetManager.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Utilities/Image/CancellationSource.h"
#include "Asset/DNGWriter.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Asset/UnCompressedRawDataAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "TestAssets.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <libraw/libraw.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes generated DNGs through the DNG writer and inspects the results three ways: tag by tag
// with libtiff, through the library's own reader, and with LibRaw. Each test makes a source with
// fixture(), gets its master with masterOf(), which expects the master to run without error, and
// hands that to write(), which blocks until the writer ends and returns its code. The master and
// its reader supply the expected values, so a comparison holds for whatever the fixture generated.
// Sources go to the photos subfolder and most outputs to its parent, where leftovers() looks for
// unfinished files.
const QString kModel = QStringLiteral("Test Camera");

class DngWriterTest : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        addTestModel();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        ASSERT_FALSE(folder.isNull());
        AutoUser user;
        folder->waitBlock(user);
        ASSERT_TRUE(folder->valid());
    }

    // A model of our own in the DNG family, as a camera module would add it.
    static void addTestModel()
    {
        // SetUp runs for each test but the factory list lives as long as the process, so the model
        // is registered on the first pass only.
        static bool added = false;
        if (added)
            return;
        added = true;
        for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next()) {
            if (e->qualName() != QStringLiteral("DngReader"))
                continue;
            CameraDescriptor* d = e->getAnyCameraDescriptor();
            ASSERT_NE(d, nullptr);
            d->setModelName(kModel);
            // A refused descriptor stays with the caller and is freed here; an accepted one
            // belongs to the factory.
            if (!e->add(d))
                delete d;
        }
    }

    static DngFixture::Options options()
    {
        DngFixture::Options o;
        static const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        o.photo = photo;
        o.model = kModel;
        return o;
    }

    AssetPtr<ImageMasterAsset> masterOf(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; the test goes on with the master and reports the failure.
        EXPECT_EQ(m->runInline(), 0);
        return m;
    }

    QString fixture(const QString& name, const DngFixture::Options& o)
    {
        DngFixture::Result r;
        const QString path = folderPath + QLatin1Char('/') + name;
        EXPECT_TRUE(DngFixture::write(path, o, r));
        return path;
    }

    int write(const AssetPtr<ImageMasterAsset>& m, const QString& target, QString* written = nullptr)
    {
        AssetPtr<DNGWriter> writer(new DNGWriter(m, BString(target)));
        AutoUser user;
        const int code = writer->waitBlock(user);
        // Read after waitBlock() has returned, since the name is settled by the run: it can differ
        // from target when a file of that name was already there.
        if (written)
            *written = writer->writtenName();
        return code;
    }

    // Partial files have names with a leading dot, which Unix treats as hidden, so without
    // QDir::Hidden the list would be empty even when one was left behind.
    QStringList leftovers() const
    {
        return QDir(outDir()).entryList(QStringList() << QStringLiteral(".*.part"), QDir::Files | QDir::Hidden);
    }
    QString outDir() const { return dir.path(); }

    QString folderPath;
    AssetPtr<PathAsset> folder;
};

// Copies a whole sample buffer into a vector so that it can be compared by value. The parameter is
// const and reading moves a position, hence the local pointer object and the seek to 0 before
// copyTo().
std::vector<uint16_t> samplesOf(const TBufferedPointer<unsigned short>& buffer)
{
    TBufferedPointer<unsigned short> p(buffer);
    std::vector<uint16_t> v(size_t(p.size()));
    p.seek(0);
    p.copyTo(v.data(), (unsigned long)v.size());
    return v;
}

// Result of decode(). The reader is kept beside the samples so that a test can still ask it for
// gains, clip and phase; ok stays false when no reader was found or either decoding step failed,
// and samples is then empty.
struct Decoded
{
    std::unique_ptr<CameraReader> reader;
    std::vector<uint16_t> samples;
    bool ok = false;
};

// Opens a file through the reader registry and decodes its raw image, as a master would.
Decoded decode(const QString& path)
{
    Decoded d;
    d.reader.reset(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    if (!d.reader)
        return d;
    ExifList list;
    CameraImageExifList wrap(&list, false);
    // The order matters: readExif() fills the list through the wrapper, and setupFromExif()
    // configures the reader from it before any raw data is extracted.
    d.reader->readExif(wrap);
    d.reader->setupFromExif(&wrap);
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    CancellationSource never;
    // The && stops after a failed extraction, so decompression never runs on a buffer that was not
    // filled.
    d.ok = d.reader->extractRawData(*raw) && d.reader->decompressRawData(*out, *raw, nullptr, never);
    if (d.ok) {
        d.samples.resize(size_t(out->size()));
        out->seek(0);
        out->copyTo(d.samples.data(), (unsigned long)d.samples.size());
    }
    return d;
}

// Reads a tag for which libtiff hands out a 16-bit count and a pointer. The array belongs to the
// TIFF handle, so it is copied here and the result outlives TIFFClose; an absent tag gives an
// empty vector, which the callers catch by checking the size. T must match the type libtiff stores
// for the tag, as the pointer is passed through varargs unchecked.
template <class T> std::vector<T> field(TIFF* tif, ttag_t tag, int count)
{
    uint16_t n = 0;
    T* values = nullptr;
    std::vector<T> out;
    if (TIFFGetField(tif, tag, &n, &values) == 1 && values)
        out.assign(values, values + n);
    (void)count;
    return out;
}

TEST_F(DngWriterTest, WritesTheDecodedMosaicThatReadsBackTheSame)
{
    // Both byte orders and three red positions; the name doubles as the file name, with the space
    // replaced, so "odd phase" becomes odd_phase.dng and no case meets another's output.
    const struct {
        const char* name;
        bool bigEndian;
        int redPosition;
    } cases[] = {{"little", false, 0}, {"big", true, 3}, {"odd phase", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DngFixture::Options o = options();
        o.bigEndian = c.bigEndian;
        o.redPosition = c.redPosition;
        o.cropX = 3; // an odd clip corner moves the pattern
        o.cropY = 1;
        const QString source = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".dng";
        fixture(source, o);
        AssetPtr<ImageMasterAsset> m = masterOf(source);
        const QString target = outDir() + QLatin1Char('/') + source;
        QString written;
        ASSERT_EQ(write(m, target, &written), 0);
        EXPECT_EQ(written, target);
        EXPECT_TRUE(leftovers().isEmpty());

        AssetPtr<CameraReaderAsset> readerAsset = m->cameraReaderAsset();
        CameraReader* reader = readerAsset->cameraReader();
        ASSERT_NE(reader, nullptr);
        AssetPtr<UnCompressedRawDataAsset> raw = m->unCompressedRawDataAsset();
        AutoUser user;
        // The samples are there to read only once this asset has run, so its code is checked
        // before samplesOf().
        ASSERT_EQ(raw->waitBlock(user), 0);
        const std::vector<uint16_t> original = samplesOf(raw->samples);
        const int w = reader->rawWidth(), h = reader->rawHeight();
        const QRect clip = reader->rawClipRect();
        // The buffer covers the full raw frame, not just the clip; the indexing by y * w + x
        // further down relies on it.
        ASSERT_EQ(original.size(), size_t(w) * size_t(h));

        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first two bytes of a TIFF name its byte order. They are read directly because
        // libtiff swaps samples to the host's order, so the strip comparison below would pass with
        // either order.
        EXPECT_EQ(file.read(2), QByteArray(c.bigEndian ? "MM" : "II"));
        file.close();

        // The file as libtiff reads it.
        TIFF* tif = TIFFOpen(QFile::encodeName(target).constData(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t width = 0, height = 0, rowsPerStrip = 0;
        uint16_t bits = 0, photometric = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        EXPECT_EQ(int(width), w);
        EXPECT_EQ(int(height), h);
        EXPECT_EQ(int(rowsPerStrip), h);
        EXPECT_EQ(bits, 16);
        // 32803 is the photometric value for a colour filter array, that is, a mosaic not yet
        // demosaiced.
        EXPECT_EQ(photometric, 32803);
        ASSERT_EQ(TIFFNumberOfStrips(tif), 1u);
        // Exactly two bytes per sample in the file shows that the strip is stored uncompressed and
        // without padding.
        EXPECT_EQ(TIFFRawStripSize(tif, 0), tmsize_t(w) * h * 2);
        std::vector<uint16_t> stored(size_t(w) * size_t(h));
        ASSERT_EQ(TIFFReadEncodedStrip(tif, 0, stored.data(), tmsize_t(stored.size() * 2)), tmsize_t(stored.size() * 2));
        EXPECT_TRUE(stored == original) << "the strip holds the master's samples";
        // libtiff returns a pointer into its own storage: it is not freed here and may be used
        // only until TIFFClose.
        char* text = nullptr;
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_MAKE, &text), 1);
        EXPECT_STREQ(text, "Lumivant");
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_MODEL, &text), 1);
        EXPECT_EQ(QString::fromLatin1(text), kModel);
        uint16_t n = 0;
        uint32_t* white = nullptr;
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_WHITELEVEL, &n, &white), 1);
        EXPECT_EQ(white[0], 16383u);
        uint32_t* active = nullptr;
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_ACTIVEAREA, &active), 1);
        // ActiveArea is top, left, bottom, right with the last two exclusive, while a QRect built
        // from two points includes both; hence the swapped indices and the - 1. A bottom of 101
        // means that the last row is 100.
        EXPECT_EQ(QRect(QPoint(int(active[1]), int(active[0])), QPoint(int(active[3]) - 1, int(active[2]) - 1)), clip);
        const std::vector<float> balance = field<float>(tif, TIFFTAG_ANALOGBALANCE, 3);
        ASSERT_EQ(balance.size(), 3u);
        // AnalogBalance has one value per colour plane, whereas whitebal() is indexed up to 3:
        // entry 0 is matched with red and entry 3 with blue, and green is the reference at 1.
        EXPECT_NEAR(balance[0], reader->whitebal()[0], 1e-4);
        EXPECT_NEAR(balance[1], 1.0, 1e-4);
        EXPECT_NEAR(balance[2], reader->whitebal()[3], 1e-4);
        const std::vector<uint8_t> pattern = field<uint8_t>(tif, TIFFTAG_CFAPATTERN, 4);
        ASSERT_EQ(pattern.size(), 4u);
        // Walks the 2x2 cell at the clip's corner row by row and derives each colour from the
        // reader's phase: gry is the parity of rows with red, grx the parity of green columns in
        // those rows, and in the other rows green sits on the opposite parity. With grx 1, gry 0
        // and a corner at (3, 1), the cells are blue, green, green, red, so the pattern is 2, 1,
        // 1, 0.
        for (int i = 0; i < 4; ++i) {
            const int x = clip.left() + i % 2, y = clip.top() + i / 2;
            const bool redRow = (y & 1) == reader->gry();
            const bool green = redRow ? (x & 1) == reader->grx() : (x & 1) != reader->grx();
            EXPECT_EQ(pattern[size_t(i)], green ? 1 : redRow ? 0 : 2) << i;
        }
        TIFFClose(tif);

        // The library reads it back to the same samples, gains, clip and phase: the stored gains
        // are divided out and the as-shot ones applied again. Samples beyond the white level
        // (brighter than white after the gains) clip there.
        Decoded back = decode(target);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.reader->rawClipRect(), clip);
        EXPECT_EQ(back.reader->grx(), reader->grx());
        EXPECT_EQ(back.reader->gry(), reader->gry());
        for (int k : {0, 3})
            EXPECT_NEAR(back.reader->whitebal()[k], reader->whitebal()[k], 1e-3) << k;
        ASSERT_EQ(back.samples.size(), original.size());
        int worst = 0;
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            for (int x = clip.left(); x <= clip.right(); ++x) {
                // Both buffers have the same full-frame layout, so one index serves both. An
                // original of 17000 is compared as 16383, so a reopened 16383 counts as no
                // difference.
                const size_t k = size_t(y) * size_t(w) + size_t(x);
                worst = std::max(worst, std::abs(int(back.samples[k]) - std::min<int>(original[k], 16383)));
            }
        EXPECT_LE(worst, 1) << "reopened samples within one code of the original's";

        // LibRaw reads camera, size and pattern; it may move an odd corner of the visible area
        // inwards, so the pattern is compared at its own corner.
        LibRaw lr;
        ASSERT_EQ(lr.open_file(QFile::encodeName(target).constData()), LIBRAW_SUCCESS);
        EXPECT_STREQ(lr.imgdata.idata.make, "Lumivant");
        EXPECT_EQ(QString::fromLatin1(lr.imgdata.idata.model), kModel);
        EXPECT_EQ(int(lr.imgdata.sizes.raw_width), w);
        EXPECT_EQ(int(lr.imgdata.sizes.raw_height), h);
        const QRect visible(lr.imgdata.sizes.left_margin, lr.imgdata.sizes.top_margin, lr.imgdata.sizes.width,
                            lr.imgdata.sizes.height);
        EXPECT_TRUE(clip.contains(visible)) << visible.x() << "," << visible.y() << " " << visible.width() << "x"
                                            << visible.height();
        // Moving an odd corner inwards may cost one column and one row, not more; without these
        // bounds a tiny or empty area could pass the containment check.
        EXPECT_GE(visible.width(), clip.width() - 1);
        EXPECT_GE(visible.height(), clip.height() - 1);
        for (int i = 0; i < 4; ++i) {
            // COLOR takes the row first and counts from the visible corner, so i / 2 comes before
            // i % 2. LibRaw may number the second green 3, which is folded into 1 before
            // comparing.
            const int colour = lr.COLOR(i / 2, i % 2);
            const int x = visible.left() + i % 2, y = visible.top() + i / 2;
            const bool redRow = (y & 1) == reader->gry();
            const bool green = redRow ? (x & 1) == reader->grx() : (x & 1) != reader->grx();
            EXPECT_EQ(colour == 3 ? 1 : colour, green ? 1 : redRow ? 0 : 2) << i;
        }
        // open_file() reads only the metadata; raw_image is filled by unpack(). It includes the
        // margins, so the clip's corner is addressed in full-frame coordinates, the same as in the
        // original.
        ASSERT_EQ(lr.unpack(), LIBRAW_SUCCESS);
        ASSERT_NE(lr.imgdata.rawdata.raw_image, nullptr);
        EXPECT_EQ(lr.imgdata.rawdata.raw_image[size_t(clip.top()) * w + size_t(clip.left())],
                  original[size_t(clip.top()) * w + size_t(clip.left())]);
        lr.recycle();
    }
}

// The written DNG keeps the orientation of the photograph it comes from, each of the eight.
TEST_F(DngWriterTest, TheOrientationOfTheSourceIsWritten)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        DngFixture::Options o = options();
        o.orientation = orientation;
        // A name for each orientation gives every pass its own source, master and target; a
        // repeated target would be written under another name and the old file read instead.
        const QString source = QStringLiteral("turned%1.dng").arg(orientation);
        fixture(source, o);
        AssetPtr<ImageMasterAsset> m = masterOf(source);
        const QString target = outDir() + QLatin1Char('/') + source;
        ASSERT_EQ(write(m, target), 0);
        TIFF* tif = TIFFOpen(QFile::encodeName(target).constData(), "r");
        ASSERT_NE(tif, nullptr);
        // 0 lies outside the valid range of 1 to 8, so a tag that was not read can't match any
        // orientation.
        uint16_t written = 0;
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_ORIENTATION, &written), 1);
        TIFFClose(tif);
        EXPECT_EQ(written, orientation);
    }
}

TEST_F(DngWriterTest, NeverReplacesAFile)
{
    fixture(QStringLiteral("a.dng"), options());
    AssetPtr<ImageMasterAsset> m = masterOf(QStringLiteral("a.dng"));
    const QString target = outDir() + QStringLiteral("/out.dng");
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    QString written;
    // A taken name is not a failure: the code is 0 and the writer picks a numbered name, out.dng
    // becoming out_1.dng, which the caller learns only from writtenName().
    ASSERT_EQ(write(m, target, &written), 0);
    EXPECT_EQ(written, outDir() + QStringLiteral("/out_1.dng"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo::exists(written));

    // Over its own source: the source stays as it was.
    const QString source = folderPath + QStringLiteral("/a.dng");
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    // The bytes are taken before the write, so that the final comparison shows the source's
    // content unchanged and not merely that the file still exists.
    const QByteArray before = src.readAll();
    src.close();
    ASSERT_EQ(write(m, source, &written), 0);
    EXPECT_EQ(written, folderPath + QStringLiteral("/a_1.dng"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    EXPECT_EQ(src.readAll(), before);
}

TEST_F(DngWriterTest, FailuresEndWithACodeAndLeaveNoFile)
{
    fixture(QStringLiteral("gone.dng"), options());
    AssetPtr<ImageMasterAsset> gone = masterOf(QStringLiteral("gone.dng"));
    // Removed only after masterOf(), which expects the master to run without error; the missing
    // file is thus first met during the write.
    ASSERT_TRUE(QFile::remove(folderPath + QStringLiteral("/gone.dng")));
    QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"), folderPath + QStringLiteral("/rocket.jpg"));
    AssetPtr<ImageMasterAsset> jpeg = masterOf(QStringLiteral("rocket.jpg"));
    fixture(QStringLiteral("b.dng"), options());
    AssetPtr<ImageMasterAsset> good = masterOf(QStringLiteral("b.dng"));

    // Each row makes one thing wrong. The good master appears in the rows where only the target is
    // at fault: an empty name, and a folder "none" that is not created. The null master is paired
    // with a usable target for the same reason.
    const struct {
        const char* name;
        AssetPtr<ImageMasterAsset> master;
        QString target;
        const char* line; // the debug line, when the case has its own
    } cases[] = {
        {"no file name", good, QString(), "DNGWriter::run() - no file name"},
        {"no master", AssetPtr<ImageMasterAsset>(), outDir() + "/x.dng", "DNGWriter::run() - no image master"},
        {"missing file", gone, outDir() + "/gone.dng", nullptr},
        {"rendered file", jpeg, outDir() + "/rocket.dng", nullptr},
        {"no folder", good, outDir() + "/none/b.dng", "Tiff FDOpen Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop, so that each case has a capture of its own and a line logged by
        // an earlier case can't satisfy this one.
        LogCapture log;
        QString written;
        EXPECT_NE(write(c.master, c.target, &written), 0);
        // A failed run reports no written name, so a caller can't take the requested target for a
        // file that exists.
        EXPECT_TRUE(written.isEmpty());
        if (c.line) {
            EXPECT_TRUE(log.lines().contains(QString::fromLatin1(c.line))) << log.lines().join('\n').toStdString();
        }
        // The first case has no target, so there is no path to look up; the search for partial
        // files below still applies to it.
        if (!c.target.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.target));
        }
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

// The calibration illuminant the source holds is written, and one it does not hold is not written at
// all (no tag with 0 in it).
TEST_F(DngWriterTest, OnlyTheHeldIlluminantIsWritten)
{
    DngFixture::Options o = options();
    o.illuminant = 17; // standard light A
    fixture(QStringLiteral("one.dng"), o);
    AssetPtr<ImageMasterAsset> m = masterOf(QStringLiteral("one.dng"));
    const QString target = outDir() + QStringLiteral("/one.dng");
    ASSERT_EQ(write(m, target), 0);

    TIFF* tif = TIFFOpen(QFile::encodeName(target).constData(), "r");
    ASSERT_NE(tif, nullptr);
    // The lookup of the second tag must return 0, meaning absent. Checking the variable would
    // prove nothing, as it starts at 0 and a tag stored with 0 would read the same; it is printed
    // only to show what was found on failure.
    uint16_t first = 0, second = 0;
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, &first), 1);
    EXPECT_EQ(first, 17);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_CALIBRATIONILLUMINANT2, &second), 0) << "written as " << second;
    TIFFClose(tif);
}

} // namespace
