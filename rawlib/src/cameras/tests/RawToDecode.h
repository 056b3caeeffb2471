#pragma once
// A raw file opened by the reader its bytes call for, its tags read and its raw data taken out, for
// the tests that decode it themselves.

#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "CameraReader/CameraReader.h"
#include "Metadata/ExifList.h"
#include "Utilities/Image/BufferedPointer.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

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
