#pragma once
// A two-dimensional array stored row by row in one block: element (x, y) is at y * width + x.
// A value type; an empty array has no storage and a size of 0 by 0.

#include <cstddef>
#include <vector>

namespace Utilities {

template <class T>
class Array2D
{
public:
    Array2D() = default;
    Array2D(unsigned long columns, unsigned long rows) : m_data(size_t(columns) * size_t(rows)), m_columns(columns), m_rows(rows) {}
    Array2D(unsigned long columns, unsigned long rows, T fill)
        : m_data(size_t(columns) * size_t(rows), fill), m_columns(columns), m_rows(rows)
    {
    }

    unsigned long columns() const { return m_columns; }
    unsigned long rows() const { return m_rows; }
    unsigned long width() const { return m_columns; }
    unsigned long height() const { return m_rows; }
    bool isEmpty() const { return m_data.empty(); }
    // Drops the storage: the array becomes empty.
    void clear()
    {
        std::vector<T>().swap(m_data);
        m_columns = m_rows = 0;
    }
    T& at(unsigned long column, unsigned long row) { return m_data[row * m_columns + column]; }
    const T& at(unsigned long column, unsigned long row) const { return m_data[row * m_columns + column]; }
    T* rowData(unsigned long row) { return m_data.data() + row * m_columns; }
    const T* rowData(unsigned long row) const { return m_data.data() + row * m_columns; }
    T* data() { return m_data.data(); }
    const T* data() const { return m_data.data(); }
    size_t size() const { return m_data.size(); }
    bool operator==(const Array2D& o) const { return m_columns == o.m_columns && m_rows == o.m_rows && m_data == o.m_data; }

private:
    std::vector<T> m_data;
    unsigned long m_columns = 0;
    unsigned long m_rows = 0;
};

} // namespace Utilities
