/*
 * Draws pseudo-random numbers from one state that each draw steps once and then reduces or scales,
 * so equal seeds give equal sequences.
 */
#include "Pipe/CRandomMinStd.h"

namespace {
constexpr long kM = 2147483647;
constexpr long kA = 16807;
constexpr long kQ = 127773;
constexpr long kR = 2836;
} // namespace

long CRandomMinStd::Seed(long seed)
{
    m_state = seed <= 0 ? 1 : seed > kM - 1 ? kM - 1 : seed;
    return m_state;
}

void CRandomMinStd::advance()
{
    // kM = kA * kQ + kR keeps both products below 2^31. State 127773 gives 0 - 2836, and adding kM
    // makes 2147480811.
    long s = kA * (m_state % kQ) - kR * (m_state / kQ);
    if (s <= 0)
        s += kM;
    m_state = s;
}

long CRandomMinStd::modulus(long n) { return n <= 0 ? 2 : n <= kM - 1 ? n + 1 : kM; }

long CRandomMinStd::Get()
{
    advance();
    return m_state;
}

long CRandomMinStd::Get(long n)
{
    advance();
    return m_state % modulus(n);
}

long CRandomMinStd::Get(long lo, long hi)
{
    advance();
    return lo + m_state % modulus(hi - lo);
}

double CRandomMinStd::Get(double x)
{
    advance();
    return (double(m_state) / 2147483647.0) * x;
}

double CRandomMinStd::Get(double lo, double hi)
{
    advance();
    return lo + (double(m_state) / 2147483647.0) * (hi - lo);
}
