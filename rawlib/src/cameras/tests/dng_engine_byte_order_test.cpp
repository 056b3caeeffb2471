// The reader engine of a DNG states the byte order of its file (as "II" or "MM" start it): a
// camera module reads the file's own numbers by it.

#include "../../../testsupport/DngFixture.h"
#include "DngSuiteCamera.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {

class DngEngineByteOrder : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dngtestcamera::registerModel(QStringLiteral("Test Camera"));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DngEngineByteOrder, TheEngineGivesTheFilesByteOrderAfterItsRawDataIsRead)
{
    static const QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
    // Each order after the other in one process: the second is not left at the first's.
    for (const bool big : {true, false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        DngFixture::Options o;
        o.photo = photo;
        o.bigEndian = big;
        DngFixture::Result r;
        const QString path = dir.filePath(big ? QStringLiteral("mm.dng") : QStringLiteral("ii.dng"));
        ASSERT_TRUE(DngFixture::write(path, o, r));
        std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->qualName(), QStringLiteral("DngReader"));
        ExifList list;
        CameraImageExifList wrap(&list, false);
        ASSERT_TRUE(reader->readExif(wrap));
        reader->setupFromExif(&wrap);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        ASSERT_TRUE(reader->extractRawData(*raw));
        EXPECT_EQ(reader->byteOrder(), big ? 'M' : 'I');
        EXPECT_EQ(reader->isBigEndian(), big);
    }
}
