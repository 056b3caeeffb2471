/*
 * Turns the built-in control points into lookup tables, one CurveLut per type, held by a single
 * shared instance. The constructor registers the curves without computing them; the first lut()
 * call runs initLut, and later calls return the finished table without locking.
 */
#include "Pipe/CameraToneCurve.h"

#include "Utilities/Spline.h"

#include <QDebug>
#include <QMutexLocker>
#include <QStringList>
#include <QVector>

#include <cmath>

const CameraToneCurve::CurveData CameraToneCurve::s_cameraCurves[] = {
    {0, nullptr, nullptr},
    {5, "0, 687, 2737, 16679, 65535", "0, 419, 2291, 21102, 65535"},
    {6, "0, 2319, 8738, 22118, 65535", "0, 963, 7710, 22487, 65535"},
    {7, "0, 2097.12, 4652.985, 9371.505, 17432.31, 28966.47, 45481.29, 65535",
     "0, 1048.56, 4063.17, 12386.115, 26541.675, 40959.375, 52559.07, 65535"},
    {8, "0, 1497.12, 3252.98, 7171.51, 10460, 18432.3, 28966.5, 45481.3, 65535",
     "0, 978.341, 3291.07, 10556.6, 17072.6, 28496.4, 39149.5, 50905.4, 65535"},
    {9, "0, 303, 1638, 10460, 65535", "0, 102, 2273, 18298, 65535"},
    {10, "0, 1497.12, 3252.98, 7171.51, 10460, 18432.3, 28966.5, 45481.3, 65535",
     "0, 978.341, 3291.07, 10556.6, 17072.6, 28496.4, 39149.5, 50905.4, 65535"},
    {-1, nullptr, nullptr},
};

namespace {
// A part that is no number becomes 0 instead of being dropped, so the x and y lists stay paired by
// position.
QVector<double> numbers(const char* text)
{
    QVector<double> out;
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(','))) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        out.append(ok ? v : 0.0);
    }
    return out;
}
} // namespace

CameraToneCurve::CameraToneCurve()
{
    // The entry with type -1 ends the array. CurveLut keeps a reference to its entry, which the
    // static array keeps valid.
    for (const CurveData* d = s_cameraCurves; d->type != -1; ++d)
        m_curves.insert(d->type, new CurveLut(*d));
}

CameraToneCurve* CameraToneCurve::instance()
{
    // Never deleted, so the curves stay reachable to the end of the process: a global object's
    // destructor would drop the map that holds them while worker threads may still read a table.
    static CameraToneCurve* const s_instance = new CameraToneCurve;
    return s_instance;
}

void CameraToneCurve::CurveLut::initLut()
{
    QVector<QPair<double, double>> points;
    const double r = 1.0 / 65535.0;
    if (!m_data.x || !m_data.y) {
        points.append({0.0, 0.0});
    } else {
        const QVector<double> xs = numbers(m_data.x), ys = numbers(m_data.y);
        for (int i = 0; i < xs.size(); ++i)
            points.append({xs[i] * r, (i < ys.size() ? ys[i] : 0.0) * r});
    }
    Spline spline(points.size() + 1);
    spline.init(points);
    auto* table = new uint16_t[65536];
    for (int j = 0; j < 65536; ++j) {
        // Adding 0.5 rounds to the nearest integer: type 5's point 16679, 21102 gives table[16679]
        // = 21102. Spline overshoot is clamped to 0..65535, and NaN becomes 0.
        const double v = std::trunc(spline.apply(j * r) * 65535.0 + 0.5);
        table[j] = v <= 0.0 || std::isnan(v) ? 0 : (v >= 65535.0 ? 65535 : uint16_t(v));
    }
    m_lut.store(table); // published only when complete
}

const uint16_t* CameraToneCurve::CurveLut::lut()
{
    if (uint16_t* t = m_lut.load())
        return t;
    QMutexLocker lock(&m_mutex);
    // Tested again under the lock, as another thread may have built the table while this one
    // waited.
    if (!m_lut.load())
        initLut();
    return m_lut.load();
}
