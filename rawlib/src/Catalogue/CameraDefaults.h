#pragma once
// Default settings files of cameras: the camera's own, or the general one for raw or for
// rendered files.

#include "Asset.h"
#include "BString.h"

class CameraReaderAsset;
class Settings;

// The default settings file name: with `cameraSpecific` the camera's own defaults.
BString defaultsName(const AssetPtr<CameraReaderAsset>& reader, bool cameraSpecific);
bool defaultsExists(const BString& name);
// Reads a default settings file into the settings; 0 when it succeeded.
int loadDefaults(Settings* settings, const BString& name);
