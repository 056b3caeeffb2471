#pragma once
// Plain vector routines, the nearest point on a cubic Bezier segment and closed-form polynomial
// root finders, exported under unmangled names.

#define REGIONS_EXPORT __attribute__((visibility("default")))

extern "C" {

struct Vector2 {
    double x, y;
};
typedef Vector2 Point2;
struct Vector3 {
    double x, y, z;
};
typedef Vector3 Point3;
struct Matrix3 {
    double element[3][3];
};
struct Matrix4 {
    double element[4][4];
};

// Recursion limit of the degree-5 root finder; its flatness tolerance is 2^-(MAXDEPTH + 1).
REGIONS_EXPORT extern int MAXDEPTH;

REGIONS_EXPORT double V2SquaredLength(Vector2* a);
REGIONS_EXPORT double V2Length(Vector2* a);
REGIONS_EXPORT Vector2* V2Negate(Vector2* v);
REGIONS_EXPORT Vector2* V2Normalize(Vector2* v);
REGIONS_EXPORT Vector2* V2Scale(Vector2* v, double newlen);
REGIONS_EXPORT Vector2* V2Add(Vector2* a, Vector2* b, Vector2* c);
REGIONS_EXPORT Vector2* V2Sub(Vector2* a, Vector2* b, Vector2* c);
REGIONS_EXPORT double V2Dot(Vector2* a, Vector2* b);
REGIONS_EXPORT Vector2* V2Lerp(Vector2* lo, Vector2* hi, double alpha, Vector2* result);
REGIONS_EXPORT Vector2* V2Combine(Vector2* a, Vector2* b, Vector2* result, double ascl, double bscl);
REGIONS_EXPORT Vector2* V2Mul(Vector2* a, Vector2* b, Vector2* result);
REGIONS_EXPORT double V2DistanceBetween2Points(Point2* a, Point2* b);
REGIONS_EXPORT Vector2* V2MakePerpendicular(Vector2* a, Vector2* ap);
REGIONS_EXPORT Vector2* V2New(double x, double y);
REGIONS_EXPORT Vector2* V2Duplicate(Vector2* a);
REGIONS_EXPORT Point2* V2MulPointByMatrix(Point2* p, Matrix3* m);
REGIONS_EXPORT Matrix3* V2MatMul(Matrix3* a, Matrix3* b, Matrix3* c);

REGIONS_EXPORT double V3SquaredLength(Vector3* a);
REGIONS_EXPORT double V3Length(Vector3* a);
REGIONS_EXPORT Vector3* V3Negate(Vector3* v);
REGIONS_EXPORT Vector3* V3Normalize(Vector3* v);
REGIONS_EXPORT Vector3* V3Scale(Vector3* v, double newlen);
REGIONS_EXPORT Vector3* V3Add(Vector3* a, Vector3* b, Vector3* c);
REGIONS_EXPORT Vector3* V3Sub(Vector3* a, Vector3* b, Vector3* c);
REGIONS_EXPORT double V3Dot(Vector3* a, Vector3* b);
REGIONS_EXPORT Vector3* V3Lerp(Vector3* lo, Vector3* hi, double alpha, Vector3* result);
REGIONS_EXPORT Vector3* V3Combine(Vector3* a, Vector3* b, Vector3* result, double ascl, double bscl);
REGIONS_EXPORT Vector3* V3Mul(Vector3* a, Vector3* b, Vector3* result);
REGIONS_EXPORT double V3DistanceBetween2Points(Point3* a, Point3* b);
REGIONS_EXPORT Vector3* V3Cross(Vector3* a, Vector3* b, Vector3* c);
REGIONS_EXPORT Vector3* V3New(double x, double y, double z);
REGIONS_EXPORT Vector3* V3Duplicate(Vector3* a);
REGIONS_EXPORT Point3* V3MulPointByMatrix(Point3* p, Matrix4* m);
REGIONS_EXPORT Matrix4* V3MatMul(Matrix4* a, Matrix4* b, Matrix4* c);

// The point of the segment V[0..3] nearest to P.
REGIONS_EXPORT Point2 NearestPointOnCurve(Point2 P, Point2* V);

// c[0] is the constant term; the roots go to s, their number is returned.
REGIONS_EXPORT int SolveQuadric(double c[3], double s[2]);
REGIONS_EXPORT int SolveCubic(double c[4], double s[3]);
REGIONS_EXPORT int SolveQuartic(double c[5], double s[4]);
// a*x^2 + b*x + c; roots written to r[0..1].
REGIONS_EXPORT int quadraticRoots(double a, double b, double c, double* r);

typedef double (*RootFunction)(double);
REGIONS_EXPORT double RegulaFalsi(RootFunction f, double a, double b);
REGIONS_EXPORT double NewtonRaphson(RootFunction f, RootFunction df, double x);
REGIONS_EXPORT double findroot(RootFunction f, RootFunction df, double x0, double hi, double tol);
}
