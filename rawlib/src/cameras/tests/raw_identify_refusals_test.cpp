// What opening a raw file refuses, over small CFA TIFFs of a camera LibRaw knows: an image area
// (as its active area gives it) that runs past the raw data, and a mosaic of other than three
// colours; an area that ends on the raw data's last row and column is sound.
#include "cameras/CameraRawRoute.h"
#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

namespace {

const int kWidth = 64, kHeight = 48;

QByteArray u16(unsigned v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray u32(unsigned v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// A little-endian CFA TIFF of 14-bit samples in 16-bit words with the active area `active`
// (top, left, bottom, right) and the 2x2 CFA pattern `cfa` (TIFF's colour numbers).
QByteArray tiff(const std::vector<uint16_t>& samples, const unsigned (&active)[4],
                const QByteArray& cfa = QByteArray("\0\1\1\2", 4))
{
    struct Tag
    {
        unsigned tag, type, count;
        QByteArray value;
    };
    const QByteArray make("SONY\0", 5), model("ILCE-7M3\0", 9);
    QByteArray area;
    for (unsigned v : active)
        area += u32(v);
    QByteArray strip;
    for (uint16_t s : samples)
        strip += u16(s);
    const QList<Tag> tags = {
        {254, 4, 1, u32(0)}, {256, 4, 1, u32(kWidth)}, {257, 4, 1, u32(kHeight)}, {258, 3, 1, u16(14) + u16(0)},
        {259, 3, 1, u16(1) + u16(0)}, {262, 3, 1, u16(32803) + u16(0)}, {271, 2, 5, make}, {272, 2, 9, model},
        {273, 4, 1, QByteArray()}, {277, 3, 1, u16(1) + u16(0)}, {278, 4, 1, u32(kHeight)},
        {279, 4, 1, u32(unsigned(strip.size()))}, {33421, 3, 2, u16(2) + u16(2)},
        {33422, 1, 4, cfa}, {50829, 4, 4, area},
    };
    const int dataAt = 8 + 2 + tags.size() * 12 + 4;
    QByteArray entries, extra;
    int stripEntry = -1;
    for (const Tag& t : tags) {
        entries += u16(t.tag) + u16(t.type) + u32(t.count);
        if (t.tag == 273) {
            stripEntry = entries.size();
            entries += u32(0);
        } else if (t.value.size() <= 4) {
            entries += t.value + QByteArray(4 - t.value.size(), '\0');
        } else {
            entries += u32(unsigned(dataAt + extra.size()));
            extra += t.value;
            if (extra.size() % 2)
                extra += '\0';
        }
    }
    entries.replace(stripEntry, 4, u32(unsigned(dataAt + extra.size())));
    return QByteArray("II*\0", 4) + u32(8) + u16(unsigned(tags.size())) + entries + u32(0) + extra + strip;
}

} // namespace

TEST(RawIdentifyRefusals, AnAreaPastTheRawDataIsRefusedAndOneThatEndsOnItsEdgeDecodes)
{
    struct Case
    {
        const char* name;
        unsigned active[4]; // top, left, bottom, right
        bool sound;
    };
    const Case cases[] = {
        {"the whole raw area", {0, 0, kHeight, kWidth}, true},
        {"4 columns in, ending on the last column", {0, 4, kHeight, kWidth}, true},
        {"2 rows down, ending on the last row", {2, 0, kHeight, kWidth}, true},
        {"4 columns in, as wide as the raw area", {0, 4, kHeight, kWidth + 4}, false},
        {"2 rows down, as tall as the raw area", {2, 0, kHeight + 2, kWidth}, false},
    };
    std::vector<uint16_t> samples(size_t(kWidth) * kHeight);
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = uint16_t(1000 + (k * 37) % 9000);
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = tiff(samples, c.active);
        LibRawSource source;
        const bool opened = source.openMemory(bytes.constData(), size_t(bytes.size()));
        const QString path = dir.filePath(QStringLiteral("area.arw"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        const QString refusal = CameraRawRoute::refusal(path);
        if (!c.sound) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(source.failure(), LibRawSource::Failure::Damaged);
            EXPECT_EQ(source.error(), QStringLiteral("its image area lies outside its raw data"));
            EXPECT_TRUE(refusal.contains(QLatin1String("'area.arw'"))) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QLatin1String("its image area lies outside its raw data"))) << refusal.toStdString();
            continue;
        }
        ASSERT_TRUE(opened) << source.error().toStdString();
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        ASSERT_EQ(source.info().rawWidth, kWidth);
        ASSERT_EQ(source.info().rawHeight, kHeight);
        ASSERT_TRUE(source.unpack()) << source.error().toStdString();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(source.samples()[size_t(y) * size_t(source.pitch()) + size_t(x)],
                          samples[size_t(y) * kWidth + size_t(x)])
                    << x << "," << y;
    }
}

TEST(RawIdentifyRefusals, AMosaicOfOtherThanThreeColoursIsRefusedAsUnsupported)
{
    struct Case
    {
        const char* name;
        QByteArray cfa;
        bool sound;
    };
    const Case cases[] = {
        {"red, green / green, blue", QByteArray("\0\1\1\2", 4), true},
        {"green, red / blue, green", QByteArray("\1\0\2\1", 4), true},
        {"red, green / cyan, blue", QByteArray("\0\1\3\2", 4), false},
    };
    std::vector<uint16_t> samples(size_t(kWidth) * kHeight, 2000);
    const unsigned whole[4] = {0, 0, kHeight, kWidth};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = tiff(samples, whole, c.cfa);
        LibRawSource source;
        const bool opened = source.openMemory(bytes.constData(), size_t(bytes.size()));
        if (c.sound) {
            EXPECT_TRUE(opened) << source.error().toStdString();
            EXPECT_EQ(source.failure(), LibRawSource::Failure::None);
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(source.failure(), LibRawSource::Failure::Unsupported);
        EXPECT_EQ(source.error(), QStringLiteral("its sensor (Sony ILCE-7M3) has a four-colour filter"));
        EXPECT_FALSE(source.unpack());
    }
}
