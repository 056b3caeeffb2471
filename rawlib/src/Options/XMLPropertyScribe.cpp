/*
 * Walks the stored Qt properties of an object and writes them as attributes of an element named
 * after its class, with string lists and child nodes as nested elements. Import walks the
 * properties of a live object in the same way and looks each one up in the document, so the object
 * decides which types are expected. loadDocument() or fromByteArray() must fill the document
 * before importXML(), and saveDocument() or toByteArray() follow exportXML(). Both readers check
 * size and nesting before the document tree is built, because the tree and the objects are handled
 * recursively.
 */
#include "Options/XMLPropertyScribe.h"

#include "Keywords/CKeyword.h"
#include "Options/XmpNamespaces.h"

#include <QDebug>
#include <QDomImplementation>
#include <QFile>
#include <QMetaEnum>
#include <QSaveFile>
#include "Utilities/SaveFileCommit.h"
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

// Serves as document type and as root element name; beginImport() refuses a document whose type
// differs.
const char kDocumentType[] = "PropertyScribe";

QString scribeNamespace()
{
    return QString::fromLatin1(kXmpNamespaceBase) + QStringLiteral("/PropertyScribe/");
}

// Asks about the type, not the value. A string list also counts as convertible to text, so callers
// must test for lists first.
bool hasTextForm(const QVariant& value)
{
    return value.canConvert(QMetaType::QString);
}

} // namespace

// A document passed in stays the caller's and must outlive the scribe. One created here gets the
// document type that beginImport() looks for.
CXMLPropertyScribe::CXMLPropertyScribe(QDomDocument* document)
    : m_document(document), m_ownsDocument(document == nullptr)
{
    if (!m_document) {
        QDomImplementation implementation;
        m_document = new QDomDocument(implementation.createDocumentType(kDocumentType, QString(), QString()));
    }
}

CXMLPropertyScribe::~CXMLPropertyScribe()
{
    if (m_ownsDocument)
        delete m_document;
}

QDomDocument* CXMLPropertyScribe::domDocument()
{
    return m_document;
}

// Each call appends another root, while beginImport() reads just the document element, so use a
// fresh document for each export.
QDomElement CXMLPropertyScribe::beginExport()
{
    QDomElement root = m_document->createElementNS(scribeNamespace(), kDocumentType);
    // The element is a handle to a shared node, so the version set after appending still lands in
    // the document.
    m_document->appendChild(root);
    root.setAttribute(QStringLiteral("version"), 1);
    return root;
}

bool CXMLPropertyScribe::exportXML(const QObject* object)
{
    QDomElement root = beginExport();
    return exportObject(object, root);
}

// Stops at the first object that fails. The elements written up to then, including that object's
// partial one, stay in the document.
bool CXMLPropertyScribe::exportXML(const QList<QObject*>& objects)
{
    QDomElement root = beginExport();
    for (const QObject* object : objects)
        if (!exportObject(object, root))
            return false;
    return true;
}

// A property that cannot be written makes the result false but does not stop the others, so a
// failed export still leaves an element with everything that could be stored.
bool CXMLPropertyScribe::exportObject(const QObject* object, QDomElement& parent)
{
    if (!object)
        return false;
    const QMetaObject* meta = object->metaObject();
    QDomElement element = m_document->createElement(QString::fromLatin1(meta->className()));
    parent.appendChild(element);
    bool result = true;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // objectName comes from QObject itself and is left out here and in importObject().
        if (!property.isStored(object) || qstrcmp(property.name(), "objectName") == 0)
            continue;
        const QVariant value = property.read(object);
        if (!value.isValid()) {
            qDebug() << "XMLPropertyScribe exportXML Error:  Property '" << property.name() << "' is not valid.";
            result = false;
        } else if (value.userType() == QMetaType::QStringList) {
            if (!exportStringList(element, property, value.toStringList()))
                result = false;
        } else if (hasTextForm(value)) {
            QString text;
            if (property.isEnumType()) {
                // Enumerations are stored by key name, so a document survives a renumbering of the
                // values but not a renaming of the keys.
                text = QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
            } else {
                text = value.toString();
            }
            element.setAttribute(QString::fromLatin1(property.name()), text);
        } else {
            qDebug() << "XMLPropertyScribe Error:  Type not supported: " << value.typeName() << " for property '"
                     << property.name() << "'";
            result = false;
        }
    }
    // Children's results do not count towards their parent's.
    if (const ITreeObject* tree = qobject_cast<const ITreeObject*>(object))
        for (int i = 0; i < tree->childCount(); ++i)
            exportObject(tree->child(i), element);
    return result;
}

// A property with the entries a and b becomes one StringList element, whose name attribute is the
// property name, holding two li elements.
bool CXMLPropertyScribe::exportStringList(QDomElement& element, const QMetaProperty& property, const QStringList& list)
{
    // Nothing is written for an empty list; importStringList() finds no element and sets an empty
    // list, so the value still comes back.
    if (list.isEmpty())
        return true;
    QDomElement strings = m_document->createElement(QStringLiteral("StringList"));
    strings.setAttribute(QStringLiteral("name"), QString::fromLatin1(property.name()));
    element.appendChild(strings);
    for (const QString& text : list) {
        QDomElement item = m_document->createElement(QStringLiteral("li"));
        item.appendChild(m_document->createTextNode(text));
        strings.appendChild(item);
    }
    return true;
}

// The root is handed out even when the answer is false, and is null for an empty document. A
// version that is missing, not a whole number such as 1.0, or other than 1 is refused.
bool CXMLPropertyScribe::beginImport(QDomElement& root)
{
    root = m_document->documentElement();
    if (m_document->doctype().name() != QLatin1String(kDocumentType))
        return false;
    bool ok = false;
    const int version = root.attribute(QStringLiteral("version")).toInt(&ok, 10);
    return ok && version == 1;
}

// Only the first element below the root is considered, and it must carry the object's exact class
// name. On failure the object keeps the properties already set.
bool CXMLPropertyScribe::importXML(QObject* object)
{
    QDomElement root;
    if (!object || !beginImport(root))
        return false;
    QDomElement element = root.firstChildElement();
    if (element.isNull() || element.tagName() != QLatin1String(object->metaObject()->className()))
        return false;
    return importObject(object, element);
}

// Adds to the list without clearing it, and the caller owns what is added. After a failure the
// list still holds the objects read before the bad element.
bool CXMLPropertyScribe::importXML(QList<QObject*>& objects, QObject* (*create)())
{
    QDomElement root;
    if (!beginImport(root) || !create)
        return false;
    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        QObject* object = create();
        if (!object)
            continue;
        // The class is known only from a created object, so one is made for each element and
        // dropped again when the names differ.
        if (element.tagName() != QLatin1String(object->metaObject()->className())) {
            delete object;
            continue;
        }
        if (!importObject(object, element)) {
            delete object;
            return false;
        }
        objects.append(object);
    }
    return true;
}

// Properties with errors are reported and passed over, so the object may be partly changed when
// the result is false.
bool CXMLPropertyScribe::importObject(QObject* object, QDomElement& element)
{
    if (!object)
        return false;
    const QMetaObject* meta = object->metaObject();
    bool result = true;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Export does not ask for writability: a stored read-only property is written to the
        // document but not read back.
        if (!property.isStored(object) || !property.isWritable() || qstrcmp(property.name(), "objectName") == 0)
            continue;
        const QString name = QString::fromLatin1(property.name());
        // The current value is read for its type, which selects the branch below.
        const QVariant current = property.read(object);
        if (!current.isValid()) {
            qDebug() << "XMLPropertyScribe importXML Error:  Property '" << property.name() << "' is not valid.";
            result = false;
        } else if (current.userType() == QMetaType::QStringList) {
            if (!importStringList(object, element, property))
                result = false;
        } else if (hasTextForm(current)) {
            if (!element.hasAttribute(name)) {
                if (!optionalProperties.contains(name))
                    qDebug() << "XMLPropertyScribe importXML Warning:  Missing property '" << property.name() << "'";
                // A missing attribute keeps the current value and does not count as a failure, so
                // a document without a newer property can still be read.
                continue;
            }
            const QString text = element.attribute(name);
            QVariant value(text);
            if (property.isEnumType()) {
                // An unknown key keeps the current value: -1 is no value of the enumeration.
                bool known = false;
                const int key = property.enumerator().keyToValue(text.toLatin1().constData(), &known);
                if (!known) {
                    qDebug() << "XMLPropertyScribe importXML Warning:  Unknown value '" << text << "' for property '"
                             << property.name() << "'";
                    continue;
                }
                value = QVariant(key);
            }
            // write() converts the text to the property's type and fails when it cannot, as with
            // abc for an int.
            if (!property.write(object, value)) {
                qDebug() << "XMLPropertyScribe importXML Error:  Could not set property '" << property.name() << "'";
                result = false;
            }
        } else {
            qDebug() << "XMLPropertyScribe Error:  Type not supported: " << current.typeName() << " for property '"
                     << property.name() << "'";
            result = false;
        }
    }
    ITreeObject* tree = qobject_cast<ITreeObject*>(object);
    // Children are read only when all the node's own properties went well.
    if (tree && element.hasChildNodes() && result) {
        const QString childName = QString::fromLatin1(meta->className());
        // Children are expected to have their parent's class, so searching by that name also steps
        // over the StringList elements.
        for (QDomElement childElement = element.firstChildElement(childName); !childElement.isNull();
             childElement = childElement.nextSiblingElement(childName)) {
            ITreeObject* child = CTreeObjectFactory::create(tree);
            if (!child || !importObject(child, childElement)) {
                // A failed child is deleted before it is added, and reading stops there; siblings
                // added earlier stay in the tree.
                delete child;
                result = false;
                break;
            }
            tree->addChild(child, -1);
        }
    }
    return result;
}

bool CXMLPropertyScribe::importStringList(QObject* object, QDomElement& element, const QMetaProperty& property)
{
    QStringList list;
    const QString name = QString::fromLatin1(property.name());
    for (QDomElement strings = element.firstChildElement(QStringLiteral("StringList")); !strings.isNull();
         strings = strings.nextSiblingElement(QStringLiteral("StringList"))) {
        if (strings.attribute(QStringLiteral("name")) != name)
            continue;
        for (QDomElement item = strings.firstChildElement(QStringLiteral("li")); !item.isNull();
             item = item.nextSiblingElement(QStringLiteral("li")))
            list << item.text();
        // Only the first StringList with this name counts.
        break;
    }
    // Written even when no element matched, which replaces the current entries with an empty list.
    if (!property.write(object, list)) {
        qDebug() << "CXMLPropertyScribe importStringList Error:  Could not set property '" << property.name() << "'";
        return false;
    }
    return true;
}

// Written to a temporary file that replaces the old one only when complete, so that a failed
// save never leaves a truncated document behind.
bool CXMLPropertyScribe::saveDocument(QString path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = m_document->toByteArray(4);
    // write() returns -1 or a smaller count on failure; cancelWriting() then keeps the old file in
    // place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file);
}

QString CXMLPropertyScribe::exceededBound(const QByteArray& bytes)
{
    if (bytes.size() > kMaxBytes)
        return QStringLiteral("it is larger than %1 MB").arg(kMaxBytes >> 20);
    // One pass without building anything: the document tree and the objects made of it are
    // built level by level, and a document nested without end would exhaust the stack.
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int elements = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The document element itself is not counted.
            if (++depth > kMaxDepth + 1)
                return QStringLiteral("it nests more than %1 levels deep").arg(kMaxDepth);
            if (++elements > kMaxElements + 1)
                return QStringLiteral("it holds more than %1 elements").arg(kMaxElements);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A document that is not well formed is left to the parser, which says where.
    return QString();
}

// A document that is not well formed returns false with an empty m_refusal, which lets refusal()
// tell it from one that is too large or too deep.
bool CXMLPropertyScribe::parse(const QByteArray& bytes, const QString& what)
{
    m_refusal = exceededBound(bytes);
    if (!m_refusal.isEmpty()) {
        qWarning().noquote() << what + " was not read: " + m_refusal;
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!m_document->setContent(bytes, true, &message, &line, &column)) {
        qDebug() << "CXMLPropertyScribe::loadDocument - Error reading: " << line << ":" << column << " " << message;
        return false;
    }
    return true;
}

// Reads from the device's current position and closes it afterwards, even when the caller had
// opened it.
bool CXMLPropertyScribe::loadDocument(QIODevice* device)
{
    // Cleared first, so that an early return does not leave the reason of a previous read.
    m_refusal.clear();
    if (!device)
        return false;
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return false;
    const auto* file = qobject_cast<const QFileDevice*>(device);
    const QString what = file && !file->fileName().isEmpty() ? file->fileName() : QStringLiteral("The document");
    // Never more than one byte past the bound is read.
    const QByteArray bytes = device->read(kMaxBytes + 1);
    // The error is taken before close(), which can reset it. Devices that are not files have no
    // such check.
    const bool failed = file && file->error() != QFileDevice::NoError;
    device->close();
    if (failed)
        return false;
    return parse(bytes, what);
}

bool CXMLPropertyScribe::loadDocument(QString path)
{
    QFile file(path);
    const bool loaded = loadDocument(&file);
    if (!loaded)
        qDebug() << "   " << path;
    return loaded;
}

QByteArray CXMLPropertyScribe::toByteArray(int indent)
{
    return m_document->toByteArray(indent);
}

// Applies the same bounds as parse(); bytes already in memory skip only the device handling.
bool CXMLPropertyScribe::fromByteArray(const QByteArray& bytes)
{
    m_refusal = exceededBound(bytes);
    if (!m_refusal.isEmpty()) {
        qWarning().noquote() << "The document was not read: " + m_refusal;
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    const bool parsed = m_document->setContent(bytes, true, &message, &line, &column);
    if (!parsed)
        qDebug() << "CXMLPropertyScribe::fromByteArray - Error reading byte array:" << line << ":" << column << " "
                 << message;
    return parsed;
}

// The child's class follows from the parent's exact class name. For anything but CKeyword the
// answer is null, which makes importObject() fail as soon as such a node has a nested child.
ITreeObject* CTreeObjectFactory::create(ITreeObject* parent)
{
    if (!parent)
        return nullptr;
    if (qstrcmp(parent->metaObject()->className(), "CKeyword") == 0)
        return new CKeyword(QString(), static_cast<CKeyword*>(parent), false);
    return nullptr;
}
