/*
 * Holds the state that CameraReader's methods share through d. The unpackers take frame size,
 * levels and white balance gains from it, and the white balance code reads the as-shot multipliers
 * and writes back the temperature and tint it derives.
 */
#pragma once
// The engine's one record; shared by the engine's source files only.

#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "Globals/Globals.h"

#include <QMap>
#include <QMutex>

class CameraReaderObjectsFactory;

struct CameraReader::Private
{
    CameraGroupDescriptor* group = nullptr;
    CameraDescriptor* descriptor = nullptr;
    CameraReaderPlugin* plugin = nullptr;
    BString fileName;
    bool bigEndian = false;
    int rawWidth = 0;
    int rawHeight = 0;
    // QRect's right and bottom are inclusive, so loops over it run to <=, and this default gives
    // them no iterations.
    QRect rawClipRect{0, 0, 0, 0}; // left 0, top 0, right -1, bottom -1
    tag_dngcamerainfo dngInfo;
    QString lensInfoMake;
    QString lensInfoModel;
    double focalLength = 0, focalMin = 0, focalMax = 0, apertureValue = 0;
    QString makeAndModel;
    // calcTempFromCameraProfile overwrites temp on every success, but tint only when its caller
    // passes no tint pointer.
    int temp = 5000;
    int tint = 0;
    // Negative until set; calcTempFromCameraProfile refuses such gains, while getCameraProfileWb
    // hands them out unchanged for kWbAsShot.
    float oWbRed = -1, oWbGreen = -1, oWbBlue = -1;
    int iso = 0;
    QMap<int, QString> blackByIso;
    QMap<int, QString> whiteByIso;
    QMap<int, QString> thresholdByIso;
    float whitebal[4] = {1, 1, 1, 1};
    int whiteLevel = 65535;
    int blackLevel = 0;
    float profGamma = 2.2f;
    int interpThresh = 85;
    bool isXtransFilter = false;
    int maxVal = -1;
    int highPin = 200, highDelta = 192, highTop = 12384;
    int autoHr = 15;
    float owbR = 1, owbB = 1;
    int byteOrder = 73;
    int thumbnailOffset = 0, thumbnailLength = 0, previewOffset = 0, previewLength = 0;
    bool propsDirty = false;
    QByteArray embeddedXMP;
    BString qualName;
    QByteArray profileData;
    BString profileName;
    BString make;
    BString model;
    BString software;
    int bitDepth = 0;
    bool didParseMaker = false;
    bool setupDone = false;
    double scaleX = 1.0, scaleY = 1.0;
    eDataFormat dataFormat = kDataFormatMosaic;
    NNProfile_tag nnProfiles;
    QMutex nnProfileLock;
    CameraReaderObjectsFactory* objectsFactory = nullptr;
};
