#pragma once
// A small fixed-size vector: one pixel's channels kept together.

#include <cstddef>

namespace Utilities {
namespace Math {

template <class T, unsigned long N>
struct Vector
{
    T v[N];

    T& operator[](size_t i) { return v[i]; }
    const T& operator[](size_t i) const { return v[i]; }
    bool operator==(const Vector& o) const
    {
        for (size_t i = 0; i < N; ++i)
            if (!(v[i] == o.v[i]))
                return false;
        return true;
    }
    bool operator!=(const Vector& o) const { return !(*this == o); }
};

} // namespace Math
} // namespace Utilities
