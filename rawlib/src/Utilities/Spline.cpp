// The spline's coefficients (second-derivative form, both ends natural), its evaluation by
// bisection, and the text form of control points.

#include "Utilities/Spline.h"

#include <QStringList>
#include <QTextStream>
#include <vector>

// Holds the control points in three parallel arrays, computes second derivatives from them and
// evaluates the resulting cubic. Both init() overloads copy points into slots 1..n and finish with
// initSpline(), whose m_y2 results apply() needs through applySpline(). Slot 0 is only padding, so
// the 300 elements made here have room for 299 points. The static text functions work on lists of
// points and touch no spline.
Spline::Spline() : m_x(new double[300]()), m_y(new double[300]()), m_y2(new double[300]()), m_n(299), m_capacity(300) {}

// One element more than points, because indexing starts at 1; the trailing () zeroes the arrays.
Spline::Spline(int points)
    : m_x(new double[points + 1]()), m_y(new double[points + 1]()), m_y2(new double[points + 1]()), m_n(points),
      m_capacity(points + 1)
{
}

Spline::~Spline()
{
    delete[] m_x;
    delete[] m_y;
    delete[] m_y2;
}

void Spline::init(int n, const double* xs, const double* ys)
{
    m_n = n;
    m_x[0] = m_y[0] = 0;
    for (int i = 0; i < n; ++i) {
        m_x[i + 1] = xs[i];
        m_y[i + 1] = ys[i];
    }
    initSpline(n);
}

void Spline::init(const QVector<QPair<double, double>>& points)
{
    const int n = points.size();
    m_n = n;
    m_x[0] = m_y[0] = 0;
    for (int i = 0; i < n; ++i) {
        m_x[i + 1] = points[i].first;
        m_y[i + 1] = points[i].second;
    }
    initSpline(n);
}

void Spline::initSpline(int n)
{
    m_n = n;
    if (n < 1)
        return;
    std::vector<double> u(size_t(n) + 2, 0.0);
    u[1] = 0;
    m_y2[1] = 0;
    const double* x = m_x;
    const double* y = m_y;
    // Until the backward sweep, m_y2[i] holds the factor of the next unknown and u[i] the constant
    // part.
    for (int i = 2; i <= n - 1; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * m_y2[i - 1] + 2;
        m_y2[i] = (sig - 1) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    m_y2[n] = 0;
    for (int k = n - 1; k >= 1; --k)
        m_y2[k] = m_y2[k] * m_y2[k + 1] + u[k];
}

// Bisection needs ascending x values. An x beyond either end uses the nearest segment's cubic.
void Spline::applySpline(int n, double& x, double& y) const
{
    int klo = 1, khi = n;
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        if (x < m_x[k])
            khi = k;
        else
            klo = k;
    }
    const double h = m_x[khi] - m_x[klo];
    // A single point leaves klo and khi both at 1, so the result is 0, not that point's y.
    if (h == 0) {
        y = 0;
        return;
    }
    const double a = (m_x[khi] - x) / h;
    const double b = (x - m_x[klo]) / h;
    // With the three points above, x = 0.5 gives a = b = 0.5 and y = 0.5 + 0.1875 = 0.6875.
    y = a * m_y[klo] + b * m_y[khi] + ((a * a * a - a) * m_y2[klo] + (b * b * b - b) * m_y2[khi]) * (h * h) / 6.0;
}

double Spline::apply(double x) const
{
    double y = 0;
    applySpline(m_n, x, y);
    return y;
}

void Spline::dataToStrings(const QVector<QPair<double, double>>& points, QString* xs, QString* ys, double scale)
{
    QString discardX, discardY;
    // Append mode keeps text already in the caller's string; a null pointer sends that half to a
    // discarded string.
    QTextStream sx(xs ? xs : &discardX, QIODevice::ReadWrite | QIODevice::Append);
    QTextStream sy(ys ? ys : &discardY, QIODevice::ReadWrite | QIODevice::Append);
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0) {
            sx << ", ";
            sy << ", ";
        }
        sx << points[i].first * scale;
        sy << points[i].second * scale;
    }
}

QVector<QPair<double, double>> Spline::dataFromStrings(const QString& xs, const QString& ys, bool countFromX,
                                                       double scale)
{
    const QStringList px = xs.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const QStringList py = ys.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const int count = countFromX ? px.size() : py.size();
    const double r = 1.0 / scale;
    QVector<QPair<double, double>> points;
    for (int i = 0; i < count; ++i) {
        // A missing partner becomes 1.0, unscaled, while an empty or unreadable item becomes 0.
        // Surplus items in the list not counted are ignored.
        const double x = i < px.size() ? px[i].toDouble() * r : 1.0;
        const double y = i < py.size() ? py[i].toDouble() * r : 1.0;
        points.append(qMakePair(x, y));
    }
    return points;
}

void Spline::serializeDataToStrings(const QVector<QPair<double, double>>& points, QString* xs, QString* ys,
                                    double scale) const
{
    dataToStrings(points, xs, ys, scale);
}

QVector<QPair<double, double>> Spline::deserializeDataFromStrings(const QString& xs, const QString& ys,
                                                                  bool countFromX, double scale) const
{
    return dataFromStrings(xs, ys, countFromX, scale);
}
