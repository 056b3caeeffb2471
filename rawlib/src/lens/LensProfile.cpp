// Lens profile folders, listings and store paths. Paths are joined as text, never normalised.

#include "lens/LensProfile.h"

#include "Globals/Globals.h"
#include "Plugins/PluginManager.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

namespace {
// Read from the globals object on each call, so a replaced object takes effect at once. Without
// one the result is a null string, and the paths built on it begin at "/Profiles/LensProfiles".
QString systemHome()
{
    return globals ? globals->systemHome.toQString() : QString();
}

QString userHome()
{
    return globals ? globals->userHome.toQString() : QString();
}
}

QString LensProfile::systemHomePath()
{
    return systemHome() + QLatin1String("/Profiles/LensProfiles");
}

// The file lies in the folder that builtInFilePaths lists and ends in ".xml", so that listing
// includes it when it exists.
QString LensProfile::systemLensDbPath()
{
    return systemHomePath() + QLatin1String("/lens-db.xml");
}

QString LensProfile::userHomePath()
{
    return userHome() + QLatin1String("/LensProfiles");
}

QString LensProfile::filenameInCameraModule()
{
    return QStringLiteral("lens-profile.xml");
}

// Each run of other characters becomes one underscore, so a slash or dot in a name adds neither a
// folder level nor an extension: "EF 24mm f/2.8" gives "EF_24mm_f_2_8.xml". Names that differ only
// in such characters share one path.
QString LensProfile::constructUserXmlProfilePath(const QString& name)
{
    // Letters, numbers and marks in the Unicode sense stay, so accented names keep their letters.
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}\\p{M}_]+"));
    QString file = name;
    file.replace(nonWord, QStringLiteral("_"));
    return userHomePath() + QLatin1Char('/') + file + QLatin1String(".xml");
}

// The two-argument arg fills both places in one pass, so a "%2" inside a lens name stays text. For
// "EF  50mm" at crop 1.6 the file is "Lens_EF_50mm_Crop_1_6.xml".
QString LensProfile::generateLensProfileStorePath(const QString& name, double cropMultiplier)
{
    // QString::number writes the C form whatever the user's locale.
    return constructUserXmlProfilePath(
        QStringLiteral("Lens_%1_Crop_%2").arg(name.simplified(), QString::number(cropMultiplier, 'g', 6)));
}

QString LensProfile::generateCameraProfileStorePath(const QString& maker, const QString& model)
{
    return constructUserXmlProfilePath(QStringLiteral("Camera_%1_%2").arg(maker.simplified(), model.simplified()));
}

// A missing folder gives an empty list. Sub-folders are not entered, and the filter ignores case,
// so "A.XML" is listed too.
QStringList LensProfile::xmlFilePathsInDir(const QString& folder)
{
    const QString base = folder + QLatin1Char('/');
    QStringList paths;
    const QStringList names = QDir(base).entryList(QStringList() << QStringLiteral("*.xml"), QDir::Files,
                                                   QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        paths << base + name;
    return paths;
}

QStringList LensProfile::userDefinedFilePaths()
{
    return xmlFilePathsInDir(userHomePath());
}

QStringList LensProfile::builtInFilePaths()
{
    return xmlFilePathsInDir(systemHomePath());
}

// Looks one level deep: a module folder without the profile file is passed over, and the order
// follows the folder names.
QStringList LensProfile::filePathsFromCameraModules()
{
    const QString base = PluginManager::getCameraInstallationPath() + QLatin1Char('/');
    QStringList paths;
    const QStringList modules =
        QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& module : modules) {
        const QString path = base + module + QLatin1Char('/') + filenameInCameraModule();
        if (QFileInfo::exists(path))
            paths << path;
    }
    return paths;
}

const QString& LensProfile::makerTagName()
{
    static const QString name = QStringLiteral("Manufacturer");
    return name;
}

const QString& LensProfile::makerUiName()
{
    // Translated at the first call and then kept, so a translator has to be installed before that;
    // a later language change does not reach this text or the placeholder checks that compare with
    // it.
    static const QString name = QObject::tr("Manufacturer");
    return name;
}

const QString& LensProfile::modelTagName()
{
    static const QString name = QStringLiteral("Model");
    return name;
}

const QString& LensProfile::modelUiName()
{
    static const QString name = QObject::tr("Model");
    return name;
}

const QString& LensProfile::lensTagName()
{
    static const QString name = QStringLiteral("Lens");
    return name;
}

const QString& LensProfile::lensUiName()
{
    static const QString name = QObject::tr("Lens");
    return name;
}

const QString& LensProfile::standardTagName()
{
    static const QString name = QStringLiteral("Standard");
    return name;
}
