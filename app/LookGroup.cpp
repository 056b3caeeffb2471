/*
 * Keeps the looks of a group in order, and reads and writes groups as XML. Groups come from a
 * folder of cubes through fromPath, or from a description file through LookFile::fromFile, whose
 * reader hands each "group" element to fromXml. All of these add looks through appendLook, which
 * links the look to its group and emits lookAdded; removeLook emits lookRemoved before it deletes.
 * A model that listens can therefore mirror the list one look at a time.
 */
#include "LookGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

LookGroup::LookGroup(QObject* parent) : ExpandableGroup(parent)
{
    // A function-local static, so the first group made registers both pointer types by name and
    // later ones skip it. Queued signals need the registration to carry such arguments.
    static const int registered = (qRegisterMetaType<Look*>("Look*"), qRegisterMetaType<LookGroup*>("LookGroup*"));
    Q_UNUSED(registered);
}

LookGroup::LookGroup(QString name, QObject* parent) : LookGroup(parent)
{
    m_names.insert(QStringLiteral("user"), name);
}

QString LookGroup::name(QString lang) const { return lookNameLookup(m_names, lang); }

void LookGroup::appendLook(Look* look)
{
    if (!look)
        return;
    m_looks.append(look);
    // The link must be set before the signal goes out, because LooksModel::addLook finds the
    // parent row through look->group().
    look->setGroup(this);
    emit lookAdded(look);
}

void LookGroup::removeLook(QModelIndex index)
{
    Look* look = index.data(Qt::UserRole + 1).value<Look*>();
    // An index of a look in another group is ignored, so a group deletes only looks from its own
    // list.
    if (!look || !m_looks.contains(look))
        return;
    m_looks.removeOne(look);
    // The look leaves the list first, then listeners drop their row while the index and the
    // pointer in its item data are still good; deleting comes last, or the item would briefly hold
    // a dangling pointer.
    emit lookRemoved(index);
    delete look;
}

LookGroup* LookGroup::fromXml(QXmlStreamReader& reader, QString baseFolder, QString relativeFolder, QString guidPrefix)
{
    LookGroup* group = new LookGroup(nullptr);
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("names"))
            group->readNames(reader);
        else if (reader.name() == QLatin1String("look"))
            group->appendLook(Look::fromXml(reader, baseFolder, relativeFolder, guidPrefix));
        else
            reader.skipCurrentElement();
    }
    return group;
}

void LookGroup::readNames(QXmlStreamReader& reader)
{
    Look reading;  // the same reading rules as a look's names
    reading.readNames(reader);
    const QMap<QString, QString> read = reading.names();
    // Merges rather than replaces: a second "names" element overwrites the languages it repeats
    // and leaves the others.
    for (auto it = read.constBegin(); it != read.constEnd(); ++it)
        m_names.insert(it.key(), it.value());
}

LookGroup* LookGroup::fromPath(QString baseFolder, QString relativeFolder, QString guidPrefix)
{
    LookGroup* group = new LookGroup(nullptr);
    // Drops the first path component: "looks/Film/Old" is named "Film/Old", and the root folder
    // "looks" itself gets an empty name.
    group->m_names.insert(QStringLiteral("user"), relativeFolder.section(QLatin1Char('/'), 1));
    const QDir folder(baseFolder + QLatin1Char('/') + relativeFolder);
    // Unsorted, so the looks come in whatever order the file system lists them.
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort))
        if (file.suffix().toLower() == QLatin1String("cube"))
            group->appendLook(Look::fromPath(baseFolder, relativeFolder, file.fileName(), guidPrefix));
    return group;
}

void LookGroup::toXml(QXmlStreamWriter& writer) const
{
    writer.writeStartElement(QStringLiteral("group"));
    writeNames(writer);
    for (const Look* look : m_looks)
        look->toXml(writer);
    writer.writeEndElement();
}

void LookGroup::writeNames(QXmlStreamWriter& writer) const { writeNameList(writer, m_names); }

// ---- description files -----------------------------------------------------------------------

namespace {

// "looks" elements are entered at any depth, "group" elements read, anything else skipped.
void readLevel(QXmlStreamReader& reader, QList<LookGroup*>& groups, const QString& base, const QString& relative,
               const QString& prefix)
{
    // Each branch consumes its element up to the end tag, so a nested call returns with the reader
    // ready for the next sibling of the "looks" element it entered.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("looks"))
            readLevel(reader, groups, base, relative, prefix);
        else if (reader.name() == QLatin1String("group"))
            groups.append(LookGroup::fromXml(reader, base, relative, prefix));
        else
            reader.skipCurrentElement();
    }
}

}  // namespace

LookFile* LookFile::fromFile(QString filePath, QString baseFolder, QString guidPrefix)
{
    LookFile* file = new LookFile;
    file->m_filePath = filePath;
    QFile in(filePath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    // With the base "/data", the file "/data/looks/Film/localize.xml" gives "looks/Film", the same
    // form LookDirectoryLoader passes for folders without a description.
    const QString relative = QDir(baseFolder).relativeFilePath(QFileInfo(filePath).absolutePath());
    QXmlStreamReader reader(&in);
    readLevel(reader, file->m_groups, baseFolder, relative, guidPrefix);
    return file;
}

bool LookFile::save(QString path) const
{
    // Written beside the target and renamed over it, so a failed write leaves the old file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("looks"));
    for (const LookGroup* group : m_groups)
        group->toXml(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    // The commit is tried only after an error-free write; without it QSaveFile drops the temporary
    // file and the target is untouched.
    return !writer.hasError() && out.commit();
}
