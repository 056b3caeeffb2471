#pragma once
// Where lens profiles live (system folder, camera modules, the user's folder), the names under
// which profiles are stored, and the placeholder texts of an unset maker, model or lens.

#include <QString>
#include <QStringList>

namespace LensProfile {
QString systemHomePath();
QString systemLensDbPath();
QString userHomePath();
QString filenameInCameraModule();
QString generateLensProfileStorePath(const QString& name, double cropMultiplier);
QString generateCameraProfileStorePath(const QString& maker, const QString& model);
QStringList userDefinedFilePaths();
QStringList filePathsFromCameraModules();
QStringList builtInFilePaths();

// The file-name rule and the folder listing behind the functions above.
QString constructUserXmlProfilePath(const QString& name);
QStringList xmlFilePathsInDir(const QString& folder);

const QString& makerTagName();
const QString& makerUiName();
const QString& modelTagName();
const QString& modelUiName();
const QString& lensTagName();
const QString& lensUiName();
const QString& standardTagName();

inline bool isMakerPlaceholder(const QString& maker)
{
    return maker == makerTagName() || maker == makerUiName();
}
inline bool isModelPlaceholder(const QString& model)
{
    return model == modelTagName() || model == modelUiName();
}
}
