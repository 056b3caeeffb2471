/*
 * Gives access to a curve made of points with x, y and y2 values through virtual functions alone,
 * so callers link no implementation. Points come in as arrays, as pairs or from strings, and
 * apply() evaluates the curve.
 */
#pragma once
// The curve interface handed to camera-reader plug-ins. The slot order is part of the plug-in
// interface: do not reorder.

#include <QPair>
#include <QString>
#include <QVector>

class ISpline
{
public:
    // Takes part in the slot order too, and lets a curve be deleted through this interface.
    virtual ~ISpline() = default;
    virtual double* x(int i) = 0;
    virtual double* y(int i) = 0;
    virtual double* y2(int i) = 0;
    virtual int n() const = 0;
    virtual void setN(int n) = 0;
    virtual void applySpline(int n, double& x, double& y) const = 0;
    virtual void initSpline(int n) = 0;
    virtual void init(int n, const double* xs, const double* ys) = 0;
    virtual void init(const QVector<QPair<double, double>>& points) = 0;
    virtual double apply(double x) const = 0;
    virtual void serializeDataToStrings(const QVector<QPair<double, double>>& points, QString* xs, QString* ys,
                                        double scale) const = 0;
    virtual QVector<QPair<double, double>> deserializeDataFromStrings(const QString& xs, const QString& ys,
                                                                      bool countFromX, double scale) const = 0;
};
