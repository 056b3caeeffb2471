#pragma once
// The reading steps of a DNG file, shared by the DNG reader and the Pentax reader's DNG files:
// the file's layout is read once, its values are put into the engine (they win over the
// camera table's), its raw bytes are gathered and decoded through the lookup table, full-size
// tiles are demosaiced, and a camera profile is made from its colour matrix.

#include "cameras/DngLayout.h"

#include <QMutex>
#include <QString>

template <class T> class IMemoryBufferPtr;
class ICameraReaderEngine;
class ICameraImage;
class ICameraImageExifList;
class ICameraImageTile;
class ICancellationSource;

class DngRawRoute
{
public:
    DngRawRoute(ICameraReaderEngine* engine, const char* family);

    int parseMaker(ICameraImageExifList* list);
    int setupFromExif(ICameraImageExifList* list);
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw);
    // `bits` (when given) receives the depth of the decoded samples.
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel);
    int runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic);
    int getCameraProfileNew(QString& name);
    // The default bias moved by the file's baseline exposure; -1 when the file is refused.
    int getExposureBias(double& bias);
    static constexpr double kDefaultExposureBias = -0.3;

    // Why the file was refused or could not be decoded; empty while all went well.
    QString errorText() const;
    // Reads the layout on first use; false when the file is refused.
    bool load();
    const DngLayout& layout() const { return m_layout; }

private:
    void applyToEngine();
    int fail(const QString& error);

    ICameraReaderEngine* m_engine;
    const char* m_family;
    QMutex m_loadLock; // one reading of the layout at a time
    mutable QMutex m_lock;
    bool m_loaded = false;
    bool m_ok = false;
    DngLayout m_layout;
    QString m_error;
    bool m_profileTried = false;
    QString m_profilePath;
};
