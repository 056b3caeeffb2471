#pragma once
// The library's string: a QString with cached 8-bit forms that stay valid as plain
// `const char*` for the 8-bit interfaces (codec paths, profile names, asset keys).

#include <QByteArray>
#include <QMutex>
#include <QString>

class BString
{
public:
    BString();
    BString(const char* utf8);
    BString(const QString& text);
    BString(const BString& other);
    BString& operator=(const BString& other);
    BString& operator=(const QString& text);
    BString& operator=(const char* utf8);
    ~BString();

    // Both cached forms are rebuilt together after a change; the pointers stay valid until
    // the text changes and one of them is asked for again.
    const char* latin1() const;
    const char* local8Bit() const;

    BString mid(int position, int length = -1) const;
    BString& operator+=(const char* utf8);
    BString& operator+=(const QString& text);
    BString& operator+=(const BString& other);
    bool contains(const BString& other) const;
    bool operator<(const BString& other) const;
    bool operator==(const BString& other) const;
    bool operator!=(const BString& other) const { return !(*this == other); }
    BString upper() const;
    BString lower() const;

    int length() const;
    bool isEmpty() const { return length() == 0; }
    void chop(int n);
    QString toQString() const { return snapshot(); }
    operator QString() const { return snapshot(); }

    static QMutex s_lock;

private:
    void rebuildLocked() const;
    QString snapshot() const;

    QString* m_text;
    mutable QByteArray* m_local = nullptr;
    mutable QByteArray* m_latin1 = nullptr;
    mutable bool m_stale = true;
};

uint qHash(const BString& s, uint seed = 0);
