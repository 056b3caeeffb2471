/*
 * Reads a preset XML file into groups and loose presets, and writes both lists back under one root
 * element. Reading goes from one start element to the next and hands each group or preset to its
 * own class, which moves the same reader on. Lookups and removals by name try the loose presets
 * before the groups.
 */
#include "PresetFile.h"

#include "PresetGroup.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

PresetFile PresetFile::fromFile(const QString& path, bool builtIn, bool icons)
{
    PresetFile file;
    QFile device(path);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    QXmlStreamReader reader(&device);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        if (name == QLatin1String("profiles"))
            continue;  // walk its children
        if (name == QLatin1String("group")) {
            PresetGroup* group = PresetGroup::fromXml(reader, builtIn, icons);
            // A group cut off by an XML error is deleted here because nothing else holds it yet;
            // the groups read before it are kept.
            if (reader.hasError())
                delete group;
            else
                file.m_groups.append(group);
        } else if (name == QLatin1String("profile")) {
            QSharedPointer<Preset> preset = Preset::fromXml(reader, builtIn, icons ? 1 : 0);
            if (!reader.hasError())
                file.m_ungrouped.append(preset);
        } else {
            // Skips the unknown element with its whole content, so a group or profile nested in it
            // is not picked up by the loop.
            reader.skipCurrentElement();
        }
    }
    return file;
}

bool PresetFile::save(const QString& path, bool clearReadOnly) const
{
    QSaveFile device(path);
    if (!device.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QXmlStreamWriter writer(&device);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("profiles"));
    for (const PresetGroup* group : m_groups)
        group->toXml(writer, clearReadOnly);
    for (const auto& preset : m_ungrouped)
        preset->toXml(writer, clearReadOnly);
    writer.writeEndElement();
    writer.writeEndDocument();
    // commit() writes out the last buffered bytes unchecked: flushed and checked here first.
    if (writer.hasError() || !device.flush()) {
        device.cancelWriting();
        return false;
    }
    return device.commit();
}

PresetGroup* PresetFile::ungroupedAsGroup(const QString& name) const
{
    // The caller owns the new group; the file's own list of loose presets stays as it is.
    auto* group = new PresetGroup(QString());
    group->setName(name, QStringLiteral("user"));
    for (const auto& preset : m_ungrouped)
        group->appendPreset(preset);
    return group;
}

QSharedPointer<Preset> PresetFile::preset(const QString& name) const
{
    for (const auto& preset : m_ungrouped)
        if (preset->name() == name)
            return preset;
    // A loose preset hides one of the same name in a group; among the groups the first hit wins.
    for (const PresetGroup* group : m_groups)
        if (auto found = group->preset(name))
            return found;
    return QSharedPointer<Preset>();
}

void PresetFile::removeUngroupedPreset(const QString& name)
{
    for (int i = 0; i < m_ungrouped.size(); ++i) {
        if (m_ungrouped[i]->name() == name) {
            m_ungrouped.removeAt(i);
            return;
        }
    }
}

void PresetFile::removePreset(const QString& name)
{
    for (const auto& preset : m_ungrouped) {
        if (preset->name() == name) {
            removeUngroupedPreset(name);
            // The list has just changed under the loop, so the loop must end here. Presets of that
            // name inside groups stay.
            return;
        }
    }
    // Reached only when no loose preset has the name; here every group is asked, not just the
    // first with a match.
    for (PresetGroup* group : m_groups)
        group->removePreset(group->preset(name));
}
