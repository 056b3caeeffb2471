// The staged lmv-develop writes the same TIFF, byte for byte, for a raw file of each kind it
// reads (DNG strips, tiles, packed samples under a curve and lossless JPEG, a turned DNG, and
// LibRaw's PEF and ARW), whatever the number of cores it is given (CORES) and from one run to the
// next; and those bytes are the ones it wrote before its speed work (the digests below). Sizes
// that are no multiple of a tile or a strip put partial tiles on the right and bottom edges.
#include "../../../testsupport/CameraRawFixture.h"
#include "../../../testsupport/DngFixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");

struct Case
{
    const char* name;
    const char* file;   // the raw file's name (its extension picks the writer)
    const char* digest; // MD5 of the TIFF
    DngFixture::Storage storage;
    bool tiled;
    int orientation;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The photograph scaled to an awkward size, so tiles and strips end short of the edges.
QImage photo()
{
    return QImage(kPhotos + QStringLiteral("coffee.png"))
        .convertToFormat(QImage::Format_RGB888)
        .scaled(1138, 762, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool writeRaw(const Case& c, const QString& path)
{
    const QString ext = QString::fromLatin1(c.file).section(QLatin1Char('.'), -1);
    if (ext == QLatin1String("dng")) {
        DngFixture::Options o;
        o.photo = photo();
        o.width = o.photo.width();
        o.height = o.photo.height();
        o.cropX = o.cropY = 0;
        o.cropWidth = o.width;
        o.cropHeight = o.height;
        o.storage = c.storage;
        o.tiled = c.tiled;
        o.tileWidth = o.tileHeight = 144;
        o.rowsPerStrip = 48;
        o.orientation = c.orientation;
        o.reference = false;
        o.model = QStringLiteral("M (Typ 240)");
        DngFixture::Result r;
        return DngFixture::write(path, o, r);
    }
    for (const CameraRawFixture::Camera& cam : CameraRawFixture::cameras())
        if (ext == QLatin1String(cam.extension)) {
            CameraRawFixture::Options o;
            o.photo = photo();
            CameraRawFixture::Result r;
            return CameraRawFixture::write(path, cam, o, r);
        }
    return false;
}

// The digest of the TIFF lmv-develop writes of `raw` given `cores` (empty: the machine's).
QByteArray develop(const QString& raw, const QString& home, const QByteArray& cores, QString& errors)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), home);
    env.remove(QStringLiteral("CORES"));
    if (!cores.isEmpty())
        env.insert(QStringLiteral("CORES"), QString::fromLatin1(cores));
    p.setProcessEnvironment(env);
    const QString out = raw + QStringLiteral(".tif");
    QFile::remove(out);
    p.start(QStringLiteral(LMV_DEVELOP), {raw, out});
    if (!p.waitForFinished(-1)) {
        p.kill();
        p.waitForFinished();
    }
    errors = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()
                                       : QByteArray();
}

class DevelopIdenticalOutputs : public ::testing::TestWithParam<Case>
{
};

TEST_P(DevelopIdenticalOutputs, SameBytesOnAnyCoresAndRunAsBefore)
{
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raw = dir.filePath(QLatin1String(c.file));
    ASSERT_TRUE(writeRaw(c, raw));
    for (const QByteArray& cores : {QByteArray(), QByteArray("1"), QByteArray("3"), QByteArray()}) {
        QString errors;
        const QByteArray digest = develop(raw, dir.path(), cores, errors);
        EXPECT_EQ(digest.toStdString(), std::string(c.digest)) << "CORES=" << cores.constData() << " " << qPrintable(errors);
    }
}

const Case kCases[] = {
    {"DngStrips16", "strips.dng", "9bd679513ee82a673cea42519b611476", DngFixture::Storage::Uncompressed16, false, 1},
    {"DngTiles16Turned", "turned.dng", "2d14406d12b765d000a191435f1fd086", DngFixture::Storage::Uncompressed16, true, 6},
    {"DngPacked12Curve", "packed.dng", "e0f1e70c936f8266c60bc1259cae0ad7", DngFixture::Storage::Packed12Curve, false, 1},
    {"DngLosslessJpegTiles", "ljpeg.dng", "05090eff506e4d8b35b508381cad4d06", DngFixture::Storage::LosslessJpeg, true, 8},
    {"Pef", "photo.pef", "1fa8514e9254f95fe57558039bb7987f", DngFixture::Storage::Uncompressed16, false, 1},
    {"Arw", "photo.arw", "7db0abf0bf8c51245171d44b48cb7bb6", DngFixture::Storage::Uncompressed16, false, 1},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DevelopIdenticalOutputs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
