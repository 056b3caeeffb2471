#pragma once
// Canon .CRW files, on the Canon camera table. Their EXIF comes from the ".THM" side file.

#include "cameras/CanonReader.h"

class CRWReader : public CanonReader
{
public:
    explicit CRWReader(ICameraReaderEngine* engine);
    int readExif(ICameraImageExifList* list) override;
};
