#pragma once
// The DNG family's readers with a model of the tests' own added, as a camera module would add it.

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include <gtest/gtest.h>

#include <QString>

namespace dngtestcamera {

inline CameraReaderFactory* entryNamed(const QString& qualName)
{
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == qualName)
            return e;
    return nullptr;
}

// For a suite's set-up: the option and EXIF defaults, the readers, and `model` in the DNG family.
inline void registerModel(const QString& model)
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    CameraReaderFactory* dng = entryNamed(QStringLiteral("DngReader"));
    ASSERT_NE(dng, nullptr);
    CameraDescriptor* d = dng->getAnyCameraDescriptor();
    ASSERT_NE(d, nullptr);
    d->setModelName(model);
    if (!dng->add(d))
        delete d;
}

} // namespace dngtestcamera
