#pragma once
// Where the lossless JPEG decoders get their white-balance table: the reader engine's objects
// factory or the library's own table. Defined beside the table (CameraReader.Utils/LosslessJpegTables.cpp).

class ICameraReaderEngine;
class IWhiteBalanceLookupTable;

namespace LosslessJpegServices {
// The table the engine's objects factory makes; null without an engine or a factory.
IWhiteBalanceLookupTable* engineTable(const ICameraReaderEngine* engine);
// A new table of the library's own kind.
IWhiteBalanceLookupTable* libraryTable();
} // namespace LosslessJpegServices
