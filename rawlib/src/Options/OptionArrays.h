#pragma once
// Small two-dimensional tables held as variant option values: unsigned 16-bit integers
// (int2Array) and doubles (float2Array). Elements lie row after row; an element read outside
// the table gives the class's no-value result.

#include <QDataStream>
#include <QMetaType>
#include <QString>

#include <cstdint>

template <typename T>
class Option2Array {
public:
    Option2Array() = default;
    Option2Array(const Option2Array& other) { copyFrom(other); }
    Option2Array& operator=(const Option2Array& other)
    {
        if (this != &other) {
            delete[] m_elements;
            m_elements = nullptr;
            copyFrom(other);
        }
        return *this;
    }
    ~Option2Array() { delete[] m_elements; }

    // The position is column + row * columns, checked as a whole: a column past the last one
    // reaches into the next row.
    void set(int column, int row, T value)
    {
        int position = column + row * int(m_columns);
        if (m_elements && position >= 0 && position < size())
            m_elements[position] = value;
    }
    T get(int column, int row) const
    {
        int position = column + row * int(m_columns);
        if (!m_elements || position < 0 || position >= size())
            return noValue();
        return m_elements[position];
    }

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int size() const { return int(m_rows) * int(m_columns); }

    // Replaces dimensions and elements; the new elements are zero.
    void resize(int rows, int columns)
    {
        delete[] m_elements;
        m_elements = nullptr;
        m_rows = uint16_t(rows);
        m_columns = uint16_t(columns);
        if (size() > 0)
            m_elements = new T[size()]();
    }

    T* data() { return size() > 0 ? m_elements : nullptr; }
    const T* data() const { return size() > 0 ? m_elements : nullptr; }

    static T noValue();

protected:
    void copyFrom(const Option2Array& other)
    {
        m_rows = other.m_rows;
        m_columns = other.m_columns;
        if (other.m_elements && size() > 0) {
            m_elements = new T[size()];
            for (int i = 0; i < size(); ++i)
                m_elements[i] = other.m_elements[i];
        }
    }

    T* m_elements = nullptr;
    uint16_t m_rows = 0;
    uint16_t m_columns = 0;
};

template <>
inline unsigned short Option2Array<unsigned short>::noValue()
{
    return 65535;
}
template <>
inline double Option2Array<double>::noValue()
{
    return -1.0;
}

class int2Array : public Option2Array<unsigned short> {
public:
    QString toString() const;
    void setString(QString text, bool& ok);
    static int s_vtype;
};

class float2Array : public Option2Array<double> {
public:
    QString toString() const;
    void setString(QString text, bool& ok);
    static int s_vtype;
};

// "double2Array" is another name of the float2Array type.
class double2Array {
public:
    static int s_vtype;
};

QDataStream& operator<<(QDataStream& stream, const int2Array& array);
QDataStream& operator<<(QDataStream& stream, const float2Array& array);
QDataStream& operator>>(QDataStream& stream, int2Array& array);
QDataStream& operator>>(QDataStream& stream, float2Array& array);

// A real in the general notation with 6 significant digits ("0.1", "1.23457e+06", "1e-05").
QString optionArrayNumber(double value);

Q_DECLARE_METATYPE(int2Array)
Q_DECLARE_METATYPE(float2Array)
