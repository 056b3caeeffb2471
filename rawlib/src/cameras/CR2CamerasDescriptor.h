#pragma once
// The Canon CR2 family's group: .CR2 files by name, and TIFF files that carry a Canon
// maker note whose tag 129 points at a JPEG stream (the raw-in-TIFF form of early bodies) or
// that LibRaw identifies as a Canon raw file (the CFA TIFF of an early pro body).

#include "CameraReader.Utils/CameraDescriptor.h"

class CR2CamerasDescriptor : public CameraGroupDescriptor
{
public:
    CR2CamerasDescriptor(QString const& qualName, QString const& maker, QString const& extension,
                         QString const& extension1, QString const& fileFilter);
    bool handlesFile(QString const& path) const override;
    bool handlesExtension(QString const& ext) const override;

private:
    static bool carriesCanonJpeg(QString const& path);
};
