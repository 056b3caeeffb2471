#pragma once
// The camera of the generated DNGs ("Lumivant" "Test Camera"), made known to the DNG reader
// family once per process, so that catalogue versions of those files develop as a camera's raw.
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"

#include <QString>

namespace dngtestcamera {

inline CameraReaderFactory* family(const QString& qualName)
{
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == qualName)
            return e;
    return nullptr;
}

// True when the model is registered (now or earlier); call after CameraReaderFactory::initialize.
inline bool registerOnce()
{
    static bool registered = false;
    if (registered)
        return true;
    CameraReaderFactory* dng = family(QStringLiteral("DngReader"));
    if (!dng)
        return false;
    CameraDescriptor* d = dng->getAnyCameraDescriptor();
    if (!d)
        return false;
    d->setModelName(QStringLiteral("Test Camera"));
    if (!dng->add(d))
        delete d;
    registered = true;
    return true;
}

} // namespace dngtestcamera
