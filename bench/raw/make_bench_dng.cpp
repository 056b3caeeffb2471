// make-bench-dng [--one-strip] OUTPUT.dng [WIDTH HEIGHT [PHOTO [MODEL]]]: writes a DNG of a camera
// that no table lists (baseline DNG tags only, 16-bit samples in strips of 64 rows, or with
// --one-strip all rows in one strip, as writers that do not tile make them) from one of the
// project's photographs scaled to WIDTH x HEIGHT (default 6000 x 4000, coffee.png), and beside it
// OUTPUT.png, the photograph it was made from, for comparing a development with it.
#include "../../rawlib/testsupport/DngFixture.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool oneStrip = !args.isEmpty() && args[0] == QLatin1String("--one-strip");
    if (oneStrip)
        args.removeFirst();
    if (args.size() != 1 && (args.size() < 3 || args.size() > 5)) {
        std::fprintf(stderr, "usage: make-bench-dng [--one-strip] OUTPUT.dng [WIDTH HEIGHT [PHOTO [MODEL]]]\n");
        return 2;
    }
    const int width = args.size() >= 3 ? args[1].toInt() : 6000, height = args.size() >= 3 ? args[2].toInt() : 4000;
    if (width < 16 || height < 16 || width > 20000 || height > 20000 || (width & 1) || (height & 1)) {
        std::fprintf(stderr, "make-bench-dng: WIDTH and HEIGHT must be even, 16 to 20000\n");
        return 2;
    }
    const QString photoPath = args.size() >= 4 ? args[3] : QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png");
    const QImage photo(photoPath);
    if (photo.isNull()) {
        std::fprintf(stderr, "make-bench-dng: cannot read %s\n", QFile::encodeName(photoPath).constData());
        return 1;
    }
    DngFixture::Options o;
    o.photo = photo.convertToFormat(QImage::Format_RGB888)
                  .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    o.width = width;
    o.height = height;
    o.cropX = o.cropY = 0;
    o.cropWidth = width;
    o.cropHeight = height;
    // One strip: at least the raw image's rows (the active area and its margins).
    o.rowsPerStrip = oneStrip ? height + o.marginTop + o.marginBottom : 64;
    o.reference = false;
    o.model = args.size() >= 5 ? args[4] : QStringLiteral("Bench Camera 24");
    DngFixture::Result r;
    if (!DngFixture::write(args[0], o, r)) {
        std::fprintf(stderr, "make-bench-dng: cannot write %s\n", QFile::encodeName(args[0]).constData());
        return 1;
    }
    // The photograph as stored: the active area, of which the default crop is all.
    if (!o.photo.save(args[0] + QStringLiteral(".png"))) {
        std::fprintf(stderr, "make-bench-dng: cannot write the reference photograph\n");
        return 1;
    }
    return 0;
}
