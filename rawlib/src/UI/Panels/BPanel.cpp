/*
 * Renders a cushion-edged panel into a cached QImage, paints a raised button face and builds the
 * progress panel. image() calls render() only while dirty is set, and render() asks RaySphere for
 * the height and slope of each rounded-edge pixel before lighting it. The two widget classes share
 * no state with BPanel.
 */
#include "UI/Panels/BPanel.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include <cmath>

// Puts the line p1 + mu * (p2 - p1) into the sphere's equation and solves the quadratic for mu. As
// a is positive, mu1 is the larger root and mu2 the smaller; they are equal when the line just
// touches.
bool BPanel::RaySphere(const sphXYZ& p1, const sphXYZ& p2, sphXYZ& sc, float r, float& mu1, float& mu2)
{
    const sphXYZ dp{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const float a = dp.x * dp.x + dp.y * dp.y + dp.z * dp.z;
    const float b = 2 * (dp.x * (p1.x - sc.x) + dp.y * (p1.y - sc.y) + dp.z * (p1.z - sc.z));
    float c = sc.x * sc.x + sc.y * sc.y + sc.z * sc.z;
    c += p1.x * p1.x + p1.y * p1.y + p1.z * p1.z;
    c -= 2 * (sc.x * p1.x + sc.y * p1.y + sc.z * p1.z);
    c -= r * r;
    const float disc = b * b - 4 * a * c;
    // A near-zero a means p1 and p2 coincide and would divide by zero; a negative disc means a
    // miss.
    if (std::fabs(a) < 1.2e-7f || disc < 0) {
        mu1 = mu2 = 0;
        return false;
    }
    const double root = std::sqrt(double(disc));
    mu1 = float((-b + root) / (2 * a));
    mu2 = float((-b - root) / (2 * a));
    return true;
}

QImage* BPanel::image(bool openBottom)
{
    // A change to a field or to openBottom shows up only once dirty is set.
    if (!dirty)
        return img;
    if (!img || img->width() != width || img->height() != height) {
        // Pointers returned earlier die here when the size changes.
        delete img;
        img = new QImage(width, height, QImage::Format_ARGB32);
    }
    render(openBottom);
    dirty = false;
    return img;
}

void BPanel::render(bool openBottom)
{
    if (!img)
        return;
    const float r = radius;
    const float W = float(width);
    const float H = float(height);
    // render() is public, so width or height may differ from the size img was allocated with.
    for (int iy = 0; iy < height && iy < img->height(); ++iy) {
        uchar* line = img->scanLine(iy);
        for (int ix = 0; ix < width && ix < img->width(); ++ix) {
            const float x = float(ix);
            const float y = float(iy);
            bool flat = false;
            float cx = x, cy = y;
            const bool body = r < y && (openBottom || y < H - r);
            // An edge pixel is measured from the nearest point of the inner rectangle. With r = 10
            // and H = 100, pixel (4, 2) gets centre (10, 10), a corner, while (4, 50) gets (10,
            // 50), a straight side.
            if (r < x && x < W - r) {
                if (body) {
                    flat = true;
                } else if (y <= r) {
                    cy = (y >= H - r) ? H - r : r;
                } else {
                    cy = H - r;
                }
            } else {
                cx = (x < W - r) ? r : W - r;
                if (!body)
                    cy = (y < H - r) ? r : H - r;
            }
            float nx = 0, ny = 0, nz = 1, z = r;
            bool opaque = true;
            if (!flat) {
                // The root (b + sqrt(disc)) / (2a) of a vertical ray against the edge's sphere.
                sphXYZ p1{x, y, 0}, p2{x, y, r}, centre{cx, cy, 0};
                float mu1 = 0, mu2 = 0;
                if (RaySphere(p1, p2, centre, r, mu1, mu2)) {
                    // With r = 10 and a pixel 6 away from its centre, mu2 is -0.8, so z is 8 and
                    // nz 0.8.
                    const float mu = -mu2;
                    z = r * mu;
                    nx = (x - cx) / r;
                    ny = (y - cy) / r;
                    nz = mu;
                } else {
                    opaque = false;
                }
            }
            const float lx = lightX - x, ly = lightY - y, lz = lightZ - z;
            const float dist = std::sqrt(lx * lx + ly * ly + lz * lz);
            float s = dist > 0 ? (nx * lx + ny * ly + nz * lz) / dist : 0;
            // Beyond reach the falloff factor is negative; applied to a negative s it would light
            // a face turned away.
            if (s > 0) {
                const float f = dist / reach;
                s *= 1 - f * f;
            }
            s = std::min(1.f, std::max(0.f, s));
            auto byte = [](float v) { return v > 1 ? uchar(255) : v < 0 ? uchar(0) : uchar(int(v * 255)); };
            uchar* px = line + ix * 4;
            px[0] = byte(s * blueGain + blueOffset);
            px[1] = byte(s * greenGain + greenOffset);
            px[2] = byte(s * redGain + redOffset);
            px[3] = opaque ? 255 : 0;
        }
    }
}

void BWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QRect R(0, 0, width(), height());
    QLinearGradient g(0, 0, width(), height());
    const struct {
        int inset;
        const char* top;
        const char* bottom;
    } layers[] = {{1, "#a5a5a5", "#303030"}, {2, "#b5b5b5", "#353535"}, {3, "#a5a5a5", "#404040"},
                  {4, "#959595", "#656565"}};
    // Each layer lies one pixel inside the one before, leaving a one-pixel rim of it visible.
    // Setting a colour at an existing position replaces that stop, so g can be reused.
    for (const auto& layer : layers) {
        g.setColorAt(0, QColor(QLatin1String(layer.top)));
        g.setColorAt(1, QColor(QLatin1String(layer.bottom)));
        painter.setBrush(g);
        painter.drawRoundedRect(R.adjusted(layer.inset, layer.inset, -layer.inset, -layer.inset), 25, 25,
                                Qt::RelativeSize);
    }
}

BPWidget::BPWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_picture(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_caption(new QLabel(tr("File:"), this))
{
    setObjectName(QString::fromLatin1(name));
    m_row = new QHBoxLayout(this);
    m_row->addWidget(m_picture);
    m_column = new QVBoxLayout;
    m_row->addLayout(m_column);
    m_column->addWidget(m_caption);
    m_column->addWidget(m_progress);
    QImage picture(256, 256, QImage::Format_RGB16);
    picture.fill(Qt::black); // the panel never sets its pixels; black instead of garbage
    m_picture->setPixmap(QPixmap::fromImage(picture));
}
