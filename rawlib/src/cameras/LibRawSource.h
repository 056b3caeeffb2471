#pragma once
// The camera makers' raw containers through LibRaw, for unpacking and camera data only: LibRaw
// identifies the file, gives the shot's figures (sizes and margins, levels, CFA layout, ISO,
// orientation, as-shot white, the camera's colour matrix, the embedded preview) and unpacks
// the sensor samples. Its demosaic, colour and output stages are never used: the pipe does those.
//
// Nothing is allocated from a header value before it is bounded: the sample count is checked
// against a fixed ceiling and against what the file's bytes can hold, and LibRaw's own memory
// ceiling is set below the library's.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <memory>

class QImage;
template <class T> class IMemoryBufferPtr;

// What one raw file says about its shot, in the library's terms.
struct CameraRawInfo
{
    QString maker, model; // LibRaw's normalised names ("Canon", "EOS 5D Mark II")
    int rawWidth = 0, rawHeight = 0;
    QRect crop;                  // the visible area in raw coordinates
    unsigned black[4] = {0, 0, 0, 0}; // by channel: red, green of red rows, green of blue rows, blue
    int white = 0;
    int bits = 0;  // depth of the lookup table that holds the white level
    int grx = 1, gry = 0; // CFA phase (see the reader engine)
    bool xtrans = false;
    char xtransPattern[6][6] = {}; // 0 red, 1 green, 2 blue at raw (y % 6, x % 6)
    int iso = 0;
    int orientation = 1; // EXIF code
    double shutter = 0, aperture = 0, focalLength = 0; // seconds, f-number, millimetres; 0 when absent
    int64_t timestamp = 0; // seconds since 1970, 0 when absent
    double asShot[3] = {0, 0, 0}; // camera neutral multipliers red, green, blue (green 1); 0 when absent
    // Where asShot comes from: the file's as-shot white; LibRaw's daylight white (the file has
    // none, or the camera chose its white itself and keeps no figures of it); the white that
    // the camera's own embedded picture shows, for a camera that chose its white itself.
    enum class White { None, AsShot, Daylight, CameraPicture };
    White whiteSource = White::None;
    bool cameraChoseWhite = false; // LibRaw's mark (a red multiplier of -1): the camera's auto white
    // "as shot", "daylight", "daylight (the camera chose its white itself)", ... for the user.
    QString whiteText() const;
    QVector<double> colorMatrix;  // XYZ (D65) to camera, 3x3 row by row
    int64_t previewOffset = 0, previewLength = 0; // embedded JPEG preview, 0 when none
    bool compressedXtrans = false;
    int64_t dataOffset = 0, dataLength = 0; // the raw data's place in the file

    // Table channel (0 red, 1 green of red rows, 2 green of blue rows, 3 blue) of raw sample (x, y).
    int channelAt(int x, int y) const;
};

class LibRawSource
{
public:
    enum class Failure { None, CannotOpen, Unsupported, Damaged };

    LibRawSource();
    ~LibRawSource();
    LibRawSource(const LibRawSource&) = delete;
    LibRawSource& operator=(const LibRawSource&) = delete;

    // Identifies the file (the path's bytes reach the file system unchanged) or the whole file's
    // bytes held in `bytes`. False with failure() and error() set.
    bool openFile(const QString& path);
    bool openBuffer(const IMemoryBufferPtr<unsigned char>& bytes);
    // The same over the caller's bytes, which must outlive the source.
    bool openMemory(const void* data, size_t size);
    const CameraRawInfo& info() const;

    // Unpacks the samples: rawWidth x rawHeight, rows `pitch()` samples apart. The levels of
    // info() are read again afterwards (some formats give their black only with the data).
    // False with failure() and error() set; truncated or corrupt data is refused, not padded.
    bool unpack();
    const uint16_t* samples() const;
    int pitch() const;

    Failure failure() const;
    // One line saying why, without the file's name.
    QString error() const;

    // The XYZ (D65) to camera matrix, 3x3 row by row, from LibRaw's colour data: its own
    // matrix when it has one; else its camera-to-sRGB matrix (for white-balanced values, as its
    // own rendering uses it) taken back through sRGB's primaries and its daylight multipliers.
    // False with `why` when neither holds a matrix, or the camera-to-sRGB one is LibRaw's
    // identity default: the colours would be guessed.
    static bool cameraMatrix(const float camXyz[4][3], const float rgbCam[3][4], const float preMul[4],
                             QVector<double>& matrix, QString& why);

    // For a camera that chose its white itself: the white its embedded picture shows, in place
    // of daylight (unpacks the data). False, and daylight kept, when the picture is damaged (the
    // suite's JPEG rule), shows a different framing or another scene, or leaves too few
    // unclipped places to measure.
    bool takeWhiteFromCameraPicture();
    // The multipliers (red, green 1, blue) that make `samples` (the raw area, `pitch` samples a
    // row) developed through `info`'s matrix look like `picture` (the camera's rendering of the
    // visible area, sRGB) on average, over the places clipped in neither.
    static bool whiteOfPicture(const uint16_t* samples, int pitch, const CameraRawInfo& info, const QImage& picture,
                               double multipliers[3]);
    // Whether `picture` shows the scene the samples hold: the order of brightness of its places
    // agrees with the sensor's (its rank correlation, into `agreement` when given, reaches
    // kSceneAgreement) over a grid of up to kSceneCells columns.
    static bool pictureShowsShot(const uint16_t* samples, int pitch, const CameraRawInfo& info, const QImage& picture,
                                 double* agreement = nullptr);
    static constexpr int kSceneCells = 48;
    static constexpr double kSceneAgreement = 0.8;

    // Files above these are refused before anything is unpacked.
    static constexpr int64_t kMaxSamples = 400ll * 1000 * 1000;
    static constexpr unsigned kMaxMemoryMb = 1024;
    static constexpr int64_t kMaxFileBytes = 2ll * 1024 * 1024 * 1024 - 1;

    class Private;

private:
    std::unique_ptr<Private> d;
};
