#pragma once
// The Pentax family's group: besides .PEF it takes DNG files, but only those whose make
// names Pentax or Samsung (and not the Ricoh-era "pentax ricoh" bodies, which the DNG
// family reads).

#include "CameraReader.Utils/CameraDescriptor.h"

class PefCameraGroupDescriptor : public CameraGroupDescriptor
{
public:
    PefCameraGroupDescriptor(QString const& qualName, QString const& maker, QString const& extension,
                             QString const& extension1, QString const& fileFilter);
    bool handlesFile(QString const& path) const override;
};
