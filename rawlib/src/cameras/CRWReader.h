#pragma once
// Canon .CRW files, on the Canon camera table. Their EXIF comes from the ".THM" side file when
// there is one; without it, from the file's own heap: the make and model as the camera wrote
// them, and the shot's figures as LibRaw reads them there.

#include "cameras/CanonReader.h"

class CRWReader : public CanonReader
{
public:
    explicit CRWReader(ICameraReaderEngine* engine);
    int readExif(ICameraImageExifList* list) override;
};
