// make-bench-raw OUTPUT.EXT [WIDTH HEIGHT [PHOTO]]: writes a camera raw file of a real model of
// the family the extension names (cr2, nef, arw, orf, rw2, pef, srw) from one of the project's
// photographs scaled to WIDTH x HEIGHT (default 6000 x 4000, coffee.png), and beside it
// OUTPUT.png, the photograph it was made from, for comparing a development with it.
#include "../../rawlib/testsupport/CameraRawFixture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 && (args.size() < 3 || args.size() > 4)) {
        std::fprintf(stderr, "usage: make-bench-raw OUTPUT.EXT [WIDTH HEIGHT [PHOTO]]\n");
        return 2;
    }
    const QString ext = QFileInfo(args[0]).suffix().toLower();
    const CameraRawFixture::Camera* cam = nullptr;
    for (const CameraRawFixture::Camera& c : CameraRawFixture::cameras())
        if (ext == QLatin1String(c.extension))
            cam = &c;
    if (!cam) {
        std::fprintf(stderr, "make-bench-raw: no camera writes .%s files here\n", ext.toLocal8Bit().constData());
        return 2;
    }
    const int width = args.size() >= 3 ? args[1].toInt() : 6000, height = args.size() >= 3 ? args[2].toInt() : 4000;
    if (width < 16 || height < 16 || width > 12000 || height > 8000 || (width & 1) || (height & 1)) {
        std::fprintf(stderr, "make-bench-raw: WIDTH and HEIGHT must be even, 16 to 12000 and 8000\n");
        return 2;
    }
    const QString photoPath = args.size() >= 4 ? args[3] : QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png");
    const QImage photo(photoPath);
    if (photo.isNull()) {
        std::fprintf(stderr, "make-bench-raw: cannot read %s\n", QFile::encodeName(photoPath).constData());
        return 1;
    }
    CameraRawFixture::Options o;
    o.photo = photo.convertToFormat(QImage::Format_RGB888)
                  .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    CameraRawFixture::Result r;
    if (!CameraRawFixture::write(args[0], *cam, o, r)) {
        std::fprintf(stderr, "make-bench-raw: cannot write %s\n", QFile::encodeName(args[0]).constData());
        return 1;
    }
    if (!o.photo.save(args[0] + QStringLiteral(".png"))) {
        std::fprintf(stderr, "make-bench-raw: cannot write the reference photograph\n");
        return 1;
    }
    std::printf("%s %s, %d x %d raw samples, %d x %d visible\n", cam->make, cam->model, r.rawWidth, r.rawHeight,
                r.width, r.height);
    return 0;
}
