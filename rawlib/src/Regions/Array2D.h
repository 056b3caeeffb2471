#pragma once
// A two-dimensional array stored row by row in one block; a value type.

#include <cstddef>
#include <vector>

namespace Utilities {

template <class T>
class Array2D
{
public:
    Array2D() = default;
    Array2D(unsigned long columns, unsigned long rows, T fill)
        : m_data(size_t(columns) * size_t(rows), fill), m_columns(columns), m_rows(rows)
    {
    }

    unsigned long columns() const { return m_columns; }
    unsigned long rows() const { return m_rows; }
    bool isEmpty() const { return m_data.empty(); }
    T& at(unsigned long column, unsigned long row) { return m_data[row * m_columns + column]; }
    const T& at(unsigned long column, unsigned long row) const { return m_data[row * m_columns + column]; }
    T* rowData(unsigned long row) { return m_data.data() + row * m_columns; }
    const T* rowData(unsigned long row) const { return m_data.data() + row * m_columns; }
    const std::vector<T>& data() const { return m_data; }

private:
    std::vector<T> m_data;
    unsigned long m_columns = 0;
    unsigned long m_rows = 0;
};

} // namespace Utilities
