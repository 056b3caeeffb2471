// A raw file is read in parts on a few threads. A read interrupted by a signal is made
// again; a read that then finds the file's end (it shrank after its size was taken) ends the
// reading, though the interruption's errno is still set: a read of no bytes says nothing of a
// signal; a read that fails ends the reading at once. Either way the file is refused.

// First: its writer has a member named as a Qt keyword.
#include "SmallRaws.h"

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"
#include "Utilities/Image/BufferedPointer.h"
#include "cameras/CameraRawReader.h"
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

#include <sys/syscall.h>
#include <unistd.h>

#include "PreadHook.h"
#include "RawToDecode.h"


// A small NEF at `path`, lengthened by zeros to `size` bytes when that is larger.
void writeNef(const QString& path, qint64 size = 0)
{
    CameraRawFixture::Result r;
    ASSERT_TRUE(CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Nef),
                                        smallraws::options(), r));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    if (size > f.size()) {
        ASSERT_TRUE(f.resize(size));
    }
}

class RawReadInParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
    }
    void TearDown() override
    {
        g_preadEnd = -1;
        g_preadInterrupted = 0;
        g_preadFailing = 0;
        g_preadLeft = -1;
    }
    QTemporaryDir dir;
};

TEST_F(RawReadInParts, AnInterruptedReadThatThenFindsTheEndEndsTheReading)
{
    const QString path = dir.filePath(QStringLiteral("shrinking.nef"));
    // Past the size read in parts.
    const qint64 size = (qint64(16) << 20) + 4099;
    writeNef(path, size);
    const struct
    {
        const char* name;
        int interrupted;
        int64_t end; // -1: the whole file reads
    } cases[] = {
        {"whole, the first read interrupted", 1, -1},
        {"ends at once, the first read interrupted", 1, 0},
        {"ends within the first part, the first read interrupted", 1, 4096},
        {"ends at once, the first two reads interrupted", 2, 0},
        {"ends a byte short, the first read interrupted", 1, size - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CameraReader> reader = openReader(path);
        ASSERT_NE(reader, nullptr);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        g_preadLeft = 1000;
        g_preadInterrupted = c.interrupted;
        g_preadEnd = c.end;
        const bool read = reader->extractRawData(*raw);
        const int64_t left = g_preadLeft.load();
        g_preadEnd = -1;
        g_preadInterrupted = 0;
        g_preadLeft = -1;
        EXPECT_GT(left, 0) << "the reading went on at the file's end";
        EXPECT_EQ(read, c.end < 0);
        const auto* plugin = dynamic_cast<CameraRawReader*>(reader->plugin());
        ASSERT_NE(plugin, nullptr);
        if (c.end < 0) {
            EXPECT_EQ(raw->size(), uint64_t(size));
        } else {
            // Nothing of a file not read in full is kept.
            EXPECT_EQ(raw->size(), 0u);
            EXPECT_EQ(plugin->errorText(),
                      QStringLiteral("'shrinking.nef' cannot be read: the file could not be read in full"));
        }
    }
}

// A read that fails (an I/O error, no interruption) ends the reading at once and refuses the file,
// as the file is opened and as its bytes are handed on in parts; the reads before it or after a
// first failure change nothing of that.
TEST_F(RawReadInParts, AFailedReadEndsTheReadingAndRefusesTheFile)
{
    const QString small = dir.filePath(QStringLiteral("failing.nef"));
    writeNef(small);
    const QString large = dir.filePath(QStringLiteral("failing-large.nef"));
    writeNef(large, (qint64(16) << 20) + 4099);
    for (const int failing : {1, 1000000}) {
        SCOPED_TRACE(testing::Message() << failing << " reads failing");
        for (const QString& path : {small, large}) {
            SCOPED_TRACE(path.toStdString());
            LibRawSource source;
            g_preadLeft = 1000;
            g_preadFailing = failing;
            const bool opened = source.openFile(path);
            const int64_t left = g_preadLeft.load();
            g_preadFailing = 0;
            g_preadLeft = -1;
            EXPECT_GT(left, 0) << "the reading went on after the failure";
            EXPECT_FALSE(opened);
            EXPECT_EQ(source.failure(), LibRawSource::Failure::CannotOpen);
            EXPECT_EQ(source.error(), QStringLiteral("the file cannot be read (it was cut short while it was read)"));
        }
        std::unique_ptr<CameraReader> reader = openReader(large);
        ASSERT_NE(reader, nullptr);
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw(createNewUint8Buffer());
        g_preadLeft = 1000;
        g_preadFailing = failing;
        const bool read = reader->extractRawData(*raw);
        const int64_t left = g_preadLeft.load();
        g_preadFailing = 0;
        g_preadLeft = -1;
        EXPECT_GT(left, 0) << "the reading went on after the failure";
        EXPECT_FALSE(read);
        EXPECT_EQ(raw->size(), 0u);
        const auto* plugin = dynamic_cast<CameraRawReader*>(reader->plugin());
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->errorText(),
                  QStringLiteral("'failing-large.nef' cannot be read: the file could not be read in full"));
    }
}
