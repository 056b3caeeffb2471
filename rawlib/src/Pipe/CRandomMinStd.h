#pragma once
// The minimal standard (Park-Miller) random number generator: state' = 16807 state mod (2^31 - 1),
// by Schrage's method. The state stays within 1 ... 2147483646.

class CRandomMinStd
{
public:
    explicit CRandomMinStd(long seed = 1) { Seed(seed); }

    long Seed(long seed);
    long GetSeed() const { return m_state; }
    // Each Get advances first.
    long Get();
    long Get(long n);          // 0 ... n (0 ... 1 for n <= 0)
    long Get(long lo, long hi); // lo ... hi
    double Get(double x);
    double Get(double lo, double hi);

private:
    static long modulus(long n);
    void advance();

    long m_state = 1;
};
