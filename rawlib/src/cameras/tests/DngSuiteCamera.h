#pragma once
// For a suite of DNG tests: the readers, with a model of the suite's own added to the DNG family
// as a camera module would add it.

#include "../../../testsupport/DngTestCamera.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include <gtest/gtest.h>

#include <QString>

namespace dngtestcamera {

// For a suite's set-up: the option and EXIF defaults, the readers, and `model` in the DNG family.
inline void registerModel(const QString& model)
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    CameraReaderFactory* dng = family(QStringLiteral("DngReader"));
    ASSERT_NE(dng, nullptr);
    CameraDescriptor* d = dng->getAnyCameraDescriptor();
    ASSERT_NE(d, nullptr);
    d->setModelName(model);
    if (!dng->add(d))
        delete d;
}

} // namespace dngtestcamera
