// The reader engine's kernels and guards with inputs that show each rule: a mosaic of three
// constant colours bins to exactly those colours, the mask value is a median of its window,
// the auto white balance reads only sample pairs inside a row, a held thumbnail is read from its
// own place, the invalid image is drawn on black, the crop values are printed in profiler mode
// only, and a length the file cannot hold is refused before anything is allocated.

#include "Utilities/BError.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "cameras/CameraTableRow.h"
#include "Utilities/Image/CancellationSource.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Pipe/ICameraImage.h"
#include "Utilities/ISpline.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"
#include "Tasks/TmTask.h"
#include "TIFF/Tiffer/ITiffer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <tiffio.h>

namespace DNG {
void get_xy_coord(double temperature, double tint, double& x, double& y);
void getTemp(double x, double y, double& temperature, double& tint);
}

#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include "BinningDoubles.h"

namespace {

class ExifTables : public ::testing::Environment
{
public:
    void SetUp() override { ExifList::buildFactoryDefaults(); }
};
const ::testing::Environment* const kExifTables = ::testing::AddGlobalTestEnvironment(new ExifTables);

// A RAW plug-in that leaves every step to the engine.
class FakePlugin : public CameraReaderPlugin
{
public:
    const CameraTableRow* cameras() const override { return nullptr; }
    int parseMaker(ICameraImageExifList*) override { return 1; }
};

struct Engine
{
    std::unique_ptr<CameraReader> reader;
    FakePlugin* plugin;
    explicit Engine(CameraDescriptor* d = nullptr, const QString& path = QStringLiteral("/nonexistent/file.raw"))
    {
        reader.reset(new CameraReader(nullptr, d ? d : new CameraDescriptor, BString(path)));
        plugin = new FakePlugin;
        reader->setPlugin(plugin, false);
    }
};

std::vector<uint16_t> contents(IMemoryBufferPtr<unsigned short>& b)
{
    std::vector<uint16_t> v(size_t(b.size()));
    b.seek(0);
    b.copyTo(v.data(), (unsigned long)v.size());
    return v;
}

using namespace binning;
using BinSetup = BinSetupOf<Engine>;

// A mosaic whose red, green and blue sites each hold one value, for the phase (grx, gry).
std::vector<uint16_t> threeColours(int w, int h, int grx, int gry, uint16_t r, uint16_t g, uint16_t b)
{
    std::vector<uint16_t> m(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool redRow = (y & 1) == gry;
            const bool green = redRow ? (x & 1) == grx : (x & 1) != grx;
            m[size_t(y) * size_t(w) + size_t(x)] = green ? g : (redRow ? r : b);
        }
    return m;
}

} // namespace

TEST(CameraReaderKernels, ThreeColourMosaicBinsToItsColoursOnEveryKernel)
{
    // Mip 1 over 64 columns: the left edge, the inner and the right edge kernels all run; above
    // ISO 3200 the inner one averages three cells (0.3333 each: one below at most).
    const int rawW = 64, rawH = 40;
    const uint16_t R = 4000, G = 1000, B = 2500;
    for (int iso : {100, 6400}) {
        SCOPED_TRACE(iso);
        BinSetup s(rawW, rawH, 32, 12, 2, 1, iso, 1, 0);
        const std::vector<uint16_t> m = threeColours(rawW, rawH, 1, 0, R, G, B);
        RawData raw(m, rawW, true);
        ASSERT_TRUE(s.e.reader->runBin(raw, &s.tile));
        int checked = 0;
        for (int j = 0; j < 12; ++j) {
            const int Rrow = 2 * j; // gry 0: red rows even, the kernel's red row two on
            if (Rrow + 5 > rawH - 1)
                continue; // rows past the data stand in by their neighbours
            for (int i = -2; i < 34; ++i) {
                const int X = 2 * i; // grx 1: red where the column parity differs
                if (X < 0 || X >= rawW - 1)
                    continue;
                const uint16_t want[3] = {R, G, B};
                for (int c = 0; c < 3; ++c) {
                    const int v = s.img->at(c, i, j);
                    EXPECT_LE(std::abs(v - int(want[c])), iso > 3200 ? 1 : 0)
                        << "column " << i << " (raw " << X << ") row " << j << " plane " << c;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 100);
    }
}

TEST(CameraReaderKernels, MaskValueIsTheMedianOfItsWindowInsideThePaddedImage)
{
    // Centre 100 in a field of 120: the median of the 5 x 5 window is 120. Positions outside
    // the padded image take the centre value: at a corner most of the window lies outside.
    PlaneImage img(8, 8, 2);
    for (int c = 0; c < 3; ++c)
        for (int y = -2; y < 10; ++y)
            for (int x = -2; x < 10; ++x)
                img.scanLine16(y)[x + c * img.planeWords()] = 120;
    for (int c = 0; c < 3; ++c) {
        img.scanLine16(4)[4 + c * img.planeWords()] = 100;
        img.scanLine16(-2)[-2 + c * img.planeWords()] = 100;
    }
    EXPECT_EQ(calcMaskValue(&img, 4, 4, 2), 120.0f);
    // Window (-4..0) x (-4..0): 9 samples inside the padded image (8 of 120), 16 outside (100).
    EXPECT_EQ(calcMaskValue(&img, -2, -2, 2), 100.0f);
    // Window (-1..3): all inside, the centre (-1,-1) holds 120.
    EXPECT_EQ(calcMaskValue(&img, -1, -1, 2), 120.0f);
}

// Every edge row and column of the padded image counts as inside: a 3 x 3 window at the middle
// of each edge has six samples inside (five of 120 and its centre of 100) and three outside
// (the centre's 100), so its median is 120; an edge taken as outside would make it 100.
TEST(CameraReaderKernels, MaskWindowsAtEachEdgeOfThePaddedImageReadTheEdge)
{
    const struct
    {
        int row, column;
    } centres[] = {{4, 9}, {9, 4}, {4, -2}, {-2, 4}};
    for (const auto& at : centres) {
        SCOPED_TRACE(testing::Message() << "row " << at.row << " column " << at.column);
        PlaneImage img(8, 8, 2);
        for (int c = 0; c < 3; ++c) {
            for (int y = -2; y < 10; ++y)
                for (int x = -2; x < 10; ++x)
                    img.scanLine16(y)[x + c * img.planeWords()] = 120;
            img.scanLine16(at.row)[at.column + c * img.planeWords()] = 100;
        }
        EXPECT_EQ(calcMaskValue(&img, at.row, at.column, 1), 120.0f);
    }
}

TEST(CameraReaderKernels, AutoWhiteBalanceReadsWholePairsAndNeedsSomewhereToWrite)
{
    // 33 columns: the pair starting at the last column would take its second sample from the
    // next row (a blue site counted as red).
    const int W = 33, H = 32;
    Engine e([] {
        auto* d = new CameraDescriptor;
        d->setGrx(0);
        d->setGry(0);
        return d;
    }());
    e.reader->setRawWidth(W);
    e.reader->setRawHeight(H);
    e.reader->rawClipRect() = QRect(0, 0, W, H);
    const std::vector<uint16_t> m = threeColours(W, H, 0, 0, 500, 1000, 250);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> raw(createNewUint16Buffer());
    raw->allocate((unsigned long)m.size(), W);
    raw->seek(0);
    raw->copy(m.data(), (unsigned long)m.size());
    float gains[4] = {-1, -1, -1, -1};
    e.reader->calculateAutoWB(*raw, gains);
    EXPECT_EQ(gains[0], 2.0f);
    EXPECT_EQ(gains[3], 4.0f);
    EXPECT_EQ(gains[1], -1.0f);
    e.reader->calculateAutoWB(*raw, nullptr); // nothing to write to: nothing done
}

TEST(CameraReaderKernels, AHeldThumbnailIsReadFromItsOwnPlace)
{
    QTemporaryDir dir;
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "JPEG"));
    const QByteArray thumb("THUMBNAIL BYTES");
    const QString path = dir.filePath(QStringLiteral("t.raw"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(50, 'x'));
    f.write(thumb);
    f.write(jpeg);
    f.close();
    for (int length : {int(thumb.size()), 0}) {
        SCOPED_TRACE(length);
        Engine e(nullptr, path);
        e.reader->setPreviewOffset(50 + thumb.size());
        e.reader->setPreviewLength(jpeg.size());
        e.reader->setThumbnailOffset(50);
        e.reader->setThumbnailLength(length);
        char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(e.reader->extractJpegThumbnailDefault(&data, &size));
        const QByteArray got(data, size);
        delete[] data;
        // Without a length the thumbnail comes from the (small) preview.
        EXPECT_EQ(got, length ? thumb : jpeg);
    }
}

TEST(CameraReaderKernels, InvalidImageIsTheCrossOnBlack)
{
    Engine e;
    const int W = 64, H = 32;
    e.reader->setRawWidth(W);
    e.reader->setRawHeight(H);
    e.reader->setBitDepth(12);
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out(createNewUint16Buffer());
    out->allocate(W * H, W);
    const std::vector<uint16_t> garbage(size_t(W * H), 1234);
    out->seek(0);
    out->copy(garbage.data(), (unsigned long)garbage.size());
    e.reader->drawInvalidImage(*out);
    const std::vector<uint16_t> v = contents(*out);
    for (int r = 0; r < H; ++r)
        for (int x = 0; x < W; ++x) {
            const int c = int(double(r) * (double(W) / double(H)));
            const bool cross = (x >= c - 16 && x < c + 16) || (x >= W - c - 16 && x < W - c + 16);
            ASSERT_EQ(v[size_t(r * W + x)], cross ? 4095 : 0) << x << "," << r;
        }
}

namespace {
QStringList& captured()
{
    static QStringList s_lines;
    return s_lines;
}
void capture(QtMsgType, const QMessageLogContext&, const QString& text) { captured().append(text); }
} // namespace

TEST(CameraReaderKernels, CropValuesArePrintedInProfilerModeOnly)
{
    std::unique_ptr<Globals> own;
    if (!globals) {
        own.reset(new Globals);
        globals = own.get();
    }
    const bool was = globals->profilerMode;
    for (bool profiler : {false, true}) {
        SCOPED_TRACE(profiler);
        globals->profilerMode = profiler;
        Engine e;
        e.reader->setRawWidth(100);
        e.reader->setRawHeight(80);
        e.reader->rawClipRect() = QRect(QPoint(2, 3), QPoint(95, 74));
        captured().clear();
        QtMessageHandler old = qInstallMessageHandler(&capture);
        ExifList list;
        CameraImageExifList w(&list, false);
        e.reader->parseMaker(&w);
        qInstallMessageHandler(old);
        const QStringList crop = captured().filter(QStringLiteral("Current crop values"));
        if (!profiler) {
            EXPECT_TRUE(crop.isEmpty()) << crop.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(crop.size(), 1);
            EXPECT_TRUE(crop.first().endsWith(
                QStringLiteral("cropLeft=\"2\" cropTop=\"3\" cropRight=\"4\" cropBottom=\"5\"")))
                << crop.first().toStdString();
        }
    }
    globals->profilerMode = was;
    if (own)
        globals = nullptr;
}

TEST(CameraReaderKernels, ALengthTheFileCannotHoldIsRefusedBeforeAllocating)
{
    // A tiny file and an offset far past its end: 256 MB asked for. Run in a child, whose peak
    // resident size shows whether the buffer was made (and filled) before the refusal.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiny.raw"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789abcdef");
    f.close();
    Engine e(nullptr, path);
    const pid_t child = fork();
    if (child == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        char* data = reinterpret_cast<char*>(1);
        int size = 7;
        const bool ok = e.reader->extractRawData(BString(path), &data, &size, 256ll << 20, 512ll << 20);
        getrusage(RUSAGE_SELF, &after);
        const long grownKb = after.ru_maxrss - before.ru_maxrss;
        _exit(ok ? 2 : (data != nullptr || size != 0) ? 3 : grownKb > 64 * 1024 ? 4 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: accepted, 3: output left set, 4: the buffer was allocated";
}

TEST(CameraReaderKernels, ThePlugInTakenAsksItsEngineForTheCameraType)
{
    auto* d = new CameraDescriptor;
    d->setType(QStringLiteral("TYPEX"));
    Engine e(d);
    EXPECT_EQ(e.plugin->cameraSubType(), QStringLiteral("TYPEX"));
    EXPECT_EQ(e.plugin->cameraTypeKey(), QStringLiteral("TYPEX"));
}
