/*
 * Runs small data assets and the JPEG pixmaps that decode them, and checks the code each run ends
 * with. A test asset copies bytes it was given into its data buffer, so no disk file is needed,
 * and a pixmap takes it as its source. Waiting on the pixmap is enough to make the source run
 * first. The fixture owns the allocator of the test assets and checks after each test body, when
 * the local pointers are gone, that they were all released.
 */
#include "Asset/AssetManager.h"
#include "Asset/IoAsset.h"
#include "Asset/JpgPixmapAsset.h"
#include "Asset/MemoryManager.h"
#include "TestAssets.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace {

// Bytes produced by its run, as the file-reading kinds fill theirs.
class BytesAsset : public IoDataAsset
{
public:
    BytesAsset(Allocator* a, QByteArray bytes) : IoDataAsset(BaseAssetPtr(), a), m_bytes(std::move(bytes))
    {
        ++liveTestAssets();
    }
    ~BytesAsset() override { --liveTestAssets(); }
    // Atomic because run() may be on another thread than the test that reads the count.
    std::atomic<int> runs{0};
    QThread* ranOn = nullptr;
    TMReturnStatus run() override
    {
        ++runs;
        ranOn = QThread::currentThread();
        {
            // The lock covers the allocation, the copy and the valid flag together, and is
            // released before finishRun() ends the run. Empty bytes still end with 0.
            QMutexLocker lock(dataLock());
            m_data.allocate((unsigned long)m_bytes.size(), -1);
            MemoryBufferPtrImpl<unsigned char> w(m_data);
            w.copy(reinterpret_cast<const unsigned char*>(m_bytes.constData()), (unsigned long)m_bytes.size());
            m_valid = true;
        }
        return finishRun(0);
    }
    QByteArray m_bytes;
};

QByteArray jpegBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 10));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return out;
}

struct IoTest : ::testing::Test
{
    AnonAllocator alloc{nullptr, 1000, false, "Io"};
    void SetUp() override
    {
        ensureResources();
        MemoryManager::instance(); // registers "Asset", which JPEG pixmaps live in
    }
    void TearDown() override { EXPECT_TRUE(assetsGone(alloc)); }
};

} // namespace

TEST_F(IoTest, IoAssetsRunOnTheIoResource)
{
    AssetPtr<BytesAsset> a(new BytesAsset(&alloc, "abc"));
    EXPECT_EQ(a->resource(), ResourceManager::io());
    EXPECT_EQ(a->manager(), AssetManager::instance()->ioAssetManager());
    AutoUser u;
    EXPECT_EQ(a->waitBlock(u), 0);
    EXPECT_TRUE(a->valid());
    a->setPath(DbID(1, 3));
    EXPECT_EQ(a->pathId(), DbID(1, 3));
    a->setFileName(BString("IMG_0001.CR2"));
    EXPECT_STREQ(a->fileName().latin1(), "IMG_0001.CR2");
}

TEST_F(IoTest, BareIoAssetEndsItsRunWithError1)
{
    // With no run() of its own, this class shows what the base class does: it ends with 1 and
    // stays invalid.
    class Bare : public IoAsset
    {
    public:
        explicit Bare(Allocator* a) : IoAsset(BaseAssetPtr(), a) { ++liveTestAssets(); }
        ~Bare() override { --liveTestAssets(); }
    };
    AssetPtr<Bare> b(new Bare(&alloc));
    AutoUser u;
    EXPECT_EQ(b->waitBlock(u), 1);
    EXPECT_FALSE(b->valid());
}

TEST_F(IoTest, JpegPixmapDecodesItsSource)
{
    // Neither 37 nor 21 is a multiple of the 8-pixel JPEG block, so the right and bottom blocks
    // are only partly filled. JPEG loses detail, hence the tolerance of 8 on the red value.
    AssetPtr<BytesAsset> src(new BytesAsset(&alloc, jpegBytes(37, 21)));
    AssetPtr<JpgPixmapAsset> pix(new JpgPixmapAsset(nullptr));
    pix->setSource(src.get());
    pix->setExpectedSize(37, 21);
    AutoUser u;
    EXPECT_EQ(pix->waitBlock(u), 0);
    EXPECT_EQ(src->runs.load(), 1) << "the source ran first, then the pixmap again";
    QImage img = pix->image();
    EXPECT_EQ(img.size(), QSize(37, 21));
    EXPECT_NEAR(qRed(img.pixel(5, 5)), 200, 8);
}

TEST_F(IoTest, JpegPixmapFailuresReportError1)
{
    // A zero width or negative height fails before the source is asked to run. Text or empty bytes
    // are found out only after the source has delivered them.
    struct Row { QByteArray bytes; int w, h; bool sourceRuns; };
    const Row rows[] = {{"definitely not a jpeg", 10, 10, true}, {jpegBytes(8, 8), 0, 8, false},
                        {jpegBytes(8, 8), 8, -1, false}, {QByteArray(), 8, 8, true}};
    for (const Row& r : rows) {
        AssetPtr<BytesAsset> src(new BytesAsset(&alloc, r.bytes));
        AssetPtr<JpgPixmapAsset> pix(new JpgPixmapAsset(nullptr));
        pix->setSource(src.get());
        pix->setExpectedSize(r.w, r.h);
        AutoUser u;
        EXPECT_EQ(pix->waitBlock(u), 1) << r.bytes.size() << " " << r.w << "x" << r.h;
        EXPECT_FALSE(pix->valid());
        EXPECT_EQ(src->runs.load() > 0, r.sourceRuns);
    }
    AssetPtr<JpgPixmapAsset> none(new JpgPixmapAsset(nullptr));
    AutoUser u;
    EXPECT_EQ(none->waitBlock(u), 1);
}
