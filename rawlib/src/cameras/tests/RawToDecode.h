#pragma once
// A raw file opened by the reader its bytes call for, its metadata read, for the tests that read
// or decode it themselves.

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

// For a suite's set-up: the option and EXIF defaults, and the readers.
inline void setUpReaders()
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
}

// Its tags read and its raw data taken out, for a test to decode.
struct RawToDecode
{
    std::unique_ptr<CameraReader> reader;
    // The tags stay while the reader that was set up from them decodes.
    ExifList list;
    CameraImageExifList wrap{&list, false};
    std::unique_ptr<IMemoryBufferPtr<unsigned char>> raw{createNewUint8Buffer()};
    std::unique_ptr<IMemoryBufferPtr<unsigned short>> out{createNewUint16Buffer()};
};

// Fails the test at the first step that does not work.
inline void openToDecode(const QString& path, RawToDecode& d)
{
    d.reader.reset(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    ASSERT_TRUE(d.reader);
    ASSERT_TRUE(d.reader->readExif(d.wrap));
    d.reader->setupFromExif(&d.wrap);
    ASSERT_TRUE(d.reader->extractRawData(*d.raw));
}

// The reader of `path`, its metadata read as the library's assets read it (none when no reader
// takes the file).
inline std::unique_ptr<CameraReader> openReader(const QString& path)
{
    std::unique_ptr<CameraReader> reader(CameraReaderFactory::createCameraReaderForFile(BString(path)));
    if (!reader)
        return reader;
    ExifList list;
    CameraImageExifList wrapper(&list, false);
    reader->readExif(wrapper);
    reader->parseMaker(&wrapper);
    reader->setupFromExif(&wrapper);
    return reader;
}
