#include "Utilities/XQString.h"

#include <cstring>

static QString decode(const char* text, size_t length)
{
    if (!text)
        return QString();
    if ((length & 0xFFFFFFFFu) == 0xFFFFFFFFu)
        length = std::strlen(text);
    return QString::fromUtf8(text, int(length));
}

void XQString::assign(const char* text, size_t length)
{
    m_value = decode(text, length);
}

XQString& XQString::append(const char* text, size_t length)
{
    m_value += decode(text, length);
    return *this;
}

const char* XQString::c_str() const
{
    m_bytes = m_value.toUtf8();
    return m_bytes.constData();
}
