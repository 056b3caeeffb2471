// A 16-bit sample of the image area is corrupt when it has a bit above those of the white level:
// a level of 2^n takes n + 1 bits to write, but LibRaw counts n for it, so a sample equal to such
// a level is refused, and the unpacking from memory must say so exactly as LibRaw's own loader
// does when it reads the file.

// First: its writer has a member named as a Qt keyword.
#include "SmallRaws.h"
#include "FileBytes.h"

#include "cameras/CameraRawRoute.h"
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

namespace {

struct Unpacked
{
    bool ok = false;
    QString why;
    std::vector<uint16_t> samples;
};

Unpacked unpack(LibRawSource& source, bool opened)
{
    Unpacked u;
    u.ok = opened && source.unpack();
    u.why = source.error();
    if (u.ok)
        for (int y = 0; y < source.info().rawHeight; ++y)
            u.samples.insert(u.samples.end(), source.samples() + size_t(y) * size_t(source.pitch()),
                             source.samples() + size_t(y) * size_t(source.pitch()) + size_t(source.info().rawWidth));
    return u;
}

} // namespace

TEST(RawWhiteLevelBits, ASampleAtAPowerOfTwoLevelIsCorruptFromMemoryAsFromTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        int white;
        uint16_t sample;
        bool refused;
    };
    const Case cases[] = {
        {8192, 8192, true},   // the level itself: a bit above the thirteen of 8192
        {8192, 8191, false},
        {8191, 8191, false},
        {8191, 8192, true},
        {16384, 16384, true},
        {16384, 16383, false},
        {16385, 16384, false}, // fifteen bits for a level above 2^14
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.white << ", sample " << c.sample);
        const CameraRawFixture::Camera& cam = *CameraRawFixture::camera(CameraRawFixture::Family::Arw);
        CameraRawFixture::Options o = smallraws::options();
        CameraRawFixture::Result r;
        const QString whole = dir.filePath(QStringLiteral("whole.arw"));
        ASSERT_TRUE(CameraRawFixture::write(whole, cam, o, r));
        QByteArray bytes = filebytes::readAll(whole);
        // The raw directory's subfile type (0, the full image) made its white level.
        const QByteArray subfile("\xfe\x00\x04\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12);
        const int entry = bytes.indexOf(subfile);
        ASSERT_GT(entry, 0);
        ASSERT_EQ(bytes.indexOf(subfile, entry + 1), -1);
        bytes.replace(entry, 12, QByteArray("\x1d\xc6\x04\x00\x01\x00\x00\x00", 8) + smallraws::word(false, uint32_t(c.white)));
        filebytes::writeFile(whole, bytes);
        int64_t at = 0;
        {
            LibRawSource source;
            ASSERT_TRUE(source.openFile(whole)) << source.error().toStdString();
            ASSERT_EQ(source.info().white, c.white) << "the file's level is the one LibRaw takes";
            at = source.info().dataOffset;
        }
        ASSERT_GT(at, 0);
        const size_t index = size_t(r.top + 21) * size_t(r.rawWidth) + size_t(r.left + 37);
        const int64_t byte = at + int64_t(index) * 2;
        ASSERT_LE(byte + 2, bytes.size());
        bytes[int(byte)] = char(c.sample & 255); // little-endian
        bytes[int(byte + 1)] = char(c.sample >> 8);
        const QString path = filebytes::writeFile(dir.filePath(QStringLiteral("level.arw")), bytes);

        LibRawSource fromMemory, fromFile;
        const Unpacked memory = unpack(fromMemory, fromMemory.openMemory(bytes.constData(), size_t(bytes.size())));
        const Unpacked file = unpack(fromFile, fromFile.openFile(path));
        EXPECT_EQ(file.ok, !c.refused) << file.why.toStdString();
        EXPECT_EQ(memory.ok, file.ok) << memory.why.toStdString();
        EXPECT_EQ(memory.why, file.why);
        const QString refusal = CameraRawRoute::refusal(path);
        if (c.refused) {
            EXPECT_TRUE(memory.why.contains(QLatin1String("corrupt data at offset "))) << memory.why.toStdString();
            EXPECT_TRUE(refusal.contains(QLatin1String("is damaged: corrupt data at offset "))) << refusal.toStdString();
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            std::vector<uint16_t> want = r.raw;
            want[index] = c.sample;
            EXPECT_TRUE(memory.samples == want);
            EXPECT_TRUE(file.samples == want);
        }
    }
}
