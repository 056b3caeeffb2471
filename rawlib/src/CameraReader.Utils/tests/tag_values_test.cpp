// Reading tag values: a lens model is stored only from a read that succeeded, and a double's
// bytes are swapped without touching the memory after it.
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Metadata/ExifList.h"
#include "TIFF/Tiffer/ITiffer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

namespace {

// The EXIF option table, as the library's start-up builds it.
class ExifTables : public ::testing::Environment
{
public:
    void SetUp() override { ExifList::buildFactoryDefaults(); }
};
const ::testing::Environment* const kExifTables = ::testing::AddGlobalTestEnvironment(new ExifTables);

QByteArray tiffWithArtist(const char* text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lens.tif"));
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ARTIST, text);
    unsigned char px = 0;
    TIFFWriteScanline(t, &px, 0, 0);
    TIFFClose(t);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A device whose reads over one range report an error, after leaving the bytes in the buffer
// (as a device that checks what it delivered may do).
class FailingRange : public QBuffer
{
public:
    FailingRange(QByteArray* data, qint64 from, qint64 to) : QBuffer(data), m_from(from), m_to(to) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 got = QBuffer::readData(data, maxSize);
        return (got > 0 && at < m_to && at + got > m_from) ? -1 : got;
    }

private:
    qint64 m_from;
    qint64 m_to;
};

} // namespace

TEST(LensModelTagRead, AFailedReadStoresNothingWhateverItLeftInTheBuffer)
{
    const char* text = "Lens 50mm f/1.8";
    QByteArray bytes = tiffWithArtist(text);
    const int at = bytes.indexOf(text);
    ASSERT_GT(at, 0);
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing read" : "sound read");
        FailingRange device(&bytes, failing ? at : bytes.size() + 1, failing ? at + 1 : bytes.size() + 2);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        CameraReaderObjectsFactory factory(nullptr);
        std::unique_ptr<ITiffer> tiffer(factory.createTiffer(device, 0));
        ITiffer::IIfdBase* ifd = tiffer->getIfd(0);
        ASSERT_NE(ifd, nullptr);
        ExifList list;
        CameraImageExifList w(&list, false);
        bool found = false;
        if (failing) {
            EXPECT_FALSE(w.tryReadLensModel(*ifd, TIFFTAG_ARTIST));
            EXPECT_FALSE(list.contains(ExifId::kLens, 0));
        } else {
            EXPECT_TRUE(w.tryReadLensModel(*ifd, TIFFTAG_ARTIST));
            EXPECT_EQ(w.getString(int(ExifId::kLens), 0, found), QString::fromLatin1(text));
        }
    }
}

TEST(DoubleByteOrder, SwapReversesTheEightBytesAndReadsNothingPastThem)
{
    // The double sits at the very end of a readable page, with an unreadable page after it.
    const long page = sysconf(_SC_PAGESIZE);
    void* map = mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(map) + page, size_t(page), PROT_NONE), 0);
    unsigned char* last = static_cast<unsigned char*>(map) + page - 8;
    const unsigned char in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(last, in, 8);

    FixEndiannessHelper fix;
    fix.swapEndian(*reinterpret_cast<double*>(last));
    const unsigned char want[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(last, want, 8), 0);
    fix.fixBigEndian(*reinterpret_cast<double*>(last));
    EXPECT_EQ(std::memcmp(last, in, 8), 0);
    munmap(map, size_t(2 * page));
}
