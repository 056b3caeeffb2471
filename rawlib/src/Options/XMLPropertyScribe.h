#pragma once
// Stores the Qt properties of objects as an XML document and sets them again from one. Tree nodes
// carry their children as nested elements.

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QStringList>

class ITreeObject;
class QIODevice;

class CXMLPropertyScribe : public QObject {
    Q_OBJECT
public:
    // Without a document the scribe creates and owns one.
    explicit CXMLPropertyScribe(QDomDocument* document = nullptr);
    ~CXMLPropertyScribe() override;

    virtual QDomDocument* domDocument();
    virtual bool exportXML(const QObject* object);
    virtual bool importXML(QObject* object);
    virtual bool exportXML(const QList<QObject*>& objects);
    virtual bool importXML(QList<QObject*>& objects, QObject* (*create)());
    virtual bool saveDocument(QString path);
    virtual bool loadDocument(QString path);
    virtual bool loadDocument(QIODevice* device);
    virtual QByteArray toByteArray(int indent);
    virtual bool fromByteArray(const QByteArray& bytes);
    virtual QDomElement beginExport();
    virtual bool beginImport(QDomElement& root);
    virtual bool exportObject(const QObject* object, QDomElement& parent);
    virtual bool importObject(QObject* object, QDomElement& element);
    virtual bool exportStringList(QDomElement& element, const QMetaProperty& property, const QStringList& list);
    virtual bool importStringList(QObject* object, QDomElement& element, const QMetaProperty& property);

    // Properties that may be missing from an element without a warning.
    QStringList optionalProperties;

    // A document read is refused beyond these, far past any keyword tree or list of sets a person
    // keeps: its elements nested deeper below the document element, more of them, or more bytes.
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxElements = 100000;
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;
    // Why the last read refused its document as too deep or too large; empty when it did not.
    QString refusal() const { return m_refusal; }

private:
    // The reason `bytes` exceed the bounds, or an empty text.
    static QString exceededBound(const QByteArray& bytes);
    bool parse(const QByteArray& bytes, const QString& what);

    QDomDocument* m_document;
    bool m_ownsDocument;
    QString m_refusal;
};

// Creates the child nodes of a tree being read back.
class CTreeObjectFactory {
public:
    static ITreeObject* create(ITreeObject* parent);
};
