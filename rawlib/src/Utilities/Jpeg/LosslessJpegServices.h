#pragma once
// What the lossless JPEG decoders ask of the reader engine they are given: its raw size, its colour
// pattern's phase and a white-balance table (the engine's objects factory's or the library's own).
// Defined beside the table (CameraReader.Utils/LosslessJpegTables.cpp).

class ICameraReaderEngine;
class IWhiteBalanceLookupTable;

namespace LosslessJpegServices {
int rawWidth(const ICameraReaderEngine* engine);
int rawHeight(const ICameraReaderEngine* engine);
// The colour pattern's phase: the column parity of the green samples of red rows, the row parity
// of the red rows.
int grx(const ICameraReaderEngine* engine);
int gry(const ICameraReaderEngine* engine);
// The table the engine's objects factory makes; null without an engine or a factory.
IWhiteBalanceLookupTable* engineTable(const ICameraReaderEngine* engine);
// A new table of the library's own kind.
IWhiteBalanceLookupTable* libraryTable();
} // namespace LosslessJpegServices
