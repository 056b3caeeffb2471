// A raw file or photograph larger than 2 GiB (what one block of LibRaw's memory and a JPEG's
// reading hold) is refused by every reader with the reason, before any of it is read; one of
// exactly the limit is not refused for its size. The files are sparse: they take no disk.

#include "cameras/CameraRawRoute.h"
#include "cameras/ImageDataCheck.h"
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>

#include <sys/mman.h>

namespace {

// A file of `size` zero bytes that holds no data on disk.
QString sparseFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_TRUE(f.resize(size));
    return path;
}

const QString kTooLarge = QStringLiteral("the file is larger than 2 GiB");

} // namespace

TEST(RawFilesOverTwoGib, AreRefusedByEachReaderWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qint64 over = LibRawSource::kMaxFileBytes + 1;
    const QString nef = sparseFile(dir, QStringLiteral("big.nef"), over);
    const QString jpg = sparseFile(dir, QStringLiteral("big.jpg"), qint64(std::numeric_limits<int>::max()) + 1);

    LibRawSource source;
    EXPECT_FALSE(source.openFile(nef));
    EXPECT_EQ(source.failure(), LibRawSource::Failure::Unsupported);
    EXPECT_EQ(source.error(), kTooLarge);

    EXPECT_EQ(CameraRawRoute::refusal(nef), QStringLiteral("'big.nef' cannot be developed: ") + kTooLarge);
    EXPECT_EQ(ImageDataCheck::refusal(nef), QStringLiteral("'big.nef' cannot be developed: ") + kTooLarge);
    EXPECT_EQ(ImageDataCheck::refusal(jpg), QStringLiteral("'big.jpg' cannot be read: ") + kTooLarge);
}

// Bytes in memory: the limit itself is still opened (and then refused for what the bytes are,
// zeros), one byte more is refused for its size.
TEST(RawFilesOverTwoGib, BytesInMemoryUpToTheLimitAreOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const size_t over = size_t(LibRawSource::kMaxFileBytes) + 1;
    QFile f(sparseFile(dir, QStringLiteral("zeros.nef"), qint64(over)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    void* map = ::mmap(nullptr, over, PROT_READ, MAP_PRIVATE, f.handle(), 0);
    ASSERT_NE(map, MAP_FAILED);
    {
        LibRawSource source;
        EXPECT_FALSE(source.openMemory(map, over));
        EXPECT_EQ(source.failure(), LibRawSource::Failure::Unsupported);
        EXPECT_EQ(source.error(), kTooLarge);
    }
    {
        LibRawSource source;
        EXPECT_FALSE(source.openMemory(map, over - 1));
        EXPECT_NE(source.failure(), LibRawSource::Failure::None);
        EXPECT_NE(source.error().toStdString(), kTooLarge.toStdString());
    }
    ::munmap(map, over);
}
