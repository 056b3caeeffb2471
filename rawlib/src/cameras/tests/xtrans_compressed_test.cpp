// The X-Trans binding: header checks, the strip split among threads, and refusal of data that
// is not compressed X-Trans or ends early. (No compressed X-Trans file is at hand, so whole
// decodes are not exercised.)

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Image/CancellationSource.h"
#include "cameras/XtransCompressed.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<IMemoryBufferPtr<unsigned char>> bytes(const QByteArray& data)
{
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> b(createNewUint8Buffer());
    b->allocate((unsigned long)data.size(), -1);
    b->seek(0);
    b->copy(reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    b->seek(0);
    return b;
}

// A 16-byte compressed header: 768 x 6 samples, 14 bits, one block of 768 columns.
QByteArray header()
{
    const unsigned char h[16] = {0x49, 0x53, 1, 16, 14, 0x00, 0x06, 0x03, 0x00,
                                 0x03, 0x00, 0x03, 0x00, 1,  0x00, 0x01};
    return QByteArray(reinterpret_cast<const char*>(h), 16);
}

} // namespace

TEST(XtransCompressed, StripRanges)
{
    EXPECT_EQ(XtransCompressed::stripRanges(10, 4), (QVector<int>{0, 3, 6, 8, 10}));
    EXPECT_EQ(XtransCompressed::stripRanges(3, 8), (QVector<int>{0, 1, 2, 3}));
    EXPECT_EQ(XtransCompressed::stripRanges(5, 1), (QVector<int>{0, 5}));
}

TEST(XtransCompressed, HeaderChecks)
{
    auto noise = bytes(QByteArray(64, '\x5A'));
    XtransCompressed a(*noise);
    EXPECT_FALSE(a.parseXtransHeader());
    EXPECT_EQ(a.rawSize(), QSize(0, 0));

    auto good = bytes(header() + QByteArray(32, '\0'));
    XtransCompressed b(*good);
    ASSERT_TRUE(b.parseXtransHeader());
    EXPECT_EQ(b.rawSize(), QSize(768, 6));

    QByteArray bad = header();
    bad[4] = 13; // sample bits the decoder does not use
    auto badBits = bytes(bad + QByteArray(32, '\0'));
    XtransCompressed c(*badBits);
    EXPECT_FALSE(c.parseXtransHeader());

    auto tooShort = bytes(header().left(10));
    XtransCompressed d(*tooShort);
    EXPECT_FALSE(d.parseXtransHeader());

    // The header's 16 bytes are all it takes; one less is too few.
    auto headerAlone = bytes(header());
    XtransCompressed e(*headerAlone);
    EXPECT_TRUE(e.parseXtransHeader());
    EXPECT_EQ(e.rawSize(), QSize(768, 6));
    auto oneShort = bytes(header().left(15));
    XtransCompressed f(*oneShort);
    EXPECT_FALSE(f.parseXtransHeader());
}

// A header giving no rows, no columns or no lines of blocks has no image: it is refused.
TEST(XtransCompressed, AHeaderOfNoSizeIsRefused)
{
    const struct
    {
        const char* name;
        int at; // the big-endian 16-bit field set to 0
    } cases[] = {{"no rows", 5}, {"no columns", 9}, {"no lines of blocks", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray h = header();
        h[c.at] = 0;
        h[c.at + 1] = 0;
        auto data = bytes(h + QByteArray(32, '\0'));
        XtransCompressed x(*data);
        EXPECT_FALSE(x.parseXtransHeader());
        EXPECT_EQ(x.rawSize(), QSize(0, 0));
    }
}

TEST(XtransCompressed, TruncatedDataIsRefusedAndTheOutputKept)
{
    auto data = bytes(header() + QByteArray(20, '\0'));
    XtransCompressed x(*data);
    ASSERT_TRUE(x.parseXtransHeader());
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    out->allocate(768 * 6, 768);
    out->memset(0x11);
    const char pattern[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};
    CancellationSource never;
    EXPECT_FALSE(x.decompress(pattern, *out, never));
    out->seek(0);
    EXPECT_EQ(**out, 0x1111);

    // A too small output is refused before anything is decoded.
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> small(createNewUint16Buffer());
    small->allocate(16, 4);
    EXPECT_FALSE(x.decompress(pattern, *small, never));
}

TEST(XtransCompressed, StripsBeyondTheDataAndCancellation)
{
    const char pattern[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};
    // Strip size table (padded to 16 bytes), then the strip's bytes.
    auto withStrip = [](quint32 stripSize, int dataBytes) {
        QByteArray b = header();
        QByteArray table(16, '\0');
        table[0] = char(stripSize >> 24);
        table[1] = char(stripSize >> 16);
        table[2] = char(stripSize >> 8);
        table[3] = char(stripSize);
        return b + table + QByteArray(dataBytes, '\x33');
    };
    CancellationSource never;
    {
        auto data = bytes(withStrip(4096, 64));
        XtransCompressed x(*data);
        ASSERT_TRUE(x.parseXtransHeader());
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        out->allocate(768 * 6, 768);
        EXPECT_FALSE(x.decompress(pattern, *out, never));
    }
    {
        class Cancel : public ICancellationSource
        {
        public:
            void throwIfCancelled(QString f, int l) const override
            {
                throw BError(QStringLiteral("decompressRawData cancelled"), IBError::Cancelled, f, l);
            }
            bool isCancelled() const override { return true; }
        } cancel;
        auto data = bytes(withStrip(64, 64));
        XtransCompressed x(*data);
        ASSERT_TRUE(x.parseXtransHeader());
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
        out->allocate(768 * 6, 768);
        out->memset(0x22);
        EXPECT_THROW(x.decompress(pattern, *out, cancel), IBError);
        out->seek(0);
        EXPECT_EQ(**out, 0x2222);
    }
}
