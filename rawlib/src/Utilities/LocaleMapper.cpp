// "locale.txt": per-name display texts, one group per name, one key per language code.

#include "Utilities/LocaleMapper.h"

#include "Utilities/Product.h"
#include "lmv/BoundedSetting.h"

#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>

namespace {
// Reads and creates the INI file that maps a folder or file name to its display text in each
// language. createDefaultFile writes one group per name with one key per language code, and the
// constructor loads the same layout into memory once. translate then works from that copy, so
// later edits to the file show only in a new object.
const QString kLocaleFile = QStringLiteral("locale.txt");

void addLanguageEntries(QSettings& settings, const QString& name)
{
    settings.beginGroup(name);
    for (int i = 0; i < Language::count; ++i) {
        const Language language(i);
        // For the name "Soft" this yields en=Soft, de=de-Soft and ja=ja-Soft, so untranslated
        // texts are easy to spot.
        const QString code = language.name();
        // A display name somebody already wrote is kept: this only fills in what is missing.
        if (!settings.contains(code))
            settings.setValue(code, language.isEnglish() ? name : code + QLatin1Char('-') + name);
    }
    settings.endGroup();
}
} // namespace

LocaleMapper::LocaleMapper(QString folder, QString extension) : m_folder(folder), m_extension(extension)
{
    const QString path = m_folder.absoluteFilePath(kLocaleFile);
    // Without the file the map stays empty and translate returns each name unchanged.
    if (!QFileInfo::exists(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    for (const QString& group : settings.childGroups()) {
        settings.beginGroup(group);
        QMap<QString, QString> names;
        for (const QString& key : settings.childKeys())
            names.insert(key, lmv::readText(settings, key));
        // Groups nest, so each must be closed before the next one is opened, or the next would be
        // looked up inside it.
        settings.endGroup();
        if (!names.isEmpty())
            m_names.insert(group, names);
    }
}

QString LocaleMapper::translate(QString name) const
{
    auto it = m_names.constFind(name);
    if (it == m_names.constEnd())
        return name;
    // The language is asked for on every call, so a change takes effect without reloading.
    const QString code = CurrentLanguage::get().name();
    auto value = it.value().constFind(code);
    return value == it.value().constEnd() ? name : value.value();
}

void LocaleMapper::createDefaultFile(QString folder, QString extension)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList(QStringList{QStringLiteral("*.") + extension},
                                                  QDir::Files | QDir::NoDotAndDotDot,
                                                  QDir::Name | QDir::IgnoreCase);
    // A folder with no matching files gets no locale file.
    if (files.isEmpty())
        return;
    QSettings settings(dir.absoluteFilePath(kLocaleFile), QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    addLanguageEntries(settings, QFileInfo(dir.absolutePath()).fileName());
    // Only the last suffix is removed: "a.b.txt" is listed under "a.b".
    for (const QFileInfo& file : files)
        addLanguageEntries(settings, file.completeBaseName());
    settings.sync();
}
