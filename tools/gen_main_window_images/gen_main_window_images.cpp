// Draws the correction window's application icon and the home screen's drop pictures. Usage:
//   gen_main_window_images <resources folder>
// The drop pictures are drawn at twice their shown size: the window halves them on ordinary
// screens and shows them at full size on high-density ones.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

const QColor kAccent(70, 210, 242);

struct DropWords {
    const char* language;
    const char* first;
    const char* second;
};

const DropWords kDropWords[] = {
    {"de", "Fotos hier ablegen", "oder klicken, um Dateien zu öffnen"},
    {"en", "Drop photos here", "or click to open files"},
    {"es", "Suelte las fotos aquí", "o haga clic para abrir archivos"},
    {"fr", "Déposez vos photos ici", "ou cliquez pour ouvrir des fichiers"},
    {"zh", "将照片拖放到此处", "或点击打开文件"},
};

// Six overlapping blades around an open centre, as a lens diaphragm.
void drawAperture(QPainter& p, QPointF centre, double radius, const QColor& light, const QColor& dark)
{
    const int blades = 6;
    for (int i = 0; i < blades; ++i) {
        const double a = 2.0 * M_PI * i / blades;
        const double b = a + 2.0 * M_PI / blades;
        QPainterPath blade;
        blade.moveTo(centre + QPointF(std::cos(a), std::sin(a)) * radius);
        blade.lineTo(centre + QPointF(std::cos(b), std::sin(b)) * radius);
        blade.lineTo(centre + QPointF(std::cos(b + 1.1), std::sin(b + 1.1)) * radius * 0.42);
        blade.closeSubpath();
        QLinearGradient g(centre + QPointF(std::cos(a), std::sin(a)) * radius, centre);
        g.setColorAt(0.0, i % 2 ? light : light.darker(115));
        g.setColorAt(1.0, dark);
        p.setBrush(g);
        p.setPen(QPen(dark.darker(160), radius * 0.02));
        p.drawPath(blade);
    }
}

QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QLinearGradient back(frame.topLeft(), frame.bottomRight());
    back.setColorAt(0.0, QColor(58, 62, 70));
    back.setColorAt(1.0, QColor(24, 26, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(frame, size * 0.2, size * 0.2);
    const QPointF centre = frame.center();
    const double radius = size * 0.34;
    QRadialGradient ring(centre, radius * 1.1);
    ring.setColorAt(0.8, QColor(20, 20, 22));
    ring.setColorAt(1.0, QColor(90, 96, 104));
    p.setBrush(ring);
    p.drawEllipse(centre, radius * 1.1, radius * 1.1);
    drawAperture(p, centre, radius, kAccent, QColor(18, 70, 96));
    // The light through the opening.
    QRadialGradient glow(centre, radius * 0.4);
    glow.setColorAt(0.0, QColor(255, 255, 255, 230));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawEllipse(centre, radius * 0.4, radius * 0.4);
    return image;
}

QImage dropImage(const DropWords& words)
{
    const int width = 840, height = 520;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QPen dashes(kAccent, 6, Qt::DashLine, Qt::RoundCap);
    dashes.setDashPattern({4, 3});
    p.setPen(dashes);
    p.setBrush(QColor(255, 255, 255, 10));
    p.drawRoundedRect(QRectF(8, 8, width - 16, height - 16), 36, 36);

    // A photograph with an arrow falling into it.
    const QRectF photo(width / 2 - 110, 70, 220, 160);
    p.setPen(QPen(kAccent, 8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(photo, 14, 14);
    QPainterPath hills;
    hills.moveTo(photo.left() + 16, photo.bottom() - 16);
    hills.lineTo(photo.left() + 80, photo.top() + 80);
    hills.lineTo(photo.left() + 120, photo.top() + 115);
    hills.lineTo(photo.left() + 150, photo.top() + 90);
    hills.lineTo(photo.right() - 16, photo.bottom() - 16);
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(hills);
    p.drawEllipse(QPointF(photo.right() - 50, photo.top() + 45), 18, 18);
    QPainterPath arrow;
    const double x = width / 2.0;
    arrow.moveTo(x - 22, 10);
    arrow.lineTo(x + 22, 10);
    arrow.lineTo(x + 22, 48);
    arrow.lineTo(x + 46, 48);
    arrow.lineTo(x, 96);
    arrow.lineTo(x - 46, 48);
    arrow.lineTo(x - 22, 48);
    arrow.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 235));
    p.setPen(QPen(QColor(30, 30, 34), 4));
    p.drawPath(arrow);

    QFont big(QStringLiteral("Open Sans"));
    big.setPixelSize(56);
    big.setWeight(QFont::DemiBold);
    QFont small(QStringLiteral("Open Sans"));
    small.setPixelSize(38);
    p.setPen(QColor(235, 235, 235));
    p.setFont(big);
    p.drawText(QRectF(20, 270, width - 40, 90), Qt::AlignCenter, QString::fromUtf8(words.first));
    p.setPen(QColor(180, 180, 180));
    p.setFont(small);
    p.drawText(QRectF(20, 370, width - 40, 70), Qt::AlignCenter, QString::fromUtf8(words.second));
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
        std::fprintf(stderr, "usage: gen_main_window_images <resources folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QStringList files;
    if (!save(icon(256), out.filePath(QStringLiteral("images/lmv-icon.png"))))
        return 1;
    files << QStringLiteral("images/lmv-icon.png");
    for (const DropWords& words : kDropWords) {
        const QString name = QStringLiteral("Style/Images/drop-image_%1.png").arg(QLatin1String(words.language));
        if (!save(dropImage(words), out.filePath(name)))
            return 1;
        files << name;
    }
    QFile qrc(out.filePath(QStringLiteral("main-window-images.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream list(&qrc);
    list << "<!-- Written by tools/gen_main_window_images; do not edit. -->\n<RCC>\n  <qresource prefix=\"/\">\n";
    for (const QString& file : files)
        list << "    <file>" << file << "</file>\n";
    list << "  </qresource>\n</RCC>\n";
    return 0;
}
