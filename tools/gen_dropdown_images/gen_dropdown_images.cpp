// Draws the drop-down entry pictures of the tool panels. Usage:
//   gen_dropdown_images <look table folder> <output folder>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>
#include <QVector>

#include <cmath>
#include <cstdio>

namespace {
// One row of the picture list. The feature and entry texts go into the file names exactly as
// written, so changing either renames the pictures and their resource paths.
struct Entry {
    const char* feature;
    const char* entry;
    const char* table;  // relative to the look table folder; null: a plain pictogram
    const char* word;   // the entry's name as the list shows it (for reading the table)
};

// Each row yields four files, plain and active at two scales, and their order here is their order
// in dropdown.qrc. Keep each feature and entry pair unique, or a later row overwrites an earlier
// row's pictures.
const Entry kEntries[] = {
    {"SKYENHANCE", "Royal", "sky/Royal.cube", nullptr},
    {"SKYENHANCE", "Cerulean", "sky/Cerulean.cube", nullptr},
    {"SKYENHANCE", "Aquamarine", "sky/Aquamarine.cube", nullptr},
    {"SKYENHANCE", "NightEnhance", "sky/NightEnhance.cube", nullptr},
    {"SKYENHANCE", "NightSky", "sky/NightSky.cube", nullptr},
    {"SKYENHANCE", "Sunset", "sky/Sunset.cube", nullptr},
    {"GREENFOLIAGE", "MaxGreen", "foliage/green/MaxGreen.cube", nullptr},
    {"GREENFOLIAGE", "Goldenrod", "foliage/green/Goldenrod.cube", nullptr},
    {"GREENFOLIAGE", "Evergreen", "foliage/green/Evergreen.cube", nullptr},
    {"GREENFOLIAGE", "TropicalJungle", "foliage/green/TropicalJungle.cube", nullptr},
    {"GREENFOLIAGE", "ForestGreen", "foliage/green/ForestGreen.cube", nullptr},
    {"BROWNFOLIAGE", "Mahogany", "foliage/brown/Mahogany.cube", nullptr},
    {"BROWNFOLIAGE", "BurntSienna", "foliage/brown/BurntSienna.cube", nullptr},
    {"BROWNFOLIAGE", "Sepia", "foliage/brown/Sepia.cube", nullptr},
    {"BROWNFOLIAGE", "Clay", "foliage/brown/Clay.cube", nullptr},
    {"BROWNFOLIAGE", "Autumn", "foliage/brown/Autumn.cube", nullptr},
    {"NOISE", "Default", nullptr, "Default"},
    {"NOISE", "Face", nullptr, "Portrait"},
    {"NOISE", "NightSky", nullptr, "Night"},
    {"NOISE", "CameraPhone", nullptr, "Phone"},
    {"NOISE", "Strongest", nullptr, "Strongest"},
    {"LIPS", "Fine", nullptr, "Fine"},
    {"LIPS", "Medium", nullptr, "Medium"},
    {"LIPS", "Coarse", nullptr, "Coarse"},
    {"EYES", "Umbrella", nullptr, "Umbrella"},
    {"EYES", "Ringlight", nullptr, "Ringlight"},
    {"EYES", "Softbox", nullptr, "Softbox"},
    {"EYES", "BeautyDish", nullptr, "Beauty Dish"},
    {"EYES", "Outdoors", nullptr, "Outdoors"},
    {"SKINTONINGAREA", "Face", nullptr, "Face Only"},
    {"SKINTONINGAREA", "FullBody", nullptr, "Full Body"},
    // The skin panel shows the first two smoothing-type pictures crossed over ("Subtle" shows
    // "_Default", "Default" shows "_Subtle"); the words name the entry that shows each.
    {"SKINSMOOTHINGTYPE", "Default", nullptr, "Subtle"},
    {"SKINSMOOTHINGTYPE", "Subtle", nullptr, "Default"},
    {"SKINSMOOTHINGTYPE", "Smooth", nullptr, "Super Smooth"},
};

const QColor kAccent(0xF5, 0xA6, 0x23);

struct Table {
    int size = 0;
    QVector<float> rgb;  // red fastest, as ".cube" files list them
    // Guards the indexing in apply(): there must be exactly three floats per grid point, so a size
    // of 17 needs 17 * 17 * 17 * 3 = 14739. The default size of 0 fails, which is how readTable()
    // reports a file it could not open.
    bool valid() const { return size > 1 && rgb.size() == size * size * size * 3; }
    // Looks a colour up by trilinear interpolation between the eight grid points around it. Call
    // it only on a valid() table, as nothing here checks the indices against the data.
    QRgb apply(QRgb in) const
    {
        const float c[3] = {qRed(in) / 255.0f, qGreen(in) / 255.0f, qBlue(in) / 255.0f};
        int i0[3], i1[3];
        float f[3];
        for (int k = 0; k < 3; ++k) {
            const float x = c[k] * float(size - 1);
            // With size 17, a channel of 128 gives x = 8.03, so points 8 and 9 with fraction 0.03.
            // A channel of 255 gives x = 16, where the clamp keeps the upper point at 16 instead
            // of past the end; its fraction is 0, so the result is unaffected.
            i0[k] = std::min(int(x), size - 1);
            i1[k] = std::min(i0[k] + 1, size - 1);
            f[k] = x - float(i0[k]);
        }
        float out[3] = {0, 0, 0};
        // Bits 0, 1 and 2 of corner pick the upper point for red, green and blue. Corner 5 takes
        // upper red, lower green and upper blue, weighted f[0] * (1 - f[1]) * f[2]; the eight
        // weights add up to 1.
        for (int corner = 0; corner < 8; ++corner) {
            const int r = corner & 1 ? i1[0] : i0[0], g = corner & 2 ? i1[1] : i0[1], b = corner & 4 ? i1[2] : i0[2];
            const float w = (corner & 1 ? f[0] : 1 - f[0]) * (corner & 2 ? f[1] : 1 - f[1]) * (corner & 4 ? f[2] : 1 - f[2]);
            // For size 17 and r, g, b = 1, 2, 3 this is ((3 * 17 + 2) * 17 + 1) * 3 = 2706.
            const int at = ((b * size + g) * size + r) * 3;
            for (int k = 0; k < 3; ++k)
                out[k] += w * rgb[at + k];
        }
        // Table values may lie outside 0 to 1, and qRgb keeps just the low eight bits: without the
        // clamp 1.2 would become 306 and wrap round to 50.
        auto byte = [](float v) { return int(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); };
        return qRgb(byte(out[0]), byte(out[1]), byte(out[2]));
    }
};

Table readTable(const QString& path)
{
    Table t;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return t;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // The domain lines are passed over, so apply() takes its input to run from 0 to 1.
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(QLatin1String("TITLE")) ||
            line.startsWith(QLatin1String("DOMAIN")))
            continue;
        if (line.startsWith(QLatin1String("LUT_3D_SIZE"))) {
            t.size = line.section(' ', 1, 1, QString::SectionSkipEmpty).toInt();
            continue;
        }
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        // Lines with another number of fields add nothing; rows lost that way show up as a wrong
        // count in valid().
        if (parts.size() == 3)
            for (const QString& p : parts)
                t.rgb.append(p.toFloat());
    }
    return t;
}

// A strip of sky, foliage, earth and skin tones, the colours the looks act on.
QImage sampleStrip(QSize size)
{
    // Format_RGB32 holds one QRgb per pixel, which main() relies on when it casts the scan lines.
    // The new image's pixels are uninitialised, so the two fills must cover it all.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h * 0.55);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(170, 200, 230));
    p.fillRect(QRect(0, 0, w, int(h * 0.55)), sky);
    QLinearGradient ground(0, 0, w, 0);
    ground.setColorAt(0.0, QColor(50, 110, 40));
    ground.setColorAt(0.35, QColor(120, 150, 50));
    ground.setColorAt(0.65, QColor(150, 95, 55));
    ground.setColorAt(1.0, QColor(215, 170, 140));
    // Both bands use the same truncated height, so they meet without a gap: a height of 50 splits
    // into 27 rows of sky and 23 of ground.
    p.fillRect(QRect(0, int(h * 0.55), w, h - int(h * 0.55)), ground);
    p.end();
    return image;
}

// A plain mark at the right, clear of the band where the list writes the entry's name: a picture
// that carried the word as well showed every name twice, one over the other.
QImage pictogram(QSize size, int scale)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(58, 58, 58));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 1.5 * scale));
    // At scale 1 the circle is centred on (125, 25) and spans x from 113 to 137.
    p.drawEllipse(QPointF(size.width() - 25.0 * scale, size.height() / 2.0), 12.0 * scale, 12.0 * scale);
    return image;
}

// The image comes by value, and painting detaches it from the caller's, so main() can still save
// the unframed picture.
QImage withFrame(QImage image, int scale)
{
    QPainter p(&image);
    p.setPen(QPen(kAccent, 2.0 * scale));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edge, so insetting by half its width keeps the whole
    // frame inside: at scale 1 it covers the outer 2 pixels.
    p.drawRect(QRectF(scale, scale, image.width() - 2.0 * scale, image.height() - 2.0 * scale));
    return image;
}
}  // namespace

int main(int argc, char** argv)
{
    // Qt removes the options it knows, such as -platform, from argc and argv here, so the
    // arguments are counted afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_dropdown_images <look table folder> <output folder>\n");
        return 2;
    }
    const QDir tables(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[2]);
        return 1;
    }
    QStringList files;
    for (const Entry& e : kEntries) {
        Table table;
        if (e.table) {
            table = readTable(tables.filePath(QLatin1String(e.table)));
            if (!table.valid()) {
                std::fprintf(stderr, "cannot read the table %s\n", e.table);
                return 1;
            }
        }
        // The double-size picture is drawn afresh at 300 by 100, not enlarged, so every length in
        // the drawing code has to be multiplied by scale.
        for (int scale : {1, 2}) {
            const QSize size(150 * scale, 50 * scale);
            QImage normal;
            if (e.table) {
                normal = sampleStrip(size);
                for (int y = 0; y < normal.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(normal.scanLine(y));
                    for (int x = 0; x < normal.width(); ++x)
                        line[x] = table.apply(line[x]);
                }
            } else {
                normal = pictogram(size, scale);
            }
            const QString base = QStringLiteral("LmV_UIDropdown_Images_%1_%2").arg(e.feature, e.entry);
            const QString end = scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
            const QImage active = withFrame(normal, scale);
            for (const auto& pair : {qMakePair(base + end, normal), qMakePair(base + QStringLiteral("__Active") + end, active)}) {
                if (!pair.second.save(out.filePath(pair.first), "PNG")) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(pair.first));
                    return 1;
                }
                files << pair.first;
            }
        }
    }
    // Reached once every picture is written; a failure before this leaves any earlier dropdown.qrc
    // as it was. It sits beside the pictures because its file entries are relative to its own
    // folder.
    QFile qrc(out.filePath(QStringLiteral("dropdown.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream s(&qrc);
    s << "<!-- Written by tools/gen_dropdown_images: the tool panels' drop-down pictures. -->\n<RCC>\n"
         "  <qresource prefix=\"/Style/Images\">\n";
    // Names are written without XML escaping, which holds as long as the table's texts have no "&"
    // or "<".
    for (const QString& f : files)
        s << "    <file>" << f << "</file>\n";
    s << "  </qresource>\n</RCC>\n";
    return 0;
}
