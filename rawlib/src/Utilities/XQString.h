#pragma once
// Client string type of the XMP toolkit's templates.
#include <QByteArray>
#include <QString>
#include <cstddef>

class XQString
{
public:
    XQString() = default;
    XQString(const QString& s) : m_value(s) {}
    XQString(const char* text, size_t length = size_t(0xFFFFFFFFu)) { assign(text, length); }

    // A length whose low 32 bits are all ones marks a NUL-terminated text.
    void assign(const char* text, size_t length);
    // UTF-8 of the value, valid until the next c_str(), assign() or destruction.
    const char* c_str() const;
    size_t size() const { return size_t(m_value.toUtf8().size()); }
    bool empty() const { return m_value.isEmpty(); }
    void erase() { m_value.clear(); }
    XQString& append(const char* text, size_t length);

    const QString& value() const { return m_value; }
    QString& value() { return m_value; }

private:
    QString m_value;
    mutable QByteArray m_bytes;
};
