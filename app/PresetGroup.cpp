/*
 * Keeps an ordered list of shared presets and moves the group to and from XML. insertPreset and
 * removePresetAt announce their changes by signals, while takePreset and setPresets change the
 * list silently. Lookups answer with a null pointer or -1 when nothing fits, so callers must test
 * the result. Reading fills the list through appendPreset and settles the read-only state once all
 * presets are known.
 */
#include "PresetGroup.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

PresetGroup::PresetGroup(QString name)
{
    // fromXml passes a null name, so a group read from a file gets no "user" entry from here.
    if (!name.isEmpty())
        m_names.insert(QStringLiteral("user"), name);
}

void PresetGroup::setName(const QString& name, const QString& lang)
{
    m_names.insert(lang, name);
}

QString PresetGroup::name(QString lang) const
{
    const QString found = lookupByLanguage(m_names, lang);
    return found.isNull() ? QStringLiteral("") : found;
}

QSharedPointer<Preset> PresetGroup::preset(int index) const
{
    return index >= 0 && index < m_presets.size() ? m_presets[index] : QSharedPointer<Preset>();
}

QSharedPointer<Preset> PresetGroup::preset(const QString& name, QString lang) const
{
    const auto find = [&](const QString& wanted) {
        for (const auto& p : m_presets)
            if (p->name(lang) == wanted)
                return p;
        return QSharedPointer<Preset>();
    };
    if (auto found = find(name))
        return found;
    // The automatic preset of earlier releases lives on under its newer name.
    if (name == QLatin1String("Zentro"))
        return find(QStringLiteral("Zentro Classic"));
    return QSharedPointer<Preset>();
}

QSharedPointer<Preset> PresetGroup::presetByGuid(int uid) const
{
    for (const auto& p : m_presets)
        if (p->uid == uid)
            return p;
    return QSharedPointer<Preset>();
}

int PresetGroup::indexOf(QSharedPointer<Preset> preset) const
{
    if (!preset)
        return -1;
    // Compares by value: an equal copy is found too, and the first of several equals wins.
    // removePreset and takePreset compare pointers instead.
    for (int i = 0; i < m_presets.size(); ++i)
        if (*m_presets[i] == *preset)
            return i;
    return -1;
}

void PresetGroup::forwardChanges(const QSharedPointer<Preset>& preset)
{
    // With the group as context object, the connection ends with the group, and takePreset can cut
    // it by naming the group as receiver.
    connect(preset.data(), &Preset::changed, this, [this, preset] { emit presetChanged(preset); },
            Qt::DirectConnection);
}

void PresetGroup::insertPreset(QSharedPointer<Preset> preset, int index)
{
    if (!preset)
        return;
    // -1 means the end and other values are clamped: with three presets, -1 and 9 both give 3, and
    // -5 gives 0.
    const int position = index == -1 ? m_presets.size() : std::clamp(index, 0, int(m_presets.size()));
    // A preset that already has a group keeps it, so listing it in a second group does not change
    // where it belongs.
    if (!preset->group)
        preset->group = this;
    m_presets.insert(position, preset);
    forwardChanges(preset);
    emit presetAdded(preset);
}

void PresetGroup::removePresetAt(int index)
{
    if (index < 0 || index >= m_presets.size())
        return;
    // This copy keeps the preset alive for presetRemoved after the list has dropped its own
    // reference.
    const QSharedPointer<Preset> preset = m_presets[index];
    emit presetAboutToBeRemoved(preset);
    m_presets.removeAt(index);
    emit presetRemoved(preset);
}

void PresetGroup::removePreset(QSharedPointer<Preset> preset)
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets[i] == preset) {
            removePresetAt(i);
            return;
        }
    }
}

void PresetGroup::takePreset(QSharedPointer<Preset> preset)
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets[i] == preset) {
            m_presets.removeAt(i);
            // Clearing the group lets the next insertPreset claim the preset; without the
            // disconnect, its later changes would still be reported here.
            preset->group = nullptr;
            disconnect(preset.data(), nullptr, this, nullptr);
            return;
        }
    }
}

void PresetGroup::setPresets(const QList<QSharedPointer<Preset>>& presets)
{
    m_presets = presets;
    for (const auto& p : m_presets) {
        p->group = this;
        forwardChanges(p);
    }
}

bool PresetGroup::matchesUUIDs(const PresetGroup& other) const
{
    if (m_uuid != other.m_uuid || m_presets.size() != other.m_presets.size())
        return false;
    const auto uids = [](const QList<QSharedPointer<Preset>>& presets) {
        QList<int> list;
        for (const auto& p : presets)
            list.append(p->uid);
        // Sorting makes order irrelevant while duplicates still count: 3, 1, 2 matches 1, 2, 3,
        // but 1, 1, 2 does not match 1, 2, 2.
        std::sort(list.begin(), list.end());
        return list;
    };
    return uids(m_presets) == uids(other.m_presets);
}

bool operator==(const PresetGroup& a, const PresetGroup& b)
{
    // Counts must agree before the loop, because preset(i) is null past the end and would be
    // dereferenced. The uuid takes no part.
    if (a.names() != b.names() || a.isReadOnly() != b.isReadOnly() || a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (*a.preset(i) != *b.preset(i))
            return false;
    return true;
}

// ---- XML form ---------------------------------------------------------------------------------

void PresetGroup::writeNames(QXmlStreamWriter& writer) const
{
    writeLanguageMap(writer, m_names, QStringLiteral("names"), QStringLiteral("name"));
}

QMap<QString, QString> PresetGroup::readNames(QXmlStreamReader& reader)
{
    return Preset::readNames(reader);
}

void PresetGroup::toXml(QXmlStreamWriter& writer, bool clearReadOnly) const
{
    writer.writeStartElement(QStringLiteral("group"));
    if (!m_uuid.isEmpty())
        writer.writeAttribute(QStringLiteral("uuid"), m_uuid);
    writeNames(writer);
    const bool state = !clearReadOnly && (m_savedAsReadOnly || m_readOnly);
    bool holdsReadOnly = false;
    for (const auto& p : m_presets) {
        p->toXml(writer, clearReadOnly);
        // This feeds `readonly` only. An unlocked group with one read-only preset writes readonly
        // true and readonly4 false, and fromXml takes the group's flag from readonly4.
        holdsReadOnly = holdsReadOnly || p->readOnly || p->version == 4;
    }
    const auto text = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    writer.writeTextElement(QStringLiteral("readonly"), text(state || holdsReadOnly));
    writer.writeTextElement(QStringLiteral("readonly4"), text(state));
    writer.writeEndElement();
}

PresetGroup* PresetGroup::fromXml(QXmlStreamReader& reader, bool builtIn, bool icons)
{
    auto* group = new PresetGroup(QString());
    group->builtIn = builtIn;
    if (reader.attributes().hasAttribute(QLatin1String("uuid")))
        group->m_uuid = reader.attributes().value(QLatin1String("uuid")).toString();
    bool forcesReadOnly = false;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString().toLower();
        if (name == QLatin1String("names")) {
            group->m_names = readNames(reader);
        } else if (name == QLatin1String("profile")) {
            QSharedPointer<Preset> preset = Preset::fromXml(reader, builtIn, icons ? 1 : 0);
            // After a parse error the preset is not touched. The group is returned all the same,
            // so the caller has to ask the reader for errors.
            if (!reader.hasError()) {
                group->appendPreset(preset);
                forcesReadOnly = forcesReadOnly || (preset->version == 3 && preset->readOnly) || preset->version > 4;
            }
        } else if (name == QLatin1String("readonly4")) {
            group->m_readOnly =
                reader.readElementText(QXmlStreamReader::SkipChildElements).toLower() == QLatin1String("true");
        } else {
            reader.skipCurrentElement();
        }
    }
    // Applied after the loop because toXml puts readonly4 behind the presets, where reading it
    // would overwrite an earlier result.
    if (forcesReadOnly)
        group->m_readOnly = true;
    return group;
}
