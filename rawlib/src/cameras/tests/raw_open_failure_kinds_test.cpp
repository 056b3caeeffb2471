// What LibRaw's opening of a file fails with decides what the user is told: a file of no format
// it reads "cannot be developed", one whose format it knows but whose structure it cannot read
// to the end (LibRaw's input/output error) is damaged, with LibRaw's reason.

// First: its writer has a member named as a Qt keyword.
#include "SmallRaws.h"
#include "FileBytes.h"

#include "cameras/CameraRawRoute.h"
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(RawOpenFailureKinds, AFileCutInsideItsHeaderIsDamagedAndOneOfNoRawFormatIsNotDevelopable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CameraRawFixture::Options o = smallraws::options();
    CameraRawFixture::Result r;
    const QString whole = dir.filePath(QStringLiteral("whole.mrw"));
    ASSERT_TRUE(CameraRawFixture::write(whole, *CameraRawFixture::camera(CameraRawFixture::Family::Mrw), o, r));
    const QByteArray bytes = filebytes::readAll(whole);
    ASSERT_GT(bytes.size(), 64);
    const QString damaged = QStringLiteral("the raw data of 'cut.mrw' is damaged: input/output error");
    const QString foreign = QStringLiteral("'cut.mrw' cannot be developed: its format is not one LibRaw can read");
    const struct
    {
        const char* name;
        QByteArray bytes;
        LibRawSource::Failure failure;
        QString refusal;
    } cases[] = {
        // The MRW's first block (its header) runs past the end: LibRaw stops reading it.
        {"cut after 8 bytes", bytes.left(8), LibRawSource::Failure::Damaged, damaged},
        {"cut after 36 bytes", bytes.left(36), LibRawSource::Failure::Damaged, damaged},
        {"cut after 57 bytes", bytes.left(57), LibRawSource::Failure::Damaged, damaged},
        // From its 64th byte on LibRaw no longer takes the cut file for an MRW at all.
        {"cut after 64 bytes", bytes.left(64), LibRawSource::Failure::Unsupported, foreign},
        {"zeros", QByteArray(4096, '\0'), LibRawSource::Failure::Unsupported, foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibRawSource source;
        EXPECT_FALSE(source.openMemory(c.bytes.constData(), size_t(c.bytes.size())));
        EXPECT_EQ(int(source.failure()), int(c.failure)) << source.error().toStdString();
        EXPECT_EQ(CameraRawRoute::refusal(filebytes::writeFile(dir.filePath(QStringLiteral("cut.mrw")), c.bytes)),
                  c.refusal);
    }
}
