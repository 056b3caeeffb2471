#pragma once
// Camera profiles made from a raw file's own colour matrices: a matrix profile with linear
// curves that takes the decoded (white-balanced) camera values to the D50 connection space,
// written once into the library's cache folder under the MD5 of its matrix.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace CameraProfileBuilder {

struct Input
{
    QVector<double> colorMatrix1, colorMatrix2; // 3x3 XYZ to camera, row by row; empty when absent
    int illuminant1 = 0, illuminant2 = 0;        // EXIF light source codes
    double gains[3] = {1, 1, 1};                  // multipliers the decoder applied (red, green, blue)
};

// Colour temperature of an EXIF light source code, 0 when the code names none.
double illuminantTemperature(int code);

// The XYZ-to-camera matrix for a white: with two matrices of known illuminants, the two
// weighted by the inverse colour temperature of the white (found again from the matrix it
// gives until it settles; outside the two illuminants the nearer matrix alone); with an
// unknown illuminant, the matrix nearest D65; with one matrix, that one. `neutral` is the
// white in camera values. False when there is no usable matrix.
bool matrixForNeutral(const Input& input, const double neutral[3], double xyzToCamera[9]);

// The camera neutral of a white given as chromaticity (x, y), through the matrix for that
// white; green is 1. False when there is no usable matrix.
bool neutralForWhite(const Input& input, double x, double y, double neutral[3]);

// The lights of the white-balance presets (modes 0 to 5: 3000, 4200, 5200, 6000, 7000 and
// 5400 K); 0 for any other mode (as shot is the engine's own).
int presetTemperature(int mode);

// The multipliers, in the units of the engine's as-shot ones (0.25 for green), that make the
// camera neutral of the white at `kelvin` and `tint` through the matrix for that white. False
// for no temperature or no usable matrix.
bool multipliersForTemperature(const Input& input, int kelvin, int tint, float& r, float& g, float& b);

// The inverse: the white whose camera neutral the multipliers make, as temperature and tint.
// False for multipliers that are not all positive or no usable matrix.
bool temperatureOfMultipliers(const Input& input, float r, float g, float b, double& kelvin, double& tint);

// The matrix (row by row) from decoded camera values to D50 XYZ: the colour matrix for the
// white that the gains make neutral, inverted, the gains undone, the decoded white taken to
// D50 by Bradford adaptation. False when there is no usable matrix.
bool profileMatrix(const Input& input, double matrix[9]);

// The ICC profile of a matrix (lcms2, version 4, input class, linear curves).
QByteArray profileBytes(const double matrix[9]);

// The MD5 of a matrix, as lower-case hex: the profile's file name without its extension.
QString matrixKey(const double matrix[9]);

// The profile's path in `folder`, writing it first when it is not there yet (temporary file,
// then rename). Empty when it cannot be written.
QString writeProfile(const double matrix[9], const QString& folder);

// The profile of a file's matrices for samples decoded under the engine's white-balance multipliers
// (`whitebal`: red, green, green, blue): its path in profileFolder(), written once; empty when
// none can be made.
QString profileForMultipliers(Input input, const float* whitebal);

// The library's folder for these profiles (the cache folder of the globals, else the user's
// cache location).
QString profileFolder();

} // namespace CameraProfileBuilder
