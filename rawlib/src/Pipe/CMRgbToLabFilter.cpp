/*
 * Resolves an image's ICC input profile as a chain of choices that ends at the first one that
 * loads. getInputProfile asks the options of layer 0, then the image's reader, and hands files
 * that are not camera raw to getEmbeddedProfile. A missing layer or option list throws, while a
 * missing reader or a profile that cannot be loaded gives a null pointer, so callers must test the
 * result. lookProfile stands apart and only maps a number to a file name.
 */
#include "Pipe/CMRgbToLabFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "CameraReader/CameraReader.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kSource = QStringLiteral("src/Pipe/CMRgbToLabFilter");

// An empty name gives null without asking the manager, so callers treat "no name" and "not loaded"
// alike.
QSharedPointer<ICCProfile> load(BString name, QByteArray* bytes = nullptr)
{
    if (name.isEmpty())
        return {};
    return ICCManager::instance()->getProfile(name, bytes, CM_CURRENT);
}
} // namespace

QSharedPointer<ICCProfile> CMRgbToLabFilter::getInputProfile(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    SettingsLayer* main = ps.layerByID(0);
    if (!main)
        throw BError(QStringLiteral("Main layer is NULL"), IBError::NullSettingsLayer, kSource, __LINE__);
    if (!main->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    const OptionList* o = main->options;
    bool found = false;
    if (o->contains(OptionId::kEnableInputProfile, 0) && o->getBool(OptionId::kEnableInputProfile, 0, found)) {
        QString name = o->contains(OptionId::kInputProfile, 0) ? QString(o->getString(OptionId::kInputProfile, 0,
                                   found)) : QString();
        if (!name.isEmpty()) {
            // An absolute name is used as it stands; a relative one is looked up in the user's
            // profile folder.
            if (QFileInfo(name).isRelative() && globals)
                name = QDir(globals->userProfilesFolder()).filePath(name);
            // A custom profile that fails to load is no error: control falls through to the
            // image's own profile.
            if (QSharedPointer<ICCProfile> custom = load(BString(name)))
                return custom;
        }
    }
    AutoUser users;
    CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
    if (pipe.fileType() == PipeSettings::CameraRaw) {
        if (!reader)
            return {};
        // Raw files have no further fallback; if the camera profile cannot be loaded, the result
        // is null.
        return load(BString(reader->getCameraProfileNew(0)));
    }
    return getEmbeddedProfile(pipe);
}

QSharedPointer<ICCProfile> CMRgbToLabFilter::getEmbeddedProfile(const PipeSettings& pipe)
{
    AutoUser users;
    CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
    if (!reader)
        return {};
    // Profile data counts only together with a name; data without a name leads to the default
    // profile.
    BString name = reader->profileName();
    QSharedPointer<ICCProfile> profile;
    QByteArray bytes = reader->profileData();
    if (!name.isEmpty() && !bytes.isEmpty()) {
        profile = load(name, &bytes);
        if (!profile) {
            qDebug().noquote() << "Problem loading embedded profile " + name.toQString();
            // Clearing the name is what sends a failed load into the default branch below.
            name = BString();
        }
    } else if (!name.isEmpty()) {
        profile = load(name);
        if (!profile) {
            qDebug().noquote() << "Problem loading profile " + name.toQString();
            name = BString();
        }
    }
    if (name.isEmpty()) {
        const BString fallback(reader->defaultProfile());
        profile = load(fallback);
        if (!profile)
            qDebug().noquote() << "Problem loading default profile " + fallback.toQString();
    }
    return profile;
}

BString CMRgbToLabFilter::lookProfile(int look, bool& isLook)
{
    static const char* const names[] = {"DCSPortraitLook.icm",     "DCSProductLook.icm",     "DCSWeddingLook.icm",
                                        "DCSEventLook.icm",        "DCSProductLookRed.icm",  "DCSProductGrayscale.icm",
                                        "DCSPortraitLookRed.icm",  "DCSPortraitGrayscale.icm", "DCSHiContrast.icm",
                                        "nklab.icm"};
    isLook = look != 9;
    // Out-of-range looks take entry 4 but still report isLook true: 12 gives
    // DCSProductLookRed.icm.
    if (look < 0 || look > 9)
        return BString(names[4]);
    return BString(names[look]);
}

BString CMRgbToLabFilter::lookProfile(int look)
{
    bool isLook = true;
    return lookProfile(look, isLook);
}
