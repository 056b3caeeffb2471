// Translators for the current language, and the location of the help pages.

#include "Globals/Globals.h"

#include "Globals/GlobalsServices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QRegExp>
#include <QTranslator>

namespace {
// A folder that does not exist gives an empty list. QDir matches name filters without regard to
// case, so *_de.qm also finds ui_DE.qm.
QStringList matchingFiles(const QString& folder, const QString& filter)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QStringList{filter}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        out << info.absoluteFilePath();
    return out;
}
} // namespace

void Globals::updateTranslations(bool systemOnly)
{
    // The list owns its translators: each one is taken out of the application before it is freed,
    // and the list is emptied so that no dangling pointer stays in it.
    for (QTranslator* translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translators.clear();

    // For the language de the filter is *_de.qm.
    const QString filter = QStringLiteral("*_") + CurrentLanguage::get().name() + QLatin1String(".qm");
    QStringList files = matchingFiles(QString(systemHome) + QLatin1String("/locale"), filter);
    if (!systemOnly) {
        // Order matters from here on: Qt asks the translator installed last first, so user files
        // override system files and plug-in files override both.
        files += matchingFiles(QString(userHome) + QLatin1String("/locale"), filter);
        if (pluginManager) {
            const QRegExp pattern(filter, Qt::CaseInsensitive, QRegExp::Wildcard);
            for (const QString& file : GlobalsServices::pluginLocaleFiles(pluginManager)) {
                // The pattern is held against the bare file name, as the plug-in entries are
                // paths.
                if (!pattern.exactMatch(QFileInfo(file).fileName()))
                    continue;
                qDebug() << "Added plugin locale file: " << file;
                files << file;
            }
        }
    }
    for (const QString& file : files) {
        QTranslator* translator = new QTranslator;
        // Only a translator that loaded joins the list; a failed one is freed here.
        if (translator->load(file, QString(), QString(), QString())) {
            qDebug() << "Loaded " << file;
            translators.append(translator);
            QCoreApplication::installTranslator(translator);
        } else {
            qDebug() << "Failed to load " << file;
            delete translator;
        }
    }
}

BString Globals::getHelpLocation() const
{
    return BString(QStringLiteral("/webhelp/") + CurrentLanguage::get().name() + QLatin1String("/index.html"));
}
