// A photograph taken on its side or upside down comes out upright: raw files of two makers'
// families and a DNG, written with the orientations 1, 3, 6 and 8, are developed by the staged
// lmv-develop into TIFFs turned by the orientation's auto-rotate value (size and marked
// corners, every pixel the unturned development's), with no orientation left for a viewer to
// apply again; LibRaw's flip gives back the file's orientation, mirrored ones too; and the
// versions lmv-import makes of them carry the auto-rotate value.

#include "../../../testsupport/CameraRawFixture.h"
#include "../../../testsupport/DngFixture.h"
#include "LmvDevelopRun.h"

#include "cameras/LibRawSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <tiffio.h>

#include <map>
#include <string>
#include <vector>

namespace {

enum class Kind { Nef, Pef, Orf, Dng };

const char* extensionOf(Kind k)
{
    return k == Kind::Nef ? "nef" : k == Kind::Pef ? "pef" : k == Kind::Orf ? "orf" : "dng";
}

// Grey, with a red block in the top-left corner and a blue one in the bottom-right corner.
QImage markedPhoto()
{
    QImage photo(64, 48, QImage::Format_RGB888);
    photo.fill(QColor(128, 128, 128));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            photo.setPixelColor(x, y, QColor(200, 40, 40));
            photo.setPixelColor(63 - x, 47 - y, QColor(40, 40, 200));
        }
    return photo;
}

// Sets the Orientation entry of a TIFF-structured file's first directory; false without one.
bool setOrientation(const QString& path, int orientation)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray b = f.readAll();
    const bool big = b.startsWith("MM");
    auto u16 = [&](int at) {
        const unsigned p = uchar(b[at]), q = uchar(b[at + 1]);
        return int(big ? (p << 8 | q) : (q << 8 | p));
    };
    const int ifd = big ? (u16(4) << 16 | u16(6)) : (u16(4) | u16(6) << 16);
    for (int i = 0, n = u16(ifd); i < n; ++i) {
        const int entry = ifd + 2 + i * 12;
        if (u16(entry) == 0x0112) {
            b[entry + 8] = char(big ? 0 : orientation);
            b[entry + 9] = char(big ? orientation : 0);
            return f.seek(0) && f.write(b) == b.size();
        }
    }
    return false;
}

// The raw file of `kind` with the marked photograph and `orientation`.
bool writeRaw(Kind kind, const QString& path, int orientation)
{
    if (kind == Kind::Dng) {
        DngFixture::Options o;
        o.photo = markedPhoto();
        o.orientation = orientation;
        DngFixture::Result r;
        return DngFixture::write(path, o, r);
    }
    using CameraRawFixture::Family;
    const CameraRawFixture::Camera* cam =
        CameraRawFixture::camera(kind == Kind::Nef ? Family::Nef : kind == Kind::Pef ? Family::Pef : Family::Orf);
    CameraRawFixture::Options o;
    o.photo = markedPhoto();
    CameraRawFixture::Result r;
    return cam && CameraRawFixture::write(path, *cam, o, r) && setOrientation(path, orientation);
}

// 'r', 'g' or 'b' for a pixel whose channel clearly leads, '.' for a grey one.
char colourAt(const Developed& d, int x, int y)
{
    const uint16_t* p = d.rgb.data() + (size_t(y) * size_t(d.width) + size_t(x)) * 3;
    const int top = p[0] >= p[1] && p[0] >= p[2] ? 0 : p[1] >= p[2] ? 1 : 2;
    const int low = std::min({p[0], p[1], p[2]});
    return p[top] - low > p[top] / 4 ? "rgb"[top] : '.';
}

// The colours 3 pixels in from the corners: top left, top right, bottom left, bottom right.
std::string corners(const Developed& d)
{
    const int r = d.width - 4, b = d.height - 4;
    return {colourAt(d, 3, 3), colourAt(d, r, 3), colourAt(d, 3, b), colourAt(d, r, b)};
}

// The TIFF's own orientation, 1 when it has none.
int tiffOrientation(const QString& path)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return -1;
    uint16_t o = 0;
    const int found = TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &o);
    TIFFClose(t);
    return found ? int(o) : 1;
}

struct Case
{
    int orientation;
    bool sideways;        // width and height exchanged
    const char* corners;  // as corners() gives them
};

// Orientation 6: the camera's top row is the photograph's right side (turned a quarter
// clockwise to stand upright); 8 the left side; 3 the bottom.
const Case kCases[] = {{1, false, "r..b"}, {3, false, "b..r"}, {6, true, ".rb."}, {8, true, ".br."}};

class RawOrientation : public ::testing::TestWithParam<Kind>
{
protected:
    QTemporaryDir dir;
    QString path(int orientation) const
    {
        return dir.filePath(QStringLiteral("o%1.%2").arg(orientation).arg(QLatin1String(extensionOf(GetParam()))));
    }
};

TEST_P(RawOrientation, DevelopsUprightByTheFileOrientation)
{
    ASSERT_TRUE(dir.isValid());
    std::map<int, Developed> developed;
    for (const Case& c : kCases) {
        ASSERT_TRUE(writeRaw(GetParam(), path(c.orientation), c.orientation)) << c.orientation;
        developed[c.orientation] = developWithLmvDevelop(path(c.orientation), dir.filePath(QStringLiteral("home")));
        const Developed& d = developed[c.orientation];
        ASSERT_EQ(d.exitCode, 0) << c.orientation << ": " << d.errors.toStdString();
        ASSERT_FALSE(d.rgb.empty()) << c.orientation;
    }
    const Developed& upright = developed[1];
    ASSERT_GT(upright.width, upright.height); // the photograph is wider than high
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.orientation);
        const Developed& d = developed[c.orientation];
        EXPECT_EQ(d.width, c.sideways ? upright.height : upright.width);
        EXPECT_EQ(d.height, c.sideways ? upright.width : upright.height);
        EXPECT_EQ(corners(d), c.corners);
        // The pixels are turned; an orientation tag would have a viewer turn them again.
        EXPECT_EQ(tiffOrientation(path(c.orientation) + QStringLiteral(".tif")), 1);
        if (d.width * d.height != upright.width * upright.height)
            continue;
        // Every pixel is the unturned development's, where the turn puts it.
        const int W = upright.width, H = upright.height;
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int tx = x, ty = y;
                if (c.orientation == 3) {
                    tx = W - 1 - x;
                    ty = H - 1 - y;
                } else if (c.orientation == 6) {
                    tx = H - 1 - y;
                    ty = x;
                } else if (c.orientation == 8) {
                    tx = y;
                    ty = W - 1 - x;
                }
                for (int p = 0; p < 3; ++p)
                    wrong += upright.rgb[(size_t(y) * size_t(W) + size_t(x)) * 3 + size_t(p)] !=
                             d.rgb[(size_t(ty) * size_t(d.width) + size_t(tx)) * 3 + size_t(p)];
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The versions lmv-import makes carry the turn, read back from the catalogue's settings.
TEST_P(RawOrientation, ImportedVersionsCarryTheAutoRotateValue)
{
    ASSERT_TRUE(dir.isValid());
    const QString photos = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(photos));
    for (const Case& c : kCases)
        ASSERT_TRUE(writeRaw(GetParam(), photos + QStringLiteral("/o%1.%2").arg(c.orientation).arg(QLatin1String(extensionOf(GetParam()))),
                             c.orientation));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const QString catalogue = dir.filePath(QStringLiteral("catalogue"));
    p.start(QStringLiteral(LMV_IMPORT), {QStringLiteral("import"), catalogue, photos});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString() << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();

    std::map<int, QString> versions; // orientation: version id
    const QRegularExpression line(QStringLiteral("^o(\\d)\\.\\w+: master \\d+, version (\\d+),"),
                                  QRegularExpression::MultilineOption);
    for (auto m = line.globalMatch(out); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        versions[found.captured(1).toInt()] = found.captured(2);
    }
    ASSERT_EQ(versions.size(), 4u) << out.toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("orientation-settings"));
        db.setDatabaseName(catalogue + QStringLiteral("/settings"));
        ASSERT_TRUE(db.open());
        const std::map<int, QString> turns = {{1, "0"}, {3, "2"}, {6, "3"}, {8, "1"}};
        for (const auto& v : versions) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select value from NewSettings where settingsID = ? and name = 'autorotate' and layer = 0"));
            q.addBindValue(v.second);
            ASSERT_TRUE(q.exec());
            ASSERT_TRUE(q.next()) << "orientation " << v.first;
            EXPECT_EQ(q.value(0).toString(), turns.at(v.first)) << "orientation " << v.first;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("orientation-settings"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RawOrientation, ::testing::Values(Kind::Nef, Kind::Pef, Kind::Orf, Kind::Dng),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(extensionOf(info.param)); });

// LibRaw's flip gives back the orientation the file was written with, the mirrored ones too.
TEST(RawOrientationFlip, GivesBackTheFileOrientation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = dir.filePath(QStringLiteral("o%1.nef").arg(orientation));
        ASSERT_TRUE(writeRaw(Kind::Nef, path, orientation));
        LibRawSource source;
        ASSERT_TRUE(source.openFile(path)) << source.error().toStdString();
        EXPECT_EQ(source.info().orientation, orientation);
    }
}

} // namespace
