#pragma once
// The input profile of the image a tile stack renders: the version's custom profile, the
// camera's profile for raw files, or the file's embedded (else the reader's default) profile;
// and the look profiles chained behind ERIMM input profiles.

#include "Utilities/BString.h"

#include <QSharedPointer>

class ICCProfile;
class PipeSettings;
class ProcessingSettings;

class CMRgbToLabFilter
{
public:
    CMRgbToLabFilter() = delete;

    static QSharedPointer<ICCProfile> getInputProfile(const ProcessingSettings& ps, const PipeSettings& pipe);
    static QSharedPointer<ICCProfile> getEmbeddedProfile(const PipeSettings& pipe);
    // Look 9 sets `isLook` false, every other value true.
    static BString lookProfile(int look, bool& isLook);
    static BString lookProfile(int look);
};
