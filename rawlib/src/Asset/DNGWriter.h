#pragma once
// Saves a master's undeveloped sensor samples as a minimal DNG: one directory, one uncompressed
// strip of 16-bit CFA samples, the camera's DNG colour data. The samples are the decoded ones
// (black taken off, 14-bit scale, the reader's gains applied), so the file says so: white level
// 16383, the gains as AnalogBalance, the reader's clip as ActiveArea. The file is written under
// a temporary name and never replaces an existing file (a free numbered name is taken).

#include "Utilities/BString.h"
#include "Asset/IoAsset.h"

#include <QMutex>

class ImageMasterAsset;

class DNGWriter : public IoAsset
{
public:
    DNGWriter(const AssetPtr<ImageMasterAsset>& master, BString fileName);
    ~DNGWriter() override;

    TMReturnStatus run() override;

    // The path the file was written to (a numbered variant when the target existed); empty
    // until written.
    QString writtenName() const;

    // White level of the written samples (the decoders' 14-bit scale).
    static constexpr int kWhiteLevel = 16383;
    // Rows copied and written at a time, so no second copy of a whole image is held.
    static constexpr int kRowsPerChunk = 256;

private:
    TMReturnStatus fail(const char* line);
    TMReturnStatus writeFile();

    AssetPtr<ImageMasterAsset> m_master;
    BString m_target;
    mutable QMutex m_writtenLock;
    QString m_written;
};
