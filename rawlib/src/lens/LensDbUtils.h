#pragma once
// Text rules of the lens database: lower case, old-style lens names, maker names, coefficient
// order and shared mounts.

#include "lens/LensNodes.h"

#include <QString>
#include <string>

namespace LensProfile {
namespace DbUtils {
std::string toLower(const std::string& utf8);
// "mm F" becomes "mm f/" (EF 50mm F1.8 → EF 50mm f/1.8).
QString updateLensName(QString name);
void updateLensName(LensNode& lens);
void sortCoefficients(LensNode& lens);

// EXIF maker → menu maker; old menu maker → new menu maker (34 + 26 fixed rows).
std::string convertExif2MenuMaker(const std::string& exifMaker);
QString convertExif2MenuMaker(const QString& exifMaker);
std::string convertOld2NewMenuMaker(const std::string& menuMaker);

// The name a lens profile is stored under: the lens name, and for the standard lens "_" and its
// first mount, so the standard lenses of different mounts get different files.
QString profileName(const LensNode& lens);

// Makes lens and camera share a mount; the camera is the stored record.
void ensureLensMountedToCamera(LensNode& lens, CameraNode& camera, const std::string& mount);
}
}

// The model a camera writes into EXIF for a model that older settings stored under a menu maker.
QString getNewExifModelForMakeAndOldMenuModel(const QString& menuMaker, const QString& oldModel);
