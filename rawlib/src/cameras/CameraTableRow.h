#pragma once
// One row of a reader family's built-in camera table. Tables are constant arrays ended by
// a row whose type key is null; the rows are generated (tables/*.inc).

#include <cstdint>

struct CameraTableRow
{
    const char* type;      // camera type key; null ends the table
    int32_t baseISO;
    int32_t maxValue;      // maximum raw sensor value
    const char* black;     // per-ISO texts: "100,0 200,0"
    const char* white;
    float red;             // default white-balance factors
    float green;
    float blue;
    const char* threshold; // interpolation threshold per ISO
    int8_t grx;            // CFA column phase
    int8_t gry;            // CFA row phase
    const char* model;     // as the camera writes it into the EXIF model tag
};
using BuiltinCameraRow = CameraTableRow;
