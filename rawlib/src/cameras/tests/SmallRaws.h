#pragma once
// Small raw files of the makers' families for the readers' tests, and numbers in a file's byte
// order.

// First: its writer has a member named as a Qt keyword.
#include "../../../testsupport/CameraRawFixture.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace smallraws {

// A 96 x 64 shot of the test photograph without a preview: quick to write, one of each case.
inline CameraRawFixture::Options options()
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    o.preview = false;
    return o;
}

// A NEF of 32 columns and `rows` rows, named `name` in `dir`, the photograph scaled to its height;
// none when the writer fails or gives the picture rows above or below.
inline QString writeNefOfRows(const QTemporaryDir& dir, const QString& name, int rows)
{
    CameraRawFixture::Options o = options();
    o.photo = o.photo.scaled(64, rows);
    o.width = 32;
    o.height = rows;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(name);
    if (!CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Nef), o, r) ||
        r.rawHeight != rows)
        return QString();
    return path;
}

// v as the n bytes a file of that byte order holds it in.
inline QByteArray word(bool big, uint32_t v, int n = 4)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[big ? n - 1 - i : i] = char(v >> (8 * i));
    return b;
}

} // namespace smallraws
