#pragma once
// Canon .CR2 files (and Canon TIFF raw files), on the Canon camera table. Reduced-size raw
// files are marked as data format 1 and refused by name.

#include "cameras/CanonReader.h"

#include <QString>

class CR2Reader : public CanonReader
{
public:
    explicit CR2Reader(ICameraReaderEngine* engine);
    int parseMaker(ICameraImageExifList* list) override;

    // True when the file's raw image (the last directory of the main chain that has strips) is a
    // lossless JPEG stream whose first component is sampled 2x1 or 2x2: a reduced-size raw.
    static bool isReducedSizeRaw(QString const& path);
};
