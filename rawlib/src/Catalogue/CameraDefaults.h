#pragma once
// Default settings files of cameras: the camera's own, or the general one for raw or for
// rendered files, and the reset-all files looked for first when all settings are reset. Every
// file lies directly in the defaults folder of the globals.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QMap>

class CameraReaderAsset;
class Settings;

// The token of one camera model in a file name: make and model simplified, every run of
// non-word characters turned into "_", joined by "_".
QString cameraToken(const QString& make, const QString& model);

// The default settings file name: with `cameraSpecific` the camera's own defaults.
BString defaultsName(const AssetPtr<CameraReaderAsset>& reader, bool cameraSpecific);
bool defaultsExists(const BString& name);
// The ordinary defaults file of each version; false for no versions or a failed query.
bool defaultsNames(const QList<DbID>& versions, QMap<DbID, BString>& names);
// The file that resetting all settings takes for each version.
bool ResetAllSettingsNames(const QList<DbID>& versions, QMap<DbID, BString>& names);
// Reads a default settings file into the settings; 0 when it succeeded.
int loadDefaults(Settings* settings, const BString& name);
// Writes the settings as the named defaults file, replacing it only once complete; 0 or -1.
int saveDefaults(Settings* settings, const BString& name);
// Enables the main window's save-as-defaults actions that suit the image of the reader: the raw
// and camera ones for raw files, the rendered one for others, none without a reader. Waits for
// the reader; GUI thread only.
void toggleDefaultsActions(const AssetPtr<CameraReaderAsset>& reader);
