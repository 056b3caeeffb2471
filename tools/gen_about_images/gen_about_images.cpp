// Draws the about box's pictures. Usage:
//   gen_about_images <resources folder>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

const QColor kBlue(34, 89, 143);
const QColor kGrey(110, 110, 110);  // 5.1:1 on the about box's white

// The companion program's button: a hub with six spokes ending in dots, 20 by 24 pixels.
QImage companionIcon()
{
    QImage image(20, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(10, 12);
    p.setPen(QPen(kBlue, 1.4));
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI / 6 + i * M_PI / 3;
        const QPointF end = centre + QPointF(std::cos(a), std::sin(a)) * 7.0;
        p.drawLine(centre, end);
        p.setBrush(kBlue);
        p.drawEllipse(end, 1.8, 1.8);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 3.2, 3.2);
    return image;
}

// The credit of the face layer: a face outline and the layer's name, grey on transparent (it reads
// on the box's white as its other small texts do).
QImage faceLayerCredit()
{
    QImage image(220, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGrey, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(6, 4, 26, 32));
    p.setBrush(kGrey);
    p.drawEllipse(QPointF(14, 16), 1.8, 1.8);
    p.drawEllipse(QPointF(24, 16), 1.8, 1.8);
    p.setBrush(Qt::NoBrush);
    QPainterPath smile;
    smile.moveTo(13, 25);
    smile.quadTo(19, 30, 25, 25);
    p.drawPath(smile);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kGrey);
    p.drawText(QRectF(42, 0, 178, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Lumivant Face Layer"));
    return image;
}

bool save(const QImage& image, const QString& path)
{
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_about_images <resources folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!save(companionIcon(), out.filePath("images/HWL.png")) ||
        !save(faceLayerCredit(), out.filePath("images/face-layer-credit.png")))
        return 1;
    QFile qrc(out.filePath("about-images.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream(&qrc) << "<!-- Written by tools/gen_about_images; do not edit. -->\n<RCC>\n  <qresource prefix=\"/\">\n"
                      << "    <file>images/HWL.png</file>\n    <file>images/face-layer-credit.png</file>\n"
                      << "  </qresource>\n</RCC>\n";
    return qrc.error() == QFile::NoError ? 0 : 1;
}
