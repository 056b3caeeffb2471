/*
 * Splits an error into an abstract interface and one concrete class that holds the message, type
 * code, file and line. The constructor sets all four and no method changes them later, so the
 * getters just hand them back; errorMessage() joins them into one line of text and printMessage()
 * sends that line to the debug log. The macro at the end supplies file and line itself, while a
 * direct construction leaves them at an empty name and -1 unless they are given.
 */
#pragma once
// The one exception type of the raw library. Thrown by value, caught as `IBError&`; the
// type codes double as wait-list error codes of the task scheduler.

#include <QString>

class IBError
{
public:
    // Each number is written out, gaps included, so a code can be added or dropped without
    // shifting the others.
    enum eType : int {
        Unspecified = -1,
        NullSettingsLayer = 1001,
        NullOptionList = 1002,
        NullImage = 1003,
        NullCameraReader = 1004,
        NullColorLookup = 1005,
        MissingColorProfile = 1006,
        ColorTransformFailed = 1007,
        MissingIccTransform = 1008,
        UnknownFileType = 1009,
        NullRegion = 1011,
        MissingStatistics = 1012,
        Cancelled = 1013,
        CorruptJpegData = 1014,
        ReadError = 1019,
        TooManyHuffmanTables = 1021,
        InvalidImageSize = 1022,
        NullTile = 1023,
        InvalidTile = 1024,
        DngVersion = 1026,
        MissingRawIfd = 1027,
        UnsupportedCfaLayout = 1028,
        UnsupportedCfaPattern = 1029,
        ThumbnailError = 1030,
        Unsupported = 1031,
        StaleTileList = 1032,
        InvalidDrop = 1034,
        OpenFailed = 1035,
        TiffOpenFailed = 1036,
        TiffWriteFailed = 1037,
        ProfilerError = 1041,
        MakerNoteError = 1043,
        NoDbConnection = 1044,
        LibraryNotLoaded = 1045,
        MissingImage = 1047,
    };

    // Virtual, so that deleting through an IBError pointer also destroys the strings of the
    // derived object.
    virtual ~IBError() = default;
    virtual QString message() const = 0;
    virtual QString file() const = 0;
    virtual int line() const = 0;
    virtual eType type() const = 0;
    virtual QString errorMessage() const = 0;
    virtual void printMessage() const = 0;
};

class BError : public IBError
{
public:
    BError(QString message, IBError::eType type, QString file = QString(), int line = -1);

    QString message() const override { return m_message; }
    QString file() const override { return m_file; }
    int line() const override { return m_line; }
    eType type() const override { return m_type; }
    QString errorMessage() const override;
    void printMessage() const override;

private:
    QString m_message;
    eType m_type;
    QString m_file;
    int m_line;
};

// Throws a BError carrying the throwing source's file and line.
#define THROW_BERROR(message, type) throw BError((message), (type), QStringLiteral(__FILE__), __LINE__)
