/*
 * Owns three heap arrays, shared by index, and exposes their elements so that callers can edit
 * points in place. Points come in through init(), which also computes the second derivatives, or
 * through the x() and y() pointers; after such edits initSpline() must run before apply() gives a
 * matching curve.
 */
#pragma once
// Natural cubic spline through control points (indices 1..n), with a text form of the points.

#include "Utilities/ISpline.h"

class Spline : public ISpline
{
public:
    Spline();
    explicit Spline(int points);
    ~Spline() override;
    // The destructor frees the raw arrays, so a copied object would free them twice.
    Spline(const Spline&) = delete;
    Spline& operator=(const Spline&) = delete;

    double* x(int i) override { return &m_x[i]; }
    double* y(int i) override { return &m_y[i]; }
    double* y2(int i) override { return &m_y2[i]; }
    int n() const override { return m_n; }
    // Changes the count only: no array is resized and no derivative recomputed.
    void setN(int n) override { m_n = n; }
    void applySpline(int n, double& x, double& y) const override;
    void initSpline(int n) override;
    void init(int n, const double* xs, const double* ys) override;
    void init(const QVector<QPair<double, double>>& points) override;
    double apply(double x) const override;
    void serializeDataToStrings(const QVector<QPair<double, double>>& points, QString* xs, QString* ys,
                                double scale) const override;
    QVector<QPair<double, double>> deserializeDataFromStrings(const QString& xs, const QString& ys, bool countFromX,
                                                              double scale) const override;

    static void dataToStrings(const QVector<QPair<double, double>>& points, QString* xs, QString* ys, double scale);
    static QVector<QPair<double, double>> dataFromStrings(const QString& xs, const QString& ys, bool countFromX,
                                                          double scale);

private:
    double* m_x;
    double* m_y;
    double* m_y2;
    int m_n;
    int m_capacity;
};
