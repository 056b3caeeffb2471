// Vector routines, nearest point on a cubic Bezier segment (roots of a degree-5 polynomial in
// Bezier form found by subdivision) and the closed-form quadric, cubic and quartic solvers.
#include "Regions/CurveHelpers.h"

#include <cmath>
#include <cstdlib>

extern "C" {

// Sets two limits in the root search: the depth at which a span with a single crossing is accepted
// as it stands, and the flatness tolerance 2^-(MAXDEPTH + 1). Changing it moves both.
int MAXDEPTH = 32;

// ---- 2-D ----
double V2SquaredLength(Vector2* a) { return a->x * a->x + a->y * a->y; }
double V2Length(Vector2* a) { return std::sqrt(V2SquaredLength(a)); }
Vector2* V2Negate(Vector2* v)
{
    v->x = -v->x;
    v->y = -v->y;
    return v;
}
// Works in place and returns its argument for chaining. A zero vector has no direction and stays
// as it is, which avoids a division by zero.
Vector2* V2Normalize(Vector2* v)
{
    const double len = V2Length(v);
    if (len != 0.0) {
        v->x /= len;
        v->y /= len;
    }
    return v;
}
// Sets the length rather than multiplying by a factor: (3, 4) with newlen 10 has length 5 and
// becomes (6, 8). A zero vector stays zero.
Vector2* V2Scale(Vector2* v, double newlen)
{
    const double len = V2Length(v);
    if (len != 0.0) {
        v->x *= newlen / len;
        v->y *= newlen / len;
    }
    return v;
}
// The result may be the same object as a or b, because each component is read before it is
// written.
Vector2* V2Add(Vector2* a, Vector2* b, Vector2* c)
{
    c->x = a->x + b->x;
    c->y = a->y + b->y;
    return c;
}
Vector2* V2Sub(Vector2* a, Vector2* b, Vector2* c)
{
    c->x = a->x - b->x;
    c->y = a->y - b->y;
    return c;
}
double V2Dot(Vector2* a, Vector2* b) { return a->x * b->x + a->y * b->y; }
// An alpha of 0 gives lo and 1 gives hi; values outside that range are not clamped and
// extrapolate.
Vector2* V2Lerp(Vector2* lo, Vector2* hi, double alpha, Vector2* result)
{
    result->x = lo->x + alpha * (hi->x - lo->x);
    result->y = lo->y + alpha * (hi->y - lo->y);
    return result;
}
Vector2* V2Combine(Vector2* a, Vector2* b, Vector2* result, double ascl, double bscl)
{
    result->x = ascl * a->x + bscl * b->x;
    result->y = ascl * a->y + bscl * b->y;
    return result;
}
Vector2* V2Mul(Vector2* a, Vector2* b, Vector2* result)
{
    result->x = a->x * b->x;
    result->y = a->y * b->y;
    return result;
}
double V2DistanceBetween2Points(Point2* a, Point2* b)
{
    const double dx = a->x - b->x, dy = a->y - b->y;
    return std::sqrt(dx * dx + dy * dy);
}
// Turns the vector by 90 degrees, (3, 4) to (-4, 3). The saved x lets ap and a be the same object.
Vector2* V2MakePerpendicular(Vector2* a, Vector2* ap)
{
    const double x = a->x;
    ap->x = -a->y;
    ap->y = x;
    return ap;
}
// The memory comes from malloc, so the caller owns it and releases it with free, not delete.
// V2Duplicate() hands out memory the same way.
Vector2* V2New(double x, double y)
{
    auto* v = static_cast<Vector2*>(std::malloc(sizeof(Vector2)));
    v->x = x;
    v->y = y;
    return v;
}
Vector2* V2Duplicate(Vector2* a) { return V2New(a->x, a->y); }
// Treats the point as a row vector, so translation sits in the last row of the matrix. All sums
// are finished before p is overwritten, and a w of zero skips the perspective division.
Point2* V2MulPointByMatrix(Point2* p, Matrix3* m)
{
    const double x = p->x * m->element[0][0] + p->y * m->element[1][0] + m->element[2][0];
    const double y = p->x * m->element[0][1] + p->y * m->element[1][1] + m->element[2][1];
    const double w = p->x * m->element[0][2] + p->y * m->element[1][2] + m->element[2][2];
    p->x = x;
    p->y = y;
    if (w != 0.0) {
        p->x /= w;
        p->y /= w;
    }
    return p;
}
// The result must be a third matrix: its elements are written while a and b are still being read.
// With row vectors, the product applies a first and b second.
Matrix3* V2MatMul(Matrix3* a, Matrix3* b, Matrix3* c)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += a->element[i][k] * b->element[k][j];
            c->element[i][j] = s;
        }
    return c;
}

// ---- 3-D ----
double V3SquaredLength(Vector3* a) { return a->x * a->x + a->y * a->y + a->z * a->z; }
double V3Length(Vector3* a) { return std::sqrt(V3SquaredLength(a)); }
Vector3* V3Negate(Vector3* v)
{
    v->x = -v->x;
    v->y = -v->y;
    v->z = -v->z;
    return v;
}
Vector3* V3Normalize(Vector3* v)
{
    const double len = V3Length(v);
    if (len != 0.0) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    }
    return v;
}
// Like V2Scale(), this sets the length and leaves a zero vector alone.
Vector3* V3Scale(Vector3* v, double newlen)
{
    const double len = V3Length(v);
    if (len != 0.0) {
        v->x *= newlen / len;
        v->y *= newlen / len;
        v->z *= newlen / len;
    }
    return v;
}
Vector3* V3Add(Vector3* a, Vector3* b, Vector3* c)
{
    c->x = a->x + b->x;
    c->y = a->y + b->y;
    c->z = a->z + b->z;
    return c;
}
Vector3* V3Sub(Vector3* a, Vector3* b, Vector3* c)
{
    c->x = a->x - b->x;
    c->y = a->y - b->y;
    c->z = a->z - b->z;
    return c;
}
double V3Dot(Vector3* a, Vector3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
Vector3* V3Lerp(Vector3* lo, Vector3* hi, double alpha, Vector3* result)
{
    result->x = lo->x + alpha * (hi->x - lo->x);
    result->y = lo->y + alpha * (hi->y - lo->y);
    result->z = lo->z + alpha * (hi->z - lo->z);
    return result;
}
Vector3* V3Combine(Vector3* a, Vector3* b, Vector3* result, double ascl, double bscl)
{
    result->x = ascl * a->x + bscl * b->x;
    result->y = ascl * a->y + bscl * b->y;
    result->z = ascl * a->z + bscl * b->z;
    return result;
}
Vector3* V3Mul(Vector3* a, Vector3* b, Vector3* result)
{
    result->x = a->x * b->x;
    result->y = a->y * b->y;
    result->z = a->z * b->z;
    return result;
}
double V3DistanceBetween2Points(Point3* a, Point3* b)
{
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
// The temporaries allow c to be a or b. The order is right-handed: (1, 0, 0) with (0, 1, 0) gives
// (0, 0, 1).
Vector3* V3Cross(Vector3* a, Vector3* b, Vector3* c)
{
    const double x = a->y * b->z - a->z * b->y;
    const double y = a->z * b->x - a->x * b->z;
    const double z = a->x * b->y - a->y * b->x;
    c->x = x;
    c->y = y;
    c->z = z;
    return c;
}
Vector3* V3New(double x, double y, double z)
{
    auto* v = static_cast<Vector3*>(std::malloc(sizeof(Vector3)));
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}
Vector3* V3Duplicate(Vector3* a) { return V3New(a->x, a->y, a->z); }
// The row-vector rule of V2MulPointByMatrix() holds here too, with translation in row 3.
Point3* V3MulPointByMatrix(Point3* p, Matrix4* m)
{
    const double x = p->x * m->element[0][0] + p->y * m->element[1][0] + p->z * m->element[2][0] + m->element[3][0];
    const double y = p->x * m->element[0][1] + p->y * m->element[1][1] + p->z * m->element[2][1] + m->element[3][1];
    const double z = p->x * m->element[0][2] + p->y * m->element[1][2] + p->z * m->element[2][2] + m->element[3][2];
    const double w = p->x * m->element[0][3] + p->y * m->element[1][3] + p->z * m->element[2][3] + m->element[3][3];
    p->x = x;
    p->y = y;
    p->z = z;
    if (w != 0.0) {
        p->x /= w;
        p->y /= w;
        p->z /= w;
    }
    return p;
}
// As in V2MatMul(), c must not be a or b.
Matrix4* V3MatMul(Matrix4* a, Matrix4* b, Matrix4* c)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a->element[i][k] * b->element[k][j];
            c->element[i][j] = s;
        }
    return c;
}

} // extern "C"

namespace {

constexpr int kDegree = 3;
// The distance condition multiplies the cubic by its derivative of degree 2, which gives degree 5.
constexpr int kWDegree = 5;
// An absolute tolerance, not scaled to the coefficients, so very small or very large equations are
// judged by the same limit.
constexpr double kEqnEps = 1e-9;

bool isZero(double x) { return x > -kEqnEps && x < kEqnEps; }

// A point of a Bezier curve of the given degree at t, by de Casteljau; optionally the two halves.
Point2 bezier(const Point2* V, int degree, double t, Point2* left, Point2* right)
{
    // Row i holds the points left after i rounds of interpolation. The table fits degree 5 at
    // most, so degree must not exceed kWDegree.
    Point2 work[kWDegree + 1][kWDegree + 1];
    for (int j = 0; j <= degree; ++j)
        work[0][j] = V[j];
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j) {
            work[i][j].x = (1.0 - t) * work[i - 1][j].x + t * work[i - 1][j + 1].x;
            work[i][j].y = (1.0 - t) * work[i - 1][j].y + t * work[i - 1][j + 1].y;
        }
    // The left half is the first column and the right half the diagonal, so both contain the curve
    // point at t: as the last point on the left and the first on the right.
    if (left)
        for (int j = 0; j <= degree; ++j)
            left[j] = work[j][0];
    if (right)
        for (int j = 0; j <= degree; ++j)
            right[j] = work[degree - j][j];
    return work[degree][0];
}

// Counts sign changes along the control points, which is an upper bound for the number of roots in
// the span. Zero counts as positive: y values 2, -1, -3, 0, 4, 5 give two changes.
int crossingCount(const Point2* V, int degree)
{
    int n = 0;
    int sign = V[0].y < 0 ? -1 : 1;
    for (int i = 1; i <= degree; ++i) {
        const int s = V[i].y < 0 ? -1 : 1;
        if (s != sign)
            ++n;
        sign = s;
    }
    return n;
}

// Needs end points with different y, or the divisions by a fail. The caller ensures this by asking
// only when there is exactly one crossing, which puts the ends on opposite sides.
bool controlPolygonFlatEnough(const Point2* V, int degree)
{
    // These are the coefficients of the chord a*x + b*y + c = 0 through the first and last control
    // points.
    const double a = V[0].y - V[degree].y;
    const double b = V[degree].x - V[0].x;
    const double c = V[0].x * V[degree].y - V[degree].x * V[0].y;
    const double abSquared = a * a + b * b;
    double maxAbove = 0.0, maxBelow = 0.0;
    for (int k = 1; k < degree; ++k) {
        const double v = a * V[k].x + b * V[k].y + c;
        // The squared distance from the chord loses its side, so the sign is put back to track the
        // extremes above and below separately.
        double e = v * v / abSquared;
        if (v < 0)
            e = -e;
        if (e > maxAbove)
            maxAbove = e;
        if (e < maxBelow)
            maxBelow = e;
    }
    // Shifts the chord by both extremes and finds where each line meets y = 0. Half the gap
    // between the two crossings is the error that must fall below epsilon.
    const double x1 = -(c + maxAbove) / a;
    const double x2 = -(c + maxBelow) / a;
    const double epsilon = std::ldexp(1.0, -(MAXDEPTH + 1));
    return std::fabs(x1 - x2) / 2.0 < epsilon;
}

// Finds where the chord meets y = 0: from (0, 2) to (1, -2) the result is 0.5. That x is already
// the curve parameter, because convertToBezierForm() spaces the x values evenly.
double chordRoot(const Point2* V, int degree)
{
    return V[0].x - (V[degree].x - V[0].x) * V[0].y / (V[degree].y - V[0].y);
}

// Writes the roots to t in ascending order and returns their number. A span without a crossing is
// dropped, one with a single crossing is solved once it is flat or deep enough, and others are
// halved.
int FindRoots(const Point2* w, double* t, int depth)
{
    switch (crossingCount(w, kWDegree)) {
    case 0:
        return 0;
    case 1:
        if (depth >= MAXDEPTH) {
            // At depth 32 the span is only 2^-32 wide, so its middle is close enough.
            t[0] = (w[0].x + w[kWDegree].x) / 2.0;
            return 1;
        }
        if (controlPolygonFlatEnough(w, kWDegree)) {
            t[0] = chordRoot(w, kWDegree);
            return 1;
        }
        break;
    default:
        break;
    }
    Point2 left[kWDegree + 1], right[kWDegree + 1];
    bezier(w, kWDegree, 0.5, left, right);
    // Each call has its own buffers, so the right half cannot overwrite the left half's roots
    // before they are joined. Left comes first to keep the order.
    double leftT[kWDegree + 1], rightT[kWDegree + 1];
    const int leftCount = FindRoots(left, leftT, depth + 1);
    const int rightCount = FindRoots(right, rightT, depth + 1);
    for (int i = 0; i < leftCount; ++i)
        t[i] = leftT[i];
    for (int i = 0; i < rightCount; ++i)
        t[i + leftCount] = rightT[i];
    return leftCount + rightCount;
}

// Weights for multiplying two Bezier forms: entry [j][i] is C(2,j) * C(3,i) / C(5,i+j). For j = 1
// and i = 1 that is 2 * 3 / 10 = 0.6.
const double kZ[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};

// Builds the function (B(t) - P) · B'(t), which is zero where the line from P meets the curve at a
// right angle. Returns six malloc'd points that the caller frees.
Point2* convertToBezierForm(Point2 P, const Point2* V)
{
    Point2 c[kDegree + 1], d[kDegree];
    for (int i = 0; i <= kDegree; ++i) {
        c[i].x = V[i].x - P.x;
        c[i].y = V[i].y - P.y;
    }
    for (int i = 0; i < kDegree; ++i) {
        d[i].x = 3.0 * (V[i + 1].x - V[i].x);
        d[i].y = 3.0 * (V[i + 1].y - V[i].y);
    }
    double cd[kDegree][kDegree + 1];
    for (int row = 0; row < kDegree; ++row)
        for (int column = 0; column <= kDegree; ++column)
            cd[row][column] = d[row].x * c[column].x + d[row].y * c[column].y;
    auto* w = static_cast<Point2*>(std::malloc(sizeof(Point2) * (kWDegree + 1)));
    for (int k = 0; k <= kWDegree; ++k) {
        // With x at 0, 0.2, up to 1, the x of the new curve equals t, so a root's x can be used
        // directly as a parameter.
        w[k].x = double(k) / kWDegree;
        w[k].y = 0.0;
    }
    for (int k = 0; k <= kWDegree; ++k) {
        // The limits keep j within the 3 derivative points and i = k - j within the 4 curve
        // points. For k = 4, j runs from 1 to 2, pairing with i = 3 and 2.
        const int lb = k - kDegree > 0 ? k - kDegree : 0;
        const int ub = k < kDegree - 1 ? k : kDegree - 1;
        for (int j = lb; j <= ub; ++j) {
            const int i = k - j;
            w[k].y += cd[j][i] * kZ[j][i];
        }
    }
    return w;
}

double squaredDistance(Point2 a, Point2 b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

extern "C" {

// V holds the four control points of one cubic segment. Roots can be farthest as well as nearest
// points, and an end can be nearer than any of them, so t = 0, every root and t = 1 are compared.
// A tie keeps the earlier choice.
Point2 NearestPointOnCurve(Point2 P, Point2* V)
{
    Point2* w = convertToBezierForm(P, V);
    double candidates[kWDegree];
    const int n = FindRoots(w, candidates, 0);
    std::free(w);
    double best = squaredDistance(P, V[0]);
    double t = 0.0;
    for (int i = 0; i < n; ++i) {
        const Point2 p = bezier(V, kDegree, candidates[i], nullptr, nullptr);
        const double d = squaredDistance(P, p);
        if (d < best) {
            best = d;
            t = candidates[i];
        }
    }
    if (squaredDistance(P, V[kDegree]) < best)
        t = 1.0;
    return bezier(V, kDegree, t, nullptr, nullptr);
}

int SolveQuadric(double c[3], double s[2])
{
    const double p = c[1] / (2 * c[2]);
    const double q = c[0] / c[2];
    const double D = p * p - q;
    if (isZero(D)) {
        s[0] = -p;
        return 1;
    }
    if (D < 0)
        return 0;
    const double sqrtD = std::sqrt(D);
    s[0] = sqrtD - p;
    s[1] = -sqrtD - p;
    return 2;
}

// Coefficients are in ascending order and c[3] must not be zero. Substituting x = y - A/3 removes
// the square term and leaves y³ + 3py + 2q = 0, whose discriminant D selects the case.
int SolveCubic(double c[4], double s[3])
{
    const double A = c[2] / c[3];
    const double B = c[1] / c[3];
    const double C = c[0] / c[3];
    const double sqA = A * A;
    const double p = 1.0 / 3 * (-1.0 / 3 * sqA + B);
    const double q = 1.0 / 2 * (2.0 / 27 * A * sqA - 1.0 / 3 * A * B + C);
    const double cbP = p * p * p;
    const double D = q * q + cbP;
    int n;
    // At D = 0 roots coincide: a triple root is returned once, and a single with a double root as
    // two values.
    if (isZero(D)) {
        if (isZero(q)) {
            s[0] = 0;
            n = 1;
        } else {
            const double u = std::cbrt(-q);
            s[0] = 2 * u;
            s[1] = -u;
            n = 2;
        }
    } else if (D < 0) {
        // Three real roots. D < 0 implies p < 0, so both square roots are valid. For x³ - 6x² +
        // 11x - 6, p is -1/3 and q is 0, giving y = 1, 0, -1 and, after the shift by 2, x = 3, 2,
        // 1.
        const double phi = 1.0 / 3 * std::acos(-q / std::sqrt(-cbP));
        const double t = 2 * std::sqrt(-p);
        const double third = 1.0471975511965976;
        s[0] = t * std::cos(phi);
        s[1] = -t * std::cos(phi + third);
        s[2] = -t * std::cos(phi - third);
        n = 3;
    } else {
        const double sqrtD = std::sqrt(D);
        s[0] = std::cbrt(sqrtD - q) - std::cbrt(sqrtD + q);
        n = 1;
    }
    // Undoes the substitution so that the roots belong to the original equation.
    const double sub = 1.0 / 3 * A;
    for (int i = 0; i < n; ++i)
        s[i] -= sub;
    return n;
}

// Coefficients are in ascending order and c[4] must not be zero. Substituting x = y - A/4 leaves
// y⁴ + py² + qy + r = 0, which is split into two quadratics with the help of a cubic.
int SolveQuartic(double c[5], double s[4])
{
    const double A = c[3] / c[4];
    const double B = c[2] / c[4];
    const double C = c[1] / c[4];
    const double D = c[0] / c[4];
    const double sqA = A * A;
    const double p = -3.0 / 8 * sqA + B;
    const double q = 1.0 / 8 * sqA * A - 1.0 / 2 * A * B + C;
    const double r = -3.0 / 256 * sqA * sqA + 1.0 / 16 * sqA * B - 1.0 / 4 * A * C + D;
    int n;
    double coeffs[4];
    // Without r, y is a factor: the cubic gives the other roots and 0 is appended. If q is zero
    // too, 0 can appear twice.
    if (isZero(r)) {
        coeffs[0] = q;
        coeffs[1] = p;
        coeffs[2] = 0;
        coeffs[3] = 1;
        n = SolveCubic(coeffs, s);
        s[n++] = 0;
    } else {
        coeffs[0] = 1.0 / 2 * r * p - 1.0 / 8 * q * q;
        coeffs[1] = -r;
        coeffs[2] = -1.0 / 2 * p;
        coeffs[3] = 1;
        // Uses s as scratch space; only the first root is kept before s is filled again.
        SolveCubic(coeffs, s);
        const double z = s[0];
        double u = z * z - r;
        double v = 2 * z - p;
        // Rounding can push a true zero slightly below zero, so small values are set to 0 before
        // the root is taken. A clearly negative u or v ends with no roots.
        if (isZero(u))
            u = 0;
        else if (u > 0)
            u = std::sqrt(u);
        else
            return 0;
        if (isZero(v))
            v = 0;
        else if (v > 0)
            v = std::sqrt(v);
        else
            return 0;
        double quad[3];
        quad[0] = z - u;
        // The signs of v are opposite in the two factors and follow q, so that their product
        // restores the term qy. For y⁴ - 5y² + 4, z = 2, u = 0 and v = 3, giving y² + 3y + 2 and
        // y² - 3y + 2 with roots -1, -2, 2, 1.
        quad[1] = q < 0 ? -v : v;
        quad[2] = 1;
        n = SolveQuadric(quad, s);
        quad[0] = z + u;
        quad[1] = q < 0 ? v : -v;
        quad[2] = 1;
        n += SolveQuadric(quad, s + n);
    }
    const double sub = 1.0 / 4 * A;
    for (int i = 0; i < n; ++i)
        s[i] -= sub;
    return n;
}

// Takes the highest coefficient first, unlike SolveQuadric(), and reports a nonzero double root
// twice. Without real roots it returns 0 and clears both slots.
int quadraticRoots(double a, double b, double c, double* r)
{
    const double disc = b * b - 4 * a * c;
    if (disc < 0) {
        r[0] = r[1] = 0;
        return 0;
    }
    const double sign = b < 0 ? -1.0 : 1.0;
    // Adding the root with the sign of b avoids subtracting nearly equal numbers; the other root
    // then follows from c / q. With a = 0 only that one is left: 2x - 4 gives q = -2 and x = 2.
    const double q = -(b + sign * std::sqrt(disc)) / 2;
    int n = 0;
    if (a != 0)
        r[n++] = q / a;
    if (q != 0)
        r[n++] = c / q;
    return n;
}

// One chord step, not a full search: values -1 at 0 and 3 at 2 give 0.5. Equal values have no
// crossing chord, so the midpoint is returned.
double RegulaFalsi(RootFunction f, double a, double b)
{
    const double fa = f(a), fb = f(b);
    if (fb == fa)
        return (a + b) / 2;
    return b - (b - a) * fb / (fb - fa);
}

double NewtonRaphson(RootFunction f, RootFunction df, double x)
{
    const double d = df(x);
    // A flat tangent never meets the axis, so a fixed step of 1 to the left replaces the division.
    if (d == 0)
        return x - 1;
    return x - f(x) / d;
}

// Needs a continuous f with opposite signs at x0 and hi, and a tol that f can reach, since the
// loop ends only when |f(x)| is at most tol.
double findroot(RootFunction f, RootFunction df, double x0, double hi, double tol)
{
    double lo = x0, x = x0;
    while (std::fabs(f(x)) > tol) {
        double m = NewtonRaphson(f, df, x);
        // Newton's step is used only inside the bracket; otherwise the chord between its ends
        // supplies the next point.
        if (m < lo || m > hi)
            m = RegulaFalsi(f, lo, hi);
        x = m;
        // A product of zero or less means the sign changes between lo and m, so the upper end
        // moves in; otherwise the lower one does.
        if (f(lo) * f(m) <= 0)
            hi = m;
        else
            lo = m;
    }
    return x;
}

} // extern "C"
