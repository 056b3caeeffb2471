#include "Utilities/BString.h"

#include <QHash>
#include <QMutexLocker>

QMutex BString::s_lock;

BString::BString() : m_text(new QString) {}

BString::BString(const char* utf8) : m_text(new QString(utf8 ? QString::fromUtf8(utf8) : QString())) {}

BString::BString(const QString& text) : m_text(new QString(text)) {}

BString::BString(const BString& other) : m_text(new QString(other.snapshot())) {}

BString& BString::operator=(const BString& other)
{
    if (this == &other)
        return *this;
    QString copy = other.snapshot();
    QMutexLocker lock(&s_lock);
    *m_text = copy;
    m_stale = true;
    return *this;
}

BString& BString::operator=(const QString& text)
{
    QMutexLocker lock(&s_lock);
    *m_text = text;
    m_stale = true;
    return *this;
}

BString& BString::operator=(const char* utf8)
{
    return *this = (utf8 ? QString::fromUtf8(utf8) : QString());
}

BString::~BString()
{
    delete m_text;
    delete m_local;
    delete m_latin1;
}

void BString::rebuildLocked() const
{
    if (!m_stale)
        return;
    delete m_local;
    delete m_latin1;
    m_latin1 = new QByteArray(m_text->toLatin1());
    m_local = new QByteArray(m_text->toLocal8Bit());
    m_stale = false;
}

const char* BString::latin1() const
{
    QMutexLocker lock(&s_lock);
    rebuildLocked();
    return m_latin1->constData();
}

const char* BString::local8Bit() const
{
    QMutexLocker lock(&s_lock);
    rebuildLocked();
    return m_local->constData();
}

BString BString::mid(int position, int length) const
{
    return BString(snapshot().mid(position, length));
}

BString& BString::operator+=(const char* utf8)
{
    QMutexLocker lock(&s_lock);
    m_stale = true;
    if (utf8)
        m_text->append(QString::fromUtf8(utf8));
    return *this;
}

BString& BString::operator+=(const QString& text)
{
    QMutexLocker lock(&s_lock);
    m_stale = true;
    m_text->append(text);
    return *this;
}

BString& BString::operator+=(const BString& other)
{
    QString copy = other.snapshot();
    return *this += copy;
}

bool BString::contains(const BString& other) const
{
    return snapshot().indexOf(other.snapshot(), 0, Qt::CaseSensitive) >= 0;
}

bool BString::operator<(const BString& other) const
{
    QString theirs = other.snapshot();
    QMutexLocker lock(&s_lock);
    return *m_text < theirs;
}

bool BString::operator==(const BString& other) const
{
    if (this == &other)
        return true;
    QString theirs = other.snapshot();
    QMutexLocker lock(&s_lock);
    return *m_text == theirs;
}

BString BString::upper() const
{
    QString copy = snapshot();
    return BString(copy.toUpper());
}

BString BString::lower() const
{
    QString copy = snapshot();
    return BString(copy.toLower());
}

QString BString::snapshot() const
{
    // A copy is short; taking it under the lock keeps it apart from in-place changes.
    QMutexLocker lock(&s_lock);
    return *m_text;
}

int BString::length() const
{
    QMutexLocker lock(&s_lock);
    return m_text->length();
}

void BString::chop(int n)
{
    QMutexLocker lock(&s_lock);
    m_text->chop(n);
    m_stale = true;
}

uint qHash(const BString& s, uint seed)
{
    return qHash(s.toQString(), seed);
}
