#pragma once
// Object properties in an XMP namespace of their own, and single named values of an XMP packet.

#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class CXMPPropertyScribe : public QObject {
    Q_OBJECT
public:
    // Registers the namespace base + name + "/1.0/" under the prefix (the name when it is empty).
    CXMPPropertyScribe(const QString& name, const QString& prefix);
    ~CXMPPropertyScribe() override;

    bool exportXMP(QObject* object, TXMPMeta<XQString>& packet);
    bool importXMP(QObject* object, TXMPMeta<XQString>& packet);
    bool exportStringList(QObject* object, TXMPMeta<XQString>& packet, const QMetaProperty& property,
                          const QStringList& list);
    bool importStringList(QObject* object, TXMPMeta<XQString>& packet, const QMetaProperty& property);

    QString namespaceURI() const { return m_uri; }
    QString prefix() const { return m_prefix; }

private:
    QString m_uri;
    QString m_name;
    QString m_prefix;
};

// A packet with typed reads and writes of properties in one namespace its user chooses.
class XMPHelper : public TXMPMeta<XQString> {
public:
    void write(QString name, QVariant value);
    bool read(QString name, QString& value);
    bool read(QString name, bool& value);
    bool read(QString name, int& value);
    bool read(QString name, unsigned long long& value);
    bool read(QString name, float& value);

    // Not owned; set before the first read or write.
    const char* schemaNS = nullptr;
};
