#pragma once
// The reading steps of a camera maker's raw file (every family but DNG, TIFF and JPEG), answered
// from LibRaw (LibRawSource): the file is identified once and its figures put into the engine
// (they win over the camera table's levels and white), the whole file is the raw bytes, which
// are unpacked and written through the white-balance lookup table, Bayer tiles are demosaiced by
// the pipe's own demosaic, and the camera profile and white-balance presets come from the
// camera's colour matrix the way a DNG's do.

#include "cameras/LibRawSource.h"

#include <QMutex>
#include <QString>
#include <QStringList>

template <class T> class IMemoryBufferPtr;
class ICameraReaderEngine;
class ICameraImage;
class ICameraImageExifList;
class ICameraImageTile;
class ICancellationSource;

class CameraRawRoute
{
public:
    // `family` names the reader in messages ("Canon"); `makers` are the LibRaw maker names the
    // family takes, compared without case.
    CameraRawRoute(ICameraReaderEngine* engine, const char* family, QStringList makers);

    // The metadata of a file whose container the EXIF readers cannot open (as LibRaw reads it):
    // make, model, ISO, exposure, aperture, focal length, date and orientation. False when the
    // file is refused.
    bool fillExif(ICameraImageExifList* list);
    int parseMaker(ICameraImageExifList* list);
    int setupFromExif(ICameraImageExifList* list);
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw);
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel);
    int runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic);
    int getCameraProfileNew(QString& name);
    int getOWB(float& r, float& g, float& b);
    int getWB(float& r, float& g, float& b, int mode);
    int getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b);
    int calcTemp(float r, float g, float b, int* temp, int* tint);

    // Reads the file's figures on first use; false when the file is refused.
    bool load();
    const CameraRawInfo& info() const { return m_info; }
    // Why the file was refused or could not be decoded, as one line naming it; empty while all
    // went well.
    QString errorText() const;

    // Why the raw file at `path` cannot be developed (its data unpacked in full), in one line;
    // empty when it can.
    static QString refusal(const QString& path);
    // The one line for a failure of `source` on the file `name`.
    static QString message(const LibRawSource& source, const QString& name);
    // The LibRaw makers whose files carry the extension `suffix` (without its dot, any case);
    // empty for an extension of no camera family.
    static QStringList makersForSuffix(const QString& suffix);
    // True when LibRaw's maker name `maker` is one of `makers`.
    static bool makerMatches(const QString& maker, const QStringList& makers);
    // True when LibRaw identifies the file at `path` as a raw file of a maker whose files carry
    // its extension: a Canon raw `.TIF`, not a TIFF photograph.
    static bool carriesMakersRaw(const QString& path);
    // Which white a development of the camera raw file at `path` takes ("as shot", "daylight
    // (...)", ...); empty for a file that is no maker's raw file of its extension.
    static QString whiteUsed(const QString& path);
    // LibRaw's figures of the raw file at `path`, as opening it gives them (the white not yet
    // taken from a camera's own picture); false when LibRaw refuses it. A file unchanged since
    // it was last identified is not read again.
    static bool identify(const QString& path, CameraRawInfo& info);

private:
    void applyToEngine();
    int fail(const QString& line);
    QString fileName() const;

    ICameraReaderEngine* m_engine;
    const char* m_family;
    QStringList m_makers;
    QMutex m_loadLock; // one reading of the file at a time
    mutable QMutex m_lock;
    bool m_loaded = false;
    bool m_ok = false;
    CameraRawInfo m_info;
    QString m_error;
    bool m_profileTried = false;
    QString m_profilePath;
};
