// The staged lmv-develop on DNGs whose developed size falls on the pipe's tile grid (256
// pixels) and beside it: every one develops whole, at its own size, down to its last row; and
// with a disk slower than the rendering, every row in its place.
#include "../../../rawlib/testsupport/CameraRawFixture.h"
#include "../../../rawlib/testsupport/DngFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <tiffio.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A DNG of a w x h gradient that is bright everywhere (its last rows included), stored with the
// EXIF orientation given.
bool writeDng(const QString& path, int w, int h, int orientation = 1)
{
    DngFixture::Options o;
    o.orientation = orientation;
    o.width = w;
    o.height = h;
    o.cropX = o.cropY = 0;
    o.cropWidth = w;
    o.cropHeight = h;
    o.photo = QImage(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            o.photo.setPixel(x, y, qRgb(128 + x * 127 / w, 128 + y * 127 / h, 200));
    o.model = QStringLiteral("M (Typ 240)"); // a model the built-in DNG table knows
    o.reference = false;
    DngFixture::Result r;
    return DngFixture::write(path, o, r);
}

struct Tiff
{
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0;
    std::vector<uint16_t> lastRow;
    int jumpsAtTheLeftEdge = 0; // rows whose first pixel is far from the one beside it
    int jumpsAlongTheRows = 0; // rows but the last with two neighbours far apart
    int darkRightEdges = 0; // rows whose last pixel is dark (never rendered)
    std::vector<double> greenMeans; // of every row, top to bottom
    std::vector<uint16_t> pixels;   // every row, three samples a pixel
    int at(uint32_t x, uint32_t y, int c) const { return pixels[(size_t(y) * width + x) * 3 + size_t(c)]; }
};

bool readTiff(const QString& path, Tiff& t)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return false;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    bool ok = t.height > 0 && t.bits == 16 && t.samples == 3;
    if (ok) {
        t.lastRow.resize(size_t(TIFFScanlineSize(tif)) / 2);
        for (uint32_t y = 0; ok && y < t.height; ++y) {
            ok = TIFFReadScanline(tif, t.lastRow.data(), y, 0) == 1;
            t.pixels.insert(t.pixels.end(), t.lastRow.begin(), t.lastRow.begin() + std::min<size_t>(t.lastRow.size(), size_t(t.width) * 3));
            double green = 0;
            for (uint32_t x = 0; ok && x < t.width; ++x)
                green += t.lastRow[size_t(x) * 3 + 1];
            t.greenMeans.push_back(t.width ? green / t.width : 0);
            // The photograph is a smooth gradient: a row's first two pixels are nearly the same.
            for (int c = 0; ok && t.width > 1 && c < 3; ++c)
                if (std::abs(int(t.lastRow[size_t(c)]) - int(t.lastRow[size_t(3 + c)])) > 3000) {
                    ++t.jumpsAtTheLeftEdge;
                    break;
                }
            // Nor any two neighbours further along: every tile's pixels in their own columns, each
            // sample from its own plane, the last row's too.
            bool jump = false;
            for (uint32_t x = 1; ok && x < t.width; ++x)
                for (int c = 0; c < 3; ++c)
                    jump |= std::abs(int(t.lastRow[size_t(x) * 3 + c]) - int(t.lastRow[size_t(x - 1) * 3 + c])) > 3000;
            t.jumpsAlongTheRows += jump;
            if (ok && t.width > 0 && t.lastRow[size_t(t.width - 1) * 3 + 1] < 4000)
                ++t.darkRightEdges;
        }
    }
    TIFFClose(tif);
    return ok;
}

// The strips go to the disk on a thread of their own while the next row of tiles is gathered: a
// disk that holds up every write gets each row in its place, not one gathered after it, and the
// same file as a disk at its own pace.
TEST(LmvDevelopSizes, ADiskSlowerThanTheRenderingGetsEveryRowInItsPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString dng = dir.filePath(QStringLiteral("in.dng"));
    const QString plain = dir.filePath(QStringLiteral("out/plain.tif")), slow = dir.filePath(QStringLiteral("out/slow.tif"));
    ASSERT_TRUE(writeDng(dng, 512, 700)); // three rows of tiles
    const auto develop = [&](const QString& out, bool slowly) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        if (slowly) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LMV_SLOW_WRITES));
            env.insert(QStringLiteral("LMV_TEST_SLOW_WRITES_IN"), dir.filePath(QStringLiteral("out")));
        }
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_DEVELOP), {dng, out});
        EXPECT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    };
    develop(plain, false);
    develop(slow, true);
    // The photograph's green rises from its top to its bottom, and so does every row's mean.
    Tiff t;
    ASSERT_TRUE(readTiff(slow, t));
    const std::vector<double>& means = t.greenMeans;
    ASSERT_EQ(means.size(), size_t(700));
    int outOfPlace = 0;
    for (size_t y = 1; y < means.size(); ++y)
        if (means[y] < means[y - 1] - 300)
            ++outOfPlace;
    EXPECT_EQ(outOfPlace, 0);
    EXPECT_GT(means.back() - means.front(), 3000);
    QFile a(slow), b(plain);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(LmvDevelopSizes, SizesOnAndBesideTheTileGridDevelopWhole)
{
    const struct
    {
        int width, height, mip;
        uint32_t outWidth, outHeight;
    } cases[] = {
        {512, 256, 0, 512, 256},  // one row of tiles exactly
        {300, 512, 0, 300, 512},  // two rows exactly
        {640, 512, 1, 320, 256},  // one row at mip 1
        {642, 514, 1, 321, 257},  // odd sizes at mip 1: a last row and column past a tile
        {1030, 522, 2, 258, 131}, // mip 2, two pixels past a tile
        {642, 514, 1, 321, 257},  // odd sizes at mip 1: a last row and column past a tile
        {1030, 522, 2, 258, 131}, // mip 2, two pixels past a tile and a row of one pixel
        {300, 258, 0, 300, 258},  // two rows, the second two pixels high
        {256, 254, 0, 256, 254},  // just short of one row
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at mip " << c.mip);
        const QString dng = dir.filePath(QStringLiteral("in.dng")), out = dir.filePath(QStringLiteral("out.tif"));
        ASSERT_TRUE(writeDng(dng, c.width, c.height));
        QFile::remove(out);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(v), dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LMV_DEVELOP), {dng, out, QString::number(c.mip)});
        ASSERT_TRUE(p.waitForFinished(-1));
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        Tiff t;
        ASSERT_TRUE(readTiff(out, t));
        EXPECT_EQ(t.width, c.outWidth);
        EXPECT_EQ(t.height, c.outHeight);
        // The last row was rendered: the photograph is bright there, a frame left unfilled is 0.
        ASSERT_EQ(t.lastRow.size(), size_t(3) * t.width);
        uint64_t sum = 0;
        for (uint16_t v : t.lastRow)
            sum += v;
        EXPECT_GT(sum / t.lastRow.size(), 4000u);
        // Each tile's rows land in their own place: nothing of a tile's right neighbour (or of the
        // next row) in a row's first pixel.
        EXPECT_EQ(t.jumpsAtTheLeftEdge, 0);
        EXPECT_EQ(t.jumpsAlongTheRows, 0);
        EXPECT_EQ(t.darkRightEdges, 0);
        // The green rises to the bottom: the last row is no darker than the one above it.
        ASSERT_GE(t.greenMeans.size(), size_t(2));
        EXPECT_GT(t.greenMeans.back(), t.greenMeans[t.greenMeans.size() - 2] - 300);
    }
}

// The first and last rows and columns of a reduced size show what the whole size shows there:
// each pixel is near the mean of its block of the whole-size development (the inner pixels are
// within a few hundred levels of theirs).
TEST(LmvDevelopSizes, EdgesOfAReducedSizeShowWhatTheWholeSizeShows)
{
    const struct
    {
        int width, height, mip;
    } cases[] = {
        {640, 512, 1},
        {642, 514, 1}, // a last row and column of half a block
        {1030, 522, 2},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at mip " << c.mip);
        const QString dng = dir.filePath(QStringLiteral("in.dng"));
        ASSERT_TRUE(writeDng(dng, c.width, c.height));
        Tiff levels[2];
        for (int k = 0; k < 2; ++k) {
            const QString out = dir.filePath(QStringLiteral("out") + QString::number(k) + QStringLiteral(".tif"));
            QFile::remove(out);
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                env.insert(QLatin1String(v), dir.path());
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(LMV_DEVELOP), {dng, out, QString::number(k ? c.mip : 0)});
            ASSERT_TRUE(p.waitForFinished(-1));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
            ASSERT_TRUE(readTiff(out, levels[k]));
        }
        const Tiff &whole = levels[0], &reduced = levels[1];
        const int scale = 1 << c.mip;
        int far = 0;
        for (uint32_t y = 0; y < reduced.height; ++y)
            for (uint32_t x = 0; x < reduced.width; ++x) {
                if (x > 0 && y > 0 && x + 1 < reduced.width && y + 1 < reduced.height)
                    continue;
                for (int ch = 0; ch < 3; ++ch) {
                    // The block of whole-size pixels the reduced one stands for, inside the picture.
                    int64_t sum = 0, n = 0;
                    for (uint32_t v = y * scale; v < std::min<uint32_t>((y + 1) * scale, whole.height); ++v)
                        for (uint32_t u = x * scale; u < std::min<uint32_t>((x + 1) * scale, whole.width); ++u) {
                            sum += whole.at(u, v, ch);
                            ++n;
                        }
                    ASSERT_GT(n, 0);
                    if (std::abs(reduced.at(x, y, ch) - int(sum / n)) > 1000) {
                        ++far;
                        ADD_FAILURE() << "pixel " << x << "," << y << " plane " << ch << ": " << reduced.at(x, y, ch)
                                      << " against " << sum / n;
                        break;
                    }
                }
                if (far > 10)
                    return;
            }
    }
}

} // namespace

namespace {

// An earlier file of the output's name is replaced by the developed TIFF, and nothing else is left
// beside it (no temporary, no file of another name).
TEST(LmvDevelopSizes, AnEarlierFileOfTheOutputsNameIsReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dng = dir.filePath(QStringLiteral("in.dng")), out = dir.filePath(QStringLiteral("out.tif"));
    ASSERT_TRUE(writeDng(dng, 300, 200));
    {
        QFile earlier(out);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier file");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), dir.filePath(QStringLiteral("xdg")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LMV_DEVELOP), {dng, out});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    Tiff t;
    ASSERT_TRUE(readTiff(out, t));
    EXPECT_EQ(t.width, 300u);
    EXPECT_EQ(t.height, 200u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              QStringList({QStringLiteral("in.dng"), QStringLiteral("out.tif")}));
}

} // namespace

namespace {

struct Developed
{
    int status = -1;
    QByteArray out, err;
};

Developed develop(const QTemporaryDir& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), home.filePath(QStringLiteral("xdg")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LMV_DEVELOP), args);
    Developed d;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return d;
    d.status = p.exitCode();
    d.out = p.readAllStandardOutput();
    d.err = p.readAllStandardError();
    return d;
}

// A photograph stored turned (EXIF orientation 3, 6 or 8) is written upright, over several tiles
// each way: its sides exchanged where it lies on its side, and every pixel the upright
// development's, where the turn puts it. The run's line gives the size written.
TEST(LmvDevelopSizes, ATurnedPhotographIsWrittenUprightEveryPixelInItsPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int W = 300, H = 270; // two tiles each way, the second part-filled
    const int orientations[] = {1, 3, 6, 8};
    Tiff developed[9];
    for (const int o : orientations) {
        SCOPED_TRACE(o);
        const QString dng = dir.filePath(QStringLiteral("o%1.dng").arg(QString::number(o)));
        const QString out = dir.filePath(QStringLiteral("o%1.tif").arg(QString::number(o)));
        ASSERT_TRUE(writeDng(dng, W, H, o));
        const Developed d = develop(dir, {dng, out});
        ASSERT_EQ(d.status, 0) << d.err.constData();
        const bool sideways = o == 6 || o == 8;
        EXPECT_EQ(d.out, QFile::encodeName(out) + ": " + QByteArray::number(sideways ? H : W) + "x" +
                             QByteArray::number(sideways ? W : H) + " at mip 0\n");
        ASSERT_TRUE(readTiff(out, developed[o]));
        EXPECT_EQ(developed[o].width, uint32_t(sideways ? H : W));
        EXPECT_EQ(developed[o].height, uint32_t(sideways ? W : H));
    }
    const Tiff& upright = developed[1];
    ASSERT_EQ(upright.pixels.size(), size_t(W) * H * 3);
    for (const int o : {3, 6, 8}) {
        SCOPED_TRACE(o);
        const Tiff& t = developed[o];
        ASSERT_EQ(t.pixels.size(), upright.pixels.size());
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // 3: the bottom row was the camera's top; 6: its right side; 8: its left side.
                const int tx = o == 3 ? W - 1 - x : o == 6 ? H - 1 - y : y;
                const int ty = o == 3 ? H - 1 - y : o == 6 ? x : W - 1 - x;
                for (int c = 0; c < 3; ++c)
                    wrong += upright.at(uint32_t(x), uint32_t(y), c) != t.at(uint32_t(tx), uint32_t(ty), c);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A turned photograph, gathered whole before it is written, to a name longer than its folder takes:
// refused with the reason as an upright one is, and nothing is written.
TEST(LmvDevelopSizes, ATurnedPhotographToANameTooLongIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dng = dir.filePath(QStringLiteral("turned.dng"));
    ASSERT_TRUE(writeDng(dng, 300, 200, 6));
    const QString out = dir.filePath(QString(300, QLatin1Char('a')) + QStringLiteral(".tif"));
    const Developed d = develop(dir, {dng, out});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.err, "lmv-develop: the TIFF could not be written: its name is too long (304 bytes; the folder "
                     "takes names of at most 255)\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"turned.dng"}));
}

// The run's one line names the TIFF, the size and the mip level written; a camera raw's says
// which white it was developed with, a DNG's does not.
TEST(LmvDevelopSizes, TheRunsLineGivesTheSizeTheMipAndACameraRawsWhite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dng = dir.filePath(QStringLiteral("in.dng"));
    ASSERT_TRUE(writeDng(dng, 300, 200));
    const QString nef = dir.filePath(QStringLiteral("in.nef"));
    CameraRawFixture::Options o;
    o.photo = QImage(64, 48, QImage::Format_RGB888);
    o.photo.fill(QColor(140, 120, 100));
    CameraRawFixture::Result made;
    const CameraRawFixture::Camera* camera = CameraRawFixture::camera(CameraRawFixture::Family::Nef);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(CameraRawFixture::write(nef, *camera, o, made));
    const struct
    {
        QString input;
        int mip;
        QByteArray line; // after the TIFF's name
    } cases[] = {
        {dng, 0, ": 300x200 at mip 0"},
        {dng, 1, ": 150x100 at mip 1"},
        {dng, 2, ": 75x50 at mip 2"},
        {nef, 0, ": 64x48 at mip 0, white: as shot"},
    };
    // Writing a trial DNG says so too.
    const QString trial = dir.filePath(QStringLiteral("trial.dng"));
    const Developed generated = develop(dir, {QStringLiteral("generate"), trial});
    ASSERT_EQ(generated.status, 0) << generated.err.constData();
    EXPECT_EQ(generated.out, QFile::encodeName(trial) + ": 640x480 DNG of a colour gradient written\n");
    EXPECT_EQ(generated.err, QByteArray());
    EXPECT_TRUE(QFileInfo(trial).size() > 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.toStdString() << " at mip " << c.mip);
        const QString out = dir.filePath(QStringLiteral("out%1.tif").arg(QString::number(c.mip)));
        const Developed d = develop(dir, {c.input, out, QString::number(c.mip)});
        ASSERT_EQ(d.status, 0) << d.err.constData();
        EXPECT_EQ(d.out, QFile::encodeName(out) + c.line + "\n");
        EXPECT_EQ(d.err, QByteArray());
    }
}

} // namespace

namespace {

// The largest resident size, in bytes, of one run of the staged program (its output is dropped);
// -1 if it could not be started or did not end with status 0.
long long developedPeakBytes(const QTemporaryDir& home, const QString& in, const QString& out)
{
    const QByteArray program = QByteArrayLiteral(LMV_DEVELOP), a = QFile::encodeName(in), b = QFile::encodeName(out);
    const QByteArray xdg = QFile::encodeName(home.filePath(QStringLiteral("xdg")));
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) && std::strncmp(*e, "XDG_DATA_HOME=", 14) && std::strncmp(*e, "XDG_CACHE_HOME=", 15))
            env.emplace_back(*e);
    for (const char* v : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="})
        env.push_back(QByteArray(v) + xdg);
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(a.constData()), const_cast<char*>(b.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage use = {};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return (long long)use.ru_maxrss * 1024;
}

} // namespace

// An upright photograph is written as its rows arrive, a turned one is gathered whole first: the
// turned one holds one copy of the picture more than the upright one (less the upright one's two
// bands), never two. The second band is for an upright one only.
TEST(LmvDevelopSizes, ATurnedPhotographIsHeldOnceWhileItIsGathered)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int W = 4000, H = 3000;
    const long long picture = (long long)W * H * 3 * 2; // 16-bit RGB
    ASSERT_TRUE(writeDng(dir.filePath(QStringLiteral("upright.dng")), W, H, 1));
    ASSERT_TRUE(writeDng(dir.filePath(QStringLiteral("turned.dng")), W, H, 3));
    const long long upright = developedPeakBytes(dir, dir.filePath(QStringLiteral("upright.dng")), dir.filePath(QStringLiteral("upright.tif")));
    const long long turned = developedPeakBytes(dir, dir.filePath(QStringLiteral("turned.dng")), dir.filePath(QStringLiteral("turned.tif")));
    ASSERT_GT(upright, 0);
    ASSERT_GT(turned, 0);
    EXPECT_LT(turned - upright, picture * 4 / 3) << "upright " << upright << ", turned " << turned;
}
