/*
 * Gives a preset its behaviour as a value: text lookup by language, copying, comparison, return to
 * a kept state and icon drawing. Names and descriptions share one fallback search. copyValues
 * serves both plain copies and revert(), so a new member that belongs to the preset's value has to
 * be added there. icon() keeps what generateIcon() draws until clearIcon() or copyValues()
 * replaces it.
 */
#include "Preset.h"

#include "Environment.h"
#include "GraduatedFilterPresetManager.h"
#include "PresetGroup.h"
#include "PresetIconGenerator.h"
#include "QLMVParams.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

QString Preset::DEFAULT_PRESET = QObject::tr("Light Portrait Vignette");
const char* const Preset::BUILT_IN_ICON_FOLDER = ":/Style/preset_icons/";

bool operator==(const IconRepresentation& a, const IconRepresentation& b)
{
    return a.format == b.format && a.data == b.data;
}

QString lookupByLanguage(const QMap<QString, QString>& map, const QString& lang)
{
    const QString key = lang.isNull() ? Environment::languageIsoCode() : lang;
    for (const QString& k : {key, QStringLiteral("user"), QStringLiteral("en")}) {
        auto it = map.constFind(k);
        if (it != map.constEnd())
            return it.value();
    }
    // QMap keeps its keys sorted, so with texts under "fr" and "de" and "it" asked for, the result
    // is the "de" text, whichever was inserted first. An empty map gives a null string.
    return map.isEmpty() ? QString() : map.constBegin().value();
}

Preset::Preset() : m_params(new QLMVParams(4))
{
    GraduatedFilterPresetManager::get().applyPreset(m_params, DEFAULT_PRESET);
    m_params->setGradFiltersEnabled(false);
    m_params->params(1)->bGroupFinishing = false;
    m_params->params(2)->bGroupFinishing = false;
}

Preset::~Preset()
{
    delete m_params;
}

void Preset::setName(const QString& name, QString lang)
{
    names.insert(lang.isNull() ? Environment::languageIsoCode() : lang, name);
}

QString Preset::name(QString lang) const
{
    const QString found = lookupByLanguage(names, lang);
    return found.isNull() ? found : found.trimmed();
}

QString Preset::description(QString lang) const
{
    return lookupByLanguage(descriptions, lang);
}

QString Preset::descriptionHTML(QString lang) const
{
    const QString text = description(lang);
    if (text.isEmpty())
        return QString();
    return text.split(QRegularExpression(QStringLiteral("[\r\n]"))).join(QStringLiteral("<br>"));
}

// The values go into this preset's own stack, so a pointer from paramsStack() stays valid. The
// group comes along too, which makes the copy persistent when the source is; revertState and
// pristine stay as they were, and no signal is sent.
void Preset::copyValues(QSharedPointer<Preset> other)
{
    if (!other || other.data() == this)
        return;
    names = other->names;
    descriptions = other->descriptions;
    uid = other->uid;
    version = other->version;
    current = other->current;
    readOnly = other->readOnly;
    readOnly4 = other->readOnly4;
    group = other->group;
    builtIn = other->builtIn;
    iconFiles = other->iconFiles;
    cachedIcon = other->cachedIcon;
    m_autoGenerateIcon = other->m_autoGenerateIcon;
    m_params->CopyParams(other->m_params);
}

void Preset::copyParams(QSharedPointer<Preset> other)
{
    if (other)
        m_params->CopyParams(other->m_params);
}

LMVParams* Preset::params(int i)
{
    return m_params->params(i);
}

const LMVParams* Preset::params(int i) const
{
    return m_params->params(i);
}

QIcon Preset::generateIcon(QString highlightColor) const
{
    if (highlightColor.isEmpty())
        highlightColor = QStringLiteral("#46D2F2");
    // An SVG anywhere in the list wins over a built-in pictogram, whatever their order.
    for (const IconRepresentation& r : iconFiles) {
        if (r.format == QLatin1String("svg")) {
            PresetSvgIconGenerator generator(r.data, QSize());
            generator.setHighlightColor(highlightColor);
            return generator.icon();
        }
    }
    for (const IconRepresentation& r : iconFiles) {
        if (r.format == QLatin1String("builtIn")) {
            // Only the program's own pictograms: an imported preset must not make us read an
            // arbitrary file. Any other path counts as a missing icon file.
            const int end = r.data.indexOf('\0');
            // cleanPath runs before the folder test, so ":/Style/preset_icons/../a.svg" becomes
            // ":/Style/a.svg" and is not read. Data after a null byte is not part of the path.
            const QString path = QDir::cleanPath(QString::fromUtf8(end < 0 ? r.data : r.data.left(end)));
            QByteArray svg;
            if (path.startsWith(QLatin1String(BUILT_IN_ICON_FOLDER))) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    svg = file.readAll();
            }
            // With nothing read, the generator gets empty SVG data; the icon drawn from the name
            // below is for presets with neither representation.
            PresetSvgIconGenerator generator(svg, QSize());
            generator.setHighlightColor(highlightColor);
            return generator.icon();
        }
    }
    PresetIconGenerator generator(name(), QSize());
    generator.setHighlightColor(highlightColor);
    return generator.icon();
}

QIcon Preset::icon()
{
    if (m_autoGenerateIcon && cachedIcon.isNull())
        cachedIcon = generateIcon(QString());
    return cachedIcon;
}

IconRepresentation Preset::representationFor(const QString& format) const
{
    for (const IconRepresentation& r : iconFiles)
        if (r.format == format)
            return r;
    return IconRepresentation{};
}

void Preset::revert()
{
    if (!revertState)
        return;
    // copyValues also brings the group of the kept state, so the present one is put back after it.
    // revertState is not cleared: a later revert() returns to the same values.
    const QPointer<PresetGroup> keep = group;
    copyValues(revertState);
    group = keep;
    emit changed();
}

bool operator==(const Preset& a, const Preset& b)
{
    // Group, builtIn, readOnly4, pristine and the icon cache are left out, so copies of one preset
    // in two groups can be equal.
    return a.paramsStack()->IsEqual(b.paramsStack()) && a.names == b.names && a.iconFiles == b.iconFiles &&
           a.descriptions == b.descriptions && a.version == b.version && a.uid == b.uid &&
           a.readOnly == b.readOnly && a.current == b.current;
}
